#!/usr/bin/env bash
# The project's test command: set-up, then every preset built and tested
# (linux, linux-asan, linux-tsan, win32 and win64 under Wine, and fuzz: each
# fuzz target run for 20 s, four at a time, a crash failing it). Ends with the
# line "N passed, N failed, N skipped" and exits non-zero when anything
# failed. A preset that fails to configure or build, runs no test, or leaves
# no result file counts as a failure: the command never passes on nothing.
#
#   VT_PRESETS="linux win32" bash scripts/test.sh   # some presets only
#   VT_DEEP=0 bash scripts/test.sh                  # without the deep-folder run
#   VT_JOBS=6 VT_TEST_JOBS=4 bash scripts/test.sh   # on a shared machine
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The run's own Wine prefix (build/wine of this checkout, or VT_WINEPREFIX),
# held for the whole run: a second run on it waits. The deep copy's tests
# use it too.
. scripts/env.sh
vt_hold_run_lock test "$root/scripts/test.sh" "$@" || { echo "cannot take the run lock"; echo "0 passed, 1 failed, 0 skipped"; exit 1; }
export VT_WINEPREFIX="$WINEPREFIX"

# Every preset the command runs, in this order. A new preset needs a line in
# CMakePresets.json (configure, build and test presets) and its name here.
all_presets=(linux linux-asan linux-tsan win32 win64 fuzz)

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

# run_preset PRESET [SOURCE-ROOT [TARGET [CTEST-ARG]...]]: configures,
# builds (all, or the target named) and tests (all, or those the ctest
# arguments select) one preset of the checkout at SOURCE-ROOT (default: this one).
run_preset() {
  local p=$1 src=${2:-$root} target=${3:-} label=$1 rc t f s
  shift $(($# < 3 ? $# : 3))
  local targets=() filter_args=("$@")
  [ -n "$target" ] && targets=(--target "$target")
  [ "$src" != "$root" ] && label="deep $p"
  local logs="$root/build/${label// /-}" junit="$root/build/${label// /-}-junit.xml"
  echo "=== $label: configure and build"
  if ! (cd "$src" && cmake --preset "$p") >"$logs-configure.log" 2>&1; then
    tail -20 "$logs-configure.log"
    failed_step "$label: configure FAILED ($logs-configure.log)"; return
  fi
  if ! (cd "$src" && cmake --build --preset "$p" ${VT_JOBS:+-j "$VT_JOBS"} "${targets[@]}") >"$logs-build.log" 2>&1; then
    grep -E 'error|FAILED' "$logs-build.log" | head -30
    failed_step "$label: build FAILED ($logs-build.log)"; return
  fi
  echo "=== $label: test"
  rm -f "$junit"
  # Under Wine a test that fails is run once more: Wine itself now and then
  # fails to start a program on a loaded machine. Native tests get no retry.
  local retry=()
  case "$p" in win*) retry=(--repeat until-pass:2) ;; esac
  (cd "$src" && ctest --preset "$p" ${VT_TEST_JOBS:+-j "$VT_TEST_JOBS"} "${retry[@]}" "${filter_args[@]}" \
    --output-junit "$junit") >"$logs-test.log" 2>&1
  rc=$?
  grep -vE '^\s*([0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|Start +[0-9]+: )' "$logs-test.log" | tail -40
  if [ ! -s "$junit" ]; then
    failed_step "$label: ctest left no result file (exit $rc, $logs-test.log)"; return
  fi
  read -r t f s < <(junit_counts "$junit")
  if [ "$t" -eq 0 ]; then
    failed_step "$label: no test ran ($logs-test.log)"; return
  fi
  # ctest fails a run for reasons a test case does not always show (a
  # fixture that did not set up, a test that could not start).
  local note=""
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1 t=$((t + 1)) note=" (ctest exited $rc)"; fi
  summary+=("$label: $((t - f - s)) passed, $f failed, $s skipped$note")
  total_pass=$((total_pass + t - f - s)); total_fail=$((total_fail + f)); total_skip=$((total_skip + s))
  # No key-type value the tests wrote (their .reg files, the prefix's
  # registry once Wine has written it out) names a module in the build tree.
  local prefix=()
  case "$p" in win*) wineserver -w 2>/dev/null; prefix=("$WINEPREFIX") ;; esac
  run_step "$label build paths" \
    python3 "$root/scripts/check-build-paths.py" "$src/build/$p" "${prefix[@]}"
}

# run_step LABEL COMMAND...: one result, passed when COMMAND exits 0.
run_step() {
  local label=$1 log="$root/build/${1// /-}.log"
  shift
  echo "=== $label"
  if "$@" >"$log" 2>&1; then
    summary+=("$label: passed"); total_pass=$((total_pass + 1))
  else
    tail -30 "$log"
    failed_step "$label: FAILED ($log)"
  fi
}

# Nothing may depend on the folder the checkout lies in. Every test that
# configures a key-type module (ctest label configures-module: the script,
# host, browser, bench, concurrency, PIN-residue and package tests, the
# enrolments and the Real* unit tests) runs once more from a copy of the
# checkout in a folder of at least 140 characters, for linux, win32 and win64
# (the sanitised presets configure the same paths as linux); the copy lives
# under build/deep and is refreshed each run (its builds stay incremental).
# VT_DEEP=0 leaves this out.
run_deep() {
  local base="$root/build/deep/" pad need d
  pad=$(printf 'a-folder-deep-enough-%.0s' {1..12})
  need=$((150 - ${#base})); [ "$need" -lt 16 ] && need=16
  d="$base${pad:0:$need}"
  echo "=== deep: the checkout copied to a folder of ${#d} characters"
  mkdir -p "$d" && find "$d" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} + &&
    tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$d" ||
    { failed_step "deep: cannot copy the checkout to $d"; return; }
  local p wanted=" ${presets[*]} "
  for p in linux win32 win64; do
    [[ $wanted == *" $p "* ]] || continue
    run_preset "$p" "$d" '' -L configures-module
  done
  if [[ $wanted == *" linux "* ]]; then
    run_step "deep enrol-native" bash "$d/scripts/enrol-native.sh"
    run_step "deep enrol-p11" bash "$d/scripts/enrol-p11.sh"
  fi
  if [[ $wanted == *" win32 "* ]]; then
    run_step "deep enrol-demo" bash "$d/scripts/enrol-demo.sh"
  fi
}

for p in "${presets[@]}"; do run_preset "$p"; done
[ "${VT_DEEP:-1}" = 0 ] || run_deep

echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "$total_pass passed, $total_fail failed, $total_skip skipped"
[ "$total_fail" -eq 0 ] && [ "$total_pass" -gt 0 ]
