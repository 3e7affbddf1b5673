#!/usr/bin/env python3
"""Fails when a key-type configuration that tests wrote names a module inside
the build tree: the control reads module paths of at most 127 characters, and
a checkout may lie deep, so tests configure the installed modules only.

    check-build-paths.py BUILD_ROOT [WINE_PREFIX]

Reads every .reg file under BUILD_ROOT (the tests' work folders; 8-bit or
UTF-16 as regedit writes them) and the prefix's system.reg and user.reg, and
in each the values under a CertDllConfig key. A path is under the build tree
in any of its spellings: /abs/build/..., Z:\\abs\\build\\..., with .reg
escapes, in any case. Prints each offending value; exit 1 when there is one.
(The registration of the control itself may name the built DLL: only the
key-type configuration is read.)
"""
import os
import sys


def text_of(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le", "replace")
    return data.decode("utf-8", "replace")


def normalised(s):
    # .reg escapes doubled backslashes; Wine writes Z:\ for the root.
    s = s.lower().replace("\\\\", "\\").replace("\\", "/")
    return s.replace("z:/", "/")


def offences(text, build_roots):
    """(section, line) of each value under a CertDllConfig key naming a path
    under one of build_roots (normalised)."""
    found, section = [], None
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("["):
            section = stripped
            continue
        if section is None or "certdllconfig" not in section.lower():
            continue
        n = normalised(stripped)
        if any(root in n for root in build_roots):
            found.append((section, stripped))
    return found


def main(argv):
    if len(argv) < 2:
        print("usage: check-build-paths.py BUILD_ROOT [WINE_PREFIX]", file=sys.stderr)
        return 2
    build = argv[1]
    roots = {normalised(os.path.abspath(build)).rstrip("/") + "/",
             normalised(os.path.realpath(build)).rstrip("/") + "/"}
    files = []
    for top, _, names in os.walk(build):
        files += [os.path.join(top, n) for n in names if n.lower().endswith(".reg")]
    if len(argv) > 2:
        files += [os.path.join(argv[2], n) for n in ("system.reg", "user.reg")
                  if os.path.isfile(os.path.join(argv[2], n))]
    bad = 0
    for f in sorted(files):
        try:
            text = text_of(f)
        except OSError:
            continue  # a test's file removed while this ran
        for section, line in offences(text, roots):
            print("[FAIL] %s: %s names the build tree: %s" % (f, section, line))
            bad += 1
    if bad:
        print("%d key-type values name a module in the build tree %s" % (bad, build))
        return 1
    print("[ ok ] no key-type configuration names the build tree (%d .reg files read)" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
