#!/usr/bin/python3
"""The extension's signing key and the packages made with it.

  extension-pack.py newkey KEY.pem          a throwaway RSA-2048 key (mode 0600)
  extension-pack.py id KEY.pem              prints the manifest key and the Chromium ID
  extension-pack.py build --key KEY.pem --source EXTENSION-DIR --out DIR
                    --crx-url URL

build writes into DIR:
  unpacked/       the folder with the key's public half as the manifest "key"
                  (Chromium's "Load unpacked" and the tests)
  firefox/        the folder without "key", for Firefox's system extension folder
  vartok.crx      CRX3, signed with the key: its ID is the key's
  updates.xml     the update manifest naming the CRX at --crx-url
  vartok.xpi      the zip for Firefox's add-on site (gecko ID, no "key")
  chromium-id     the ID, one line

The key decides the ID Chromium gives the CRX; the manifest "key" and the IDs
the host manifests allow are taken from the same file, so the three cannot
disagree. The publisher's key never enters the source tree: the build names
it (VT_EXTENSION_KEY) or makes a throwaway one in the build tree.
"""
import base64
import hashlib
import io
import json
import os
import shutil
import struct
import sys
import zipfile

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa

FIXED_DATE = (1980, 1, 1, 0, 0, 0)


def load_key(path):
    with open(path, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    if not isinstance(key, rsa.RSAPrivateKey):
        sys.exit("extension-pack: %s is not an RSA key (CRX3 proofs here are RSA-SHA256)" % path)
    return key


def public_der(key):
    return key.public_key().public_bytes(serialization.Encoding.DER,
                                         serialization.PublicFormat.SubjectPublicKeyInfo)


def chromium_id(der):
    """The first 128 bits of SHA-256 of the public key, hex digits 0-f as a-p."""
    return "".join(chr(ord("a") + int(c, 16)) for c in hashlib.sha256(der).hexdigest()[:32])


def new_key(path):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    pem = key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                            serialization.NoEncryption())
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(pem)
    os.replace(tmp, path)


def source_files(src):
    names = []
    for top, dirs, files in os.walk(src):
        dirs.sort()
        for f in sorted(files):
            names.append(os.path.relpath(os.path.join(top, f), src).replace(os.sep, "/"))
    if "manifest.json" not in names:
        sys.exit("extension-pack: %s has no manifest.json" % src)
    return names


def manifest_text(manifest):
    return (json.dumps(manifest, indent=2, ensure_ascii=False) + "\n").encode("utf-8")


def contents(src, key_b64):
    """(name, bytes) of every file, the manifest's "key" set to key_b64 or left out."""
    out = []
    for name in source_files(src):
        with open(os.path.join(src, name), "rb") as f:
            data = f.read()
        if name == "manifest.json":
            manifest = json.loads(data)
            manifest.pop("key", None)
            if key_b64:
                manifest["key"] = key_b64
            data = manifest_text(manifest)
        out.append((name, data))
    return out


def zip_bytes(files):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    return buf.getvalue()


def write_folder(folder, files):
    shutil.rmtree(folder, ignore_errors=True)
    for name, data in files:
        p = os.path.join(folder, *name.split("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)


def pb_bytes(field, data):
    """A length-delimited protobuf field."""
    def varint(n):
        out = bytearray()
        while True:
            b = n & 0x7F
            n >>= 7
            out.append(b | (0x80 if n else 0))
            if not n:
                return bytes(out)
    return varint(field << 3 | 2) + varint(len(data)) + data


def crx3(key, archive):
    """CRX3: "Cr24", version 3, the header's length, a CrxFileHeader
    {sha256_with_rsa (2): AsymmetricKeyProof {public_key (1), signature (2)},
    signed_header_data (10000): SignedData {crx_id (1)}}, then the zip. The
    signature covers "CRX3 SignedData\\0", the signed data's length (LE32),
    the signed data and the zip."""
    der = public_der(key)
    signed_data = pb_bytes(1, hashlib.sha256(der).digest()[:16])
    message = b"CRX3 SignedData\x00" + struct.pack("<I", len(signed_data)) + signed_data + archive
    signature = key.sign(message, padding.PKCS1v15(), hashes.SHA256())
    header = pb_bytes(2, pb_bytes(1, der) + pb_bytes(2, signature)) + pb_bytes(10000, signed_data)
    return b"Cr24" + struct.pack("<II", 3, len(header)) + header + archive


def update_manifest(ext_id, url, version):
    return ("<?xml version='1.0' encoding='UTF-8'?>\n"
            "<gupdate xmlns='http://www.google.com/update2/response' protocol='2.0'>\n"
            "  <app appid='%s'>\n    <updatecheck codebase='%s' version='%s' />\n  </app>\n"
            "</gupdate>\n" % (ext_id, xml_attr(url), xml_attr(version))).encode("utf-8")


def xml_attr(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace("'", "&apos;").replace('"', "&quot;")


def write_file(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.chmod(tmp, 0o644)
    os.replace(tmp, path)


def build(key_path, src, out, crx_url):
    key = load_key(key_path)
    der = public_der(key)
    key_b64 = base64.b64encode(der).decode("ascii")
    ext_id = chromium_id(der)
    os.makedirs(out, exist_ok=True)
    keyed = contents(src, key_b64)
    keyless = contents(src, None)
    version = json.loads(dict(keyed)["manifest.json"])["version"]
    write_folder(os.path.join(out, "unpacked"), keyed)
    write_folder(os.path.join(out, "firefox"), keyless)
    write_file(os.path.join(out, "vartok.crx"), crx3(key, zip_bytes(keyed)))
    write_file(os.path.join(out, "updates.xml"), update_manifest(ext_id, crx_url, version))
    write_file(os.path.join(out, "vartok.xpi"), zip_bytes(keyless))
    write_file(os.path.join(out, "chromium-id"), (ext_id + "\n").encode("ascii"))


def main(argv):
    if len(argv) == 2 and argv[0] == "newkey":
        new_key(argv[1])
    elif len(argv) == 2 and argv[0] == "id":
        der = public_der(load_key(argv[1]))
        print(base64.b64encode(der).decode("ascii"))
        print(chromium_id(der))
    elif argv[:1] == ["build"]:
        opts = dict(zip(argv[1::2], argv[2::2]))
        if len(argv) % 2 == 0 or set(opts) != {"--key", "--source", "--out", "--crx-url"}:
            sys.exit("usage: extension-pack.py build --key KEY.pem --source DIR --out DIR --crx-url URL")
        build(opts["--key"], opts["--source"], opts["--out"], opts["--crx-url"])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
