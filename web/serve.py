#!/usr/bin/env python3
"""Serves the web game's folder on loopback with the headers it needs (cross-origin isolation
for its worker thread, the wasm type). Usage: serve.py FOLDER [PORT]; port 0 takes a free one.
The first line on stdout is "serving on PORT"."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):  # quiet: one line per request is noise in test logs
        pass


def main():
    if len(sys.argv) < 2 or len(sys.argv) > 3:
        sys.exit("usage: serve.py FOLDER [PORT]")
    try:
        port = int(sys.argv[2]) if len(sys.argv) == 3 else 8080
        if not 0 <= port <= 65535:
            raise ValueError
    except ValueError:
        sys.exit("serve.py: the port is a number from 0 to 65535, not %r" % sys.argv[2])
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    print("serving on %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
