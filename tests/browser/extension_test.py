#!/usr/bin/python3
"""Checks of the extension folder, its store zip and the page library that
need no browser: the IDs the host allows match the extension's manifest, the
zip holds what the folder holds, the page library offers the control's
members. Ends with "N passed, N failed".

  extension_test.py --source SRC --zip ZIP --version X.Y.Z.W
"""
import argparse
import base64
import hashlib
import json
import os
import re
import sys
import zipfile


def chromium_id(key_base64):
    """Chromium's extension ID: the first 128 bits of the SHA-256 of the DER
    public key, each hex digit 0-f written as a letter a-p."""
    digest = hashlib.sha256(base64.b64decode(key_base64)).hexdigest()[:32]
    return "".join(chr(ord("a") + int(c, 16)) for c in digest)


def header_text(source, name):
    with open(os.path.join(source, "src/host/native/extension_ids.h")) as f:
        m = re.search(r'%s\s*=\s*"([^"]*)"' % name, f.read())
    return m and m.group(1)


def idl_members(source):
    """(name, number of arguments) of IVartok in DISPID order."""
    with open(os.path.join(source, "src/host/com/vartok.idl"), encoding="utf-8") as f:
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
    ap.add_argument("--zip", required=True)
    ap.add_argument("--version", required=True)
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

    cid = chromium_id(manifest["key"])
    check("the host allows the Chromium ID the manifest's key gives",
          header_text(a.source, "kChromiumExtensionId") == cid == browser_test.CHROMIUM_ID,
          "key gives %s, extension_ids.h has %s, the browser tests use %s"
          % (cid, header_text(a.source, "kChromiumExtensionId"), browser_test.CHROMIUM_ID))
    gid = manifest.get("browser_specific_settings", {}).get("gecko", {}).get("id")
    check("the host allows the manifest's gecko ID",
          header_text(a.source, "kFirefoxExtensionId") == gid == browser_test.GECKO_ID,
          "manifest %s, extension_ids.h %s" % (gid, header_text(a.source, "kFirefoxExtensionId")))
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
    expected = dict(manifest)
    expected.pop("key")
    check("the zip's manifest is the folder's without the key", zipped == expected, json.dumps(zipped)[:300])
    check("the zip's scripts are the folder's", same)

    lib, idl = pagelib_members(a.source), idl_members(a.source)
    check("the page library offers the control's %d members with their argument counts" % len(idl),
          lib == idl and len(idl) == 25, "library %s\ncontrol %s" % (lib, idl))

    print("%d passed, %d failed" % (checks.count(True), checks.count(False)))
    return 0 if all(checks) else 1


if __name__ == "__main__":
    sys.exit(main())
