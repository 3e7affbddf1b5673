#!/usr/bin/env bash
# The project's test command: set-up, then every preset built and tested
# (linux, linux-asan, linux-tsan, win32 and win64 under Wine). Ends with the
# line "N passed, N failed, N skipped" and exits non-zero when anything
# failed. A preset that fails to configure or build, runs no test, or leaves
# no result file counts as a failure: the command never passes on nothing.
#
#   VT_PRESETS="linux win32" bash scripts/test.sh   # some presets only
#   VT_JOBS=6 VT_TEST_JOBS=4 bash scripts/test.sh   # on a shared machine
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Every preset the command runs, in this order. A new preset needs a line in
# CMakePresets.json (configure, build and test presets) and its name here.
all_presets=(linux linux-asan linux-tsan win32 win64)

if ! bash scripts/setup.sh; then
  echo "setup failed"; echo "0 passed, 1 failed, 0 skipped"; exit 1
fi
. scripts/env.sh

read -r -a presets <<<"${VT_PRESETS:-${all_presets[*]}}"
total_pass=0 total_fail=0 total_skip=0
summary=()
mkdir -p build

# junit_counts FILE: "total failed skipped" of a ctest JUnit file. ctest
# writes one <testcase ... status="..."> element per test on a line of its
# own (a "<" in a test's output is escaped, so only real elements match);
# "run" is a pass, "notrun" and "disabled" are skips, anything else fails.
junit_counts() {
  awk '/<testcase[ >]/ {
         t++; s = ""
         if (match($0, /status="[a-z]*"/)) s = substr($0, RSTART + 8, RLENGTH - 9)
         if (s == "notrun" || s == "disabled") k++
         else if (s != "run") f++
       }
       END { print t + 0, f + 0, k + 0 }' "$1"
}

# failed_step LABEL: one failure for something that gave no test results.
failed_step() { summary+=("$1"); total_fail=$((total_fail + 1)); }

run_preset() {
  local p=$1 junit="build/$1-junit.xml" rc t f s
  echo "=== $p: configure and build"
  if ! cmake --preset "$p" >"build/$p-configure.log" 2>&1; then
    tail -20 "build/$p-configure.log"
    failed_step "$p: configure FAILED (build/$p-configure.log)"; return
  fi
  if ! cmake --build --preset "$p" ${VT_JOBS:+-j "$VT_JOBS"} >"build/$p-build.log" 2>&1; then
    grep -E 'error|FAILED' "build/$p-build.log" | head -30
    failed_step "$p: build FAILED (build/$p-build.log)"; return
  fi
  echo "=== $p: test"
  rm -f "$junit"
  # Under Wine a test that fails is run once more: Wine itself now and then
  # fails to start a program on a loaded machine. Native tests get no retry.
  local retry=()
  case "$p" in win*) retry=(--repeat until-pass:2) ;; esac
  ctest --preset "$p" ${VT_TEST_JOBS:+-j "$VT_TEST_JOBS"} "${retry[@]}" --output-junit "$root/$junit" \
    >"build/$p-test.log" 2>&1
  rc=$?
  grep -vE '^\s*([0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|Start +[0-9]+: )' "build/$p-test.log" | tail -40
  if [ ! -s "$junit" ]; then
    failed_step "$p: ctest left no result file (exit $rc, build/$p-test.log)"; return
  fi
  read -r t f s < <(junit_counts "$junit")
  if [ "$t" -eq 0 ]; then
    failed_step "$p: no test ran (build/$p-test.log)"; return
  fi
  # ctest fails a run for reasons a test case does not always show (a
  # fixture that did not set up, a test that could not start).
  local note=""
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1 t=$((t + 1)) note=" (ctest exited $rc)"; fi
  summary+=("$p: $((t - f - s)) passed, $f failed, $s skipped$note")
  total_pass=$((total_pass + t - f - s)); total_fail=$((total_fail + f)); total_skip=$((total_skip + s))
}

for p in "${presets[@]}"; do run_preset "$p"; done

echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "$total_pass passed, $total_fail failed, $total_skip skipped"
[ "$total_fail" -eq 0 ] && [ "$total_pass" -gt 0 ]
