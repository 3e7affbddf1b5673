#!/usr/bin/env bash
# The sample enrolment site for this machine's browsers, with the installed
# Debian package:
#   bash scripts/portal.sh [PORT]          (default 8470)
# writes what the installed host needs to serve the site (key type 07 on the
# software key and an origin policy allowing http://127.0.0.1:PORT) into
# /etc/vartok/vartok.reg, plugs a software key in for the calling user if
# there is none, starts the site and its RA (examples/portal/ra.py) on
# loopback and prints the address to open. Ctrl-C stops it; the
# configuration stays until `bash scripts/portal.sh --remove`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lib=/usr/lib/x86_64-linux-gnu/vartok
conf=/etc/vartok/vartok.reg
marker='; Written by the Vartok sample site (scripts/portal.sh).'
say() { printf 'portal: %s\n' "$*"; }
sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

ours() { [ -f "$conf" ] && [ "$(head -1 "$conf" | tr -d '\r')" = "$marker" ]; }
if [ "${1:-}" = --remove ]; then
  if ours; then sudo_ rm -f "$conf"; say "removed $conf"; else say "$conf is not the sample site's: left alone"; fi
  exit 0
fi
port=${1:-8470}
[[ $port =~ ^[0-9]+$ ]] && [ "$port" -ge 1024 ] && [ "$port" -le 65535 ] || { say "the port must be a number from 1024 to 65535"; exit 1; }
origin="http://127.0.0.1:$port"
for f in "$lib/vartok-host" "$lib/VtSoftKey.so" "$lib/softkey-admin"; do
  [ -e "$f" ] || { say "the Vartok package is not installed (no $f): apt install ./vartok_VERSION_amd64.deb"; exit 1; }
done
/usr/bin/python3 -c 'import cryptography' 2>/dev/null || { say "the site's RA needs python3-cryptography: apt install python3-cryptography"; exit 1; }

# The administrator's own configuration is never overwritten.
if [ -e "$conf" ] && ! ours; then
  say "$conf is the administrator's: add key type 07 and the origin $origin to it yourself (docs/admin.md), or move it away"
  exit 1
fi
multi=$(printf '%s\0\0' "$origin" | iconv -f utf-8 -t utf-16le | od -An -tx1 -v | tr -s ' \n' ',,' | sed 's/^,//; s/,$//')
tmp=$(mktemp)
printf '%s\r\nWindows Registry Editor Version 5.00\r\n\r\n' "$marker" >"$tmp"
printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\SoftK07]\r\n"TEVHardCtrlPath"="%s"\r\n"TEVSoftCtrlPath"="%s"\r\n"TEVCtrlEdition"="1.0"\r\n\r\n' \
  "$lib/VtSoftKey.so" "$lib/VtSoftKey.so" >>"$tmp"
printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VartokPolicy]\r\n"AllowedOrigins"=hex(7):%s\r\n' "$multi" >>"$tmp"
if ! cmp -s "$tmp" "$conf" 2>/dev/null; then
  sudo_ install -m 0644 "$tmp" "$conf"
  say "wrote $conf: key type 07 (the software key) and the origin $origin"
fi
rm -f "$tmp"

# A software key for the user who opens the site (their own key store).
if ! "$lib/softkey-admin" list 2>/dev/null | grep -q .; then
  "$lib/softkey-admin" plug SK-PORTAL >/dev/null && say "plugged in a software key, SK-PORTAL (tick \"This key is new\" on the site)"
fi

state=${XDG_STATE_HOME:-$HOME/.local/state}/vartok-portal
say "the sample bank's CA lives in $state"
say "open $origin/ in Chromium or Firefox ESR (Ctrl-C stops the site)"
exec /usr/bin/python3 "$root/examples/portal/ra.py" serve --dir "$state" --port "$port" \
  --static "$root/examples/portal" --pagelib "$root/pagelib/vartok.js"
