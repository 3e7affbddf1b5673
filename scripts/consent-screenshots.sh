#!/usr/bin/env bash
# Takes the pictures of the consent question that docs/admin.md shows: the
# Windows dialog under Wine and pinentry-gtk-2's CONFIRM as vartok-cli puts
# it, each on a virtual display of its own.
#   consent-screenshots.sh [WIN32-BUILD] [LINUX-BUILD]   (default build/win32, build/linux)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
. "$here/env.sh"
win=${1:-$root/build/win32} lin=${2:-$root/build/linux}
out=$root/docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows dialog: its test program holds it open while the picture is taken.
cat > "$work/win.sh" <<SH
set -e
VT_CONSENT_DIALOG_HOLD_MS=6000 "$root/scripts/wine-run.sh" win32 explorer /desktop=vartok-consent-shot,640x240 \
  "\$(winepath -w "$win/tests/platform/consent_dialog_test.exe")" --gtest_filter=*Language* > "$work/win.log" 2>&1 &
sleep 4
import -window root "$out/consent-dialog-windows.png"
wait
SH
xvfb-run -a -s "-screen 0 640x240x24" bash "$work/win.sh"
grep -q "PASSED" "$work/win.log" || { cat "$work/win.log"; echo "the Windows dialog test failed" >&2; exit 1; }

# pinentry, as the control asks it (the question goes unanswered and is ended).
mkdir -p "$work/home"
cat > "$work/lin.sh" <<SH
HOME="$work/home" VARTOK_PINENTRY=/usr/bin/pinentry-gtk-2 "$lin/bin/vartok-cli" --log "$work" \
  --origin https://bank.example/enrol checkDriver 07 > "$work/lin.log" 2>&1 &
sleep 3
import -window root "$out/consent-pinentry.png"
pkill -P \$! 2>/dev/null || true
kill \$! 2>/dev/null || true
wait
SH
xvfb-run -a -s "-screen 0 640x300x24" bash "$work/lin.sh"
echo "docs/consent-dialog-windows.png docs/consent-pinentry.png"
