#!/usr/bin/env python3
"""The control's members from src/core/members.table, written out for every
place that lists them.

    members.py generate TABLE OUT-DIR IDL-TEMPLATE DTS-TEMPLATE [SOURCES]
        OUT-DIR/members/*.inc   the core's traits, the declarations of
                                Control and CVartok, the COM stubs, the
                                hosts' table
        OUT-DIR/members/bodies.txt  with SOURCES (src/): each member's body
                                file, named for it in snake case, in core/,
                                device/ or enrol/ (exactly one of them)
        OUT-DIR/com/vartok.idl  the type library's source
        OUT-DIR/pagelib/vartok.d.ts
      A file whose text would not change is left alone, so that nothing is
      rebuilt for nothing.
    members.py check TABLE README PAGELIB   fails (1) when README.md's member
        table or vartok.js's list is not what the table gives
    members.py write TABLE README PAGELIB   rewrites those two parts

A malformed table fails every command with the line at fault.
"""
import os
import re
import sys

KINDS = ("method", "propget")
REPORTS = {"error-info": "ErrorInfo", "hresult": "HResultOnly", "errorno": "ErrorNoOnly", "none": "None"}
TRAITS = ("open", "consent", "pin", "writes-key")
PARAM_TYPES = ("BSTR", "UINT")
RESULT_TYPES = ("BSTR*", "long*", "unsigned long*")
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")


class TableError(Exception):
    pass


class Param:
    def __init__(self, direction, type_, name, page):
        self.direction, self.type, self.name, self.page = direction, type_, name, page


class Member:
    def __init__(self, line, dispid, name, kind, params, result, report, traits, cli):
        self.line, self.dispid, self.name, self.kind = line, dispid, name, kind
        self.params, self.result, self.report, self.traits, self.cli = params, result, report, traits, cli

    @property
    def method(self):  # the C++ name: a property's getter is get_<name>
        return "get_" + self.name if self.kind == "propget" else self.name


def parse_param(text, where):
    m = re.fullmatch(r"(in|bare)\s+(\w+)\s+(\w+):(\w+)", text.strip())
    if not m:
        raise TableError('%s: parameter "%s" is not "in|bare TYPE name:pageName"' % (where, text.strip()))
    direction, type_, name, page = m.groups()
    if type_ not in PARAM_TYPES:
        raise TableError("%s: parameter %s has the type %s, not one of %s" % (where, name, type_, ", ".join(PARAM_TYPES)))
    return Param(direction, type_, name, page)


def parse_result(text, where):
    text = text.strip()
    if text == "-":
        return None
    m = re.fullmatch(r"(BSTR\*|long\*|unsigned long\*)\s+(\w+)", text)
    if not m:
        raise TableError('%s: result "%s" is not one of %s with a name, or "-"' % (where, text, ", ".join(RESULT_TYPES)))
    return m.group(1), m.group(2)


