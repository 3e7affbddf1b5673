#!/usr/bin/python3
"""The sample enrolment site's registration authority: the part of a bank's
back end that an enrolment page talks to. A bank's own back end can follow it
step by step (README.md):

- An enrolment belongs to one visitor: it starts with a random number the RA
  draws for it (the challenge GetPubKeySignValue signs later).
- The PKCS#10 request must carry a valid self-signature and an RSA-2048+ or
  P-256 key; the RA issues the certificate from its issuing CA and answers a
  PKCS#7 (certificates only) with the chain in order: the certificate, the
  issuing CA, the root (OpenSSL's crl2pkcs7 assembles it).
- The signature value is checked against the key of the request this
  enrolment sent (never one the page sends again) over this enrolment's
  random; a random is used once.

    ra.py serve --dir STATE-DIR --port PORT --static DIR [--pagelib FILE]

The CA's keys live in STATE-DIR (made at the first start). Python's
`cryptography` makes and checks every certificate, request and signature;
nothing is hand-made DER.
"""
import base64
import datetime
import http.server
import json
import os
import secrets
import subprocess
import sys
import tempfile
import threading

from cryptography import x509
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa
from cryptography.hazmat.primitives.asymmetric.utils import encode_dss_signature
from cryptography.x509.oid import NameOID


class Refused(Exception):
    """A request the RA does not serve: `code` for support, `text` for the page."""

    def __init__(self, code, text):
        super().__init__(text)
        self.code, self.text = code, text


def _name(cn):
    return x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Example Bank (sample)"),
                      x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def _ca_cert(subject_key, subject, issuer_key, issuer, days, path_length):
    now = datetime.datetime.now(datetime.timezone.utc)
    return (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
            .public_key(subject_key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(minutes=5)).not_valid_after(now + datetime.timedelta(days=days))
            .add_extension(x509.BasicConstraints(ca=True, path_length=path_length), critical=True)
            .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True)
            .sign(issuer_key, hashes.SHA256()))


class Authority:
    """The CA pair (root, issuing) and the enrolments in progress."""

    def __init__(self, state_dir):
        os.makedirs(state_dir, exist_ok=True)
        paths = [os.path.join(state_dir, n) for n in ("root.key", "root.crt", "issuing.key", "issuing.crt")]
        if all(os.path.exists(p) for p in paths):
            load = lambda p: open(p, "rb").read()  # noqa: E731
            self.root_key = serialization.load_pem_private_key(load(paths[0]), None)
            self.root = x509.load_pem_x509_certificate(load(paths[1]))
            self.issuing_key = serialization.load_pem_private_key(load(paths[2]), None)
            self.issuing = x509.load_pem_x509_certificate(load(paths[3]))
        else:
            self.root_key = ec.generate_private_key(ec.SECP256R1())
            root_name = _name("Example Bank Root CA (sample)")
            self.root = _ca_cert(self.root_key, root_name, self.root_key, root_name, 3650, 1)
            self.issuing_key = ec.generate_private_key(ec.SECP256R1())
            self.issuing = _ca_cert(self.issuing_key, _name("Example Bank Issuing CA (sample)"),
                                    self.root_key, root_name, 1825, 0)
            for path, data in zip(paths, (self._pem_key(self.root_key), self.root.public_bytes(serialization.Encoding.PEM),
                                          self._pem_key(self.issuing_key),
                                          self.issuing.public_bytes(serialization.Encoding.PEM))):
                fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                with os.fdopen(fd, "wb") as f:
                    f.write(data)
        self.lock = threading.Lock()
        self.enrolments = {}

    @staticmethod
    def _pem_key(key):
        return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                 serialization.NoEncryption())

    # --- the enrolment, step by step ------------------------------------------
    def start(self):
        """A new enrolment: its identifier (the visitor's, kept by the page)
        and its random number, 1 .. 2^31-1 (the control takes an unsigned int;
        a page's script passes it as a number)."""
        with self.lock:
            eid = secrets.token_urlsafe(18)
            self.enrolments[eid] = {"random": 1 + secrets.randbelow(2 ** 31 - 1), "request": None,
                                    "certificate": None, "random_used": False}
            return eid, self.enrolments[eid]["random"]

    def _enrolment(self, eid):
        e = self.enrolments.get(eid) if isinstance(eid, str) else None
        if e is None:
            raise Refused("RA-1", "This enrolment is not known (it may have expired). Start again.")
        return e

    def issue(self, eid, request_text):
        """Checks the request and issues its certificate; the PKCS#7 (base64
        DER, certificates only: the certificate, the issuing CA, the root)."""
        with self.lock:
            e = self._enrolment(eid)
            if e["request"] is not None:
                raise Refused("RA-2", "A certificate was already issued in this enrolment. Start again for another.")
            request = _read_request(request_text)
            if not request.is_signature_valid:
                raise Refused("RA-3", "The key's request was changed on its way or is not signed by its key.")
            key = request.public_key()
            if not ((isinstance(key, rsa.RSAPublicKey) and key.key_size >= 2048)
                    or (isinstance(key, ec.EllipticCurvePublicKey) and key.curve.name == "secp256r1")):
                raise Refused("RA-4", "The key is not of a kind this bank accepts (RSA 2048 or more, or P-256).")
            now = datetime.datetime.now(datetime.timezone.utc)
            cert = (x509.CertificateBuilder().subject_name(request.subject).issuer_name(self.issuing.subject)
                    .public_key(key).serial_number(x509.random_serial_number())
                    .not_valid_before(now - datetime.timedelta(minutes=5))
                    .not_valid_after(now + datetime.timedelta(days=365))
                    .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
                    .add_extension(x509.KeyUsage(True, True, False, False, False, False, False, False, False),
                                   critical=True)
                    .sign(self.issuing_key, hashes.SHA256()))
            e["request"], e["certificate"] = request, cert
            return base64.b64encode(_pkcs7([cert, self.issuing, self.root])).decode("ascii"), describe(cert)

    def verify(self, eid, signature_hex):
        """Checks the signature value of this enrolment's random, made by the
        key of this enrolment's request. Each random is good for one try."""
        with self.lock:
            e = self._enrolment(eid)
            if e["request"] is None:
                raise Refused("RA-5", "There is no certificate request in this enrolment to check the signature against.")
            if e["random_used"]:
                raise Refused("RA-6", "This challenge was already answered. Start again for a new one.")
            e["random_used"] = True
            if not check_sign_value(e["request"].public_key(), e["random"], signature_hex):
                raise Refused("RA-7", "The key's signature could not be confirmed. The key may not be the one that "
                                      "made the request.")
            return True


