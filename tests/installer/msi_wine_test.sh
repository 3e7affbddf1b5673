#!/usr/bin/env bash
# The Windows package installed for real in the project's Wine prefix:
#   msi_wine_test.sh PACKAGE.msi WORK_DIR
# a failing install rolls back; an install with an origin policy
# registers both controls (each in its own registry view), writes the policy,
# the browser host's keys and manifests (each browser finds the manifest in
# the view it reads, and the host it names answers as started by that
# browser), and runs the enrolment from 32-bit and 64-bit cscript; an upgrade
# to the next build replaces it, keeps the policy and working manifests; a
# downgrade is refused with its message; uninstall leaves no file, COM entry,
# type library, browser key or manifest, keeps the configuration unless
# PURGECONFIG=1 is given; features left out (ADDLOCAL) or removed later
# (REMOVE) leave their files and keys out; administrator values (backslashes,
# quotes, empty entries, blanks, CONSENT) reach both views exactly or the
# install stops with its message and nothing done.
#
# The prefix is shared with the script tests (same ctest resource lock): the
# registration of the build's DLLs, the configuration under
# HKLM\SOFTWARE\Orvane and the browsers' host keys found at the start are
# put back at the end.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
. "$repo/scripts/env.sh"
. "$repo/scripts/msi-version.sh"
pkg1=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd)

CLSID='{6F0B2C4E-8A51-4D7B-9E3C-52A1D0F7B318}'
TYPELIB='{C8E1F2A3-5D67-4B89-A0B1-C2D3E4F50617}'
IID='{A3D5E7F1-2B46-4C8D-8F19-7E6C5B4A3D21}'
APPID='{D9F2A3B4-6E78-4C9A-B1C2-D3E4F5061728}'
POLICY='HKLM\SOFTWARE\Orvane\VartokPolicy'
UNINSTALL='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
BROWSERS=(chromium chrome edge firefox)
host_key() {
  local base
  case $1 in
    chromium) base='Software\Chromium' ;; chrome) base='Software\Google\Chrome' ;;
    edge) base='Software\Microsoft\Edge' ;; firefox) base='Software\Mozilla' ;;
  esac
  printf 'HKLM\%s\NativeMessagingHosts\com.orvane.vartok' "$base"
}
HOST='C:\Program Files (x86)\Vartok\vartok-host.exe'

failed=0 passed=0
ok() { passed=$((passed + 1)); echo "  [ ok ] $*"; }
bad() { failed=$((failed + 1)); echo "  [FAIL] $*"; }
expect() { if [ "$2" = "$3" ]; then ok "$1"; else bad "$1: expected <$3>, got <$2>"; fi; }

