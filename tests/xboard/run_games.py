#!/usr/bin/env python3
"""Short games between the engine and another engine under the real xboard, on a virtual display.

Each match runs xboard in match mode with the engine as its first program (working directory: a
scratch folder holding the book) and the opponent as its second, colours alternating, the games
saved as PGN and xboard's debug log kept. Every match is bounded by a hard time-out, and the engine
process is watched: xboard does not notice an engine that died, so a vanished engine that had not
been told "quit" ends the match at once as a failure.

The run passes when every game ended normally (mate, a draw claim or draw rule, resignation, or
the move-count limit set here) with no illegal move, no false claim, no time forfeit, no error
from the engine, and the engine alive until xboard told it to quit.

With --uci the engine speaks UCI: xboard starts it through the polyglot adapter (-fUCI), which
must be installed in /usr/games.

Usage: run_games.py --engine build/horvel [--book build/Horvel.book] [--opponent /usr/games/fairymax]
       [--uci] [--keep DIR]    (copies each match's PGN, debug log and engine log there)
"""
import argparse
import os
import platform
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

XBOARD = "/usr/games/xboard"
POLYGLOT = "/usr/games/polyglot"
# Debian's fairymax 5.0b reads a stray address when xboard sends it "computer" (in every match):
# with address-space randomisation it dies at the first move about every other start, which
# xboard sees only as the opponent losing on time. Another program is started as it is, but
# without randomisation, where it runs steadily; the engine keeps its own randomised layout.
NO_RANDOMISATION = ["setarch", platform.machine(), "-R"]

# Each match: a name and xboard options. Pondering is off in the first and on in the second; the
# engine plays both colours in each. 40 moves, then xboard ends the game as a draw ("long game").
# The third starts from a set-up position whose only legal move is an en-passant capture, the
# engine White in its first game, xboard testing every claim: the side-change idiom xboard sends
# at the start ("black ... white go") must not lose the en-passant square.
EP_SETUP = "k5r1/8/4p3/3pP3/8/5n2/8/7K w - d6 0 1"
# The fourth (xboard only) plays a faster control with pondering on and two cores, the engine run
# through tests/xboard/change_settings.py, which changes a setting during the game after every
# fourth move of the engine (lines, cores, style, memory, Clear Hash): the engine must go on
# playing its side and keep its clock.
MATCHES = [
    ("ponder-off", ["-xponder"]),
    ("ponder-on", ["-ponder"]),
    ("en-passant-setup", ["-xponder", "-testClaims", "true", "-lpf", "{position-file}"]),
    ("settings-midgame", ["-ponder", "-smpCores", "2"]),
]
WRAPPED = {"settings-midgame": [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                              "change_settings.py")]}
FAST_CONTROL = {"settings-midgame": ["-tc", "0:08", "-inc", "0.1"]}
# Matches whose opponent is a second copy of the engine (the opponent may not follow a set-up
# position with an en-passant square).
SELF_PLAY = {"en-passant-setup"}
GAMES_PER_MATCH = 2
MOVE_LIMIT = 40
# Sudden death with an increment: a moves-per-session control makes the opponent flag now and
# then at the session's last move, which would fail the run for nothing.
TIME_CONTROL = ["-tc", "0:15", "-inc", "0.2"]
MATCH_TIMEOUT = 150  # seconds; two games of at most 2 x 23 s of clock time each, plus start-up

# How a game may end (the comment before the result) and what must never be seen.
NORMAL_END = re.compile(
    r"mates|checkmate|stalemate|repetition|50 move|fifty|insufficient material|"
    r"resigns|long game|draw", re.I)
BAD_END = re.compile(r"on time|forfeit|illegal|invalid|false|disconnect|exited|crash|abort", re.I)
# Lines the engine sent that fail the run wherever they appear.
BAD_ENGINE_LINE = re.compile(r"^(Illegal move|Error|tellusererror)", re.I)
# Thinking output: depth, score, time and nodes, then the line of moves (the engine's own lines;
# polyglot writes a signed score and extra fields before the moves).
THINKING_LINE = re.compile(r"^\d+ [+-]?\d+ \d+ \d+\s")


