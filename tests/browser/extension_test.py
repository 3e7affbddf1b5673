#!/usr/bin/python3
"""Checks of the extension folder, its packages and the page library that
need no browser: the IDs the host allows are those of the key the CRX is
signed with and the packaged manifest carries, the CRX is a valid CRX3 whose
proof verifies, the zip and the .xpi hold what the folder holds, the page
library offers the control's members. Ends with "N passed, N failed".

  extension_test.py --source SRC --build BUILD --zip ZIP --version X.Y.Z.W
"""
import argparse
import base64
import hashlib
import json
import os
import io
import re
import struct
import sys
import zipfile


def chromium_id(key_base64):
    """Chromium's extension ID: the first 128 bits of the SHA-256 of the DER
    public key, each hex digit 0-f written as a letter a-p."""
    digest = hashlib.sha256(base64.b64decode(key_base64)).hexdigest()[:32]
    return "".join(chr(ord("a") + int(c, 16)) for c in digest)


def header_text(path, name):
    with open(path) as f:
        m = re.search(r'%s\s*=\s*"([^"]*)"' % name, f.read())
    return m and m.group(1)


def pb_fields(data):
    """(field number, bytes) of a protobuf message's length-delimited fields;
    any other wire type, or a length past the end, raises ValueError."""
    out, i = [], 0

    def varint():
        nonlocal i
        n = shift = 0
        while True:
            if i >= len(data) or shift > 63:
                raise ValueError("varint past the end")
            b = data[i]
            i += 1
            n |= (b & 0x7F) << shift
            shift += 7
            if not b & 0x80:
                return n
    while i < len(data):
        tag = varint()
        if tag & 7 != 2:
            raise ValueError("wire type %d" % (tag & 7))
        n = varint()
        if i + n > len(data):
            raise ValueError("field past the end")
        out.append((tag >> 3, data[i:i + n]))
        i += n
    return out


def read_crx3(path):
    """(public key DER, crx_id, zip) of a CRX3 whose RSA proof verifies,
    as Chromium checks it; raises ValueError otherwise."""
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import padding
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"Cr24":
        raise ValueError("magic %r" % data[:4])
    version, n = struct.unpack("<II", data[4:12])
    if version != 3:
        raise ValueError("version %d" % version)
    header, archive = data[12:12 + n], data[12 + n:]
    fields = pb_fields(header)
    proofs = [dict(pb_fields(v)) for k, v in fields if k == 2]
    signed = [v for k, v in fields if k == 10000]
    if len(proofs) != 1 or len(signed) != 1:
        raise ValueError("%d RSA proofs, %d signed data" % (len(proofs), len(signed)))
    crx_id = dict(pb_fields(signed[0])).get(1)
    der, sig = proofs[0].get(1), proofs[0].get(2)
    message = b"CRX3 SignedData\x00" + struct.pack("<I", len(signed[0])) + signed[0] + archive
    serialization.load_der_public_key(der).verify(sig, message, padding.PKCS1v15(), hashes.SHA256())
    return der, crx_id, archive


def idl_members(idl):
    """(name, number of arguments) of IVartok in DISPID order."""
    with open(idl, encoding="utf-8") as f:
        text = f.read()
    out = []
    for name, params in re.findall(r"HRESULT\s+(\w+)\(([^)]*)\)", text):
        params = re.sub(r"\[[^\]]*\]", lambda m: " RETVAL " if "retval" in m.group(0) else " ", params)
        args = [p for p in params.split(",") if p.strip() and "RETVAL" not in p]
        out.append((name, len(args)))
    return out