winpath() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); p=${p//\//\\}; printf 'Z:%s' "$p"; }
w64() { "$repo/scripts/wine-run.sh" win64 "$@"; }
# regexe VIEW ARGS...: the reg.exe whose process sees that view (32 or 64),
# as the control of that architecture does (Wine's /reg:32 misses the 32-bit
# registration's ProgIDs under HKCR).
regexe() {
  local view=$1; shift
  if [ "$view" = 32 ]; then "$repo/scripts/wine-run.sh" win32 'C:\windows\syswow64\reg.exe' "$@"
  else w64 'C:\windows\system32\reg.exe' "$@"; fi
}
reg() { regexe "$@" 2>/dev/null | tr -d '\r'; }
has_key() { regexe "$1" query "$2" >/dev/null 2>&1; }
value_of() { reg "$1" query "$2" /v "$3" | awk -v n="$3" '$1 == n { $1 = ""; $2 = ""; sub(/^  /, ""); print }'; }
server_of() { reg "$1" query "HKCR\\CLSID\\$CLSID\\InprocServer32" /ve | awk '/REG_SZ/ { sub(/.*REG_SZ +/, ""); print }'; }
# msi NAME EXPECTED ARGS...: msiexec with a verbose log NAME.log; the exit
# status is compared modulo 256 (what the shell keeps of 1603 and 1638).
msi() {
  local name=$1 want=$2 rc; shift 2
  w64 msiexec "$@" /qn /l*v "$(winpath "$work/$name.log")" >/dev/null 2>&1; rc=$?
  expect "msiexec $name exits $want" "$rc" "$((want % 256))"
}
drive_c=$WINEPREFIX/drive_c
dir32="$drive_c/Program Files (x86)/Vartok" dir64="$drive_c/Program Files/Vartok"

# --- the prefix as found ---------------------------------------------------------
saved32=$(server_of 32) saved64=$(server_of 64)
for v in 32 64; do
  has_key $v 'HKLM\SOFTWARE\Orvane' && regexe $v export 'HKLM\SOFTWARE\Orvane' "$(winpath "$work/orvane$v.reg")" /y >/dev/null 2>&1
  for b in "${BROWSERS[@]}"; do
    has_key $v "$(host_key $b)" && regexe $v export "$(host_key $b)" "$(winpath "$work/host-$b-$v.reg")" /y >/dev/null 2>&1
  done
done
fresh_modules=()
restore() {
  local m b
  # A test that failed half-way may leave a product installed.
  for m in "${pkg2:-}" "$pkg1"; do
    [ -f "$m" ] && w64 msiexec /x "$(winpath "$m")" /qn >/dev/null 2>&1
  done
  for m in "${fresh_modules[@]}"; do rm -rf "$m"; done
  for v in 32 64; do
    for b in "${BROWSERS[@]}"; do
      regexe $v delete "$(host_key $b)" /f >/dev/null 2>&1
      [ -f "$work/host-$b-$v.reg" ] && regexe $v import "$(winpath "$work/host-$b-$v.reg")" >/dev/null 2>&1
    done
  done
  rmdir "$dir64" 2>/dev/null
  for v in 32 64; do
    regexe $v delete 'HKLM\SOFTWARE\Orvane' /f >/dev/null 2>&1
    [ -f "$work/orvane$v.reg" ] && regexe $v import "$(winpath "$work/orvane$v.reg")" >/dev/null 2>&1
  done
  [ -n "$saved32" ] && "$repo/scripts/wine-run.sh" win32 'C:\windows\syswow64\regsvr32.exe' /s "$saved32" >/dev/null 2>&1
  [ -n "$saved64" ] && w64 'C:\windows\system32\regsvr32.exe' /s "$saved64" >/dev/null 2>&1
}
trap restore EXIT
# The package's checks below need a prefix without the build's registration.
[ -n "$saved32" ] && "$repo/scripts/wine-run.sh" win32 'C:\windows\syswow64\regsvr32.exe' /s /u "$saved32" >/dev/null 2>&1
[ -n "$saved64" ] && w64 'C:\windows\system32\regsvr32.exe' /s /u "$saved64" >/dev/null 2>&1
for v in 32 64; do
  regexe $v delete 'HKLM\SOFTWARE\Orvane' /f >/dev/null 2>&1
  for b in "${BROWSERS[@]}"; do regexe $v delete "$(host_key $b)" /f >/dev/null 2>&1; done
done

# --- a second package of the next build: only the fourth field is higher,
# which the package's ProductVersion (scripts/msi-version.sh) must still tell --
v1=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$repo/build/win32/CMakeCache.txt")
IFS=. read -r a b c d <<<"$v1"
v2="$a.$b.$c.$((d + 1))"
pv1=$(msi_product_version "$v1") && pv2=$(msi_product_version "$v2") || { bad "no ProductVersion for $v1 or $v2"; exit 1; }
pkg2="$work/Vartok-$v2.msi"
bash "$repo/scripts/package-msi.sh" "$pkg2" "$v2" >/dev/null || { bad "package $v2 not built"; exit 1; }

registered_nowhere() { # WHAT
  local v k
  for v in 32 64; do
    for k in "HKCR\\CLSID\\$CLSID" 'HKCR\Vartok.Vartok' 'HKCR\Vartok.Vartok.1' "HKCR\\TypeLib\\$TYPELIB" \
             "HKCR\\Interface\\$IID" "HKCR\\AppID\\$APPID"; do
      if has_key $v "$k"; then bad "$1: $k is left in the $v-bit view"; else ok "$1: no $k ($v-bit view)"; fi
    done
  done
}
no_files() { # WHAT
  local d
  for d in "$dir32" "$dir64"; do
    # The script tests keep their modules in win32/ and win64/ below the x64 folder.
    local rest
    rest=$([ -d "$d" ] && cd "$d" && find . -mindepth 1 -maxdepth 1 ! -name win32 ! -name win64 | tr '\n' ' ')
    if [ -n "$rest" ]; then bad "$1: left in $d: $rest"; else ok "$1: nothing of the package in ${d#$drive_c/}"; fi
  done
}
# The installed products named Vartok, one "version" line each, from the
# uninstall keys of both views (Wine writes them to the 32-bit one).
products() {
  local v
  for v in 32 64; do
    reg $v query "$UNINSTALL" /s | awk '/^HKEY/ { name = ""; version = "" }
      $1 == "DisplayName" { sub(/.*REG_SZ +/, ""); name = $0 } $1 == "DisplayVersion" { version = $3 }
      name == "Vartok" && version != "" { print version; name = "" }'
  done | sort -u
}
count() { if [ -z "$1" ]; then echo 0; else wc -l <<<"$1"; fi; }
manifest_of() { reg 32 query "$(host_key "$1")" /ve | awk '/REG_SZ/ { sub(/.*REG_SZ +/, ""); print }'; }
# Every browser finds a manifest through its key in the 32-bit view (which
# Chrome, Chromium and Edge read first, then the 64-bit one; Firefox too since
# version 64), the manifest names the installed host and the browser's
# extension, and the host answers Version when started as the browser starts it.
browsers_work() { # WHAT ORIGIN [VERSION]
  local b m out
  for b in "${BROWSERS[@]}"; do
    m=$(manifest_of $b)
    if [ -z "$m" ]; then bad "$1: $b: no $(host_key $b) in the 32-bit view"; continue; fi
    if out=$(python3 "$here/browser_start.py" $b "$m" "$HOST" "$2" ${3:+"$3"} 2>&1); then
      ok "$1: $b finds $m and the host answers"
    else bad "$1: $(tr '\n' ' ' <<<"$out")"; fi
  done
}
no_host() { # WHAT
  local b v left
  for b in "${BROWSERS[@]}"; do
    for v in 32 64; do
      if has_key $v "$(host_key $b)"; then bad "$1: $(host_key $b) is left in the $v-bit view"; fi
    done
  done
  left=$(cd "$dir32" 2>/dev/null && ls -d vartok-host.exe com.orvane.vartok.* 2>/dev/null | tr '\n' ' ')
  if [ -n "$left" ]; then bad "$1: left in ${dir32#$drive_c/}: $left"; else ok "$1: no host, manifest or browser key"; fi
}
p11key_files() { # WHAT present|absent
  local d state
  for d in "$dir32" "$dir64"; do
    if [ -f "$d/VtP11Key.dll" ]; then state=present; else state=absent; fi
    expect "$1: VtP11Key.dll in ${d#$drive_c/}" "$state" "$2"
  done
}

# The key-type action fails the install with 1603 (ERROR_INSTALL_FAILURE),
# as Windows reports it.
echo "rollback: the key-type file cannot be imported"
msi rollback 1603 /i "$(winpath "$pkg1")" 'KEYTYPES=C:\no\such\keytypes.reg'
no_files "rolled back"
registered_nowhere "rolled back"
expect "rolled back: no product installed" "$(count "$(products)")" 0
no_host "rolled back"


echo "install $v1 with an origin policy and key types for each view"
keytypes() { # FILE SUBKEY PATH
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\%s]\r\n"TEVHardCtrlPath"="%s"\r\n' \
    "$2" "${3//\\/\\\\}" >"$1"
}
keytypes "$work/types32.reg" SoftK07 'C:\Program Files (x86)\Vartok\VtSoftKey.dll'
keytypes "$work/types64.reg" SoftK08 'C:\Program Files\Vartok\VtSoftKey.dll'
msi install 0 /i "$(winpath "$pkg1")" 'ALLOWEDORIGINS=https://bank.example;https://*.bank.example' \
  "KEYTYPES=$(winpath "$work/types32.reg")" "KEYTYPES64=$(winpath "$work/types64.reg")"
