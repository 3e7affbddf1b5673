#!/usr/bin/env bash
# Every Windows DLL built in the build tree, and the browsers' host program
# vartok-host.exe, imports system DLLs only: the control, the host and the
# modules are copied onto machines that have no MinGW runtime (libgcc_s,
# libstdc++, libwinpthread) and no OpenSSL DLLs.
# msi.dll is Windows Installer's own: the package's custom-action DLL runs
# inside it.
#   check_system_imports.sh OBJDUMP BUILD_DIR
set -uo pipefail
objdump=$1 build=$2
allowed=' kernel32.dll advapi32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll ws2_32.dll crypt32.dll version.dll shell32.dll gdi32.dll bcrypt.dll ntdll.dll rpcrt4.dll secur32.dll shlwapi.dll msi.dll '
status=0 count=0
while IFS= read -r -d '' dll; do
  count=$((count + 1))
  while read -r name; do
    lower=$(printf '%s' "$name" | tr 'A-Z' 'a-z')
    case "$allowed" in
      *" $lower "*) ;;
      *) echo "$dll imports $name, which is not a system DLL"; status=1 ;;
    esac
  done < <("$objdump" -p "$dll" | sed -n 's/^\s*DLL Name: *//p')
done < <(find "$build" \( -name '*.dll' -o -name vartok-host.exe \) -not -path "$build/tests/script/work/*" -not -path "$build/tests/host/native/pipes/*" -print0)
[ "$count" -gt 0 ] || { echo "no DLL found under $build"; exit 1; }
[ -f "$build/bin/vartok-host.exe" ] || { echo "no vartok-host.exe under $build/bin"; exit 1; }
echo "$count files checked"
exit $status
