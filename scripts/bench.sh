#!/usr/bin/env bash
# The benchmarks: each member through the control beside its bare floor,
# timed (floor and control interleaved, median of batches with the spread)
# and counted in instructions (callgrind); under Wine,
# x86 and x64, the members through the registered Vartok.dll by Invoke and
# the vtable beside the bare floor, and vartok-host.exe's round trip and
# first answer beside the member called directly; the native messaging
# host's round trip against the member called directly; memory over 100,000 calls of each
# member (peak resident size) and leaks under valgrind; in one run.
# Prints the tables; writes build/bench-report/report.json and PNG plots.
#   bash scripts/bench.sh [--quick]
# VT_BENCH_HOST names a vartok-host built elsewhere, for a tree without one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The test command's prefix and run lock: a test run beside waits, or this does.
. scripts/env.sh
vt_hold_run_lock bench "$root/scripts/bench.sh" "$@"
export VT_WINEPREFIX="$WINEPREFIX"
bash scripts/setup.sh >/dev/null
. scripts/env.sh
if ! /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
  echo "[bench] installing python3-matplotlib"
  if [ "$(id -u)" = 0 ]; then apt-get install -y -q python3-matplotlib >/dev/null; else sudo apt-get install -y -q python3-matplotlib >/dev/null; fi
fi
# The machine's load as the run starts, before the run itself loads it.
load=$(cut -d' ' -f1-3 /proc/loadavg)
min_time=0.3
[ "${1:-}" = --quick ] && min_time=0.05
cmake --preset linux >/dev/null
cmake --build --preset linux --target vt_member_bench >build/bench-build.log 2>&1 || { tail -30 build/bench-build.log; exit 1; }
bin=build/linux/bench/vt_member_bench
out=build/bench-report
rm -rf "$out" && mkdir -p "$out/callgrind" "$out/fixtures"
export VT_BENCH_FIXTURES="$root/$out/fixtures"
batches=15
[ "${1:-}" = --quick ] && batches=5
echo "[bench] timing: each case's floor and control interleaved, $batches batches of ${min_time}s/4 each"
"$bin" --times "$(awk -v t="$min_time" 'BEGIN{print t/4}')" "$batches" | sed -n 's/^vt-bench //p' >"$out/times.jsonl"
[ -s "$out/times.jsonl" ] || { echo "[bench] the native timing measured nothing"; exit 1; }
# The members a page calls most, for the Wine, host and memory figures.
members="GetIDValue getMediaID getAllMediaID/types:1 checkDevice CreatePKCS10 WritePKCS7/chain:3 getAllCertDN
 GetPubKeySignValue/rsa2048:3 GetPubKeySignValue/ec256:1 clearAllPinCache/types:1"

winpath() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); p=${p//\//\\}; printf 'Z:%s' "$p"; }
for arch in win32 win64; do
  echo "[bench] under Wine, $arch: Vartok.dll through Invoke and the vtable, and the bare floor"
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch" -j 6 --target vt_com_bench >"build/bench-build-$arch.log" 2>&1 || { tail -30 "build/bench-build-$arch.log"; exit 1; }
  case "$arch" in win32) sysdir='C:\windows\syswow64' ;; win64) sysdir='C:\windows\system32' ;; esac
  scripts/wine-run.sh "$arch" "$sysdir\\regsvr32.exe" /s "$(winpath "build/$arch/bin/Vartok.dll")" ||
    { echo "[bench] regsvr32 of build/$arch/bin/Vartok.dll failed"; exit 1; }
  # The key type is configured by the client itself, in its own registry
  # view, naming the bench module where an installation puts it (never the
  # build tree, which may lie deeper than the 127 characters the control reads).
  moddir=$(bash scripts/install-modules-wine.sh "$arch" "build/$arch/modules")
  benchkey="$moddir\VtBenchKey.dll"
  (unset VT_BENCH_FIXTURES; scripts/wine-run.sh "$arch" "build/$arch/bench/vt_com_bench.exe" \
    "$benchkey") | sed -n 's/^vt-bench //p' >"$out/wine-$arch.jsonl"
  [ -s "$out/wine-$arch.jsonl" ] || { echo "[bench] the COM client under Wine ($arch) measured nothing"; exit 1; }
  echo "[bench] under Wine, $arch: GetIDValue's bare floor as a plain C program of its own"
  cmake --build --preset "$arch" -j 6 --target vt_bare_floor >>"build/bench-build-$arch.log" 2>&1 || { tail -30 "build/bench-build-$arch.log"; exit 1; }
  bare_key='HKLM\SOFTWARE\Orvane\CertDllConfig\B000000'
  for v in TEVHardCtrlPath TEVSoftCtrlPath; do
    scripts/wine-run.sh "$arch" "$sysdir\reg.exe" add "$bare_key" /v "$v" /t REG_SZ /d "$benchkey" /f >/dev/null
  done
  scripts/wine-run.sh "$arch" "$sysdir\reg.exe" add "$bare_key" /v TEVCtrlEdition /t REG_SZ /d 1.0 /f >/dev/null
  scripts/wine-run.sh "$arch" "build/$arch/bench/vt_bare_floor.exe" B000000 | sed -n 's/^vt-bench //p' >"$out/wine-bare-$arch.jsonl"
  scripts/wine-run.sh "$arch" "$sysdir\reg.exe" delete "$bare_key" /f >/dev/null
  [ -s "$out/wine-bare-$arch.jsonl" ] || { echo "[bench] the bare C floor under Wine ($arch) measured nothing"; exit 1; }
  echo "[bench] under Wine, $arch: vartok-host.exe started with pipes, round trip and first answer, and the member called directly"
  cmake --build --preset "$arch" -j 6 --target vt_host_bench >>"build/bench-build-$arch.log" 2>&1 || { tail -30 "build/bench-build-$arch.log"; exit 1; }
  scripts/wine-run.sh "$arch" "build/$arch/bench/vt_host_bench.exe" "$(winpath "build/$arch/bin/vartok-host.exe")" \
    "$benchkey" | sed -n 's/^vt-bench //p' >"$out/wine-host-$arch.jsonl"
  [ -s "$out/wine-host-$arch.jsonl" ] || { echo "[bench] the host under Wine ($arch) measured nothing"; exit 1; }
