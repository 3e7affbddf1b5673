#!/usr/bin/env bash
# A picture of the Windows PIN dialog under Wine on a virtual display, as
# docs/images/pin-dialog-en.png (LANGS="en zh" for the Chinese one too, on a
# machine whose fonts have Chinese: the project's prefix has none, and its
# Chinese texts are checked as text by the pin-dialog-zh test).
# Needs the win32 build (cmake --build --preset win32 --target pin_dialog_shot).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/env.sh"
program="$root/build/win32/tests/modules/common/pin_dialog_shot.exe"
[ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
out="$root/docs/images"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for lang in ${LANGS:-en}; do
  locale=en_US.UTF-8
  [ $lang = zh ] && locale=zh_CN.UTF-8
  VT_WINE_LANG=$locale xvfb-run -a "$root/scripts/wine-run.sh" win32 explorer \
    /desktop=vartok-pin-shot-$$,800x600 "$(winepath -w "$program")" "$(winepath -w "$work/$lang.bmp")" >/dev/null 2>&1 || true
  [ -s "$work/$lang.bmp" ] || { echo "no picture for $lang" >&2; exit 1; }
  /usr/bin/python3 "$root/scripts/bmp_to_png.py" "$work/$lang.bmp" "$out/pin-dialog-$lang.png"
  echo "docs/images/pin-dialog-$lang.png"
done
