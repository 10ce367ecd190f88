#!/usr/bin/env python3
"""A small HTTP/1.1 file server for tests that misbehaves on request.

Serves the files under --root on 127.0.0.1:--port. The leading segments of a request path choose
the misbehaviour; the rest of the path names the file:

  noranges/              no "Accept-Ranges" header and Range headers are ignored (always 200)
  ignore-range/          announces "Accept-Ranges: bytes" but answers a range request with 200
  status/<code>/         every request answered with <code>
  get-status/<code>/     HEAD answered normally, GET with <code>
  length/<n>/            HEAD announces a Content-Length of <n>
  cut/<n>/               every GET sends <n> bytes of its body, then the connection is closed
  cut-once/<n>/          like cut/<n>/ for the first GET of this exact path only
  slow/<ms>/<bytes>/     the body goes out <bytes> at a time with <ms> pauses in between
  hang/<ms>/             waits <ms> before answering at all (HEAD included)
  hang-after/<n>/<ms>/   answers the first <n> requests of this exact path, then waits <ms>
                         before answering each later one (logged at once with the status 0,
                         and again when answered)
  loop/                  every request is sent on to the same path again (302): a redirect loop
  to-file/               every request is sent on to file:///etc/passwd (302)

Segments combine, e.g. /noranges/cut-once/1000/data.bin. The WebDAV methods a Subversion client
sends (OPTIONS, PROPFIND, REPORT) get the status of status/<code>/ too, else 405. With --proxy-auth user:password the server
acts as an HTTP proxy: it only accepts absolute request targets ("GET http://host/path") carrying
matching basic "Proxy-Authorization", else it answers 407.

Every request is appended to --log as one JSON object per line: method, path, range, status,
proxied. A connection that opens with a TLS handshake (a client speaking https to this plain
port) is logged with the method "TLS", answered 400 and closed.
"""
import argparse
import base64
import json
import os
import socket
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Options:
    root = "."
    log = None
    proxy_auth = None
    log_lock = threading.Lock()
    cut_once_seen = set()
    cut_once_lock = threading.Lock()
    answered = {}


def parse_modes(path):
    """Splits a path into its misbehaviour settings and the file path."""
    modes = {}
    parts = [p for p in path.split("/") if p != ""]
    i = 0
    while i < len(parts):
        p = parts[i]
        if p in ("noranges", "ignore-range", "loop", "to-file"):
            modes[p] = True
            i += 1
        elif p in ("status", "get-status", "length", "cut", "cut-once", "hang") and i + 1 < len(parts):
            modes[p] = int(parts[i + 1])
            i += 2
        elif p == "hang-after" and i + 2 < len(parts):
            modes["hang-after"] = (int(parts[i + 1]), int(parts[i + 2]))
            i += 3
        elif p == "slow" and i + 2 < len(parts):
            modes["slow"] = (int(parts[i + 1]), int(parts[i + 2]))
            i += 3
        else:
            break
    return modes, "/".join(parts[i:])


