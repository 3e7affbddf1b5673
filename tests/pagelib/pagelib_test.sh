#!/usr/bin/env bash
# The page library as a package: its declarations (made by the build from the
# member table) type-check together with a TypeScript page that uses every
# member; they declare every member of the control with its argument count
# (checked by tsc from the type library's source, not from a copy);
# package.json carries the project version; npm pack makes it from the
# library, package.json and the declarations, as the build does.
#   pagelib_test.sh SOURCE-DIR PROJECT-VERSION WORK-DIR DECLARATIONS IDL
set -uo pipefail
source=$1 version=$2 work=$3 dts=$4 idl=$5
. "$source/scripts/env.sh"
. "$source/scripts/msi-version.sh"
failed=0 passed=0
ok() { passed=$((passed + 1)); echo "  [ ok ] $*"; }
bad() { failed=$((failed + 1)); echo "  [FAIL] $*"; }
tsc="$VT_CACHE/typescript-$VT_TYPESCRIPT_VERSION/node_modules/.bin/tsc"
[ -x "$tsc" ] || { echo "  [FAIL] no $tsc: run scripts/setup.sh"; echo "summary: 0 passed, 1 failed"; exit 1; }
rm -rf "$work" && mkdir -p "$work/lib" && work=$(cd "$work" && pwd)
# The package's folder as the build makes it, with the sample page beside it.
cp "$source/pagelib/package.json" "$source/pagelib/vartok.js" "$dts" "$work/lib/" && cp -r "$source/pagelib/check" "$work/lib/check"

if out=$("$tsc" -p "$work/lib/check/tsconfig.json" 2>&1); then ok "tsc --noEmit: the declarations and the sample page"
else bad "tsc over the declarations and the sample page: $out"; fi

# Every member of the control's type library, with its argument count, as a
# type assertion tsc checks against the declarations.
python3 - "$idl" >"$work/members.ts" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
print('import type { VartokControl } from "%s";' % "./vartok")
for name, params in re.findall(r"HRESULT\s+(\w+)\(([^)]*)\)", text):
    params = re.sub(r"\[[^\]]*\]", lambda m: " RETVAL " if "retval" in m.group(0) else " ", params)
    n = len([p for p in params.split(",") if p.strip() and "RETVAL" not in p])
    print('const %s_args: Parameters<VartokControl["%s"]>["length"] = %d;' % (name, name, n))
    print('const %s_call: (...a: any[]) => Promise<unknown> = null as unknown as VartokControl["%s"];' % (name, name))
PY
cp "$dts" "$work/vartok.d.ts"
count=$(grep -c '_args:' "$work/members.ts")
if [ "$count" -eq 25 ]; then ok "the type library has the control's 25 members"; else bad "the type library gave $count members"; fi
if out=$("$tsc" --noEmit --strict --target ES2017 --lib ES2017,DOM "$work/members.ts" 2>&1); then
  ok "the declarations have every member of the type library with its argument count"
else bad "members of the type library missing or wrong in vartok.d.ts: $(grep -o 'VartokControl\["[A-Za-z0-9]*"\]\|error TS[0-9]*: [^.]*' <<<"$out" | sort -u | head -10 | tr '\n' ' ')"; fi

want=$(msi_product_version "$version") || want="(none for $version)"
got=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$source/pagelib/package.json")
if [ "$got" = "$want" ]; then ok "package.json's version $got is the project version $version's"
else bad "package.json's version is $got, the project version $version gives $want (scripts/msi-version.sh's rule)"; fi

if (cd "$work" && npm pack --silent "$work/lib" >pack.out 2>pack.err) && tgz="$work/$(tail -1 "$work/pack.out")" && [ -f "$tgz" ]; then
  listing=$(tar -tzf "$tgz" | sort | tr '\n' ' ')
  if [ "$listing" = "package/package.json package/vartok.d.ts package/vartok.js " ]; then ok "npm pack: $(basename "$tgz") holds the library, its declarations and package.json"
  else bad "npm pack holds: $listing"; fi
else bad "npm pack: $(cat "$work/pack.err" 2>/dev/null)"; fi

echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