def _pkcs7(chain):
    """A certificates-only PKCS#7 (SignedData) holding `chain` in its order,
    the certificate first, as key modules take the first one for the key.
    OpenSSL's crl2pkcs7 keeps the order; cryptography's serializer sorts."""
    pem = b"".join(c.public_bytes(serialization.Encoding.PEM) for c in chain)
    with tempfile.NamedTemporaryFile(suffix=".pem") as f:
        f.write(pem)
        f.flush()
        r = subprocess.run(["openssl", "crl2pkcs7", "-nocrl", "-certfile", f.name, "-outform", "DER"],
                           capture_output=True, timeout=60)
    if r.returncode != 0 or not r.stdout:
        raise Refused("RA-10", "The bank could not make the certificate's answer. Try again later.")
    return r.stdout


def _read_request(text):
    if not isinstance(text, str) or len(text) > 64 * 1024:
        raise Refused("RA-3", "The key's request cannot be read.")
    try:
        if "-----BEGIN" in text:
            return x509.load_pem_x509_csr(text.encode("ascii"))
        return x509.load_der_x509_csr(base64.b64decode("".join(text.split()), validate=True))
    except (ValueError, TypeError, UnicodeEncodeError):
        raise Refused("RA-3", "The key's request cannot be read.")


def describe(cert):
    # Debian 12's cryptography gives the validity as naive UTC times.
    return {"subject": cert.subject.rfc4514_string(), "issuer": cert.issuer.rfc4514_string(),
            "notBefore": cert.not_valid_before.strftime("%Y-%m-%d %H:%M UTC"),
            "notAfter": cert.not_valid_after.strftime("%Y-%m-%d %H:%M UTC"),
            "serial": format(cert.serial_number, "X")}


