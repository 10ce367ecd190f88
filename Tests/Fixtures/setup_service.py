#!/usr/bin/env python3
"""Test stand-in for the setup service.

Serves GET under /OrvoStoreSetup/REST/v4/ on 127.0.0.1 with basic authentication and answers in
the service envelope {"Response": ..., "Result": ..., "Msg": ...}. Every request is appended to
the record file as one JSON line (path, raw query, decoded query pairs, Authorization header,
User-Agent), so that a test can check what the client sent.

Paths:
  Check/                 -> "OrvoStore setup service OK" (plain text)
  GetInfoSetup/<id>      -> the document <descriptors>/<id>.json as it is (it holds its own
                            envelope), or a failed envelope "Licenza <id> non trovata"
  IsTester/<id>          -> {"IsTester": true} for the ids given with --tester
  SetLogSetup/<id>       -> a successful envelope
  SetLogDownload/<id>    -> a successful envelope
Special ids give faults: status-500, not-json, no-result, failed-result, result-last, and slow
(headers sent, then the body only after 30 seconds).
Requests under /moved/ are redirected (302) to the same path without /moved.
"""
import argparse
import base64
import json
import os
import ssl
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

API = "/OrvoStoreSetup/REST/v4/"


def envelope(response, result=True, msg=None):
    return json.dumps({"Response": response, "Result": result, "Msg": msg}, separators=(",", ":"))


class Handler(BaseHTTPRequestHandler):
    server_version = "OrvoSetupServiceFixture/1.0"

    def log_message(self, fmt, *args):  # keep the test output quiet
        pass

    def record(self, parsed):
        entry = {
            "path": parsed.path,
            "query": parsed.query,
            "params": urllib.parse.parse_qsl(parsed.query, keep_blank_values=True),
            "authorization": self.headers.get("Authorization", ""),
            "user_agent": self.headers.get("User-Agent", ""),
        }
        with self.server.lock:
            with open(self.server.options.record, "a", encoding="utf-8") as out:
                out.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def send(self, status, body, content_type="application/json; charset=utf-8", extra=None):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def authorised(self):
        options = self.server.options
        expected = base64.b64encode(f"{options.user}:{options.password}".encode("utf-8")).decode("ascii")
        return self.headers.get("Authorization", "") == "Basic " + expected

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        self.record(parsed)
        if parsed.path.startswith("/moved/"):
            target = parsed.path[len("/moved"):] + ("?" + parsed.query if parsed.query else "")
            self.send(302, "", extra={"Location": target})
            return
        if not self.authorised():
            self.send(401, "unauthorised", "text/plain", {"WWW-Authenticate": 'Basic realm="OrvoStoreSetup"'})
            return
        if not parsed.path.startswith(API):
            self.send(404, "not found", "text/plain")
            return
        operation, _, ident = parsed.path[len(API):].partition("/")
        ident = urllib.parse.unquote(ident)
        fault = self.fault(ident)
        if fault:
            return
        if operation == "Check" and ident == "":
            self.send(200, "OrvoStore setup service OK", "text/plain")
        elif operation == "GetInfoSetup":
            name = os.path.basename(ident) + ".json"
            path = os.path.join(self.server.options.descriptors, name)
            if self.server.options.descriptors and os.path.isfile(path):
                with open(path, encoding="utf-8") as source:
                    self.send(200, source.read())
            else:
                self.send(200, envelope({}, False, f"Licenza {ident} non trovata"))
        elif operation == "IsTester":
            self.send(200, envelope({"IsTester": ident in self.server.options.tester}))
        elif operation in ("SetLogSetup", "SetLogDownload"):
            self.send(200, envelope({"Id": 1}))
        else:
            self.send(404, "not found", "text/plain")

    def fault(self, ident):
        if ident == "status-500":
            self.send(500, "internal error", "text/plain")
        elif ident == "not-json":
            self.send(200, "<html>maintenance</html>", "text/html")
        elif ident == "no-result":
            self.send(200, json.dumps({"Response": {}}))
        elif ident == "failed-result":
            self.send(200, envelope({}, False, "Servizio sospeso"))
        elif ident == "slow":
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.flush()
            time.sleep(30)
            self.wfile.write(b"{}")
        elif ident == "result-last":
            self.send(200, '{"Response":{},"Msg":null,"Result":true}')
        else:
            return False
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--user", default="OrvoStoreSetupV4")
    parser.add_argument("--password", required=True)
    parser.add_argument("--descriptors", default="")
    parser.add_argument("--tester", action="append", default=[])
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    options = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.options = options
    server.lock = threading.Lock()
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    open(options.record, "a").close()
    server.serve_forever()


if __name__ == "__main__":
    main()