def read_table(path):
    members = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            where = "%s:%d" % (os.path.basename(path), number)
            # The last field is free text and may hold "|" itself.
            fields = [x.strip() for x in line.split("|", 7)]
            if len(fields) != 8:
                raise TableError("%s: %d fields, not 8" % (where, len(fields)))
            dispid, name, kind, params, result, report, traits, cli = fields
            if not dispid.isdigit() or int(dispid) != len(members) + 1:
                raise TableError("%s: DISPID %s where %d comes next" % (where, dispid, len(members) + 1))
            if not IDENT.match(name) or any(m.name == name for m in members):
                raise TableError('%s: "%s" is no name or is there twice' % (where, name))
            if kind not in KINDS:
                raise TableError("%s: kind %s, not one of %s" % (where, kind, ", ".join(KINDS)))
            plist = [] if params == "-" else [parse_param(p, where) for p in params.split(",")]
            if len({p.name for p in plist}) != len(plist):
                raise TableError("%s: a parameter name is there twice" % where)
            if len(plist) > 4:
                raise TableError("%s: more than 4 parameters (the page library calls with at most 4)" % where)
            if report not in REPORTS:
                raise TableError("%s: report %s, not one of %s" % (where, report, ", ".join(REPORTS)))
            tset = [t.strip() for t in traits.split(",") if t.strip()]
            for t in tset:
                if t not in TRAITS:
                    raise TableError("%s: trait %s, not one of %s" % (where, t, ", ".join(TRAITS)))
            # Every member is either open or admitted first: there is no third way in.
            if ("open" in tset) == ("consent" in tset):
                raise TableError("%s: a member is open or needs consent, exactly one of them" % where)
            if "open" in tset and ("writes-key" in tset or "pin" in tset):
                raise TableError("%s: a member open to every caller takes no PIN and writes nothing" % where)
            if ("open" in tset) != (report == "none"):
                raise TableError("%s: a member open to every caller never fails (report none), and only such a member" % where)
            if ("pin" in tset) != any(p.page == "pin" for p in plist):
                raise TableError("%s: the trait pin goes with a parameter whose page name is pin" % where)
            if kind == "propget" and (plist or result is None):
                raise TableError("%s: a property has no parameters and one result" % where)
            members.append(Member(number, int(dispid), name, kind, plist, parse_result(result, where), report,
                                  set(tset), None if cli == "-" else cli))
    if not members:
        raise TableError("%s: no members" % path)
    return members


# --- C++ ----------------------------------------------------------------------
CORE_PARAM = {"BSTR": "BstrIn", "UINT": "uint32_t"}
CORE_RESULT = {"BSTR*": "Bstr*", "long*": "int32_t*", "unsigned long*": "uint32_t*"}
COM_PARAM = {"BSTR": "BSTR", "UINT": "UINT"}
COM_RESULT = {"BSTR*": "BSTR*", "long*": "LONG*", "unsigned long*": "ULONG*"}
HOST_RESULT = {None: "None", "BSTR*": "Text", "long*": "Long", "unsigned long*": "ULong"}
HEADER = "// Made by cmake/members.py from src/core/members.table: never edited.\n"


def signature(m, param_types, result_types):
    parts = ["%s %s" % (param_types[p.type], p.name) for p in m.params]
    if m.result:
        parts.append("%s %s" % (result_types[m.result[0]], m.result[1]))
    return ", ".join(parts)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def member_ids(members):
    return HEADER + "".join("%s = %d,\n" % (m.name, m.dispid) for m in members)


def member_traits(members):
    rows = []
    for m in members:
        rows.append('{.name = "%s", .dispid = %d, .report = Report::%s, .open = %s, .consent = %s, .takesPin = %s, '
                    '.writesKey = %s},\n' % (m.name, m.dispid, REPORTS[m.report], str("open" in m.traits).lower(),
                                             str("consent" in m.traits).lower(), str("pin" in m.traits).lower(),
                                             str("writes-key" in m.traits).lower()))
    return HEADER + "".join(rows)


def control_members(members):
    return HEADER + "".join("HResult %s(%s) noexcept;  // %d\n" % (m.method, signature(m, CORE_PARAM, CORE_RESULT), m.dispid)
                            for m in members)


def com_declarations(members):
    return HEADER + "".join("STDMETHODIMP %s(%s) noexcept override;\n" % (m.method, signature(m, COM_PARAM, COM_RESULT))
                            for m in members)


def com_stubs(members):
    out = [HEADER]
    for m in members:
        args = ["in(%s)" % p.name for p in m.params] + (["out(%s)" % m.result[1]] if m.result else [])
        out.append("STDMETHODIMP CVartok::%s(%s) noexcept {\n  return edge([&] { return control_.%s(%s); });\n}\n\n"
                   % (m.method, signature(m, COM_PARAM, COM_RESULT), m.method, ", ".join(args)))
    return "".join(out)


