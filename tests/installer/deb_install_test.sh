#!/usr/bin/env bash
# The Debian package installed for real, into a throwaway root with a dpkg
# database of its own (the machine's own is shared and is left alone):
#   deb_install_test.sh PACKAGE.deb WORK_DIR
# dpkg -i; the native enrolment with the installed vartok-cli, module and
# administration tool; dpkg -r keeps only the conffile; --purge leaves nothing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
deb=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd)
# The root lies in a short temporary folder: the control reads module paths
# of at most 127 characters, wherever the checkout lies.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0 passed=0
ok() { passed=$((passed + 1)); echo "  [ ok ] $*"; }
bad() { failed=$((failed + 1)); echo "  [FAIL] $*"; }
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# The throwaway database knows none of the machine's packages: dependencies
# are checked against the machine instead (they are what the programs load).
dpkg_() { dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"; }
for p in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/^ *([^ ]+).*/\1/'); do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then ok "dependency $p present"
  else bad "dependency $p not installed on this machine"; fi
done

if dpkg_ -i "$deb" >"$work/install.log" 2>&1; then ok "dpkg -i"; else bad "dpkg -i: $(tail -5 "$work/install.log")"; fi
dpkg_ -L vartok >"$work/files" 2>/dev/null
for f in /usr/bin/vartok-cli /usr/lib/x86_64-linux-gnu/vartok/VtSoftKey.so /usr/lib/x86_64-linux-gnu/vartok/softkey-admin /etc/vartok/softkey-keytype.reg; do
  if grep -qx "$f" "$work/files" && [ -f "$root$f" ]; then ok "$f installed"; else bad "$f not installed"; fi
done

# The enrolment script works on a build's layout (bin/, modules/): the
# installed programs, linked into one.
layout="$work/layout"
mkdir -p "$layout/bin" "$layout/modules"
ln -s "$root/usr/bin/vartok-cli" "$layout/bin/vartok-cli"
ln -s "$root/usr/lib/x86_64-linux-gnu/vartok/softkey-admin" "$layout/modules/softkey-admin"
ln -s "$root/usr/lib/x86_64-linux-gnu/vartok/VtSoftKey.so" "$layout/modules/VtSoftKey.so"
printf '%s\n' "$root/usr/lib/x86_64-linux-gnu/vartok" >"$layout/installed-modules-dir"
if HOME="$work/home" bash "$repo/scripts/enrol-native.sh" "$layout" "$work/enrol" >"$work/enrol.log" 2>&1; then
  ok "enrolment with the installed programs ($(grep summary: "$work/enrol.log"))"
else bad "enrolment with the installed programs: $(grep -E 'FAIL|summary' "$work/enrol.log" | head -5 | tr '\n' ' ')"; fi
# vartok-cli reads the installed sample as it is.
if "$root/usr/bin/vartok-cli" --reg "$root/etc/vartok/softkey-keytype.reg" Version >/dev/null 2>"$work/version.err"; then ok "vartok-cli with the installed configuration"
else bad "vartok-cli with the installed configuration: $(cat "$work/version.err")"; fi

left() { find "$root" -mindepth 1 -not -path "$root/var/lib/dpkg*" -not -type d -printf '/%P\n' | sort; }
if dpkg_ -r vartok >"$work/remove.log" 2>&1; then ok "dpkg -r"; else bad "dpkg -r: $(tail -5 "$work/remove.log")"; fi
remains=$(left)
if [ "$remains" = /etc/vartok/softkey-keytype.reg ]; then ok "after -r only the conffile stays"; else bad "after -r: $(echo $remains)"; fi
if dpkg_ --purge vartok >"$work/purge.log" 2>&1; then ok "dpkg --purge"; else bad "dpkg --purge: $(tail -5 "$work/purge.log")"; fi
remains=$(left)
if [ -z "$remains" ]; then ok "after --purge no file is left"; else bad "after --purge: $(echo $remains)"; fi
if [ ! -e "$root/etc/vartok" ]; then ok "no /etc/vartok"; else bad "/etc/vartok is left"; fi
if dpkg-query --admindir="$root/var/lib/dpkg" -W vartok >/dev/null 2>&1; then bad "vartok still known to dpkg"; else ok "vartok unknown to dpkg"; fi

echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
