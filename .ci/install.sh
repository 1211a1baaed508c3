#!/usr/bin/env bash
# The engine as players install it. From the build directory of the test command:
#   1. `cmake --install` into a DESTDIR: exactly the expected files, the engine-list entry naming
#      the installed binary, a manual page without groff warnings, and the staged engine finding
#      its book from a directory that has none;
#   2. `cpack -G DEB`: the package's file list and control fields;
#   3. the package installed on this machine (removed again at the end), and one short game
#      under the real xboard (on Xvfb) against fairymax, the engine started by its installed
#      command from a directory without a book: its log must show a book move and no error.
# KEEP_SCRATCH=1 keeps the scratch directory (staged files, game logs) for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/horvel ] || { echo "build/horvel is missing: run the test command first"; exit 1; }

readonly STAGE_PREFIX=/opt/horvel
readonly GAME_CLOCK=0:10      # minutes:seconds a side, plus GAME_INCREMENT seconds a move
readonly GAME_INCREMENT=0.1
readonly GAME_MOVES=20        # then xboard ends the game as a draw
readonly GAME_TIMEOUT=150     # seconds; the game has at most 2 x (10 s + 20 x 0.1 s) of clock time

scratch=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg -r horvel >/dev/null || true; fi
  [ -n "${KEEP_SCRATCH:-}" ] && echo "kept $scratch" || rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The installed files below a prefix, without it.
expected_files() {
  local prefix=$1
  printf '%s\n' "$prefix/games/horvel" "$prefix/share/games/horvel/Horvel.book" \
    "$prefix/share/games/plugins/xboard/horvel.eng" "$prefix/share/man/man6/horvel.6.gz" | sort
}

# Runs engine $1 in directory $2 on a new game and `go`; prints its output.
new_game_output() {
  (cd "$2" && printf 'xboard\nprotover 2\nnew\ntime 100\notim 100\ngo\nquit\n' | timeout 20 "$1")
}

echo "--- cmake --install into a DESTDIR"
stage=$scratch/stage
DESTDIR=$stage cmake --install build --prefix "$STAGE_PREFIX" >/dev/null
actual=$(cd "$stage" && find . -type f -printf '/%P\n' | sort)
if [ "$actual" != "$(expected_files "$STAGE_PREFIX")" ]; then
  fail "installed files differ:"
  diff <(expected_files "$STAGE_PREFIX") <(echo "$actual") || true
fi
eng=$stage$STAGE_PREFIX/share/games/plugins/xboard/horvel.eng
if [ "$(cat "$eng")" != "$(printf 'plugin spec 0.0\n%s/games/horvel\nchess' "$STAGE_PREFIX")" ]; then
  fail "horvel.eng is not the engine-list entry of $STAGE_PREFIX/games/horvel:"
  cat "$eng"
fi
man_warnings=$(zcat "$stage$STAGE_PREFIX/share/man/man6/horvel.6.gz" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$man_warnings" ] || fail "the manual page has groff warnings: $man_warnings"
version=$("$stage$STAGE_PREFIX/games/horvel" --version)
mkdir "$scratch/nobook"
output=$(new_game_output "$stage$STAGE_PREFIX/games/horvel" "$scratch/nobook") || true
grep -q '^move ' <<<"$output" || fail "the staged engine made no move: $output"
grep -q -- '-M: move(book): ' "$scratch/nobook/Horvel.log" ||
  fail "the staged engine, started from a directory without a book, played no book move"
grep -q 'tellusererror BOOK ERROR' "$scratch/nobook/Horvel.log" &&
  fail "the staged engine did not find its installed book (BOOK ERROR)"

echo "--- cpack -G DEB"
rm -f build/horvel_*.deb
(cd build && cpack -G DEB >/dev/null)
debs=(build/horvel_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { fail "no single package: ${debs[*]}"; exit 1; }
deb=${debs[0]}
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' | sort)
if [ "$listed" != "$(expected_files /usr)" ]; then
  fail "the package's files differ:"
  diff <(expected_files /usr) <(echo "$listed") || true
fi
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = horvel ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# A ";" is a CMake list separator: a value that a character of its own cut into pieces.
[[ "$(field Description)" != *";"* ]] || fail "the Description was cut into a CMake list: $(field Description)"
[ "Horvel $(field Version)" = "$version" ] || fail "Version $(field Version) is not the engine's ($version)"
depends=$(field Depends)
for library in libc6 libstdc++6 libgcc-s1; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] ||
    fail "Depends lacks $library: $depends"
done
echo "$deb: $(field Depends)"

echo "--- the package installed, one game under xboard from a directory without a book"
apt-get install -y -qq --reinstall "./$deb" >/dev/null
installed=1
[ "$(/usr/games/horvel --version)" = "$version" ] || fail "the installed engine is not this build's"
game=$scratch/game
mkdir "$game"
# No -fd: the engine works in xboard's working directory, as when a player picks it from the
# engine list. It plays White (the first program), so its first move is from the book. fairymax
# runs without address randomisation, as in tests/xboard/run_games.py: with it, Debian's 5.0b
# dies on xboard's "computer" about every other start.
(cd "$game" && HOME=$game timeout -k 5 "$GAME_TIMEOUT" \
  xvfb-run -a -s "-screen 0 1024x768x24" /usr/games/xboard -mg 1 -sgf games.pgn \
  -debug -nameOfDebugFile xboard.debug -xexit -autoflag -saveSettingsOnExit false \
  -adjudicateDrawMoves "$GAME_MOVES" -fcp /usr/games/horvel -scp "setarch $(uname -m) -R /usr/games/fairymax" \
  -tc "$GAME_CLOCK" -inc "$GAME_INCREMENT" -xponder </dev/null >xboard.out 2>&1) || fail "xboard ended with status $?"
# An engine left running after xboard quit: end it (it is this run's, by its directory).
for proc in /proc/[0-9]*; do
  if [ "$(readlink "$proc/exe" 2>/dev/null)" = /usr/games/horvel ] &&
     [ "$(readlink "$proc/cwd" 2>/dev/null)" = "$(realpath "$game")" ]; then
    kill -KILL "${proc#/proc/}" 2>/dev/null || true
  fi
done
if [ ! -f "$game/Horvel.log" ]; then
  fail "the engine wrote no Horvel.log in xboard's directory (was it started?)"
else
  grep -q -- '-M: move(book): ' "$game/Horvel.log" || fail "no book move in the engine's log"
  # Only the book's error: the log also records xboard's "accepted setboard" read as an empty
  # setboard ("-M: tellusererror Illegal position"), which is logged, not sent.
  grep -q 'tellusererror BOOK ERROR' "$game/Horvel.log" && fail "the engine's log has BOOK ERROR"
fi
grep -q '<first : tellusererror' "$game/xboard.debug" 2>/dev/null &&
  fail "xboard got: $(grep -m1 '<first : tellusererror' "$game/xboard.debug")"
grep -Eq '^\[Result "(1-0|0-1|1/2-1/2)"\]' "$game/games.pgn" 2>/dev/null ||
  fail "the game did not end with a result"
[ -f "$game/games.pgn" ] && grep -E '^\[(White|Black|Result) ' "$game/games.pgn"
if [ "$failures" != 0 ]; then
  for f in Horvel.log xboard.out; do
    [ -f "$game/$f" ] && { echo "--- $f (end)"; tail -20 "$game/$f"; }
  done
fi

if [ "$failures" = 0 ]; then
  echo "install gate: all checks good (${SECONDS}s)"
else
  echo "install gate: $failures checks failed (${SECONDS}s)"
  exit 1
fi
