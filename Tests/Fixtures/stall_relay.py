#!/usr/bin/env python3
"""A plain TCP relay for tests of a server that stalls or is far away.

Listens on 127.0.0.1:--port and forwards every connection to 127.0.0.1:--target, both ways.
SIGUSR1 makes it stall: open connections stay open but nothing more is forwarded, and new
connections are accepted and not answered (as a relay or server that hangs). SIGUSR2 makes it
forward again, on the open connections and on those accepted meanwhile. With --latency-ms every piece of data (and the end of a stream) is delivered that
many milliseconds after it arrived, in both directions, as over a long line; the bandwidth is
not limited. With --cut-bytes every connection is closed, both ways, once that many bytes went
from the server to the client, as a line that drops its connections does; new connections are
forwarded as before.
"""
import argparse
import collections
import signal
import socket
import threading
import time

flowing = threading.Event()
flowing.set()


def shut(*sockets):
    for s in sockets:
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def pump(source, sink, cut_after=0):
    """Forwards until either side closes; with cut_after, closes both after that many bytes."""
    sent = 0
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            flowing.wait()  # held while stalled
            if cut_after and sent + len(data) >= cut_after:
                sink.sendall(data[:cut_after - sent])
                break
            sink.sendall(data)
            sent += len(data)
    except OSError:
        pass
    finally:
        shut(source, sink)


# What a line holds in flight: a relay that read without limit would take a whole answer from the
# server at once, and a server stopped afterwards would no longer cut anything. The sockets' own
# buffers come on top, above all the server's send buffer: what a server wrote there before it
# was stopped still arrives, as on any line.
IN_FLIGHT_LIMIT = 128 * 1024


def delayed_pump(source, sink, latency):
    """Reads while the line has room; a second thread writes each piece when it is due."""
    queue = collections.deque()
    ready = threading.Condition()
    queued = [0]

    def deliver():
        try:
            while True:
                with ready:
                    while not queue:
                        ready.wait()
                    due, data = queue.popleft()
                    queued[0] -= len(data) if data else 0
                    ready.notify_all()
                delay = due - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                if data is None:
                    break
                flowing.wait()
                sink.sendall(data)
        except OSError:
            pass
        finally:
            shut(source, sink)

    threading.Thread(target=deliver, daemon=True).start()
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            with ready:
                queue.append((time.monotonic() + latency, data))
                queued[0] += len(data)
                ready.notify_all()
                while queued[0] >= IN_FLIGHT_LIMIT:
                    ready.wait()
    except OSError:
        pass
    with ready:  # the end of the stream arrives late too
        queue.append((time.monotonic() + latency, None))
        ready.notify_all()


def serve(client, target, latency, cut_bytes):
    if not flowing.is_set():
        # Accepted, not answered until the relay forwards again.
        threading.Thread(target=serve_when_flowing, args=(client, target, latency, cut_bytes), daemon=True).start()
        return
    try:
        upstream = socket.create_connection(("127.0.0.1", target))
    except OSError:
        client.close()
        return
    if latency > 0:
        for source, sink in ((client, upstream), (upstream, client)):
            threading.Thread(target=delayed_pump, args=(source, sink, latency), daemon=True).start()
    else:
        threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
        threading.Thread(target=pump, args=(upstream, client, cut_bytes), daemon=True).start()


def serve_when_flowing(client, target, latency, cut_bytes):
    flowing.wait()
    serve(client, target, latency, cut_bytes)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--latency-ms", type=int, default=0)
    parser.add_argument("--cut-bytes", type=int, default=0)
    args = parser.parse_args()
    signal.signal(signal.SIGUSR1, lambda *_: flowing.clear())
    signal.signal(signal.SIGUSR2, lambda *_: flowing.set())
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(64)
    while True:
        try:
            client, _ = listener.accept()
        except InterruptedError:
            continue
        serve(client, args.target, args.latency_ms / 1000.0, args.cut_bytes)


if __name__ == "__main__":
    main()
