#!/usr/bin/env bash
# The Debian package installed for real, in a private view of this machine:
# run by deb_install_test.sh in a mount namespace of its own (unshare -m),
# where /etc, /usr and /var are overlays whose changes land in VIEW-DIR, so
# the package lies at its real paths and dpkg works on the machine's own
# database, while the machine and every other process see nothing of it.
#   deb_view.sh PACKAGE.deb WORK-DIR VIEW-DIR OUTER-PID SOURCE-DIR BUILD-DIR
# OUTER-PID is a process outside the view: the machine as it sees it must not
# change while the package is installed here.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$1 work=$2 view=$3 outer=$4 source=$5 build=$6
failed=0 passed=0
ok() { passed=$((passed + 1)); echo "  [ ok ] $*"; }
bad() { failed=$((failed + 1)); echo "  [FAIL] $*"; }
finish() { echo "summary: $passed passed, $failed failed"; exit 0; }
lib=/usr/lib/x86_64-linux-gnu/vartok
version=$(dpkg-deb -f "$deb" Version)
chromium_id=$(cat "$build/extension/chromium-id")
external=/usr/lib/chromium/extensions/$chromium_id.json
firefox_addon='/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/vartok@orvane.example'

for d in etc usr var; do
  mkdir -p "$view/upper/$d" "$view/work/$d"
  if ! mount -t overlay vt-deb-view -o "lowerdir=/$d,upperdir=$view/upper/$d,workdir=$view/work/$d" "/$d"; then
    bad "cannot lay an overlay over /$d"; finish
  fi
done
# What is left: the package's files and links that are there (whether or not
# the machine itself had the package), and every file or link written in the
# view's /etc and /usr (removals are whiteouts, character devices, not listed).
package_files=$(dpkg-deb -c "$deb" | awk '$1 ~ /^[-l]/ { print substr($6, 2) }')
present() { for f in $package_files; do if [ -e "$f" ] || [ -L "$f" ]; then echo "$f"; fi; done | sort | tr '\n' ' '; }
written() { (cd "$view/upper" && find etc usr \( -type f -o -type l \) -printf '/%p\n' | sort | tr '\n' ' '); }
state_outside() { nsenter --mount="/proc/$outer/ns/mnt" -- bash "$here/deb_machine_state.sh" "$deb"; }

# The machine's database: dependencies are checked by dpkg itself.
for p in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/^ *([^ ]+).*/\1/'); do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then ok "dependency $p present"
  else bad "dependency $p not installed on this machine"; fi
done
# Chromium run as root makes its external-extension folder itself, 0700:
# the package must serve every user's Chromium on such a machine too, so the
# view always starts with the folder that way.
mkdir -p /usr/lib/chromium/extensions && chmod 0700 /usr/lib/chromium/extensions
if dpkg -i "$deb" >"$work/install.log" 2>&1; then ok "dpkg -i"; else bad "dpkg -i: $(tail -5 "$work/install.log")"; fi
dpkg -L vartok >"$work/files" 2>/dev/null
for f in /usr/bin/vartok-cli $lib/VtSoftKey.so $lib/softkey-admin $lib/VtP11Key.so $lib/vartok-host \
         $lib/chromium/com.orvane.vartok.json /usr/lib/mozilla/native-messaging-hosts/com.orvane.vartok.json \
         /usr/share/vartok/vartok.crx /usr/share/vartok/updates.xml "$external" "$firefox_addon/manifest.json" \
         /etc/vartok/softkey-keytype.reg /etc/vartok/p11key-keytype.reg /etc/vartok/p11key.conf \
         /usr/bin/vartok-modcheck /usr/include/vartok/key_module.h /usr/share/vartok/modcheck-report.schema.json \
         /usr/share/doc/vartok/examples/vendor-module/sample_module.c; do
  if grep -qx "$f" "$work/files" && [ -f "$f" ]; then ok "$f installed"; else bad "$f not installed"; fi
done
link=/etc/chromium/native-messaging-hosts/com.orvane.vartok.json
if grep -qx "$link" "$work/files" && [ -L "$link" ] && [ "$(readlink -f "$link")" = "$lib/chromium/com.orvane.vartok.json" ]; then
  ok "$link links to the manifest"
