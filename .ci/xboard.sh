#!/usr/bin/env bash
# The engine as users run it: short games under the real xboard (on Xvfb) against fairymax, one
# match with pondering off and one with it on, each game checked from the saved PGN and xboard's
# debug log (tests/xboard/run_games.py), and one analysis session in which xboard's debug log
# must show legal thinking lines (tests/xboard/analysis_session.py). The logs are kept in
# build/xboard-games/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/horvel ] || { echo "build/horvel is missing: run the test command first"; exit 1; }
book=()
[ -f build/Horvel.book ] && book=(--book build/Horvel.book)
rm -rf build/xboard-games
timeout 560 python3 tests/xboard/run_games.py --engine build/horvel "${book[@]}" \
  --opponent /usr/games/fairymax --keep build/xboard-games
PYTHONPATH=python timeout 60 python3 tests/xboard/analysis_session.py --engine build/horvel --keep build/xboard-games/analysis
echo "xboard games: ${SECONDS}s"