def pagelib_members(source):
    with open(os.path.join(source, "pagelib/vartok.js"), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"var MEMBERS = \[(.*?)\];", text, re.S).group(1)
    return [(n, int(c)) for n, c in re.findall(r'\["(\w+)",\s*(\d+)\]', block)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--zip", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--idl", required=True, help="the type library's source, as the build made it")
    a = ap.parse_args()
    ext = os.path.join(a.source, "extension")
    with open(os.path.join(ext, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import browser_test

    checks = []

    def check(name, ok, detail=""):
        checks.append(ok)
        print(("[ ok ] %s" if ok else "[FAIL] %s: " + detail) % name)

    out = os.path.join(a.build, "extension")
    ids_h = os.path.join(a.source, "src/host/native/extension_ids.h")
    host_id = header_text(os.path.join(a.build, "generated/extension_chromium_id.h"), "kChromiumExtensionId")
    check("the source's manifest has no key: the build's signing key decides the ID", "key" not in manifest)
    with open(os.path.join(out, "unpacked", "manifest.json"), encoding="utf-8") as f:
        keyed = json.load(f)
    cid = chromium_id(keyed.get("key", ""))
    check("the host allows the Chromium ID of the packaged manifest's key",
          host_id == cid == browser_test.build_chromium_id(a.build),
          "key gives %s, the host has %s, the tests use %s" % (cid, host_id, browser_test.build_chromium_id(a.build)))
    try:
        der, crx_id, archive = read_crx3(os.path.join(out, "vartok.crx"))
        crx_ok = base64.b64encode(der).decode() == keyed.get("key") and \
            crx_id == hashlib.sha256(der).digest()[:16]
        with zipfile.ZipFile(io.BytesIO(archive)) as z:
            crx_manifest = json.loads(z.read("manifest.json"))
        check("the CRX3's proof verifies with the manifest's key and its crx_id is that key's",
              crx_ok and crx_manifest == keyed, "crx_id %s" % (crx_id or b"").hex())
    except Exception as e:  # any fault of the file is a failed check
        check("the CRX3's proof verifies with the manifest's key and its crx_id is that key's", False, repr(e))
    with open(os.path.join(out, "updates.xml"), encoding="utf-8") as f:
        updates = f.read()
    check("the update manifest names the ID, the version and the installed CRX",
          "appid='%s'" % cid in updates and "version='%s'" % a.version in updates
          and "codebase='file:///usr/share/vartok/vartok.crx'" in updates, updates)
    gid = manifest.get("browser_specific_settings", {}).get("gecko", {}).get("id")
    check("the host allows the manifest's gecko ID",
          header_text(ids_h, "kFirefoxExtensionId") == gid == browser_test.GECKO_ID,
          "manifest %s, extension_ids.h %s" % (gid, header_text(ids_h, "kFirefoxExtensionId")))
    check("the manifest's version is the project's", manifest.get("version") == a.version,
          "%s, not %s" % (manifest.get("version"), a.version))

    bg = manifest.get("background", {})
    referenced = [bg.get("service_worker")] + bg.get("scripts", [])
    for cs in manifest.get("content_scripts", []):
        referenced += cs.get("js", [])
    missing = [r for r in referenced if not r or not os.path.isfile(os.path.join(ext, r))]
    check("both browsers' background entries and every script named exist",
          bool(bg.get("service_worker")) and bool(bg.get("scripts")) and not missing, "missing: %s" % missing)

    files = sorted(os.path.relpath(os.path.join(t, n), ext) for t, _, ns in os.walk(ext) for n in ns)
    with zipfile.ZipFile(a.zip) as z:
        names = sorted(z.namelist())
        check("the zip holds exactly the folder's files", names == files, "zip %s, folder %s" % (names, files))
        zipped = json.loads(z.read("manifest.json")) if "manifest.json" in names else {}
        same = all(z.read(n) == open(os.path.join(ext, n), "rb").read() for n in names if n != "manifest.json")
    check("the zip's manifest is the folder's, without a key", zipped == manifest, json.dumps(zipped)[:300])
    check("the zip's scripts are the folder's", same)
    with zipfile.ZipFile(os.path.join(out, "vartok.xpi")) as z:
        xpi_same = sorted(z.namelist()) == files and all(
            z.read(n) == open(os.path.join(ext, n), "rb").read() for n in files if n != "manifest.json")
        xpi_manifest = json.loads(z.read("manifest.json"))
    check("the .xpi holds the folder's files and its manifest, with the gecko ID and no key",
          xpi_same and xpi_manifest == manifest, json.dumps(xpi_manifest)[:300])

    lib, idl = pagelib_members(a.source), idl_members(a.idl)
    check("the page library offers the control's %d members with their argument counts" % len(idl),
          lib == idl and len(idl) == 25, "library %s\ncontrol %s" % (lib, idl))

    print("%d passed, %d failed" % (checks.count(True), checks.count(False)))
    return 0 if all(checks) else 1


if __name__ == "__main__":
    sys.exit(main())