def parse_pgn(text):
    """The games of a PGN file: list of dicts with the tags, the moves' count and the end comment."""
    games = []
    for chunk in re.split(r"\n(?=\[Event )", text.strip()):
        if not chunk.strip():
            continue
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]$', chunk, re.M))
        body = "\n".join(l for l in chunk.split("\n") if not l.startswith("["))
        flat = re.sub(r"\s+", " ", body)
        comments = re.findall(r"\{([^}]*)\}", flat)
        moves = re.sub(r"\{[^}]*\}", " ", flat)
        moves = re.sub(r"\d+\.(\.\.)?", " ", moves).split()
        result = moves.pop() if moves and moves[-1] in ("1-0", "0-1", "1/2-1/2", "*") else "?"
        games.append({
            "white": tags.get("White", "?"), "black": tags.get("Black", "?"),
            "result": tags.get("Result", result), "end": comments[-1] if comments else "",
            "plies": len(moves), "final_result_token": result,
        })
    return games


def engine_processes(engine, workdir):
    """Ids of the running processes of the engine binary whose working directory is workdir."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if (os.path.realpath("/proc/%s/exe" % pid) == engine
                    and os.path.realpath("/proc/%s/cwd" % pid) == workdir):
                found.append(int(pid))
        except OSError:
            pass
    return found


def quit_sent(debug_path):
    """Whether xboard's debug log shows "quit" sent to the engine (its first program)."""
    try:
        with open(debug_path, errors="replace") as f:
            return any(re.match(r"\d+ >first : quit", line) for line in f)
    except OSError:
        return False


