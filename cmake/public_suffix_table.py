#!/usr/bin/env python3
"""Makes the C++ table of the Public Suffix List's rules from its .dat file:
every rule of both sections in ASCII form (each label of an international
name as "xn--" + its Punycode), sorted bytewise for a binary search.

    public_suffix_table.py public_suffix_list.dat OUT.inc
"""
import sys


def ascii_label(label):
    if label.isascii():
        return label
    bang = label.startswith("!")
    body = label[1:] if bang else label
    return ("!" if bang else "") + "xn--" + body.encode("punycode").decode("ascii")


def main():
    source, out = sys.argv[1], sys.argv[2]
    rules = set()
    with open(source, encoding="utf-8") as f:
        for line in f:
            rule = line.strip().split()[0] if line.strip() else ""
            if not rule or rule.startswith("//"):
                continue
            rule = rule.lower()
            labels = rule.split(".")
            rules.add(".".join(ascii_label(l) for l in labels))
    ordered = sorted(rules, key=lambda r: r.encode("ascii"))
    with open(out, "w", encoding="ascii") as f:
        f.write("// Generated from %s by cmake/public_suffix_table.py: do not edit.\n" % source.split("/")[-1])
        f.write("// %d rules, sorted bytewise.\n" % len(ordered))
        for r in ordered:
            f.write('"%s",\n' % r)


if __name__ == "__main__":
    main()
