#!/bin/sh
# Throughput of pgn2game and game2pos through the engine's command loop, on generated games.
#   bench/pgn/pgn_throughput.sh [BUILD_DIR] [GAMES]
# Writes GAMES random legal games as PGN, converts them with "pgn2game", converts them again
# (every game is then a duplicate), lists their positions with "game2pos", writes them back
# with "game2pgn" and checks that this PGN reads back into the same GAME file. Prints games
# per second for each, net of the engine's start-up time.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
games=${2:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -O2 -std=c++20 -I"$root/src" "$root/bench/pgn/make_games.cpp" "$build/libhorvel_core.a" \
    -lpthread -o "$work/make_games"
"$work/make_games" "$games" 7 > "$work/games.pgn"
echo "games: $games, PGN size: $(wc -c < "$work/games.pgn") bytes"

cd "$work"
# Both wall-clock and CPU time (user + system) are shown: on a shared, loaded machine the
# CPU time is the stable figure.
run() {  # run COMMAND-LINES: feed a handshake, the lines and quit; print "wall cpu" seconds
  printf 'xboard\n%s\nquit\n' "$1" > "$work/in.txt"
  /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$build/horvel" < "$work/in.txt" > "$work/out.txt"
  read -r wall user sys < "$work/time.txt"
  echo "$wall $(echo "$user + $sys" | bc)"
}
set -- $(run "")
base_wall=$1 base_cpu=$2
report() {  # report NAME WALL CPU
  wall=$(echo "$2 - $base_wall" | bc) cpu=$(echo "$3 - $base_cpu" | bc)
  echo "$1: wall $wall s ($(echo "$games / $wall" | bc) games/s)," \
       "cpu $cpu s ($(echo "$games / $cpu" | bc) games/s)"
}
report "pgn2game (new games)" $(run "pgn2game games.pgn out.game")
grep -a "converted:" out.txt
report "pgn2game (all duplicates)" $(run "pgn2game games.pgn out.game")
grep -a "converted:" out.txt
report "game2pos" $(run "game2pos out.game out.db")
grep -a "converted:" out.txt
echo "DB lines: $(wc -l < out.db)"
# Round trip: the coordinate PGN of game2pgn must read back into the same GAME file.
report "game2pgn" $(run "game2pgn out.game back.pgn")
run "pgn2game back.pgn back.game" > /dev/null
if cmp -s out.game back.game; then echo "round trip: identical"; else echo "round trip: DIFFERENT"; fi