def _key_info(key):
    """The public key as the signature value's message carries it: for RSA
    the modulus and the exponent, for P-256 x and y, each with a 16-bit length."""
    def field(b):
        return len(b).to_bytes(2, "big") + b
    if isinstance(key, rsa.RSAPublicKey):
        n, e = key.public_numbers().n, key.public_numbers().e
        return field(n.to_bytes((n.bit_length() + 7) // 8, "big")) + field(e.to_bytes((e.bit_length() + 7) // 8, "big"))
    nums = key.public_numbers()
    return field(nums.x.to_bytes(32, "big")) + field(nums.y.to_bytes(32, "big"))


def check_sign_value(key, random, signature_hex):
    """GetPubKeySignValue's value for one key: hex of a record, a 16-bit
    length and the signature (RSA PKCS#1 v1.5, or P-256 r | s) with SHA-256
    over the random (32-bit, big-endian) followed by the key's public key."""
    try:
        record = bytes.fromhex(signature_hex.strip())
    except (ValueError, AttributeError):
        return False
    if len(record) < 2 or int.from_bytes(record[:2], "big") != len(record) - 2:
        return False
    sig = record[2:]
    message = random.to_bytes(4, "big") + _key_info(key)
    try:
        if isinstance(key, rsa.RSAPublicKey):
            key.verify(sig, message, padding.PKCS1v15(), hashes.SHA256())
        else:
            if len(sig) != 64:
                return False
            der = encode_dss_signature(int.from_bytes(sig[:32], "big"), int.from_bytes(sig[32:], "big"))
            key.verify(der, message, ec.ECDSA(hashes.SHA256()))
        return True
    except InvalidSignature:
        return False


# --- the web server ---------------------------------------------------------------
STATIC = {"/": ("index.html", "text/html; charset=utf-8"), "/index.html": ("index.html", "text/html; charset=utf-8"),
          "/portal.js": ("portal.js", "text/javascript; charset=utf-8"),
          "/portal.css": ("portal.css", "text/css; charset=utf-8")}


def serve(authority, port, static_dir, pagelib, host="127.0.0.1"):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def send(self, code, body, kind):
            self.send_response(code)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.send_header("X-Content-Type-Options", "nosniff")
            self.end_headers()
            self.wfile.write(body)

        def answer(self, code, obj):
            self.send(code, json.dumps(obj).encode("utf-8"), "application/json")

        def do_GET(self):
            path = self.path.split("?")[0]
            if path == "/vartok.js":
                with open(pagelib, "rb") as f:
                    return self.send(200, f.read(), "text/javascript; charset=utf-8")
            if path not in STATIC:
                return self.send(404, b"not found", "text/plain; charset=utf-8")
            name, kind = STATIC[path]
            with open(os.path.join(static_dir, name), "rb") as f:
                self.send(200, f.read(), kind)

        def do_POST(self):
            try:
                n = int(self.headers.get("Content-Length", "0"))
                if not 0 < n <= 256 * 1024:
                    raise Refused("RA-8", "The request to the bank was empty or too large.")
                body = json.loads(self.rfile.read(n).decode("utf-8"))
                if not isinstance(body, dict):
                    raise Refused("RA-8", "The request to the bank could not be read.")
                if self.path == "/api/enrolments":
                    eid, random = authority.start()
                    return self.answer(200, {"enrolment": eid, "random": random})
                if self.path == "/api/certificate":
                    p7, details = authority.issue(body.get("enrolment"), body.get("request"))
                    return self.answer(200, {"pkcs7": p7, "certificate": details})
                if self.path == "/api/signature":
                    authority.verify(body.get("enrolment"), body.get("signature"))
                    return self.answer(200, {"verified": True})
                self.answer(404, {"code": "RA-9", "message": "Unknown address."})
            except Refused as r:
                self.answer(400, {"code": r.code, "message": r.text})
            except (ValueError, UnicodeDecodeError):
                self.answer(400, {"code": "RA-8", "message": "The request to the bank could not be read."})
            except Exception:  # the page still gets an answer it can show
                self.answer(500, {"code": "RA-10", "message": "The bank could not handle the request. Try again later."})

    httpd = http.server.ThreadingHTTPServer((host, port), Handler)
    return httpd


def main(argv):
    if argv[:1] != ["serve"]:
        sys.exit(__doc__)
    opts = dict(zip(argv[1::2], argv[2::2]))
    here = os.path.dirname(os.path.abspath(__file__))
    authority = Authority(opts["--dir"])
    httpd = serve(authority, int(opts.get("--port", "0")), opts.get("--static", here),
                  opts.get("--pagelib", os.path.join(here, "..", "..", "pagelib", "vartok.js")))
    print("http://127.0.0.1:%d/" % httpd.server_address[1], flush=True)
    httpd.serve_forever()


if __name__ == "__main__":
    main(sys.argv[1:])
