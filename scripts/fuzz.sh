#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs each over its seed corpus for a while.
#   scripts/fuzz.sh [seconds-per-target] [target...]     default: 30 seconds, every target
# 0 seconds replays the seed corpora only, without fuzzing (what CI does).
# The targets run side by side, one process each. New inputs go to build/fuzz/corpus/<target>
# (the seeds in fuzz/corpus/ are left as they are); an input that breaks a target in this run
# is kept as build/fuzz/findings/<target>/crash-*, and the script then exits 1. Extra libFuzzer
# flags can be given in FUZZ_FLAGS (for example "-fork=1 -ignore_crashes=1" to go on after a
# finding).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET="${1:-30}"
shift || true

# clang, its sanitizer and libFuzzer runtimes and llvm-symbolizer: only this build needs them.
scripts/setup.sh clang-14 libclang-rt-14-dev llvm-14

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

TARGETS=("$@")
if ((${#TARGETS[@]} == 0)); then
  # Every target in fuzz/, one source file each.
  for source in fuzz/fuzz_*.cpp; do
    name=${source##*/}
    TARGETS+=("${name%.cpp}")
  done
fi

OUT=build/fuzz
if [[ "$SECONDS_PER_TARGET" == 0 ]]; then LIMIT=(-runs=0); else LIMIT=(-max_total_time="$SECONDS_PER_TARGET"); fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)}"
pids=()
for t in "${TARGETS[@]}"; do
  rm -rf "$OUT/findings/$t"
  mkdir -p "$OUT/corpus/$t" "$OUT/findings/$t"
  # shellcheck disable=SC2086  # FUZZ_FLAGS is a list of flags
  "$OUT/fuzz/$t" "${LIMIT[@]}" -print_final_stats=1 \
    -artifact_prefix="$OUT/findings/$t/" ${FUZZ_FLAGS:-} \
    "$OUT/corpus/$t" "fuzz/corpus/$t" >"$OUT/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!TARGETS[@]}"; do wait "${pids[$i]}" || status=1; done

# One line per target: executions, speed, coverage (edges and features) and the corpus it grew;
# from libFuzzer's final statistics, or in fork mode from its last status line.
printf '%-34s %12s %8s %6s %7s %7s %s\n' target executions exec/s cov ft corpus findings
for t in "${TARGETS[@]}"; do
  log="$OUT/$t.log"
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  runs=${runs:-$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")}
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  speed=${speed:-$(sed -n 's/.* exec\/s:\{0,1\} \([0-9]*\).*/\1/p' <<<"$last")}
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  findings=$(find "$OUT/findings/$t" -type f | wc -l)
  printf '%-34s %12s %8s %6s %7s %7s %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$findings"
  if ((findings > 0)); then
    echo "  findings in $OUT/findings/$t/; the report is in $log:"
    grep -E -A1 'ERROR: |runtime error|property failed' "$log" | grep -v -e '^--$' -e '^$' | sort | uniq -c |
      sort -rn | head -8 | sed 's/^/    /'
  fi
done
exit "$status"
