#!/usr/bin/env bash
# Runs one libFuzzer target for VT_FUZZ_SECONDS (default 20) from its seed
# corpus, in a work folder of its own under the build tree:
#   run_target.sh NAME BINARY SEED-DIR WORK-DIR
# Prints one line of figures (executions, cov:, ft:, corpus size) and writes
# it to WORK-DIR/stats.txt. A crash, leak, sanitizer report or timeout fails
# the run, and the input that caused it is kept in WORK-DIR/artefacts/.
set -uo pipefail
name=$1 binary=$2 seeds=$3 work=$4
secs=${VT_FUZZ_SECONDS:-20}
# A short run starts from the seeds alone, whatever an earlier run found;
# scripts/fuzz.sh (VT_FUZZ_KEEP_CORPUS=1) keeps its finds in a folder of
# their own for its next run.
corpus="$work/corpus"
if [ "${VT_FUZZ_KEEP_CORPUS:-0}" = 1 ]; then corpus="$work/kept-corpus"; else rm -rf "$corpus"; fi
mkdir -p "$corpus" "$work/artefacts"
rm -f "$work"/artefacts/* "$work/stats.txt"
args=(-max_total_time="$secs" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048
  -artifact_prefix="$work/artefacts/")
dict="$(dirname "$0")/dict/$name.dict"
[ -f "$dict" ] && args+=(-dict="$dict")
[ -d "$seeds" ] || seeds=
# New inputs go into the work corpus (the first folder); the seeds stay as they are.
"$binary" "${args[@]}" "$corpus" ${seeds:+"$seeds"} >"$work/log.txt" 2>&1
rc=$?
last=$(grep -E '^#[0-9]+.*cov: ' "$work/log.txt" | tail -1)
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)
cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")
line="fuzz $name: ${secs}s, ${execs:-?} executions, cov: ${cov:-?} ft: ${ft:-?} corpus: ${corp:-?}"
echo "$line" | tee "$work/stats.txt"
artefacts=$(ls "$work"/artefacts/ 2>/dev/null)
if [ "$rc" -ne 0 ] || [ -n "$artefacts" ]; then
  echo "FUZZ FAILURE in $name (exit $rc); log: $work/log.txt"
  for a in $artefacts; do echo "artefact: $work/artefacts/$a"; done
  grep -E -A40 '^==[0-9]+==ERROR|runtime error|^==[0-9]+== ERROR|ERROR: libFuzzer|assertion failed' "$work/log.txt" | head -80
  exit 1
fi
if [ -z "$execs" ]; then
  echo "FUZZ FAILURE in $name: no final figures"; tail -20 "$work/log.txt"; exit 1
fi
