#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 600), several at once,
# and prints each one's figures: executions, cov: (code edges reached) and
# ft: (features) from libFuzzer's final statistics, and the corpus size.
#   scripts/fuzz.sh [SECONDS]      VT_FUZZ_JOBS targets at a time (default 4)
# A crash fails the run; its input is kept under build/fuzz/fuzz-work/NAME/
# artefacts/ and named in the output. What each target found is kept in
# build/fuzz/fuzz-work/NAME/kept-corpus for the next run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
secs=${1:-600}
jobs=${VT_FUZZ_JOBS:-4}
. scripts/env.sh
cmake --preset fuzz >build/fuzz-configure.log 2>&1 || { tail -20 build/fuzz-configure.log; exit 1; }
cmake --build --preset fuzz -j 6 >build/fuzz-build.log 2>&1 || { grep -E 'error|FAILED' build/fuzz-build.log | head -30; exit 1; }
rc=0
VT_FUZZ_KEEP_CORPUS=1 VT_FUZZ_SECONDS=$secs ctest --preset fuzz -j "$jobs" --timeout $((secs + 600)) >build/fuzz-run.log 2>&1 || rc=1
grep -E 'FUZZ FAILURE|artefact:' build/fuzz-run.log
echo "=== fuzz figures (${secs}s each)"
for f in build/fuzz/fuzz-work/*/stats.txt; do cat "$f"; done
grep -E 'tests passed|tests failed' build/fuzz-run.log
exit $rc