else bad "$link is no link to the manifest"; fi
if [ "$(stat -c %a /usr/lib/chromium/extensions)" = 755 ]; then ok "/usr/lib/chromium/extensions is readable by every user"
else bad "/usr/lib/chromium/extensions has mode $(stat -c %a /usr/lib/chromium/extensions)"; fi
if state_outside | cmp -s - "$work/machine-before"; then ok "outside the view the machine is as it was"
else bad "outside the view the machine changed: $(state_outside | diff "$work/machine-before" - | head -5 | tr '\n' ' ')"; fi

# The enrolment script works on a build's layout (bin/, modules/): the
# installed programs, linked into one.
layout="$work/layout"
mkdir -p "$layout/bin" "$layout/modules"
ln -s /usr/bin/vartok-cli "$layout/bin/vartok-cli"
for m in softkey-admin VtSoftKey.so VtP11Key.so; do ln -s "$lib/$m" "$layout/modules/$m"; done
printf '%s\n' "$lib" >"$layout/installed-modules-dir"
if HOME="$work/home" bash "$source/scripts/enrol-native.sh" "$layout" "$work/enrol" >"$work/enrol.log" 2>&1; then
  ok "enrolment with the installed programs ($(grep summary: "$work/enrol.log"))"
else bad "enrolment with the installed programs: $(grep -E 'FAIL|summary' "$work/enrol.log" | head -5 | tr '\n' ' ')"; fi
if HOME="$work/home" bash "$source/scripts/enrol-p11.sh" "$layout" "$work/enrol-p11" >"$work/enrol-p11.log" 2>&1; then
  ok "enrolment on SoftHSM2 with the installed VtP11Key.so ($(grep summary: "$work/enrol-p11.log"))"
else bad "enrolment on SoftHSM2 with the installed VtP11Key.so: $(grep -E 'FAIL' "$work/enrol-p11.log" | head -5 | tr '\n' ' ')"; fi
# vartok-cli reads the installed samples as they are; VtP11Key reads the
# installed p11key.conf, whose library Debian has where it says.
if vartok-cli --reg /etc/vartok/softkey-keytype.reg Version >/dev/null 2>"$work/version.err"; then ok "vartok-cli with the installed configuration"
else bad "vartok-cli with the installed configuration: $(cat "$work/version.err")"; fi
driver=$(env -u VARTOK_P11_CONF vartok-cli --reg /etc/vartok/p11key-keytype.reg checkDriver 08 2>"$work/p11.err")
if [ "$driver" = 1 ]; then ok "VtP11Key loads the library of the installed p11key.conf"
else bad "checkDriver 08 with the installed p11key.conf: '$driver' $(cat "$work/p11.err")"; fi

# The vendor kit as a vendor uses it: the installed sample built against the
# installed header, checked by the installed vartok-modcheck.
kit="$work/vendorkit"
mkdir -p "$kit"
if cc -shared -fPIC -O2 -fvisibility=hidden -o "$kit/SampleKey.so" /usr/share/doc/vartok/examples/vendor-module/sample_module.c \
     >"$kit/cc.log" 2>&1; then ok "the installed sample module builds against /usr/include/vartok/key_module.h"
else bad "the installed sample module does not build: $(head -5 "$kit/cc.log" | tr '\n' ' ')"; fi
if vartok-modcheck --loads 100 --json "$kit/report.json" "$kit/SampleKey.so" >"$kit/modcheck.log" 2>&1; then
  ok "the installed vartok-modcheck passes the sample ($(tail -1 "$kit/modcheck.log"))"
else bad "the installed vartok-modcheck on the sample: $(grep -E 'FAIL|vartok-modcheck:' "$kit/modcheck.log" | head -5 | tr '\n' ' ')"; fi

# The browsers find the installed host through the package's manifests only,
# the host reads the configuration an administrator writes in
# /etc/vartok/vartok.reg (the browser test removes it again), and the
# extension is the one the package put where each browser looks for it: a
# fresh profile, started with no extension flag, has it installed and enabled.
for browser in chromium firefox; do
  if /usr/bin/python3 "$source/tests/browser/browser_test.py" --browser "$browser" --installed "$lib" \
      --system-extension --screenshots "$work/screenshots" --source "$source" --build "$build" --work "$work/browser" \
      >"$work/browser-$browser.log" 2>&1; then
    ok "$browser through the system manifest: $(tail -1 "$work/browser-$browser.log")"
  else
    bad "$browser through the system manifest: $(grep -E 'FAIL|passed' "$work/browser-$browser.log" | head -8 | tr '\n' ' ')"
    sed 's/^/    /' "$work/browser-$browser.log" | tail -40
  fi