def run_match(name, options, args, scratch, games_wanted=GAMES_PER_MATCH, time_control=TIME_CONTROL,
              timeout=MATCH_TIMEOUT, move_limit=MOVE_LIMIT, wrapper=()):
    """Runs one match; returns (problems, games, the engine's lowest clock in centiseconds).
    wrapper: a command the engine is started through (it must start the engine in its own
    working directory)."""
    problems = []
    mdir = os.path.join(scratch, name)
    enginedir = os.path.join(mdir, "engine")
    os.makedirs(enginedir)
    if args.book:
        shutil.copy(args.book, os.path.join(enginedir, "Horvel.book"))
    opponent, opponentdir = " ".join(NO_RANDOMISATION + [args.opponent]), mdir
    if name in SELF_PLAY:
        opponent, opponentdir = args.engine, os.path.join(mdir, "opponent")
        os.makedirs(opponentdir)
    position_file = os.path.join(mdir, "position.fen")
    with open(position_file, "w") as f:
        f.write(EP_SETUP + "\n")
    options = [position_file if o == "{position-file}" else o for o in options]
    pgn = os.path.join(mdir, "games.pgn")
    debug = os.path.join(mdir, "xboard.debug")
    engine_log = os.path.join(enginedir, "Horvel.log")
    command = [
        "xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
        XBOARD, "-mg", str(games_wanted), "-sgf", pgn, "-debug", "-nameOfDebugFile", debug,
        "-xexit", "-autoflag", "-saveSettingsOnExit", "false", "-adjudicateDrawMoves", str(move_limit),
        "-fcp", " ".join(list(wrapper) + [args.engine]), "-fd", enginedir, "-scp", opponent, "-sd", opponentdir,
    ] + time_control + options + (["-fUCI"] if args.uci else [])
    # xboard finds the adapter for -fUCI on the PATH.
    env = dict(os.environ, HOME=mdir, PATH=os.path.dirname(POLYGLOT) + os.pathsep + os.environ.get("PATH", ""))
    with open(os.path.join(mdir, "xboard.out"), "w") as out:
        proc = subprocess.Popen(command, cwd=mdir, env=env, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
    start = time.monotonic()
    seen = vanished = None
    try:
        while proc.poll() is None:
            now = time.monotonic()
            if now - start > timeout:
                problems.append("match did not end within %d s (hang)" % timeout)
                break
            running = engine_processes(args.engine, os.path.realpath(enginedir))
            if running and seen is None:
                seen = running[0]
            if seen is not None and seen not in running and vanished is None:
                vanished = now
            # After "quit" xboard ends the engine (SIGTERM) and exits itself within a second or
            # two. An engine gone for longer while xboard plays on, without "quit", has died.
            if vanished is not None and now - vanished > 5 and not quit_sent(debug):
                problems.append("engine process %d ended before xboard told it to quit" % seen)
                break
            time.sleep(0.2)
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        for pid in engine_processes(args.engine, os.path.realpath(enginedir)):
            os.kill(pid, signal.SIGKILL)
    if seen is None:
        problems.append("the engine was never started")
    if proc.returncode not in (0, None) and not problems:
        problems.append("xboard exited with status %d" % proc.returncode)

    games = []
    if os.path.exists(pgn):
        with open(pgn, errors="replace") as f:
            games = parse_pgn(f.read())
    if len(games) != games_wanted:
        problems.append("%d games saved, %d expected" % (len(games), games_wanted))
    for i, g in enumerate(games, 1):
        if g["result"] not in ("1-0", "0-1", "1/2-1/2"):
            problems.append("game %d unfinished (%s)" % (i, g["result"]))
        elif BAD_END.search(g["end"]) or not NORMAL_END.search(g["end"]):
            problems.append("game %d ended abnormally: {%s} %s" % (i, g["end"], g["result"]))

    lowest_clock = None
    thinking = 0
    if os.path.exists(debug):
        with open(debug, errors="replace") as f:
            for line in f:
                m = re.match(r"\d+ >first : time (-?\d+)", line)
                if m:
                    clock = int(m.group(1))
                    lowest_clock = clock if lowest_clock is None else min(lowest_clock, clock)
                m = re.match(r"\d+ <first : (.*)", line)
                if m and BAD_ENGINE_LINE.match(m.group(1)):
                    problems.append("engine said: %s" % m.group(1).strip())
                if m and THINKING_LINE.match(m.group(1)):
                    thinking += 1
                m = re.match(r"GameEnds\(\d+, (.*), \d+\)", line)
                if m and BAD_END.search(m.group(1)):
                    problems.append("xboard ended a game: %s" % m.group(1))
        # xboard sends "post" every game: the engine-output window must have had something.
        if thinking == 0:
            problems.append("no thinking output from the engine")
    else:
        problems.append("no debug log")
    if seen is not None and not quit_sent(debug):
        problems.append("xboard never told the engine to quit")

    if args.keep:
        dest = os.path.join(args.keep, name)
        os.makedirs(dest, exist_ok=True)
        for path in (pgn, debug, engine_log, os.path.join(mdir, "xboard.out")):
            if os.path.exists(path):
                shutil.copy(path, dest)
    return problems, games, lowest_clock


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True)
    parser.add_argument("--book")
    parser.add_argument("--opponent", default="/usr/games/fairymax")
    parser.add_argument("--uci", action="store_true")
    parser.add_argument("--keep")
    args = parser.parse_args()
    args.engine = os.path.realpath(args.engine)
    for tool in (XBOARD, args.opponent, shutil.which("xvfb-run"), shutil.which(NO_RANDOMISATION[0])) + (
            (POLYGLOT,) if args.uci else ()):
        if not tool or not os.path.exists(tool):
            print("missing: %s" % tool)
            return 2

    passed = failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, options in MATCHES:
            if name in WRAPPED and args.uci:
                continue  # the wrapper speaks xboard's commands
            began = time.monotonic()
            problems, games, lowest_clock = run_match(name, options, args, scratch,
                                                      time_control=FAST_CONTROL.get(name, TIME_CONTROL),
                                                      wrapper=WRAPPED.get(name, ()))
            print("match %s (%.0f s):" % (name, time.monotonic() - began))
            if lowest_clock is not None:
                print("  the engine's lowest clock: %.2f s" % (lowest_clock / 100))
            for g in games:
                print("  %s - %s  %s  {%s}  %d plies" % (g["white"], g["black"], g["result"], g["end"], g["plies"]))
            for p in problems:
                print("  PROBLEM: %s" % p)
            if problems:
                failed += 1
            else:
                passed += 1
    print("%s matches: %d passed, %d failed" % ("uci" if args.uci else "xboard", passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