def host_members(members):
    out = [HEADER]
    for m in members:
        params = ", ".join('{"%s", %s}' % (p.name, "T" if p.type == "BSTR" else "U") for p in m.params)
        args = ["a.text(%d)" % i if p.type == "BSTR" else "a.number(%d)" % i for i, p in enumerate(m.params)]
        a = "A a" if m.params else "A"
        kind = m.result[0] if m.result else None
        if kind in ("long*", "unsigned long*"):
            n = "int32_t" if kind == "long*" else "uint32_t"
            body = "number<%s>(r, [&](%s* o) { return c.%s(%s); });" % (n, n, m.method, ", ".join(args + ["o"]))
        else:
            body = "r.hr = c.%s(%s);" % (m.method, ", ".join(args + (["r.text.out()"] if kind else [])))
        out.append('{"%s", %d, {%s}, ResultKind::%s, %s,\n [](Control& c, %s, R r) { %s }},\n'
                   % (m.name, m.dispid, params, HOST_RESULT[kind], c_string(m.cli) if m.cli else "nullptr", a, body))
    return "".join(out)


# --- the type library and the page library's types ------------------------------
def idl_members(members):
    out = []
    for m in members:
        attrs = ("propget, " if m.kind == "propget" else "") + "id(%d)" % m.dispid
        help_ = ("属性 " if m.kind == "propget" else "方法") + m.name
        parts = [("[in] " if p.direction == "in" else "") + "%s %s" % (p.type, p.name) for p in m.params]
        if m.result:
            parts.append("[out, retval] %s %s" % m.result)
        out.append('    [%s, helpstring("%s")]\n    HRESULT %s(%s);\n' % (attrs, help_, m.name, ", ".join(parts)))
    return "".join(out)


TS_PARAM = {"BSTR": "string", "UINT": "number"}
TS_RESULT = {None: "void", "BSTR*": "string", "long*": "number", "unsigned long*": "number"}


DTS_TRAITS = (("pin", "Takes the key's PIN."), ("writes-key", "Writes to the key."))


def dts_members(members):
    out = []
    for m in members:
        notes = " ".join(text for t, text in DTS_TRAITS if t in m.traits)
        if notes:
            out.append("  /** %s */\n" % notes)
        out.append("  %s(%s): Promise<%s>;\n" % (m.name, ", ".join("%s: %s" % (p.page, TS_PARAM[p.type]) for p in m.params),
                                                TS_RESULT[m.result[0] if m.result else None]))
    return "".join(out)


def fill(template_path, marker, text):
    with open(template_path, encoding="utf-8") as f:
        template = f.read()
    if template.count(marker) != 1:
        raise TableError("%s: %s must be there once" % (template_path, marker))
    return template.replace(marker, text)


# --- the checked copies: README.md's table, vartok.js's list --------------------------
README_BEGIN = "<!-- members: scripts/members.sh writes this table from src/core/members.table; the build checks it -->\n"
README_END = "<!-- end of members -->\n"
PAGELIB_BEGIN = "  // --- members: scripts/members.sh writes this part from src/core/members.table; the build checks it\n"
PAGELIB_END = "  // --- end of members\n"
REPORT_TEXT = {"error-info": "exception with its message, errorNo", "hresult": "exception without a message, errorNo",
               "errorno": "errorNo only", "none": "never fails"}
TRAIT_TEXT = (("open", "open to every caller"), ("consent", "page admitted first"), ("pin", "takes a PIN"),
              ("writes-key", "writes to the key"))
README_RESULT = {None: "none", "BSTR*": "text", "long*": "long", "unsigned long*": "unsigned long"}


def readme_table(members):
    rows = ["| DISPID | member | parameters | result | a failure gives | traits |\n", "|---|---|---|---|---|---|\n"]
    for m in members:
        params = ", ".join("`%s`%s" % (p.name, " (number)" if p.type == "UINT" else "") for p in m.params) or "none"
        name = "`%s`%s" % (m.name, " (property)" if m.kind == "propget" else "")
        traits = ", ".join(text for t, text in TRAIT_TEXT if t in m.traits)
        rows.append("| %d | %s | %s | %s | %s | %s |\n" % (m.dispid, name, params,
                                                          README_RESULT[m.result[0] if m.result else None],
                                                          REPORT_TEXT[m.report], traits))
    return "".join(rows)


