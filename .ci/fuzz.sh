#!/usr/bin/env bash
# Fuzzes every input the engine takes from outside for a bounded time each: the command stream,
# FEN/EPD text, PGN text, GAME files and book files. A crash, a hang (-timeout), a sanitizer
# report or a broken position invariant fails the run; the input that did it is printed and
# kept under build-fuzz/findings/.
#   HORVEL_FUZZ_SECONDS  time per target (default 50)
#   HORVEL_FUZZ_TARGETS  targets to run (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${HORVEL_FUZZ_SECONDS:-50}
targets=${HORVEL_FUZZ_TARGETS:-commands fen pgn gamefile book}

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2 >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings=$root/build-fuzz/findings
mkdir -p "$findings"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

status=0
for target in $targets; do
  # New inputs go to a scratch corpus; the committed seeds are only read.
  mkdir -p "$scratch/$target"
  log=$scratch/$target.log
  echo "--- fuzz-$target: ${seconds}s"
  if TMPDIR=$scratch "$root/build-fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=25 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$scratch/$target" "$root/tests/fuzz/$target" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" || true
  else
    echo "FAILED: fuzz-$target"
    grep -v '^#[0-9]' "$log" | tail -60
    status=1
  fi
done
echo "fuzzing: ${SECONDS}s"
exit $status
