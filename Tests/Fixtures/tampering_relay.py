#!/usr/bin/env python3
"""An HTTP relay that changes what a real server sends, as a hostile line or mirror would.

Listens on 127.0.0.1:--port and sends every GET and HEAD on to --upstream (an http:// base,
e.g. nginx or Apache on 127.0.0.1), headers and all, and its answer back. The rules in the JSON
file --rules (read again for every request, so a test changes them between runs without a
restart) name request paths and what happens to their answers:

  {"/OrvoStore/Data/x.data": {"flip-last-byte": true},
   "/OrvoStore/Info/y.info": {"replace": ["old text", "new text"]},
   "/OrvoStore/Info/y.info.sig": {"body-from": "/path/of/other/bytes"},
   "/OrvoStore/Manifest/z.manifest.sig": {"status": 404}}

A changed answer is built from the whole upstream body (fetched without the client's Range),
and a range request gets its part of the changed body (206 with Content-Range), so a client
that resumes or checks lengths sees one consistent, changed file. Every request is appended to
--log as one JSON object per line: method, path, status, tampered (the rule applied or "").
"""
import argparse
import http.client
import json
import os
import re
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Options:
    upstream = None
    rules = None
    log = None
    log_lock = threading.Lock()


HOP_BY_HOP = {"connection", "keep-alive", "proxy-authenticate", "proxy-authorization", "te", "trailers",
              "transfer-encoding", "upgrade", "content-length"}


def read_rules():
    try:
        with open(Options.rules, "r", encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def apply_rule(rule, body):
    """The changed body and the rule's name."""
    if "flip-last-byte" in rule:
        return (body[:-1] + bytes([body[-1] ^ 1])) if body else body, "flip-last-byte"
    if "replace" in rule:
        old, new = (part.encode("utf-8") for part in rule["replace"])
        if old not in body:
            raise ValueError("text to replace not in the body")
        return body.replace(old, new, 1), "replace"
    if "body-from" in rule:
        with open(rule["body-from"], "rb") as f:
            return f.read(), "body-from"
    raise ValueError("unknown rule " + json.dumps(rule))


def parse_range(header, size):
    """(first, last) of a single "bytes=a-b" range within size, or None."""
    m = re.fullmatch(r"bytes=(\d*)-(\d*)", header.strip()) if header else None
    if not m or (m.group(1) == "" and m.group(2) == ""):
        return None
    if m.group(1) == "":
        length = int(m.group(2))
        return (max(0, size - length), size - 1) if length else None
    first = int(m.group(1))
    last = int(m.group(2)) if m.group(2) else size - 1
    if first >= size:
        return None
    return first, min(last, size - 1)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def record(self, status, tampered):
        if not Options.log:
            return
        entry = {"method": self.command, "path": urllib.parse.urlsplit(self.path).path, "status": status,
                 "tampered": tampered}
        with Options.log_lock:
            with open(Options.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")

    def upstream_request(self, method, headers):
        conn = http.client.HTTPConnection(Options.upstream.hostname, Options.upstream.port, timeout=60)
        conn.request(method, self.path, headers=headers)
        return conn, conn.getresponse()

    def forwarded_headers(self, keep_range):
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP and k.lower() != "host"}
        if not keep_range:
            headers = {k: v for k, v in headers.items() if k.lower() not in ("range", "if-range")}
        headers["Host"] = Options.upstream.netloc
        return headers

    def send_answer(self, status, headers, body, send_body, length=None):
        self.send_response(status)
        for k, v in headers:
            if k.lower() not in HOP_BY_HOP and k.lower() not in ("server", "date"):  # the relay sends its own
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def relay(self, send_body):
        path = urllib.parse.urlsplit(self.path).path
        rule = read_rules().get(path)
        if rule is not None and "status" in rule:
            self.send_answer(int(rule["status"]), [("Content-Type", "text/plain")], b"tampered\n", send_body)
            self.record(int(rule["status"]), "status")
            return
        if rule is None:
            conn, resp = self.upstream_request(self.command, self.forwarded_headers(True))
            body = resp.read()
            conn.close()
            # A HEAD answer has no body: its length is the one the server announced.
            length = None if send_body else resp.getheader("Content-Length", "0")
            self.send_answer(resp.status, resp.getheaders(), body, send_body, length)
            self.record(resp.status, "")
            return
        # A changed answer: the whole body, changed, then the part the client asked for.
        conn, resp = self.upstream_request("GET", self.forwarded_headers(False))
        body = resp.read()
        conn.close()
        if resp.status != 200:
            self.send_answer(resp.status, resp.getheaders(), body, send_body)
            self.record(resp.status, "")
            return
        body, name = apply_rule(rule, body)
        headers = [(k, v) for k, v in resp.getheaders()
                   if k.lower() not in ("etag", "last-modified", "content-range", "accept-ranges")]
        headers.append(("Accept-Ranges", "bytes"))
        wanted = parse_range(self.headers.get("Range"), len(body))
        if wanted:
            first, last = wanted
            headers.append(("Content-Range", "bytes %d-%d/%d" % (first, last, len(body))))
            self.send_answer(206, headers, body[first:last + 1], send_body)
            self.record(206, name)
        else:
            self.send_answer(200, headers, body, send_body)
            self.record(200, name)

    def answer(self, send_body):
        try:
            self.relay(send_body)
        except Exception as e:  # the test reads the relay's log; the client sees a failure
            self.send_answer(502, [("Content-Type", "text/plain")], ("relay: %s\n" % e).encode(), send_body)
            self.record(502, "")

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--upstream", required=True)
    parser.add_argument("--rules", required=True)
    parser.add_argument("--log")
    args = parser.parse_args()
    Options.upstream = urllib.parse.urlsplit(args.upstream)
    Options.rules = args.rules
    Options.log = args.log
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.serve_forever()


if __name__ == "__main__":
    main()
