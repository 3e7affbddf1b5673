#!/usr/bin/env bash
# Installs the built key-type modules and softkey-admin into the Wine
# prefix, as an installation would: C:\Program Files\Vartok\<arch>, a short
# folder (the control reads module paths of at most 127 characters, and the
# build tree may lie deep). Prints that folder as Windows sees it.
#   install-modules-wine.sh win32|win64 BUILT-MODULES-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"
arch=$1 built=$2
case "$arch" in win32 | win64) ;; *) echo "install-modules-wine: unknown arch $arch" >&2; exit 2 ;; esac
dest="$WINEPREFIX/drive_c/Program Files/Vartok/$arch"
[ -d "$WINEPREFIX/drive_c" ] || { echo "install-modules-wine: no Wine prefix at $WINEPREFIX" >&2; exit 1; }
mkdir -p "$dest"
shopt -s nullglob
files=("$built"/*.dll "$built"/*.exe "$built"/*.js "$built"/*.vbs)  # and the examples the tests run
[ ${#files[@]} -gt 0 ] || { echo "install-modules-wine: no modules built in $built" >&2; exit 1; }
cp -f "${files[@]}" "$dest/"
printf 'C:\\Program Files\\Vartok\\%s\n' "$arch"