def pagelib_list(members):
    entries = ['["%s", %d]' % (m.name, len(m.params)) for m in members]
    lines = ["    " + ", ".join(entries[i:i + 4]) for i in range(0, len(entries), 4)]
    props = ", ".join("%s: true" % m.name for m in members if m.kind == "propget")
    none = ", ".join("%s: true" % m.name for m in members if m.result is None)
    return ("  // The members in the control's order, each with its argument count.\n"
            "  var MEMBERS = [\n" + ",\n".join(lines) + "\n  ];\n"
            "  // Members the control offers as properties rather than methods.\n"
            "  var PROPERTIES = { %s };\n"
            "  // Members without a result value.\n"
            "  var NO_VALUE = { %s };\n" % (props, none))


def split_at(text, begin, end, path):
    if text.count(begin) != 1 or text.count(end) != 1 or text.index(begin) > text.index(end):
        raise TableError("%s: the members' part must be between one %r and one %r" % (path, begin.strip(), end.strip()))
    a = text.index(begin) + len(begin)
    return text[:a], text[a:text.index(end)], text[text.index(end):]


def checked_copies(members, readme, pagelib):
    return ((readme, README_BEGIN, README_END, readme_table(members)),
            (pagelib, PAGELIB_BEGIN, PAGELIB_END, pagelib_list(members)))


BODY_FOLDERS = ("core", "device", "enrol")


def snake(name):
    """getMediaIDCounts -> get_media_id_counts, CSPName -> csp_name."""
    s = re.sub(r"([A-Z]+)([A-Z][a-z])", r"\1_\2", name)
    return re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", s).lower()


def body_files(members, sources):
    out = []
    for m in members:
        found = [os.path.join(d, snake(m.name) + ".cpp") for d in BODY_FOLDERS
                 if os.path.isfile(os.path.join(sources, d, snake(m.name) + ".cpp"))]
        if len(found) != 1:
            raise TableError("members.table:%d: %s's body is %s, not one file %s.cpp in one of %s" % (
                m.line, m.name, " and ".join(found) or "nowhere", snake(m.name), ", ".join(BODY_FOLDERS)))
        out.append(found[0].replace(os.sep, "/"))
    return "".join(f + "\n" for f in out)


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def main(argv):
    if len(argv) in (5, 6) and argv[0] == "generate":
        table, out, idl, dts = argv[1:5]
        members = read_table(table)
        if len(argv) == 6:
            write_if_changed(os.path.join(out, "members", "bodies.txt"), body_files(members, argv[5]))
        for name, make in (("member_ids", member_ids), ("member_traits", member_traits),
                           ("control_members", control_members), ("com_declarations", com_declarations),
                           ("com_stubs", com_stubs), ("host_members", host_members)):
            write_if_changed(os.path.join(out, "members", name + ".inc"), make(members))
        write_if_changed(os.path.join(out, "com", "vartok.idl"), fill(idl, "@IVARTOK_MEMBERS@", idl_members(members)))
        write_if_changed(os.path.join(out, "pagelib", "vartok.d.ts"),
                         fill(dts, "@VARTOK_CONTROL_MEMBERS@", dts_members(members)))
        return 0
    if len(argv) == 4 and argv[0] in ("check", "write"):
        members = read_table(argv[1])
        stale = []
        for path, begin, end, want in checked_copies(members, argv[2], argv[3]):
            with open(path, encoding="utf-8", newline="") as f:
                head, got, tail = split_at(f.read(), begin, end, path)
            if got == want:
                continue
            if argv[0] == "write":
                with open(path, "w", encoding="utf-8", newline="") as f:
                    f.write(head + want + tail)
            else:
                stale.append(path)
        for path in stale:
            print("%s: its members are not those of src/core/members.table; run bash scripts/members.sh" % path,
                  file=sys.stderr)
        return 1 if stale else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (TableError, OSError) as e:
        print("members.py: %s" % e, file=sys.stderr)
        sys.exit(1)
