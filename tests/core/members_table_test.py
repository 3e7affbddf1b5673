#!/usr/bin/env python3
"""The member table's committed copies, README.md's table and the page
library's list, against the type library's source as the build made it; the
build's check of those copies; and the table's own rules.

    members_table_test.py SOURCE-DIR IDL WORK-DIR
"""
import os
import re
import shutil
import subprocess
import sys

source, idl_path, work = sys.argv[1:4]
generator = os.path.join(source, "cmake", "members.py")
table = os.path.join(source, "src", "core", "members.table")
checks = []


def check(name, ok, detail=""):
    checks.append(ok)
    print(("[ ok ] %s" % name) if ok else ("[FAIL] %s: %s" % (name, detail)))


def idl_members(path):
    """(dispid, name, property?, parameter names, has a result) of IVartok."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = []
    for attrs, name, params in re.findall(r"\[([^\]]*)\]\s*HRESULT\s+(\w+)\(([^)]*)\);", text):
        names, result = [], False
        for p in [p.strip() for p in re.split(r",(?![^\[]*\])", params) if p.strip()]:
            if "retval" in p:
                result = True
            else:
                names.append(re.findall(r"\w+", p)[-1])
        out.append((int(re.search(r"\bid\((\d+)\)", attrs).group(1)), name, "propget" in attrs, names, result))
    return out


def readme_rows(text):
    if "<!-- members:" not in text:
        return []  # no member table at all
    part = text.split("<!-- members:", 1)[1].split("<!-- end of members -->", 1)[0]
    rows = []
    for line in part.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not cells[0].isdigit():
            continue
        rows.append((int(cells[0]), re.findall(r"`(\w+)`", cells[1])[0], re.findall(r"`(\w+)`", cells[2])))
    return rows


def pagelib_lists(text):
    members = re.findall(r'\["(\w+)",\s*(\d+)\]', re.search(r"var MEMBERS = \[(.*?)\];", text, re.S).group(1))
    props = re.findall(r"(\w+): true", re.search(r"var PROPERTIES = \{(.*?)\};", text).group(1))
    none = re.findall(r"(\w+): true", re.search(r"var NO_VALUE = \{(.*?)\};", text).group(1))
    return [(n, int(c)) for n, c in members], set(props), set(none)


def run(*args):
    p = subprocess.run([sys.executable, generator] + list(args), capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


# --- the committed copies list every member of the type library --------------------
lib = idl_members(idl_path)
check("the type library's source has the control's 25 members in DISPID order",
      [m[0] for m in lib] == list(range(1, 26)), str([m[:2] for m in lib]))
readme = read(os.path.join(source, "README.md"))
pagelib = read(os.path.join(source, "pagelib", "vartok.js"))
want_rows = [(d, n, params) for d, n, _, params, _ in lib]
got_rows = readme_rows(readme)
check("README.md's member table has every member of the type library, its DISPID and parameters",
      got_rows == want_rows, "\n  missing or different: %s\n  extra: %s"
      % ([r for r in want_rows if r not in got_rows], [r for r in got_rows if r not in want_rows]))
members, props, none = pagelib_lists(pagelib)
want_members = [(n, len(params)) for _, n, _, params, _ in lib]
check("the page library lists every member of the type library with its argument count",
      members == want_members, "library %s\ncontrol %s" % (members, want_members))
check("the page library's properties are the type library's",
      props == {n for _, n, prop, _, _ in lib if prop}, str(props))
check("the page library's members without a value are those without [out, retval]",
      none == {n for _, n, _, _, result in lib if not result}, str(none))

# --- the build's check: a stale copy fails it, and the one-line rewrite mends it ------------
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
copy_readme, copy_pagelib = os.path.join(work, "README.md"), os.path.join(work, "vartok.js")
first_row = (re.search(r"^\| 1 \|.*\n", readme, re.M) or re.match("", "")).group(0) or "| 1 |"
stale_cases = [
    # name, README text, vartok.js text, which files the check must name
    ("both copies as committed", readme, pagelib, []),
    ("README.md without GetIDValue's row", readme.replace(first_row, ""), pagelib, ["README.md"]),
    ("README.md naming a parameter wrongly", readme.replace("`bstrCertRequest`", "`bstrRequest`"), pagelib,
     ["README.md"]),
    ("vartok.js without clearPinCache", readme, pagelib.replace(', ["clearPinCache", 2]', "").replace(
        '["clearPinCache", 2]', ""), ["vartok.js"]),
    ("vartok.js with a wrong argument count", readme, pagelib.replace('["initCard", 2]', '["initCard", 1]'),
     ["vartok.js"]),
    ("vartok.js calling Version a method", readme, pagelib.replace("errorNo: true, Version: true", "errorNo: true"),
     ["vartok.js"]),
]
for name, r, p, stale in stale_cases:
    write(copy_readme, r)
    write(copy_pagelib, p)
    rc, out = run("check", table, copy_readme, copy_pagelib)
    named = [f for f in ("README.md", "vartok.js") if f + ":" in out]
    check("the check, %s: %s" % (name, "fails naming " + " and ".join(stale) if stale else "passes"),
          rc == (1 if stale else 0) and named == stale, "exit %d, output: %s" % (rc, out.strip()))
    if stale:
        rc_w, out_w = run("write", table, copy_readme, copy_pagelib)
        rc_c, out_c = run("check", table, copy_readme, copy_pagelib)
        check("the rewrite mends %s, and leaves the rest of the files alone" % name,
              rc_w == 0 and rc_c == 0 and read(copy_readme) == readme and read(copy_pagelib) == pagelib,
              out_w + out_c)

# A member added to the table alone: both committed copies are stale.
lines = read(table)
added = os.path.join(work, "added.table")
write(added, lines + "26 | getNothing | method | in BSTR bstrType:keyType | long* pulRet | errorno | consent | status\n")
write(copy_readme, readme)
write(copy_pagelib, pagelib)
rc, out = run("check", added, copy_readme, copy_pagelib)
check("a member added to the table alone fails the check in both copies",
      rc == 1 and "README.md:" in out and "vartok.js:" in out, out)
rc, out = run("generate", added, os.path.join(work, "gen"), os.path.join(source, "src", "host", "com", "vartok.idl.in"),
              os.path.join(source, "pagelib", "vartok.d.ts.in"))
gen = lambda *p: read(os.path.join(work, "gen", *p))
check("a member added to the table is in every list the build makes",
      rc == 0 and "getNothing = 26," in gen("members", "member_ids.inc")
      and "HResult getNothing(BstrIn bstrType, int32_t* pulRet) noexcept;" in gen("members", "control_members.inc")
      and "STDMETHODIMP getNothing(BSTR bstrType, LONG* pulRet) noexcept override;" in gen("members", "com_declarations.inc")
      and "STDMETHODIMP CVartok::getNothing(" in gen("members", "com_stubs.inc")
      and '{"getNothing", 26, {{"bstrType", T}}, ResultKind::Long, "status",' in gen("members", "host_members.inc")
      and "[id(26), helpstring(\"方法getNothing\")]\n    HRESULT getNothing([in] BSTR bstrType, [out, retval] long* pulRet);"
      in gen("com", "vartok.idl")
      and "getNothing(keyType: string): Promise<number>;" in gen("pagelib", "vartok.d.ts"), out)

# The file rule: a member's body is the file named for it, and the build finds it.
rc, out = run("generate", table, os.path.join(work, "bodies"), os.path.join(source, "src", "host", "com", "vartok.idl.in"),
              os.path.join(source, "pagelib", "vartok.d.ts.in"), os.path.join(source, "src"))
bodies = read(os.path.join(work, "bodies", "members", "bodies.txt")).split() if rc == 0 else []
check("every member's body file is found, named for it",
      len(bodies) == 25 and "device/get_media_id_counts.cpp" in bodies and "device/csp_name.cpp" in bodies
      and "core/get_id_value.cpp" in bodies and "enrol/create_pkcs10.cpp" in bodies, out + " ".join(bodies))
rc, out = run("generate", added, os.path.join(work, "bodies"), os.path.join(source, "src", "host", "com", "vartok.idl.in"),
              os.path.join(source, "pagelib", "vartok.d.ts.in"), os.path.join(source, "src"))
check("a member without its body file is refused, naming the file it lacks",
      rc == 1 and "getNothing's body is nowhere, not one file get_nothing.cpp" in out, "exit %d: %s" % (rc, out))

# --- a table that breaks its rules is refused, naming the line --------------------
row = "26 | getNothing | method | in BSTR bstrType:keyType | long* pulRet | errorno | %s | status\n"
bad_tables = [
    ("a gap in the DISPIDs", row.replace("26 |", "27 |") % "consent", "DISPID 27 where 26 comes next"),
    ("a name twice", row.replace("getNothing", "initCard") % "consent", "is there twice"),
    ("open and consent at once", row % "open, consent", "exactly one of them"),
    ("neither open nor consent", row % "writes-key", "exactly one of them"),
    ("an open member that writes to the key", row % "open, writes-key", "takes no PIN and writes nothing"),
    ("the trait pin without a PIN parameter", row % "consent, pin", "the trait pin goes with"),
    ("a PIN parameter without the trait pin", row.replace("bstrType:keyType", "bstrPin:pin") % "consent",
     "the trait pin goes with"),
    ("a parameter type the library does not have", row.replace("BSTR bstrType", "VARIANT bstrType") % "consent",
     "has the type VARIANT"),
    ("an unknown trait", row % "consent, fast", "trait fast"),
    ("an admitted member that never reports", row.replace("| errorno |", "| none |") % "consent", "never fails"),
    ("an open member that reports", row % "open", "never fails"),
    ("an unknown report", row.replace("| errorno |", "| silent |") % "consent", "report silent"),
    ("a field missing", "26 | getNothing | method | - | long* pulRet | errorno | consent\n", "7 fields, not 8"),
]
for name, text, message in bad_tables:
    path = os.path.join(work, "bad.table")
    write(path, lines + text)
    rc, out = run("generate", path, os.path.join(work, "bad"), os.path.join(source, "src", "host", "com", "vartok.idl.in"),
                  os.path.join(source, "pagelib", "vartok.d.ts.in"))
    line = len(lines.splitlines()) + 1
    check("a table with %s is refused at its line" % name,
          rc == 1 and ("bad.table:%d:" % line) in out and message in out, "exit %d: %s" % (rc, out.strip()))

print("%d passed, %d failed" % (checks.count(True), checks.count(False)))
sys.exit(0 if checks and all(checks) else 1)