CONFIG='HKLM\SOFTWARE\Orvane\CertDllConfig'
expect "32-bit view: key type from KEYTYPES" "$(value_of 32 "$CONFIG\SoftK07" TEVHardCtrlPath)" 'C:\Program Files (x86)\Vartok\VtSoftKey.dll'
expect "64-bit view: key type from KEYTYPES64" "$(value_of 64 "$CONFIG\SoftK08" TEVHardCtrlPath)" 'C:\Program Files\Vartok\VtSoftKey.dll'
if has_key 64 "$CONFIG\SoftK07" || has_key 32 "$CONFIG\SoftK08"; then bad "a key-type file reached the other view"; else ok "each key-type file in its own view only"; fi
expect "$v1 is installed (ProductVersion $pv1)" "$(products)" "$pv1"
for v in 32 64; do
  dir=$dir32; [ $v = 64 ] && dir=$dir64
  for f in Vartok.dll VtSoftKey.dll VtP11Key.dll; do
    if cmp -s "$dir/$f" "$repo/build/win$v/$([ $f = Vartok.dll ] && echo bin || echo modules)/$f"; then ok "$v-bit $f installed"
    else bad "$v-bit $f missing or not the build's"; fi
  done
  want='C:\Program Files\Vartok\Vartok.dll'; [ $v = 32 ] && want='C:\Program Files (x86)\Vartok\Vartok.dll'
  expect "$v-bit view: InprocServer32" "$(server_of $v)" "$want"
  expect "$v-bit view: ProgID's CLSID" "$(reg $v query 'HKCR\Vartok.Vartok\CLSID' /ve | awk '/REG_SZ/ { print $NF }')" "$CLSID"
  for k in "HKCR\\TypeLib\\$TYPELIB\\1.0" "HKCR\\Interface\\$IID\\TypeLib" "HKCR\\AppID\\$APPID"; do
    if has_key $v "$k"; then ok "$v-bit view: $k"; else bad "$v-bit view: no $k"; fi
  done
  expect "$v-bit view: policy type" "$(reg $v query "$POLICY" /v AllowedOrigins | awk '$1 == "AllowedOrigins" { print $2 }')" REG_MULTI_SZ
  expect "$v-bit view: policy" "$(value_of $v "$POLICY" AllowedOrigins)" 'https://bank.example\0https://*.bank.example'
