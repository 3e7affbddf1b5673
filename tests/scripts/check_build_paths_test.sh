#!/usr/bin/env bash
# scripts/check-build-paths.py, which the test command runs after each
# preset's tests: a key-type value naming a module in the build tree fails
# it in every spelling a test or Wine writes (a .reg file of 8 bits or
# UTF-16, the prefix's own registry file, escaped or not, any case); the
# installed folders, another tree's paths and the control's own registration
# pass. Prints each case; exit status 0 only when every check passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
checks=0 bad_checks=0
pass() { echo "[ ok ] $*"; checks=$((checks + 1)); }
failure() { echo "[FAIL] $*"; bad_checks=$((bad_checks + 1)); }

# The build root as tests see it, natively and through Wine's Z: drive.
b="$tmp/check tree/build"
zb="Z:${b//\//\\}"
ezb=${zb//\\/\\\\}
key='[HKEY_LOCAL_MACHINE\SOFTWARE\Orvane\CertDllConfig\SoftK07]'
wkey='[Software\\Wow6432Node\\Orvane\\CertDllConfig\\SoftK07] 1700000000'
clsid='[Software\\Classes\\CLSID\\{0}\\InprocServer32] 1700000000'

# name | where (reg: a .reg file under the tree, utf16: the same in UTF-16,
# prefix: the prefix's system.reg) | section | value line | want (fails, passes)
cases=(
  "a native path in a .reg file|reg|$key|\"TEVHardCtrlPath\"=\"$b/linux/modules/VtSoftKey.so\"|fails"
  "a Z: path, escaped, in a .reg file|reg|$key|\"TEVSoftCtrlPath\"=\"$ezb\\\\win32\\\\modules\\\\VtSoftKey.dll\"|fails"
  "a Z: path in a UTF-16 .reg file|utf16|$key|\"TEVHardCtrlPath\"=\"$ezb\\\\win32\\\\bench\\\\VtBenchKey.dll\"|fails"
  "a Z: path in another case in the prefix's registry|prefix|$wkey|\"TEVHardCtrlPath\"=\"${ezb^^}\\\\WIN32\\\\MODULES\\\\VTSOFTKEY.DLL\"|fails"
  "the installed folder under Wine|prefix|$wkey|\"TEVHardCtrlPath\"=\"C:\\\\Program Files\\\\Vartok\\\\win32\\\\VtSoftKey.dll\"|passes"
  "a short folder under /tmp|reg|$key|\"TEVHardCtrlPath\"=\"/tmp/vt-abcdefgh/VtSoftKey.so\"|passes"
  "another tree's build folder|reg|$key|\"TEVHardCtrlPath\"=\"$tmp/check tree/build-other/VtSoftKey.so\"|passes"
  "the control's own registration|prefix|$clsid|@=\"$ezb\\\\win32\\\\bin\\\\Vartok.dll\"|passes"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name where section line want <<<"$row"
  rm -rf "$tmp/check tree" "$tmp/prefix" && mkdir -p "$b/linux/tests/work" "$tmp/prefix"
  text=$(printf 'Windows Registry Editor Version 5.00\r\n\r\n%s\r\n%s\r\n' "$section" "$line")
  case $where in
    reg) printf '%s' "$text" >"$b/linux/tests/work/vartok.reg" ;;
    utf16) { printf '\xff\xfe'; printf '%s' "$text" | iconv -f UTF-8 -t UTF-16LE; } >"$b/linux/tests/work/types.reg" ;;
    prefix) printf 'WINE REGISTRY Version 2\n\n%s\n%s\n' "$section" "$line" >"$tmp/prefix/system.reg" ;;
  esac
  python3 "$root/scripts/check-build-paths.py" "$b" "$tmp/prefix" >"$tmp/said" 2>&1; rc=$?
  said=$(tr '\n' ' ' <"$tmp/said")
  if { [ "$want" = fails ] && [ "$rc" = 1 ] && grep -q 'names the build tree' "$tmp/said"; } ||
     { [ "$want" = passes ] && [ "$rc" = 0 ]; }; then pass "$name: $want"
  else failure "$name: want it to be $want; status $rc, said: $said"; fi
done
echo "summary: $checks passed, $bad_checks failed"
[ "$bad_checks" -eq 0 ] && [ "$checks" -gt 0 ]
