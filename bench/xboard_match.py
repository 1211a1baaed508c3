#!/usr/bin/env python3
"""Games under the real xboard (on a virtual display), as a user plays them: the engine's settings
from xboard's command line, any time control, pondering, cores. Reports every game's ending, the
time losses (whose) and the engine's lowest clock, read from xboard's own debug log.

  xboard_match.py --engine build/horvel --games 20 --tc 0:12 --inc 0.1 --ponder --cores 2 \\
                  --options "Style=Strong,MultiPV=3"
  xboard_match.py --engine build/horvel --games 20 --mps 40 --tc 0:15
  xboard_match.py --engine build/horvel --games 10 --st 0:01

The games are played in matches of --per-match games (one xboard each, colours alternating).
Exit status 0 when no game was lost on time or ended abnormally.
"""
import argparse
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "xboard"))
import run_games  # noqa: E402


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--engine", required=True)
    p.add_argument("--book", help="the engine's opening book (default: none)")
    p.add_argument("--opponent", default="/usr/games/fairymax")
    p.add_argument("--uci", action="store_true", help="the engine speaks UCI through polyglot")
    p.add_argument("--opponent-uci", action="store_true", help="the opponent speaks UCI (xboard's -sUCI)")
    p.add_argument("--games", type=int, default=10)
    p.add_argument("--per-match", type=int, default=2)
    p.add_argument("--tc", default="0:12", help="xboard's -tc (minutes or minutes:seconds)")
    p.add_argument("--inc", help="xboard's -inc (seconds)")
    p.add_argument("--mps", type=int, help="moves per session (xboard's -mps)")
    p.add_argument("--st", help="time per move as xboard's -st takes it: minutes, or minutes:seconds "
                                "(0:01 sends 'st 1'), instead of a clock")
    p.add_argument("--ponder", action="store_true")
    p.add_argument("--cores", type=int)
    p.add_argument("--options", help="the engine's options, e.g. Style=Strong,MultiPV=3")
    p.add_argument("--move-limit", type=int, default=120, help="moves before xboard draws the game")
    p.add_argument("--keep", help="copy each match's PGN and logs here")
    args = p.parse_args()
    args.engine = os.path.realpath(args.engine)

    if args.st:
        control = ["-st", args.st]
    else:
        control = ["-tc", args.tc] + (["-inc", args.inc] if args.inc else []) + (
            ["-mps", str(args.mps)] if args.mps else [])
    options = ["-ponder" if args.ponder else "-xponder"] + (["-sUCI"] if args.opponent_uci else [])
    if args.cores:
        options += ["-smpCores", str(args.cores)]
    if args.options:
        options += ["-firstOptions", args.options]
    # Long enough for the slowest game: the clocks of both sides, with every increment, or the
    # fixed time of every move.
    def seconds_of(text):
        minutes, _, seconds = text.partition(":")
        return float(minutes) * 60 + (float(seconds) if seconds else 0)

    if args.st:
        per_game = 2 * args.move_limit * seconds_of(args.st)
    else:
        base = seconds_of(args.tc)
        sessions = 1 + (args.move_limit // args.mps if args.mps else 0)
        per_game = 2 * (base * sessions + args.move_limit * float(args.inc or 0))
    timeout = int(args.per_match * (per_game + 20) + 30)

    games_all, problems_all, lows = [], [], []
    began = time.monotonic()
    with tempfile.TemporaryDirectory() as scratch:
        played = 0
        while played < args.games:
            n = min(args.per_match, args.games - played)
            name = "match-%d" % (played // args.per_match + 1)
            problems, games, low = run_games.run_match(name, options, args, scratch, games_wanted=n,
                                                       time_control=control, timeout=timeout,
                                                       move_limit=args.move_limit)
            played += n
            games_all += games
            problems_all += ["%s: %s" % (name, p) for p in problems]
            if low is not None:
                lows.append(low)
            for g in games:
                print("%s  %s - %s  %s  {%s}  %d plies" % (name, g["white"], g["black"], g["result"],
                                                          g["end"], g["plies"]), flush=True)
            for p in problems:
                print("%s  PROBLEM: %s" % (name, p), flush=True)

    on_time = [g for g in games_all if re.search(r"on time", g["end"], re.I)]
    engine_flagged = 0
    for g in on_time:
        # "White wins on time": the loser is the other side.
        loser = g["black"] if re.search(r"white wins", g["end"], re.I) else g["white"]
        if "horvel" in loser.lower() or "polyglot" in loser.lower():
            engine_flagged += 1
    score = sum(1.0 if (g["result"] == "1-0") == ("horvel" in g["white"].lower()) else 0.0
                for g in games_all if g["result"] in ("1-0", "0-1"))
    score += 0.5 * sum(1 for g in games_all if g["result"] == "1/2-1/2")
    print("games: %d in %.0f s; score of the engine %.1f/%d" % (len(games_all), time.monotonic() - began,
                                                                score, len(games_all)))
    print("lost on time: the engine %d, the opponent %d" % (engine_flagged, len(on_time) - engine_flagged))
    if lows:
        print("the engine's lowest clock before a move: %.2f s" % (min(lows) / 100))
    print("problems: %d" % len(problems_all))
    return 0 if not problems_all and not engine_flagged else 1


if __name__ == "__main__":
    sys.exit(main())
