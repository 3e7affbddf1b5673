#!/usr/bin/env python3
"""One value of a .reg file as reg.exe exports it, printed as JSON: a list of
strings for REG_MULTI_SZ (hex(7)), a string for REG_SZ, null when absent.
Reading the export, not `reg query`, keeps a backslash-zero in the data apart
from the separator that query prints between strings.

    reg_value.py FILE.reg NAME
"""
import json
import sys


def text_of(raw):
    for enc in ("utf-16",) if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else ("utf-8",):
        return raw.decode(enc)


def value(text, name):
    lines = text.replace("\r\n", "\n").split("\n")
    want = json.dumps(name)  # "Name", as .reg files quote it for plain names
    for i, line in enumerate(lines):
        if not line.startswith(want + "="):
            continue
        data = line[len(want) + 1:]
        while data.endswith("\\") and data.startswith("hex") and i + 1 < len(lines):
            i += 1
            data = data[:-1] + lines[i].strip()
        if data.startswith("hex(7):"):
            raw = bytes(int(b, 16) for b in data[7:].split(",") if b)
            strings = raw.decode("utf-16-le").split("\0")
            # Each string ends with a NUL and the list with one more.
            if len(strings) < 2 or strings[-1] != "" or strings[-2] != "":
                raise SystemExit("malformed REG_MULTI_SZ: %r" % raw)
            return strings[:-2]
        if data.startswith('"') and data.endswith('"'):
            out, j, body = [], 0, data[1:-1]
            while j < len(body):
                if body[j] == "\\" and j + 1 < len(body):
                    j += 1
                out.append(body[j])
                j += 1
            return "".join(out)
        raise SystemExit("unexpected data for %s: %s" % (name, data[:80]))
    return None


if __name__ == "__main__":
    try:
        with open(sys.argv[1], "rb") as f:
            print(json.dumps(value(text_of(f.read()), sys.argv[2])))
    except FileNotFoundError:
        print("null")