def parse_range(header, total):
    """Returns (first, last) inclusive, None for no usable range, or "bad" when unsatisfiable."""
    if not header or not header.startswith("bytes="):
        return None
    range_text = header[len("bytes="):].split(",")[0].strip()
    first, _, last = range_text.partition("-")
    try:
        if first == "":
            n = int(last)
            return (max(total - n, 0), total - 1) if n > 0 else "bad"
        a = int(first)
        b = int(last) if last else total - 1
    except ValueError:
        return None
    if a >= total or a > b:
        return "bad"
    return (a, min(b, total - 1))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FaultHTTP/1.0"

    def log_message(self, fmt, *args):  # keep stderr quiet; requests go to --log
        pass

    def record(self, status, proxied):
        if not Options.log:
            return
        line = json.dumps({"method": self.command, "path": self.path_only, "range": self.headers.get("Range", ""),
                           "status": status, "proxied": proxied})
        with Options.log_lock:
            with open(Options.log, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def simple(self, code, proxied, extra_headers=()):
        body = (f"{code} {self.responses.get(code, ('',))[0]}\n").encode()
        self.send_response(code)
        for k, v in extra_headers:
            self.send_header(k, v)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.record(code, proxied)

    def handle(self):
        try:
            first = self.request.recv(1, socket.MSG_PEEK)
        except OSError:
            return
        if first == b"\x16":  # the record type of a TLS handshake
            # Answered as a plain web server answers what it cannot read; the client's TLS fails.
            self.command, self.path_only, self.headers = "TLS", "", {}
            self.record(400, False)
            try:
                self.request.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            except OSError:
                pass
            return
        super().handle()

    def do_HEAD(self):
        self.handle_request()

    def do_GET(self):
        self.handle_request()

    def do_webdav(self):
        self.path_only = urllib.parse.urlsplit(self.path).path
        modes, _ = parse_modes(urllib.parse.unquote(self.path_only))
        self.simple(modes.get("status", 405), False)

    do_OPTIONS = do_PROPFIND = do_REPORT = do_webdav

    def handle_request(self):
        target = self.path
        proxied = False
        if Options.proxy_auth is not None:
            if not target.startswith("http://"):
                self.path_only = target
                self.simple(400, False)
                return
            proxied = True
            expected = "Basic " + base64.b64encode(Options.proxy_auth.encode()).decode()
            target = urllib.parse.urlsplit(target).path or "/"
            self.path_only = target
            if self.headers.get("Proxy-Authorization", "") != expected:
                self.simple(407, proxied, [("Proxy-Authenticate", 'Basic realm="test proxy"')])
                return
        else:
            target = urllib.parse.urlsplit(target).path
            self.path_only = target
        try:
            modes, rel = parse_modes(urllib.parse.unquote(target))
        except ValueError:
            self.simple(400, proxied)
            return
        if "hang" in modes:
            time.sleep(modes["hang"] / 1000.0)
        if "hang-after" in modes:
            count, delay_ms = modes["hang-after"]
            with Options.cut_once_lock:
                seen = Options.answered.get(target, 0)
                Options.answered[target] = seen + 1
            if seen >= count:
                self.record(0, proxied)
                time.sleep(delay_ms / 1000.0)
        if "loop" in modes or "to-file" in modes:
            location = self.path if "loop" in modes else "file:///etc/passwd"
            self.simple(302, proxied, [("Location", location)])
            return
        if "status" in modes:
            self.simple(modes["status"], proxied)
            return
        if self.command == "GET" and "get-status" in modes:
            self.simple(modes["get-status"], proxied)
            return
        root = os.path.realpath(Options.root)
        full = os.path.realpath(os.path.join(root, rel))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            self.simple(404, proxied)
            return
        with open(full, "rb") as f:
            data = f.read()
        total = len(data)
        ranges_ok = "noranges" not in modes
        honour_range = ranges_ok and "ignore-range" not in modes and self.command == "GET"
        rng = parse_range(self.headers.get("Range"), total) if honour_range else None
        if rng == "bad":
            self.simple(416, proxied, [("Content-Range", f"bytes */{total}")])
            return
        if rng is None:
            status, body = 200, data
        else:
            status, body = 206, data[rng[0]:rng[1] + 1]
        self.send_response(status)
        if ranges_ok:
            self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", f"bytes {rng[0]}-{rng[1]}/{total}")
        self.send_header("Content-Type", "application/octet-stream")
        announced = len(body)
        if self.command == "HEAD" and "length" in modes:
            announced = modes["length"]
        self.send_header("Content-Length", str(announced))
        self.end_headers()
        self.record(status, proxied)
        if self.command == "HEAD":
            return
        cut = modes.get("cut")
        if "cut-once" in modes:
            with Options.cut_once_lock:
                if self.path not in Options.cut_once_seen:
                    Options.cut_once_seen.add(self.path)
                    cut = modes["cut-once"]
        if cut is not None and cut < len(body):
            body = body[:cut]
        try:
            if "slow" in modes:
                delay_ms, chunk = modes["slow"]
                chunk = max(chunk, 1)
                for i in range(0, len(body), chunk):
                    self.wfile.write(body[i:i + chunk])
                    self.wfile.flush()
                    time.sleep(delay_ms / 1000.0)
            else:
                self.wfile.write(body)
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
            return
        if cut is not None:
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--log")
    parser.add_argument("--proxy-auth", help="user:password; makes the server a proxy that demands them")
    args = parser.parse_args()
    Options.root = args.root
    Options.log = args.log
    Options.proxy_auth = args.proxy_auth
    ThreadingHTTPServer.daemon_threads = True
    ThreadingHTTPServer.allow_reuse_address = True
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
