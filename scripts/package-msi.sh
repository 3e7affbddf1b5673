#!/usr/bin/env bash
# Builds the Windows Installer package from the win32 and win64 builds:
#   bash scripts/package-msi.sh [OUTPUT.msi [VERSION]]
# Default output build/packages/Vartok-VERSION.msi; VERSION defaults to the
# CMake project version (the one in the DLL's version resource), read from
# the win32 build, which must agree with the win64 one. Downloads nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/msi-version.sh"
b32="$root/build/win32" b64="$root/build/win64"
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null
}
v32=$(project_version "$b32") v64=$(project_version "$b64")
[ -n "$v32" ] && [ -n "$v64" ] || { echo "package-msi: build the win32 and win64 presets first" >&2; exit 1; }
[ "$v32" = "$v64" ] || { echo "package-msi: win32 is $v32 but win64 is $v64" >&2; exit 1; }
version=${2:-$v32}
# The package's ProductVersion is major.minor.(patch * 1000 + build) of the
# four-field project version (the rule and its ranges: scripts/msi-version.sh);
# the four fields stay in the file name, VARTOKVERSION and the summary comments.
product_version=$(msi_product_version "$version") || { echo "package-msi: no package for version $version" >&2; exit 1; }
out=${1:-$root/build/packages/Vartok-$version.msi}
for f in "$b32/bin/Vartok.dll" "$b64/bin/Vartok.dll" "$b32/modules/VtSoftKey.dll" "$b64/modules/VtSoftKey.dll" \
         "$b32/modules/softkey-admin.exe" "$b32/modules/VtP11Key.dll" "$b64/modules/VtP11Key.dll" \
         "$b32/bin/vartok-host.exe" "$b32/bin/vartok-msi-config.dll" "$b32/bin/vartok-modcheck.exe" \
         "$b64/bin/vartok-modcheck.exe"; do
  [ -f "$f" ] || { echo "package-msi: $f is not built" >&2; exit 1; }
done
# The Chromium-family ID the package's host allows: its build's signing key's.
extension_id=$(sed -n 's/.*kChromiumExtensionId = "\([a-p]\{32\}\)".*/\1/p' "$b32/generated/extension_chromium_id.h")
[ -n "$extension_id" ] || { echo "package-msi: no extension ID in $b32/generated/extension_chromium_id.h" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
# wixl takes relative sources only: a staging folder of links to the builds.
stage=$(mktemp -d "$(dirname "$out")/stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
ln -s "$b32/bin" "$stage/bin32"; ln -s "$b64/bin" "$stage/bin64"
ln -s "$b32/modules" "$stage/mod32"; ln -s "$b64/modules" "$stage/mod64"; ln -s "$root" "$stage/doc"
rm -f "$out"
(cd "$stage" && wixl -a x64 -D Version="$product_version" -D FullVersion="$version" -D Bin32=bin32 -D Bin64=bin64 -D Mod32=mod32 -D Mod64=mod64 \
  -D Doc=doc -D ExtensionId="$extension_id" -o "$out" "$root/installer/windows/vartok.wxs")
# What wixl cannot say: rollback actions (it writes Execute="rollback" as an
# immediate action; 3442 = exe from a property, return ignored, rollback,
# in-script, no impersonation; 3410 the same for an exe that is an installed
# file), the manifests the installed host may have written (either scope)
# going with its files (a RemoveFile row with a name, which wixl does not
# write), and the command-line properties that must reach the elevated part
# of the install; the control feature cannot be left out (16: no "absent" in
# the UI; wixl drops Absent="disallow").
msibuild "$out" \
  -q "UPDATE CustomAction SET Type = 3442 WHERE Action = 'Register32Rollback' OR Action = 'Register64Rollback'" \
  -q "UPDATE CustomAction SET Type = 3410 WHERE Action = 'HostInstallRollback'" \
  -q "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('RemoveHostManifests', 'CompHost', 'com.orvane.vartok.*.json', 'INSTALLDIR', 2)" \
  -q "UPDATE Feature SET Attributes = 16 WHERE Feature = 'Control'" \
  -q "UPDATE Property SET Value = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;ALLOWEDORIGINS;CONSENT;KEYTYPES;KEYTYPES64;PURGECONFIG;CHROMEEXTENSION;CHROMIUMEXTENSION;EDGEEXTENSION;FIREFOXEXTENSION;EXTENSIONID;EXTENSIONUPDATEURL;FIREFOXXPIURL' WHERE Property = 'SecureCustomProperties'"
echo "$out"
