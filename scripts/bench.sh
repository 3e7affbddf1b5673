#!/usr/bin/env bash
# The benchmarks: each member through the control beside its floor, timed
# (Google Benchmark) and counted in instructions (callgrind), in one run.
# Prints the table; writes build/bench-report/report.json and PNG plots.
#   bash scripts/bench.sh [--quick]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh >/dev/null
. scripts/env.sh
if ! /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
  echo "[bench] installing python3-matplotlib"
  if [ "$(id -u)" = 0 ]; then apt-get install -y -q python3-matplotlib >/dev/null; else sudo apt-get install -y -q python3-matplotlib >/dev/null; fi
fi
min_time=0.3
[ "${1:-}" = --quick ] && min_time=0.05
cmake --preset linux >/dev/null
cmake --build --preset linux --target vt_member_bench >build/bench-build.log 2>&1 || { tail -30 build/bench-build.log; exit 1; }
bin=build/linux/bench/vt_member_bench
out=build/bench-report
rm -rf "$out" && mkdir -p "$out/callgrind" "$out/fixtures"
export VT_BENCH_FIXTURES="$root/$out/fixtures"
echo "[bench] timing (Google Benchmark, min time ${min_time}s a case)"
"$bin" --benchmark_min_time="$min_time" --benchmark_format=json --benchmark_out="$out/times.json" >/dev/null
echo "[bench] counting instructions (callgrind)"
# Calls per case: enough to drown the set-up, few where one call walks 1,000 types.
"$bin" --list | while read -r name; do
  calls=200
  case "$name" in *types:1000) calls=3 ;; *types:100) calls=20 ;; esac
  for side in floor control; do echo "$side/$name $calls"; done
done | xargs -P "$(nproc)" -n 2 sh -c '
  f="$0"; safe=$(printf "%s" "$f" | tr "/:" "__")
  valgrind --tool=callgrind --instr-atstart=no \
    --callgrind-out-file="'"$out"'/callgrind/$safe.%p" "'"$bin"'" --instructions "$f" "$1" >/dev/null 2>&1
  total=$(cat "'"$out"'"/callgrind/$safe.* | awk "/^summary:/{s+=\$2} /^totals:/{t+=\$2} END{printf \"%.0f\\n\", (s?s:t)}")
  printf "%s %s %s\n" "$f" "$1" "$total" >> "'"$out"'/instructions.txt"'
/usr/bin/python3 bench/report.py "$out" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "[bench] the project's key-type modules per call (software key; PKCS#11 over SoftHSM2 beside the bare PKCS#11 frame)"
cmake --build --preset linux --target vt_module_bench >>build/bench-build.log 2>&1 || { tail -30 build/bench-build.log; exit 1; }
build/linux/bench/vt_module_bench --benchmark_min_time="$min_time" --benchmark_out="$out/modules.json" \
  --benchmark_out_format=json 2>/dev/null | grep -E '^(floor|softkey|p11key)/'