done

host=${VT_BENCH_HOST:-}
if [ -z "$host" ] && cmake --build --preset linux --target vartok-host >build/bench-build-host.log 2>&1; then
  host="$root/build/linux/bin/vartok-host"
fi
if [ -n "$host" ]; then
  echo "[bench] the native messaging host's round trip against the member called directly"
  mkdir -p "$out/host"
  "$bin" --host "$host" "$root/$out/host" | sed -n 's/^vt-bench //p' >"$out/host.jsonl"
  [ -s "$out/host.jsonl" ] || { echo "[bench] the host round trip measured nothing"; exit 1; }
else
  echo "[bench] no vartok-host in this tree: its round trip is not measured"
fi

if [ -n "$host" ]; then
  echo "[bench] a page's call through the extension and the host, in Chromium and Firefox"
  for browser in chromium firefox; do
    /usr/bin/python3 bench/browser_roundtrip.py --browser "$browser" --calls 100 --build build/linux |
      sed -n 's/^vt-bench //p' >>"$out/browser.jsonl" ||
      { echo "[bench] the round trip from a page in $browser failed"; exit 1; }
  done
fi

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
echo "[bench] memory: 100,000 calls of each member natively (peak resident size), 2,000 under valgrind memcheck (leaks)"
# valgrind reads a module's debugging information at every load, which
# every call makes: it runs a fiftieth of the calls, and nothing is scaled.
printf '%s\n' $members | xargs -P 4 -n 1 sh -c '
  name="$0"; safe=$(printf "%s" "$name" | tr "/:" "__")
  rss=$("'"$bin"'" --memory "$name" 100000) || exit 1
  valgrind --leak-check=full --show-leak-kinds=definite,indirect --log-file="'"$out"'/memcheck-$safe.txt" \
    "'"$bin"'" --memory "$name" 2000 >/dev/null || exit 1
  log="'"$out"'/memcheck-$safe.txt"
  if grep -q "All heap blocks were freed" "$log"; then definite=0 indirect=0; else
    definite=$(sed -n "s/.*definitely lost: \([0-9,]*\) bytes.*/\1/p" "$log" | tr -d ,)
    indirect=$(sed -n "s/.*indirectly lost: \([0-9,]*\) bytes.*/\1/p" "$log" | tr -d ,)
  fi
  set -- $rss
  echo "$1 $2 $3 $4 2000 ${definite:--} ${indirect:--}" >> "'"$out"'/memory.txt"'
sort -o "$out/memory.txt" "$out/memory.txt"

/usr/bin/python3 bench/report.py "$out" "$(nproc)" "$load" | tee "$out/report.txt"

echo
echo "[bench] the project's key-type modules per call (software key; PKCS#11 over SoftHSM2 beside the bare PKCS#11 floor)"
cmake --build --preset linux --target vt_module_bench >>build/bench-build.log 2>&1 || { tail -30 build/bench-build.log; exit 1; }
build/linux/bench/vt_module_bench --benchmark_min_time="$min_time" --benchmark_out="$out/modules.json" \
  --benchmark_out_format=json 2>/dev/null | grep -E '^(floor|softkey|p11key)/'

echo
echo "[bench] one PIN try on the software key (scrypt for new PINs; PBKDF2 of earlier stores)"
cmake --build --preset linux --target vt_softkey_pin_bench >>build/bench-build.log 2>&1 || { tail -30 build/bench-build.log; exit 1; }
build/linux/bench/vt_softkey_pin_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/softkey_pin.json" --benchmark_out_format=json 2>/dev/null | grep -E '^softkey/'
