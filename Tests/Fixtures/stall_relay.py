#!/usr/bin/env python3
"""A plain TCP relay for tests of a server that stalls.

Listens on 127.0.0.1:--port and forwards every connection to 127.0.0.1:--target, both ways.
SIGUSR1 makes it stall: open connections stay open but nothing more is forwarded, and new
connections are accepted and never answered (as a relay or server that hangs). SIGUSR2 makes it
forward again.
"""
import argparse
import signal
import socket
import threading

flowing = threading.Event()
flowing.set()


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            flowing.wait()  # held while stalled
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client, target):
    if not flowing.is_set():
        held.append(client)  # accepted, never answered
        return
    try:
        upstream = socket.create_connection(("127.0.0.1", target))
    except OSError:
        client.close()
        return
    threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()


held = []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--target", type=int, required=True)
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
        serve(client, args.target)


if __name__ == "__main__":
    main()
