#!/usr/bin/env python3
"""No C or C++ source of the tree includes one header twice. The same header
in two branches of one #if (a Windows and a POSIX spelling) is one include
per build, and fine. First the check itself against small fixtures, then
the tree's sources. Prints each case and each file it finds; exit status 0
only when every check passed.

    include_once_test.py SOURCE_DIR
"""
import os
import re
import sys

SOURCE_DIRS = ("src", "include", "modules", "tests", "bench", "fuzz", "examples")
SUFFIXES = (".c", ".cpp", ".h", ".hpp", ".inc")
DIRECTIVE = re.compile(r"^\s*#\s*(\w+)\s*(.*)")
INCLUDE = re.compile(r"^([<\"][^>\"]+[>\"])")


def twice_included(text):
    """The headers `text` includes more than once within one branch of its
    conditionals, in the order their second include appears."""
    # Each open conditional is a list of its branches' include sets; an
    # include counts against every enclosing branch it falls in.
    open_branches = [[set()]]
    found = []
    for line in text.splitlines():
        m = DIRECTIVE.match(line)
        if not m:
            continue
        word, rest = m.group(1), m.group(2)
        if word in ("if", "ifdef", "ifndef"):
            open_branches.append([set()])
        elif word in ("elif", "else") and len(open_branches) > 1:
            open_branches[-1].append(set())
        elif word == "endif" and len(open_branches) > 1:
            open_branches.pop()
        elif word == "include":
            inc = INCLUDE.match(rest)
            if not inc:
                continue
            header = inc.group(1)
            if any(header in branches[-1] for branches in open_branches):
                found.append(header)
            open_branches[-1][-1].add(header)
    return found


# name | source text | headers it includes twice
CASES = [
    ("one include each", '#include "a.h"\n#include "b.h"\n', []),
    ("the same quoted header twice", '#include "bytes.h"\n#include <string>\n#include "bytes.h"\n', ['"bytes.h"']),
    ("the same system header twice, spaced", "#include <string>\n#  include   <string>\n", ["<string>"]),
    ("once per branch of one #if", "#ifdef _WIN32\n#include <io.h>\n#else\n#include <io.h>\n#endif\n", []),
    ("inside a branch after the file's own", '#include "x.h"\n#if A\n#include "x.h"\n#endif\n', ['"x.h"']),
    ("twice within one branch", "#if A\n#include <a.h>\n#elif B\n#include <a.h>\n#include <a.h>\n#endif\n", ["<a.h>"]),
    ("after the #if closed", "#if A\n#include <a.h>\n#endif\n#include <a.h>\n", []),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    failures = 0
    for name, text, want in CASES:
        got = twice_included(text)
        ok = got == want
        failures += not ok
        why = "" if ok else ": found %r, want %r" % (got, want)
        print("[%s] fixture: %s%s" % (" ok " if ok else "FAIL", name, why))

    files = twice_files = 0
    for top in SOURCE_DIRS:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for n in sorted(names):
                if not n.endswith(SUFFIXES):
                    continue
                path = os.path.join(folder, n)
                files += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    twice = twice_included(f.read())
                if twice:
                    twice_files += 1
                    print("[FAIL] %s includes %s twice" % (os.path.relpath(path, root), ", ".join(twice)))
    failures += twice_files
    if files == 0:
        failures += 1
        print("[FAIL] no sources under %s" % root)
    elif twice_files:
        print("[FAIL] %d of %d sources include a header twice" % (twice_files, files))
    else:
        print("[ ok ] %d sources, each header included once" % files)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
