#!/usr/bin/env bash
# Static analysis: clang-tidy with the checks of .clang-tidy over the engine's sources (src/), and
# pyflakes3 over every Python file of the project. Exits non-zero on any finding.
# Needs the Debian packages clang-tidy and pyflakes3; configures build/ for its
# compile_commands.json when that is missing (no build is needed).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
status=0

echo "=== clang-tidy"
# Two files at a time; a header's finding is reported by every file that includes it, so the
# report is sorted and each finding shown once. The compiler's own warnings are the build's
# business: a build made with warnings as errors (CI's) must not turn them into findings here.
if ! find src -name '*.cpp' -print0 | sort -z |
    xargs -0 -n 4 -P 2 clang-tidy -p build --quiet --extra-arg=-Wno-error >build/clang-tidy.txt 2>build/clang-tidy.err; then
  status=1
fi
grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' build/clang-tidy.txt | sed "s|^$PWD/||" | sort -u || true
if [ "$status" -ne 0 ] && ! grep -qE ': (warning|error):' build/clang-tidy.txt; then
  cat build/clang-tidy.err >&2  # clang-tidy itself failed
fi

echo "=== pyflakes3"
git ls-files -z --cached --others --exclude-standard '*.py' | xargs -0 pyflakes3 || status=1

[ "$status" -eq 0 ] && echo "lint: no findings"
exit "$status"
