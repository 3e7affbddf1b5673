#!/usr/bin/python3
"""The sample site's RA against the real control: vartok-cli and the software
key make the requests and signature values, the RA issues and checks them.
Tampered requests, wrong signature values and replayed randoms are refused
with their codes; one enrolment also goes through the RA's web server.
Ends with "N passed, N failed".

    ra_test.py SOURCE-DIR BUILD-DIR WORK-DIR
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import threading
import urllib.error
import urllib.request
import warnings

from cryptography import x509
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.serialization import pkcs7

source, build, work = (os.path.abspath(p) for p in sys.argv[1:4])
sys.path.insert(0, os.path.join(source, "examples", "portal"))
import ra  # noqa: E402

TYPE, KEY, OTHER, PIN = "07", "SK-PORTAL", "SK-OTHER", "246810"
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
env = dict(os.environ, HOME=os.path.join(work, "home"), VARTOK_SOFTKEY_STORE=os.path.join(work, "store"),
           VARTOK_SOFTKEY_PIN=PIN)
reg = os.path.join(work, "softkey-keytype.reg")
env.pop("VARTOK_PINENTRY", None)
# The key type names the module where an installation puts it, never the
# build tree: the control reads module paths of at most 127 characters, and
# the build tree may lie deeper. The build names that folder in
# installed-modules-dir.
record = os.path.join(build, "installed-modules-dir")
if not os.path.isfile(record):
    raise SystemExit("[FAIL] %s is missing: build the preset first" % record)
with open(record) as f:
    module = os.path.join(f.readline().rstrip("\n"), "VtSoftKey.so")
if not os.path.isfile(module):
    raise SystemExit("[FAIL] %s is not installed: build the preset first" % module)
with open(reg, "w") as f:
    f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\SoftK07]\r\n"
            "\"TEVHardCtrlPath\"=\"%s\"\r\n\"TEVSoftCtrlPath\"=\"%s\"\r\n\"TEVCtrlEdition\"=\"1.0\"\r\n" % (module, module))
checks = []


def check(what, ok, detail=""):
    checks.append(bool(ok))
    print(("[ ok ] %s" if ok else "[FAIL] %s: " + str(detail)) % what, flush=True)


def run(*args):
    r = subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise SystemExit("%s exited %d: %s" % (" ".join(args[:2]), r.returncode, r.stdout + r.stderr))
    return r.stdout.strip()


def cli(*args):
    return run(os.path.join(build, "bin", "vartok-cli"), "--reg", reg, *args)


for key in (KEY, OTHER):
    run(os.path.join(build, "modules", "softkey-admin"), "plug", key)
    cli("initCardWithMediaID", PIN, key, TYPE)


def spki(key):
    return key.public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)


def refused(code, call):
    try:
        call()
    except ra.Refused as r:
        return r.code == code, r.code
    return False, "served"


authority = ra.Authority(os.path.join(work, "ca"))
for kind in ("RSA2048", "EC256"):
    request = cli("CreatePKCS10", "CN=Portal %s;KEY=%s" % (kind, kind), TYPE, KEY)
    eid, random = authority.start()
    p7, details = authority.issue(eid, request)
    with warnings.catch_warnings():
        # The chain is in order, not in DER's set order: cryptography warns.
        warnings.simplefilter("ignore")
        certs = pkcs7.load_der_pkcs7_certificates(base64.b64decode(p7))
    leaf, issuing, root = certs if len(certs) == 3 else (None, None, None)
    csr = ra._read_request(request)
    check("%s: the PKCS#7 holds, in order, the certificate of the request's key, the issuing CA, the root" % kind,
          leaf is not None and leaf.issuer == issuing.subject and issuing.issuer == root.subject
          and root.issuer == root.subject and spki(leaf.public_key()) == spki(csr.public_key()),
          [c.subject.rfc4514_string() for c in certs])
    check("%s: the details name subject, issuer, validity and serial" % kind,
          details["subject"] == "CN=Portal %s" % kind and "Issuing CA" in details["issuer"]
          and details["notAfter"] > details["notBefore"] and details["serial"] == format(leaf.serial_number, "X"),
          details)
    cli("WritePKCS7", p7, TYPE, KEY)
    check("%s: the control wrote the certificate onto the key" % kind, "CN=Portal %s" % kind in cli("getAllCertDN", TYPE, KEY))
    sign = cli("GetPubKeySignValue", TYPE, str(random), request, KEY)
    check("%s: the signature value of the enrolment's random verifies" % kind, authority.verify(eid, sign))
    check("%s: the same random answered again is refused (replay)" % kind, *refused("RA-6", lambda: authority.verify(eid, sign)))

    # The signature value of one enrolment presented in another.
    eid2, random2 = authority.start()
    authority.issue(eid2, request)
    check("%s: another enrolment's signature value is refused" % kind,
          *refused("RA-7", lambda: authority.verify(eid2, sign)))
    # The right random, signed by another key.
    eid3, random3 = authority.start()
    authority.issue(eid3, request)
    wrong_key = cli("GetPubKeySignValue", TYPE, str(random3), cli("CreatePKCS10", "CN=Other;KEY=%s" % kind, TYPE, OTHER),
                    OTHER)
    check("%s: a signature value made by another key is refused" % kind,
          *refused("RA-7", lambda: authority.verify(eid3, wrong_key)))

# Tampered requests: a byte of the signed part, of the signature, the text cut.
request = cli("CreatePKCS10", "CN=Tamper;KEY=RSA2048", TYPE, KEY)
der = bytearray(base64.b64decode("".join(l for l in request.splitlines() if "-----" not in l)))
subject_at = bytes(der).find(b"Tamper")
cases = [("a byte of the subject", subject_at), ("a byte of the signature", len(der) - 5)]
for what, at in cases:
    bad = bytearray(der)
    bad[at] ^= 0x01
    eid, _ = authority.start()
    check("a request with %s changed is refused" % what,
          *refused("RA-3", lambda: authority.issue(eid, base64.b64encode(bytes(bad)).decode())))
eid, _ = authority.start()
check("a cut request is refused", *refused("RA-3", lambda: authority.issue(eid, base64.b64encode(bytes(der[:-40])).decode())))
check("a request that is no base64 is refused", *refused("RA-3", lambda: authority.issue(eid, "not a request!")))
check("an unknown enrolment is refused", *refused("RA-1", lambda: authority.issue("no-such", request)))
eid, random = authority.start()
authority.issue(eid, request)
check("a second certificate in one enrolment is refused", *refused("RA-2", lambda: authority.issue(eid, request)))
for what, value in (("not hexadecimal", "zz"), ("empty", ""), ("a wrong length header", "0005" + "00" * 4)):
    e, _ = authority.start()
    authority.issue(e, request)
    check("a signature value %s is refused" % what, *refused("RA-7", lambda: authority.verify(e, value)))
e, _ = authority.start()
check("a signature value before any request is refused", *refused("RA-5", lambda: authority.verify(e, "00")))

# Over HTTP, as the page talks to it.
httpd = ra.serve(authority, 0, os.path.join(source, "examples", "portal"), os.path.join(source, "pagelib", "vartok.js"))
threading.Thread(target=httpd.serve_forever, daemon=True).start()
base = "http://127.0.0.1:%d" % httpd.server_address[1]


def post(path, body):
    data = body if isinstance(body, bytes) else json.dumps(body).encode()
    req = urllib.request.Request(base + path, data=data, headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            return r.status, json.loads(r.read())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read())


status, started = post("/api/enrolments", {})
status2, issued = post("/api/certificate", {"enrolment": started["enrolment"], "request": request})
sign = cli("GetPubKeySignValue", TYPE, str(started["random"]), request, KEY)
status3, verified = post("/api/signature", {"enrolment": started["enrolment"], "signature": sign})
check("over HTTP: start, certificate, signature", (status, status2, status3) == (200, 200, 200) and verified["verified"],
      (status, status2, status3, issued.get("message"), verified))
status, answer = post("/api/signature", {"enrolment": started["enrolment"], "signature": sign})
check("over HTTP: a replay gets 400 with its code and a sentence", status == 400 and answer["code"] == "RA-6"
      and answer["message"].endswith("."), answer)
status, answer = post("/api/certificate", b"{not json")
check("over HTTP: a body that is no JSON gets RA-8", status == 400 and answer["code"] == "RA-8", answer)
with urllib.request.urlopen(base + "/vartok.js", timeout=30) as r:
    check("the site serves the page library", r.read() == open(os.path.join(source, "pagelib", "vartok.js"), "rb").read())
httpd.shutdown()

print("%d passed, %d failed" % (checks.count(True), checks.count(False)))
if all(checks):
    shutil.rmtree(work, ignore_errors=True)
sys.exit(0 if checks and all(checks) else 1)