done
for f in doc/policy/vartok.admx doc/policy/en-US/vartok.adml doc/README.md doc/admin.md doc/pages.md doc/vendors.md doc/softkey.md doc/softkey-keytype.reg doc/p11key.md doc/p11key-keytype.reg softkey-admin.exe; do
  if [ -f "$dir32/$f" ]; then ok "$f installed"; else bad "$f missing"; fi
done
if cmp -s "$dir32/vartok-host.exe" "$repo/build/win32/bin/vartok-host.exe"; then ok "x86 vartok-host.exe installed"
else bad "vartok-host.exe missing or not the build's"; fi
# The vendor kit: the header and the sample as in the sources, and the
# installed vartok-modcheck of each architecture passing the sample module
# of its own.
for f in include/vartok/key_module.h vendor-module/sample_module.c; do
  src=$repo/include/vartok/key_module.h; [ "${f#vendor-module/}" != "$f" ] && src=$repo/examples/vendor-module/${f#vendor-module/}
  if cmp -s "$dir32/VendorKit/$f" "$src"; then ok "VendorKit/$f installed"; else bad "VendorKit/$f missing or not the source's"; fi
done
for v in 32 64; do
  dir=$dir32; [ $v = 64 ] && dir=$dir64
  if "$repo/scripts/wine-run.sh" win$v "$dir/VendorKit/vartok-modcheck.exe" --loads 100 \
       "Z:$repo/build/win$v/examples/vendor-module/SampleKey.dll" >"$work/modcheck-$v.out" 2>&1; then
    ok "installed $v-bit vartok-modcheck passes the sample ($(tail -1 "$work/modcheck-$v.out" | cut -d: -f2 | tr -d '\r'))"
  else bad "installed $v-bit vartok-modcheck on the sample: $(grep -E 'FAIL|vartok-modcheck:' "$work/modcheck-$v.out" | head -3 | tr '\r\n' '  ')"; fi
done
browsers_work "installed" https://bank.example "$v1"

echo "enrolment with the installed controls"
for arch in win32 win64; do
  [ -d "$dir64/$arch" ] || fresh_modules+=("$dir64/$arch")
  bash "$repo/tests/script/run_script_test.sh" install $arch "$repo/build/$arch/modules" >/dev/null
  if bash "$repo/tests/script/run_script_test.sh" run $arch "$dir32/Vartok.dll" \
       "$here/installed_enrol.js" >"$work/enrol-$arch.out" 2>&1; then ok "enrolment from $arch cscript"
  else bad "enrolment from $arch cscript: $(grep -E 'FAIL|expected' "$work/enrol-$arch.out" | head -5 | tr '\n' ' ')"; fi
done

echo "upgrade to $v2 without ALLOWEDORIGINS: the policy stays"
# The script runner above cleared the policy: an administrator's own one.
for v in 32 64; do reg $v add "$POLICY" /v AllowedOrigins /t REG_MULTI_SZ /d 'https://kept.example' /f >/dev/null; done
msi upgrade 0 /i "$(winpath "$pkg2")"
expect "after the upgrade only $v2 is installed (ProductVersion $pv2)" "$(products)" "$pv2"
browsers_work "upgraded" https://kept.example
for v in 32 64; do
  expect "$v-bit view: policy kept" "$(value_of $v "$POLICY" AllowedOrigins)" 'https://kept.example'
  want='C:\Program Files\Vartok\Vartok.dll'; [ $v = 32 ] && want='C:\Program Files (x86)\Vartok\Vartok.dll'
  expect "$v-bit view: registered after the upgrade" "$(server_of $v)" "$want"
done

echo "downgrade to $v1 is refused"
msi downgrade 1603 /i "$(winpath "$pkg1")"
# Wine logs no text for a failed launch condition: the log shows the newer
# product found and the launch conditions failing; the message itself is
# the package's (msi_contents_test.sh).
log=$(tr -d '\0\r' <"$work/downgrade.log")
if grep -q '^Property(S): WIX_DOWNGRADE_DETECTED = {' <<<"$log" && grep -q 'LaunchConditions. Return value 0' <<<"$log"
then ok "downgrade stopped by its launch condition"; else bad "downgrade not stopped by its launch condition"; fi
expect "still only $v2 installed" "$(products)" "$pv2"

echo "uninstall: configuration stays"
msi uninstall 0 /x "$(winpath "$pkg2")"
no_files "uninstalled"
registered_nowhere "uninstalled"
no_host "uninstalled"
expect "uninstalled: no product" "$(count "$(products)")" 0
for v in 32 64; do expect "$v-bit view: policy stays" "$(value_of $v "$POLICY" AllowedOrigins)" 'https://kept.example'; done

echo "features: the host left out, the PKCS#11 key removed later"
msi reinstall 0 /i "$(winpath "$pkg2")" ADDLOCAL=Control,SoftKey,P11Key
no_host "without BrowserHost"
p11key_files "with P11Key" present
msi remove-p11key 0 /i "$(winpath "$pkg2")" REMOVE=P11Key
p11key_files "P11Key removed" absent
for v in 32 64; do
  if [ -f "$([ $v = 32 ] && echo "$dir32" || echo "$dir64")/Vartok.dll" ]; then ok "P11Key removed: the $v-bit control stays"
  else bad "P11Key removed: the $v-bit control went too"; fi
done

echo "uninstall with PURGECONFIG=1: configuration goes"
msi purge 0 /x "$(winpath "$pkg2")" PURGECONFIG=1
for v in 32 64; do
  if has_key $v 'HKLM\SOFTWARE\Orvane'; then bad "$v-bit view: HKLM\\SOFTWARE\\Orvane left"; else ok "$v-bit view: HKLM\\SOFTWARE\\Orvane removed"; fi
done
no_files "purged"
registered_nowhere "purged"

echo "administrator values: read back exactly, or the install stops with nothing done"
# VIEW NAME: the value as JSON, from reg.exe's export (exact, unlike query's text).
exported() {
  rm -f "$work/export.reg"
  regexe "$1" export "$POLICY" "$(winpath "$work/export.reg")" /y >/dev/null 2>&1
  python3 "$here/reg_value.py" "$work/export.reg" "$2"
}
# The value MSI received, from the log: what the install must write as it is.
received() { tr -d '\0\r' <"$work/$1.log" | sed -n "s/^Property(S): $2 = //p" | tail -1; }
as_list() { python3 -c 'import json, sys; print(json.dumps(sys.argv[1].split(";")))' "$1"; }
# A run that does not end in 120 s (reg.exe waiting on an overwrite prompt)
# counts as failed and is ended.
bounded_msi() { # NAME EXPECTED ARGS...
  local name=$1 want=$2 rc; shift 2
  # Wine's programs do not end on SIGTERM: KILL 10 s later.
  timeout -k 10 120 "$repo/scripts/wine-run.sh" win64 msiexec "$@" /qn /l*v "$(winpath "$work/$name.log")" >/dev/null 2>&1; rc=$?
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then bad "msiexec $name did not end in 120 s"; wineserver -k 2>/dev/null; return 1; fi
  expect "msiexec $name exits $want" "$rc" "$((want % 256))"
}
# with_property NAME VALUE: a copy of the package with the property in its
# Property table, as an administrator's transform sets it: the value reaches
# MSI as written, with no command-line parsing (which treats quotes itself).
with_property() {
  local copy="$work/with-$1.msi"
  cp "$pkg1" "$copy" && msibuild "$copy" -q "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('$1', '$2')" && echo "$copy"
}
# CASE | HOW (line: msiexec's command line; table: the package's Property
# table) | ALLOWEDORIGINS. The trailing backslash comes twice: the second
# install finds the value there (and the configuration outlives uninstall).
while IFS='|' read -r name how value; do
  if [ "$how" = table ]; then
    m=$(with_property ALLOWEDORIGINS "$value") || { bad "$name: no package copy"; continue; }
    bounded_msi "value-$name" 0 /i "$(winpath "$m")" || continue
  else
    m=$pkg1
    bounded_msi "value-$name" 0 /i "$(winpath "$m")" "ALLOWEDORIGINS=$value" || continue
  fi
  expect "$name: MSI received the value as given" "$(received "value-$name" ALLOWEDORIGINS)" "$value"
  for v in 32 64; do expect "$name: $v-bit view holds it exactly" "$(exported $v AllowedOrigins)" "$(as_list "$value")"; done
  bounded_msi "value-$name-x" 0 /x "$(winpath "$m")"
done <<'EOF2'
trailing-backslash|line|https://bank.example\
trailing-backslash-again|line|https://bank.example\
backslashes|line|https://a.example\\;\https://b.example\
quotes|table|https://bank.example" /t REG_SZ /d "x
quoted-entries|table|"https://a.example";https://b.example\" /f
EOF2

# Refused: the message in the log, no product, no file, no registration, and
# the policy found before left as it was.
for v in 32 64; do reg $v add "$POLICY" /v AllowedOrigins /t REG_MULTI_SZ /d 'https://kept.example' /f >/dev/null; done
while IFS='|' read -r name how property value message; do
  if [ "$how" = table ]; then
    m=$(with_property "$property" "$value") || { bad "$name: no package copy"; continue; }
    bounded_msi "refused-$name" 1603 /i "$(winpath "$m")" || continue
  else
    bounded_msi "refused-$name" 1603 /i "$(winpath "$pkg1")" "$property=$value" || continue
  fi
  if tr -d '\0\r' <"$work/refused-$name.log" | grep -qF "Vartok: $message"; then ok "$name: the log says \"$message\""
  else bad "$name: the log lacks \"Vartok: $message\""; fi
  expect "$name: no product installed" "$(count "$(products)")" 0
  no_files "$name"
  registered_nowhere "$name"
  no_host "$name"
  for v in 32 64; do
    expect "$name: $v-bit policy left as it was" "$(exported $v AllowedOrigins)" '["https://kept.example"]'
    expect "$name: $v-bit view has no ConsentMode" "$(exported $v ConsentMode)" null
  done
done <<'EOF2'
empty-entry|line|ALLOWEDORIGINS|https://a.example;;https://b.example|ALLOWEDORIGINS: entry 2 is empty
empty-first|line|ALLOWEDORIGINS|;https://a.example|ALLOWEDORIGINS: entry 1 is empty
trailing-space|table|ALLOWEDORIGINS|https://a.example |ALLOWEDORIGINS: entry 1 starts or ends with a space
space-after-separator|table|ALLOWEDORIGINS|https://a.example; https://b.example|ALLOWEDORIGINS: entry 2 starts or ends with a space
consent-other|line|CONSENT|allow|CONSENT must be ask or deny
keytypes-quote|table|KEYTYPES|C:\types.reg" /reg:64|KEYTYPES: the key-type file's path holds a quote
chrome-mode|line|CHROMEEXTENSION|always|CHROMEEXTENSION must be force or preinstall
firefox-without-xpi|line|FIREFOXEXTENSION|force|FIREFOXEXTENSION=force needs FIREFOXXPIURL
EOF2

# CONSENT: ConsentMode beside AllowedOrigins in both views, the policy untouched.
for mode in ask deny; do
  bounded_msi "consent-$mode" 0 /i "$(winpath "$pkg1")" "CONSENT=$mode" || continue
  for v in 32 64; do
    expect "CONSENT=$mode: $v-bit ConsentMode" "$(exported $v ConsentMode)" "\"$mode\""
    expect "CONSENT=$mode: $v-bit policy untouched" "$(exported $v AllowedOrigins)" '["https://kept.example"]'
  done
  bounded_msi "consent-$mode-x" 0 /x "$(winpath "$pkg1")"
done

# The browsers' extension policies: each browser property writes its policy
# with the ID and URL given, keeps entries of other extensions, and goes
# again on uninstall.
echo "browser extension policies"
ext_id=$(sed -n 's/.*kChromiumExtensionId = "\([a-p]\{32\}\)".*/\1/p' "$repo/build/win32/generated/extension_chromium_id.h")
other='aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;https://other.example/updates.xml'
url='https://updates.bank.example/vartok.xml'
FORCE='ExtensionInstallForcelist'
reg 64 add 'HKLM\SOFTWARE\Policies\Chromium\ExtensionInstallForcelist' /v 1 /t REG_SZ /d "$other" /f >/dev/null
if bounded_msi browser-policies 0 /i "$(winpath "$pkg1")" CHROMEEXTENSION=force CHROMIUMEXTENSION=force \
     EDGEEXTENSION=preinstall FIREFOXEXTENSION=force 'FIREFOXXPIURL=file:///C:/vartok/vartok.xpi' "EXTENSIONUPDATEURL=$url"; then
  expect "Chrome: forced, first entry" "$(value_of 64 "HKLM\\SOFTWARE\\Policies\\Google\\Chrome\\$FORCE" 1)" "$ext_id;$url"
  expect "Chromium: another extension's entry kept" "$(value_of 64 "HKLM\\SOFTWARE\\Policies\\Chromium\\$FORCE" 1)" "$other"
  expect "Chromium: forced, in the next free entry" "$(value_of 64 "HKLM\\SOFTWARE\\Policies\\Chromium\\$FORCE" 2)" "$ext_id;$url"
  for v in 32 64; do
    expect "Edge: pre-installed ($v-bit view)" "$(value_of $v "HKLM\\SOFTWARE\\Microsoft\\Edge\\Extensions\\$ext_id" update_url)" "$url"
  done
  if has_key 64 'HKLM\SOFTWARE\Policies\Microsoft\Edge'; then bad "Edge: a policy was written for a pre-install"; else ok "Edge: no policy for a pre-install"; fi
  ff='HKLM\SOFTWARE\Policies\Mozilla\Firefox\ExtensionSettings\vartok@orvane.example'
  expect "Firefox: force_installed" "$(value_of 64 "$ff" installation_mode)" force_installed
  expect "Firefox: the .xpi" "$(value_of 64 "$ff" install_url)" 'file:///C:/vartok/vartok.xpi'
  bounded_msi browser-policies-x 0 /x "$(winpath "$pkg1")"
  for k in 'HKLM\SOFTWARE\Policies\Google\Chrome' "$ff" 'HKLM\SOFTWARE\Orvane\VartokSetup'; do
    if [ -n "$(reg 64 query "$k" /s 2>/dev/null | grep REG_SZ)" ]; then bad "uninstalled: $k still holds values"; else ok "uninstalled: nothing left in $k"; fi
  done
  expect "uninstalled: Chromium keeps only the other extension" "$(reg 64 query "HKLM\\SOFTWARE\\Policies\\Chromium\\$FORCE" | grep -c REG_SZ) $(value_of 64 "HKLM\\SOFTWARE\\Policies\\Chromium\\$FORCE" 1)" "1 $other"
  for v in 32 64; do
    if has_key $v "HKLM\\SOFTWARE\\Microsoft\\Edge\\Extensions\\$ext_id"; then bad "uninstalled: Edge's pre-install left ($v-bit view)"; else ok "uninstalled: no Edge pre-install ($v-bit view)"; fi
  done
fi
for k in 'HKLM\SOFTWARE\Policies\Google' 'HKLM\SOFTWARE\Policies\Chromium' 'HKLM\SOFTWARE\Policies\Mozilla' 'HKLM\SOFTWARE\Microsoft\Edge'; do
  reg 64 delete "$k" /f >/dev/null 2>&1; reg 32 delete "$k" /f >/dev/null 2>&1
done

echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
