#!/usr/bin/env bash
# The main job, end to end: sets the machine up, builds the x86 control,
# registers it, configures a key type for the software key, plugs a key in
# and runs the demo enrolment (examples/enrol.js) under the 32-bit script
# host: media IDs, checks, initialisation with a PIN, CreatePKCS10, the
# demo CA's PKCS#7, WritePKCS7, getAllCertDN, GetPubKeySignValue checked
# with the request's public key, clearPinCache, Version.
# Exit status 0 only when enrol.js quit with 100 (every step passed) and
# printed its summary line; 1 otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
say() { printf '[enrol-demo] %s\n' "$*"; }

bash "$here/setup.sh" || { say "set-up FAILED"; exit 1; }
. "$here/env.sh"
say "building the x86 control (preset win32)"
build_log=$(mktemp)
if ! (cd "$root" && cmake --preset win32 &&
      cmake --build --preset win32 ${VT_JOBS:+-j "$VT_JOBS"} --target Vartok VtSoftKey softkey-admin) >"$build_log" 2>&1; then
  say "building the x86 control FAILED:"
  grep -E 'error|Error|FAILED' "$build_log" | head -30 || tail -30 "$build_log"
  rm -f "$build_log"
  say "enrolment FAILED (no build)"
  exit 1
fi
rm -f "$build_log"

build="$root/build/win32"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
dll=$(winpath "$build/bin/Vartok.dll")
# The module goes where an installation puts it, C:\Program Files\Vartok\win32:
# the control reads module paths of at most 127 characters, and the checkout
# may lie deep. The demo's own files go to the short C:\vtwork\enrol-demo.
modules=$("$here/install-modules-wine.sh" win32 "$build/modules")
work="$WINEPREFIX/drive_c/vtwork/enrol-demo"; mkdir -p "$work"
work_w='C:\vtwork\enrol-demo'
run32() { wine "$@"; }

say "registering $dll"
run32 'C:\windows\syswow64\regsvr32.exe' /s "$dll"
say "configuring key type 07 for the software key"
cfg='HKLM\SOFTWARE\Orvane\CertDllConfig\SoftK07'
run32 'C:\windows\syswow64\reg.exe' add "$cfg" /v TEVHardCtrlPath /d "$modules\\VtSoftKey.dll" /f /reg:32 >/dev/null
run32 'C:\windows\syswow64\reg.exe' add "$cfg" /v TEVSoftCtrlPath /d "$modules\\VtSoftKey.dll" /f /reg:32 >/dev/null
run32 'C:\windows\syswow64\reg.exe' add "$cfg" /v TEVCtrlEdition /d "1.0" /f /reg:32 >/dev/null
admin="$modules\\softkey-admin.exe"
key=SK-DEMO
run32 "$admin" wipe "$key" >/dev/null 2>&1 || true
say "plugging in software key $key"
run32 "$admin" plug "$key" | tr -d '\r'

say "running examples/enrol.js under the 32-bit cscript"
# enrol.js quits with 100 when every step passed. cscript exits 0 when a
# script dies of an error, so only exactly 100 together with the script's
# own summary line (no failed step) counts as success.
out="$work/enrol.out"
set +e
LANG=en_US.UTF-8 run32 'C:\windows\syswow64\cscript.exe' //nologo "$(winpath "$root/examples/enrol.js")" \
  07 246810 "$admin" "$work_w\\ca" "$work_w" | tr -d '\r' | tee "$out"
rc=${PIPESTATUS[0]}
set -e
run32 "$admin" wipe "$key" >/dev/null 2>&1 || true
if [ "$rc" -eq 100 ] && grep -Eq '^summary: [1-9][0-9]* passed, 0 failed' "$out"; then
  say "enrolment completed"
  exit 0
fi
if [ "$rc" -eq 100 ]; then say "enrolment FAILED (no summary line with every step passed)"
else say "enrolment FAILED (enrol.js exited $rc, not 100)"; fi
exit 1
