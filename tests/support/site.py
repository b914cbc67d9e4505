"""The page's folder served over HTTP on 127.0.0.1, as a careful host serves it: WebAssembly
with its own type (browsers compile only application/wasm as it streams in), and the
Content-Security-Policy the page must work under. The tests serve it so (Server), and so does
scripts/web.sh for a person (python3 -m support.site PORT FOLDER)."""

import functools
import http.server
import os
import socketserver
import sys
import threading

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SITE = os.environ.get("ZYPHGEN_SITE") or os.path.join(TOP, "build-web", "site")

# What the page needs and no more: its own files, and WebAssembly compiled.
STRICT_CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"
CAREFUL_HEADERS = {"Content-Security-Policy": STRICT_CSP, "X-Content-Type-Options": "nosniff"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}
    extra_headers = {}
    quiet = True

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


def handler(folder, headers, quiet=True):
    cls = type("SiteHandler", (Handler,), {"extra_headers": dict(headers or {}), "quiet": quiet})
    return functools.partial(cls, directory=folder)


class Server:
    """`folder` (build-web/site/ unless given) on 127.0.0.1, on a free port, with `headers`
    on every answer; in a thread of the test's own until close()."""

    def __init__(self, folder=SITE, headers=None):
        self.folder = folder
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler(folder, headers))
        self.httpd.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def main(argv):
    port, folder = int(argv[0]), argv[1]
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler(folder, CAREFUL_HEADERS, quiet=False))
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