done

if [ ! -e /etc/vartok/vartok.reg ]; then ok "the browser tests took their configuration away"; else bad "/etc/vartok/vartok.reg is left"; fi

# The sample site as a person starts it: portal.sh writes the configuration
# the installed host reads, plugs a key for the user and serves the site.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/portal-home"
HOME="$work/portal-home" XDG_STATE_HOME="$work/portal-home/state" XDG_DATA_HOME="$work/portal-home/data" \
  setsid bash "$source/scripts/portal.sh" "$port" >"$work/portal.log" 2>&1 &
portal_pid=$!
page=$(/usr/bin/python3 - "$port" <<'PY'
import sys, time, urllib.request
for _ in range(100):
    try:
        print(urllib.request.urlopen("http://127.0.0.1:%s/" % sys.argv[1], timeout=5).read().decode())
        break
    except OSError:
        time.sleep(0.2)
PY
)
if grep -q "Get a certificate for your security key" <<<"$page" && grep -q "open http://127.0.0.1:$port/" "$work/portal.log"; then
  ok "portal.sh serves the site and prints its address"
else bad "portal.sh: $(tr '\n' ' ' <"$work/portal.log" | head -c 400)"; fi
if [ "$(vartok-cli --reg /etc/vartok/vartok.reg checkDriver 07 2>/dev/null)" = 1 ] && \
   HOME="$work/portal-home" XDG_DATA_HOME="$work/portal-home/data" "$lib/softkey-admin" list | grep -q SK-PORTAL; then
  ok "portal.sh configured key type 07 and plugged a key in"
else bad "portal.sh's configuration: $(cat /etc/vartok/vartok.reg 2>&1 | head -c 300)"; fi
kill -- -"$portal_pid" 2>/dev/null; wait "$portal_pid" 2>/dev/null
bash "$source/scripts/portal.sh" --remove >/dev/null
if [ ! -e /etc/vartok/vartok.reg ]; then ok "portal.sh --remove takes its configuration away"; else bad "portal.sh --remove left /etc/vartok/vartok.reg"; fi

if dpkg -r vartok >"$work/remove.log" 2>&1; then ok "dpkg -r"; else bad "dpkg -r: $(tail -5 "$work/remove.log")"; fi
conffiles="/etc/vartok/p11key-keytype.reg /etc/vartok/p11key.conf /etc/vartok/softkey-keytype.reg "
remains=$(present)
if [ "$remains" = "$conffiles" ]; then ok "after -r only the conffiles stay"; else bad "after -r: $remains"; fi
stray=$(for f in $(written); do [[ " $conffiles" == *" $f "* ]] || echo "$f"; done)
if [ -z "$stray" ]; then ok "after -r nothing else is written"; else bad "after -r written: $stray"; fi
for gone in "$link" /usr/lib/mozilla/native-messaging-hosts/com.orvane.vartok.json $lib /usr/share/vartok \
           "$external" "$firefox_addon"; do
  if [ ! -e "$gone" ] && [ ! -L "$gone" ]; then ok "after -r no $gone"; else bad "after -r $gone is left"; fi
done
if [ "$(dpkg-query -W -f='${db:Status-Abbrev}' vartok 2>/dev/null)" = "rc " ]; then ok "dpkg keeps only vartok's configuration"
else bad "after -r dpkg says: $(dpkg-query -W -f='${db:Status-Abbrev}' vartok 2>&1)"; fi
if dpkg --purge vartok >"$work/purge.log" 2>&1; then ok "dpkg --purge"; else bad "dpkg --purge: $(tail -5 "$work/purge.log")"; fi
remains="$(present)$(written)"
if [ -z "$remains" ]; then ok "after --purge no file is left"; else bad "after --purge: $remains"; fi
if [ ! -e /etc/vartok ]; then ok "no /etc/vartok"; else bad "/etc/vartok is left"; fi
if dpkg-query -W vartok >/dev/null 2>&1; then bad "vartok still known to dpkg"; else ok "vartok unknown to dpkg"; fi
finish
