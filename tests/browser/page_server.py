"""The enrolment page's web server for the browser tests, on a loopback
address and a port the system picks: it serves the sample page and the page
library, and stands in for the bank's certificate authority with the demo CA
of softkey-admin (issue a certificate for a request, check a signature value).
"""
import http.server
import os
import subprocess
import tempfile
import threading

# URL path -> file under the source tree. Nothing else is served.
FILES = {
    "/examples/enrol.html": ("examples/enrol.html", "text/html; charset=utf-8"),
    "/pagelib/vartok.js": ("pagelib/vartok.js", "text/javascript; charset=utf-8"),
    "/tests/frame.html": ("tests/browser/pages/frame.html", "text/html; charset=utf-8"),
    "/tests/runner.html": ("tests/browser/pages/runner.html", "text/html; charset=utf-8"),
    "/blank.html": (None, "text/html; charset=utf-8"),
    # The blank page as a sandboxed document: same URL origin, opaque origin.
    "/sandboxed.html": (None, "text/html; charset=utf-8"),
}
# Response headers of a path beside the usual ones.
HEADERS = {"/sandboxed.html": [("Content-Security-Policy", "sandbox allow-scripts")]}
BLANK = b"<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>blank</body></html>"


class PageServer:
    def __init__(self, source_dir, admin, ca_dir, work_dir, env, host="127.0.0.1"):
        """admin: the command (a list) that runs softkey-admin."""
        self.source_dir, self.admin, self.ca_dir, self.work_dir, self.env = source_dir, admin, ca_dir, work_dir, env
        self.issued = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def send(self, code, body, kind="text/plain; charset=utf-8", headers=()):
                self.send_response(code)
                self.send_header("Content-Type", kind)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                path = self.path.split("?")[0]
                entry = FILES.get(path)
                if not entry:
                    self.send(404, b"not found")
                    return
                rel, kind = entry
                if rel is None:
                    self.send(200, BLANK, kind, HEADERS.get(path, ()))
                    return
                with open(os.path.join(server.source_dir, rel), "rb") as f:
                    self.send(200, f.read(), kind)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length).decode("utf-8") if 0 < length < 1 << 20 else ""
                if self.path == "/examples/ca/issue":
                    code, answer = server.issue(body)
                elif self.path == "/examples/ca/verify":
                    code, answer = server.verify(body)
                else:
                    code, answer = 404, "not found"
                self.send(code, answer.encode("utf-8"))

        self.httpd = http.server.ThreadingHTTPServer((host, 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path, host="127.0.0.1"):
        return "http://%s:%d%s" % (host, self.port, path)

    def _run(self, *args):
        r = subprocess.run([*self.admin, *args], env=self.env, capture_output=True, text=True, timeout=60)
        return r.returncode, (r.stdout + r.stderr).strip()

    def issue(self, request):
        d = tempfile.mkdtemp(prefix="issue-", dir=self.work_dir)
        req, out = os.path.join(d, "request.p10"), os.path.join(d, "response.p7b")
        with open(req, "w") as f:
            f.write(request)
        rc, text = self._run("issue", self.ca_dir, req, out)
        if rc != 0:
            return 500, "softkey-admin issue exited %d: %s" % (rc, text)
        self.issued += 1
        with open(out) as f:
            return 200, f.read()

    def verify(self, body):
        random, _, rest = body.partition("\n")
        sign, _, request = rest.partition("\n")
        d = tempfile.mkdtemp(prefix="verify-", dir=self.work_dir)
        req, sig = os.path.join(d, "request.p10"), os.path.join(d, "sign.hex")
        with open(req, "w") as f:
            f.write(request)
        with open(sig, "w") as f:
            f.write(sign)
        rc, text = self._run("verify", req, random, "@" + sig)
        return 200, "verified" if rc == 0 else "softkey-admin verify exited %d: %s" % (rc, text)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
