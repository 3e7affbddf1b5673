#!/usr/bin/env bash
# The project's test command: set-up, then every preset built and tested
# (linux, linux-asan, win32 and win64 under Wine, and fuzz: each fuzz target
# run for 20 s, four at a time, a crash failing it). Ends with the line
# "N passed, N failed" and exits non-zero when anything failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }
. scripts/env.sh

presets=(${VT_PRESETS:-linux linux-asan win32 win64 fuzz})
total_pass=0 total_fail=0 total_skip=0
summary=()
mkdir -p build
for p in "${presets[@]}"; do
  echo "=== $p: configure and build"
  if ! cmake --preset "$p" >"build/$p-configure.log" 2>&1; then
    cat "build/$p-configure.log" | tail -20
    summary+=("$p: configure FAILED"); total_fail=$((total_fail + 1)); continue
  fi
  if ! cmake --build --preset "$p" >"build/$p-build.log" 2>&1; then
    grep -E 'error|FAILED' "build/$p-build.log" | head -30
    summary+=("$p: build FAILED"); total_fail=$((total_fail + 1)); continue
  fi
  echo "=== $p: test"
  junit="build/$p-junit.xml"
  rm -f "$junit"
  # Under Wine a test that fails is run once more: Wine itself now and then
  # fails to start a program on a loaded machine. Native tests get no retry.
  retry=()
  case "$p" in win*) retry=(--repeat until-pass:2) ;; esac
  ctest --preset "$p" "${retry[@]}" --output-junit "$root/$junit" 2>&1 | grep -vE '^\s*[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' | tail -40
  if [ ! -f "$junit" ]; then
    summary+=("$p: ctest produced no results"); total_fail=$((total_fail + 1)); continue
  fi
  read -r t f s < <(python3 - "$junit" <<'PY'
import sys, xml.etree.ElementTree as ET
r = ET.parse(sys.argv[1]).getroot()
cases = r.iter('testcase')
t = f = s = 0
for c in cases:
    t += 1
    st = c.get('status', '')
    if c.find('failure') is not None or c.find('error') is not None or st == 'fail':
        f += 1
    elif c.find('skipped') is not None or st in ('notrun', 'disabled'):
        s += 1
print(t, f, s)
PY
)
  pass=$((t - f - s))
  summary+=("$p: $pass passed, $f failed, $s skipped")
  total_pass=$((total_pass + pass)); total_fail=$((total_fail + f)); total_skip=$((total_skip + s))
done
echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "$total_pass passed, $total_fail failed, $total_skip skipped"
[ "$total_fail" -eq 0 ]
