#!/usr/bin/env python3
"""The Group Policy templates write exactly what the control and the package
read: every registry key and value of installer/windows/policy/vartok.admx
is the policy key the control reads (src/core/origin_policy.h), in one of
the two registry views, with a value name the code reads or writes
(AllowedOrigins there, ConsentMode in the package's custom action,
installer/windows/config_values.h); each is set for both views; ConsentMode
offers exactly the values the package accepts; every string and presentation
the templates name is in the en-US resources. Ends with "N passed, N failed".

    admx_test.py SOURCE-DIR
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}


def code_string(path, name):
    """The text of `name = u"..."` in a source file, as the compiler reads it."""
    with open(path, encoding="utf-8") as f:
        m = re.search(r'\b%s\s*=\s*u"((?:[^"\\]|\\.)*)"' % name, f.read())
    if not m:
        raise SystemExit("%s: no %s" % (path, name))
    return m.group(1).encode().decode("unicode_escape")


def main(source):
    checks = []

    def check(what, ok, detail=""):
        checks.append(ok)
        print(("[ ok ] %s" if ok else "[FAIL] %s: " + detail) % what)

    core = os.path.join(source, "src/core/origin_policy.cpp")
    values = os.path.join(source, "installer/windows/config_values.h")
    key = code_string(os.path.join(source, "src/core/origin_policy.h"), "kOriginPolicyKey")
    check("the package writes the key the control reads", code_string(values, "kPolicyKey") == key,
          "%s, %s" % (code_string(values, "kPolicyKey"), key))
    origins = code_string(core, "kPolicyValue")
    check("the package writes the value the control reads", code_string(values, "kOriginsValue") == origins)
    consent = code_string(values, "kConsentValue")
    # The 64-bit view's key, and the 32-bit view's as a 64-bit program names it.
    head, _, rest = key.partition("\\")
    keys = {key: 64, head + "\\WOW6432Node\\" + rest: 32}

    policy_dir = os.path.join(source, "installer/windows/policy")
    admx = ET.parse(os.path.join(policy_dir, "vartok.admx")).getroot()
    adml = ET.parse(os.path.join(policy_dir, "en-US", "vartok.adml")).getroot()
    written = set()
    for policy in admx.iterfind(".//p:policies/p:policy", NS):
        name = policy.get("name")
        check("%s is a machine policy" % name, policy.get("class") == "Machine", policy.get("class"))
        pkey = policy.get("key")
        elements = list(policy.find("p:elements", NS) or [])
        check("%s writes through its elements only" % name,
              policy.get("valueName") is None and elements, "valueName %s" % policy.get("valueName"))
        for e in elements:
            ekey = e.get("key", pkey)
            value = e.get("valueName")
            check("%s writes %s\\%s, a key the control reads" % (name, ekey, value), ekey in keys)
            check("%s writes %s, a value the code reads" % (name, value), value in (origins, consent))
            if value == origins:
                check("%s is a list (REG_MULTI_SZ, as the control reads it)" % name,
                      e.tag == "{%s}multiText" % NS["p"], e.tag)
            if value == consent:
                offered = [s.text for s in e.iterfind(".//p:value/p:string", NS)]
                check("%s offers exactly ask and deny, what the package accepts" % name,
                      e.tag == "{%s}enum" % NS["p"] and sorted(offered) == ["ask", "deny"], str(offered))
            written.add((keys.get(ekey), value))
    for value in (origins, consent):
        for view in (32, 64):
            check("%s is set for the %d-bit view" % (value, view), (view, value) in written)

    strings = {s.get("id") for s in adml.iterfind(".//p:stringTable/p:string", NS)}
    presentations = {p.get("id") for p in adml.iterfind(".//p:presentationTable/p:presentation", NS)}
    text = ET.tostring(admx, encoding="unicode")
    missing = sorted(set(re.findall(r"\$\(string\.(\w+)\)", text)) - strings)
    check("every string the templates name is in the en-US resources", not missing, str(missing))
    missing = sorted(set(re.findall(r"\$\(presentation\.(\w+)\)", text)) - presentations)
    check("every presentation the templates name is in the en-US resources", not missing, str(missing))

    print("%d passed, %d failed" % (checks.count(True), checks.count(False)))
    return 0 if checks and all(checks) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
