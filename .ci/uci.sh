#!/usr/bin/env bash
# The engine as a UCI engine under a client nobody here wrote: the real xboard (on Xvfb) runs it
# through Debian's polyglot adapter against fairymax, one match with pondering off and one with
# it on, each game checked as in the xboard gate (tests/xboard/run_games.py --uci). The logs of
# the games are kept in build/uci-games/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/horvel ] || { echo "build/horvel is missing: run the test command first"; exit 1; }
book=()
[ -f build/Horvel.book ] && book=(--book build/Horvel.book)
rm -rf build/uci-games
timeout 300 python3 tests/xboard/run_games.py --uci --engine build/horvel "${book[@]}" \
  --opponent /usr/games/fairymax --keep build/uci-games
echo "uci games: ${SECONDS}s"
