#!/usr/bin/env bash
# Runs a Windows program in the project's Wine prefix: win32 or win64, then the
# program and its arguments. Headless; never waits on a dialog.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"
arch=$1; shift
export LANG="${VT_WINE_LANG:-en_US.UTF-8}"
# zh_CN.UTF-8 (code page 936) comes from the project's own locale folder.
case "$LANG" in zh_CN*) export LOCPATH="$VT_CACHE/locale" ;; esac
case "$arch" in
  win32) exec wine "$@" ;;
  win64) exec /usr/lib/wine/wine64 "$@" ;;
  *) echo "wine-run: unknown arch $arch" >&2; exit 2 ;;
esac
