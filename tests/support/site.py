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


# What the page's tests read of a run (probe.js), put in each page before its own scripts, as
# the page itself carries no hook: by the browser where it can (a DevTools or BiDi preload),
# else by this server, first in the page's head.
PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe.js")
PROBE_NAME = "zyphgen-test-probe.js"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}
    extra_headers = {}
    quiet = True
    with_probe = False

    def do_GET(self):
        path = self.path.split("?")[0]
        if self.with_probe and path == "/" + PROBE_NAME:
            with open(PROBE, "rb") as f:
                return self._send(f.read(), "text/javascript")
        if self.with_probe and path in ("/", "/index.html"):
            with open(os.path.join(self.directory, "index.html"), "rb") as f:
                html = f.read()
            return self._send(html.replace(b"<head>", b'<head>\n<script src="%s"></script>' % PROBE_NAME.encode(), 1),
                              "text/html; charset=utf-8")
        return super().do_GET()

    def _send(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


def handler(folder, headers, quiet=True, probe=False):
    cls = type("SiteHandler", (Handler,), {"extra_headers": dict(headers or {}), "quiet": quiet, "with_probe": probe})
    return functools.partial(cls, directory=folder)


class Server:
    """`folder` (build-web/site/ unless given) on 127.0.0.1, on a free port, with `headers`
    on every answer; in a thread of the test's own until close()."""

    def __init__(self, folder=SITE, headers=None, probe=False):
        """`probe`: probe.js put first in the page's head, for a browser that cannot."""
        self.folder = folder
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler(folder, headers, probe=probe))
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
