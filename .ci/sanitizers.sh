#!/usr/bin/env bash
# The test suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan), and the
# protocol suites, which drive the engine's threads (thinking, pondering, stop and start, search
# threads sharing the table), and the table's own concurrency test under ThreadSanitizer
# (build-tsan). Every report fails the run, also one raised in an engine
# process that a test started and whose exit status the test did not look at: each report is
# written to a file under build-*/sanitizer-reports/, and any file there is a failure.
#   HORVEL_SANITIZERS  which runs to do (default "asan tsan")
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${HORVEL_SANITIZERS:-asan tsan}
status=0

# Runs ctest in build dir $1 with the remaining arguments, then looks for reports. ThreadSanitizer
# would sleep a second at exit while the input reader still waits on standard input after
# "quit" (it ends with the process): the protocol tests time how promptly "quit" ends it.
check() {
  local dir=$1 reports=$1/sanitizer-reports
  shift
  rm -rf "$reports" && mkdir -p "$reports"
  local ok=1
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:log_path=$PWD/$reports/asan \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$PWD/$reports/ubsan \
  TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1:atexit_sleep_ms=0:log_path=$PWD/$reports/tsan \
    ctest --test-dir "$dir" --output-on-failure -j2 "$@" || ok=0
  if compgen -G "$reports/*" >/dev/null; then
    echo "SANITIZER REPORTS in $reports:"
    for f in "$reports"/*; do echo "--- $f"; head -80 "$f"; done
    ok=0
  fi
  [ $ok = 1 ] || status=1
}

# Optimised a little and with assertions on: -O1 keeps the suite fast enough under the checks.
configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DHORVEL_SANITIZE="$2" >/dev/null
}

for run in $runs; do
  case $run in
    asan)
      echo "--- AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
      configure build-asan address,undefined
      cmake --build build-asan -j2 >/dev/null
      HORVEL_SANITIZED=1 check build-asan
      ;;
    tsan)
      echo "--- ThreadSanitizer: the protocol suites (threaded searches among them) and the shared table"
      configure build-tsan thread
      cmake --build build-tsan -j2 --target horvel horvel_book tt_size_test >/dev/null
      HORVEL_SANITIZED=1 check build-tsan -R '^protocol_|^TTSizeTest\.'
      ;;
  esac
done
echo "sanitizers: ${SECONDS}s"
exit $status
