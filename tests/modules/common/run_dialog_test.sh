#!/usr/bin/env bash
# Runs the PIN dialog test on a virtual X display, inside a Wine desktop of
# its own: a prefix whose desktop was started without a display (by any
# earlier headless test) shows no windows, while a new named desktop gets
# one. The program's exit code does not come back through explorer, so the
# ctest entry judges the test by its output.
#   run_dialog_test.sh ARCH PROGRAM [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
. "$root/scripts/env.sh"
arch=$1 program=$2
shift 2
winprogram=$(winepath -w "$program" 2>/dev/null)
exec xvfb-run -a "$root/scripts/wine-run.sh" "$arch" explorer /desktop=vartok-pin-test-$$,800x600 "$winprogram" "$@"
