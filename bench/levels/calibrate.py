#!/usr/bin/env python3
"""Calibration of Horvel's levels (UCI_LimitStrength / UCI_Elo) against Stockfish at the same
UCI_Elo, with the match tool.

Each level plays a match against the reference at the same nominal rating (openings swapped);
with --pairs, each level also plays the level 400 below it (the levels must rise). Every
match's result is added to a JSON file of results, so that runs add up: a level's row in the
table is the sum of all its games at that time control. From those results the script writes
the table (Markdown) and a picture (SVG: requested level against measured rating, with the 95%
error bars).

Run from the top folder, one game at a time on a busy machine:

    PYTHONPATH=python python3 bench/levels/calibrate.py --levels 1400,1800,2200 --games 60 --tc 10+0.1
    PYTHONPATH=python python3 bench/levels/calibrate.py --pairs 1800,2200 --games 40 --tc 10+0.1
    PYTHONPATH=python python3 bench/levels/calibrate.py --report-only --tc 10+0.1

A time control may be scaled down to find the mapping quickly (--tc 2+0.02); the table is per
time control.
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "bench", "match"))
import stats  # noqa: E402  (the match tool's statistics)

FINISHED = re.compile(r"^Finished (\d+) games: .* \+(\d+) =(\d+) -(\d+), score")


def horvel(engine, elo):
    return "cmd=%s,proto=uci,option.UCI_LimitStrength=true,option.UCI_Elo=%d,name=Horvel-%d" % (engine, elo, elo)


def reference(stockfish, elo):
    return "cmd=%s,proto=uci,option.UCI_LimitStrength=true,option.UCI_Elo=%d,name=Stockfish-%d" % (stockfish, elo, elo)


def play(engine1, engine2, args, seed):
    """Plays one match with the match tool; (wins, draws, losses) of engine1."""
    command = [sys.executable, os.path.join(TOP, "bench", "match", "match.py"), "--engine1", engine1,
               "--engine2", engine2, "--tc", args.tc, "--games", str(args.games), "--seed", str(seed)]
    if args.pgn:
        command += ["--pgn", args.pgn]
    print("+ " + " ".join(command), flush=True)
    env = dict(os.environ)
    env["PYTHONPATH"] = os.path.join(TOP, "python") + os.pathsep + env.get("PYTHONPATH", "")
    out = subprocess.run(command, env=env, stdout=subprocess.PIPE, text=True, check=True).stdout
    print(out, end="", flush=True)
    for line in out.splitlines():
        m = FINISHED.match(line)
        if m:
            return int(m.group(2)), int(m.group(3)), int(m.group(4))
    raise RuntimeError("no result from the match tool")


def load(path):
    if os.path.exists(path):
        with open(path) as f:
            return json.load(f)
    return []


def totals(results, tc, kind):
    """{level: [wins, draws, losses, seconds]} of the matches of one kind at one time control."""
    rows = {}
    for r in results:
        if r["tc"] != tc or r["kind"] != kind:
            continue
        row = rows.setdefault(r["level"], [0, 0, 0, 0.0])
        row[0] += r["wins"]
        row[1] += r["draws"]
        row[2] += r["losses"]
        row[3] += r["seconds"]
    return rows


def measure(wins, draws, losses):
    games = wins + draws + losses
    score = (wins + 0.5 * draws) / games
    diff, margin = stats.elo_with_margin(stats.game_samples(wins, draws, losses))
    return games, score, diff, margin


def fmt(value):
    return "%+.0f" % value if math.isfinite(value) else ("+inf" if value > 0 else "-inf")


def table(results, tc):
    lines = []
    if totals(results, tc, "reference"):
        lines = ["Against Stockfish at the same `UCI_Elo`, %s, openings swapped:" % tc, "",
                 "| Level | Games | Score | Elo difference (95%) | Measured rating | Minutes |",
                 "|---:|---:|---:|---:|---:|---:|"]
    for level, (w, d, l, seconds) in sorted(totals(results, tc, "reference").items()):
        games, score, diff, margin = measure(w, d, l)
        lines.append("| %d | %d | %.1f %% | %s ± %s | %s | %.0f |" % (
            level, games, 100 * score, fmt(diff), "%.0f" % margin if math.isfinite(margin) else "inf",
            "%.0f" % (level + diff) if math.isfinite(diff) else fmt(diff), seconds / 60))
    pairs = totals(results, tc, "pair")
    if pairs:
        lines += ["" if lines else None, "Each level against the level 400 below it, %s:" % tc, "",
                  "| Level | Against | Games | Score | Elo difference (95%) |", "|---:|---:|---:|---:|---:|"]
        for level, (w, d, l, _) in sorted(pairs.items()):
            games, score, diff, margin = measure(w, d, l)
            lines.append("| %d | %d | %d | %.1f %% | %s ± %s |" % (
                level, level - 400, games, 100 * score, fmt(diff), "%.0f" % margin if math.isfinite(margin) else "inf"))
    return "\n".join(line for line in lines if line is not None) + "\n"


def svg(results, tc):
    """Requested level (x) against measured rating (y) with 95% error bars; the diagonal is a
    perfect calibration, the band around it the goal of +-75."""
    points = []
    for level, (w, d, l, _) in sorted(totals(results, tc, "reference").items()):
        games, score, diff, margin = measure(w, d, l)
        clip = lambda v: max(-600.0, min(600.0, v)) if not math.isnan(v) else 0.0  # noqa: E731
        points.append((level, level + clip(diff), clip(margin), games))
    lo, hi = 1200, 2400
    width, height, pad = 520, 520, 60

    def x(v):
        return pad + (v - lo) / (hi - lo) * (width - 2 * pad)

    def y(v):
        return height - pad - (v - lo) / (hi - lo) * (height - 2 * pad)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="12">'
           % (width, height), '<rect width="100%" height="100%" fill="white"/>']
    band = "%.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f" % (x(lo), y(lo + 75), x(hi), y(hi + 75), x(hi), y(hi - 75), x(lo), y(lo - 75))
    out.append('<polygon points="%s" fill="#dfe9f5"/>' % band)
    out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#888" stroke-dasharray="4 3"/>' % (x(lo), y(lo), x(hi), y(hi)))
    for v in range(lo, hi + 1, 200):
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#000"/>' % (x(v), y(lo), x(v), y(lo) + 5))
        out.append('<text x="%.1f" y="%.1f" text-anchor="middle">%d</text>' % (x(v), y(lo) + 18, v))
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#000"/>' % (x(lo) - 5, y(v), x(lo), y(v)))
        out.append('<text x="%.1f" y="%.1f" text-anchor="end">%d</text>' % (x(lo) - 8, y(v) + 4, v))
    out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="none" stroke="#000"/>'
               % (x(lo), y(hi), x(hi) - x(lo), y(lo) - y(hi)))
    out.append('<text x="%.1f" y="%.1f" text-anchor="middle">UCI_Elo requested</text>' % (width / 2, height - 15))
    out.append('<text x="15" y="%.1f" text-anchor="middle" transform="rotate(-90 15 %.1f)">measured against Stockfish (%s)</text>'
               % (height / 2, height / 2, tc))
    for level, measured, margin, games in points:
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#c03"/>' % (x(level), y(measured - margin), x(level), y(measured + margin)))
        out.append('<circle cx="%.1f" cy="%.1f" r="4" fill="#c03"/>' % (x(level), y(measured)))
        out.append('<text x="%.1f" y="%.1f">%d games</text>' % (x(level) + 7, y(measured) + 4, games))
    out.append('<text x="%.1f" y="%.1f">dashed: exact; band: ±75</text>' % (x(lo) + 8, y(hi) + 16))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--engine", default=os.path.join(TOP, "build", "horvel"))
    p.add_argument("--stockfish", default="/usr/games/stockfish")
    p.add_argument("--levels", default="", help="comma-separated levels to play against the reference")
    p.add_argument("--pairs", default="", help="comma-separated levels to play against the level 400 below")
    p.add_argument("--games", type=int, default=60, help="games of each match (default 60)")
    p.add_argument("--tc", default="10+0.1", help="time control (default 10+0.1)")
    p.add_argument("--seed", type=int, default=None, help="opening order (default: from the clock)")
    p.add_argument("--results", default=os.path.join(HERE, "results.json"))
    p.add_argument("--out", default=HERE, help="where levels-TC.md and levels-TC.svg are written")
    p.add_argument("--pgn", default=None)
    p.add_argument("--report-only", action="store_true", help="write the table and picture of the results so far")
    args = p.parse_args(argv)
    results = load(args.results)
    seed = args.seed if args.seed is not None else int(time.time()) % 100000
    jobs = [("reference", int(v)) for v in args.levels.split(",") if v] + [("pair", int(v)) for v in args.pairs.split(",") if v]
    for n, (kind, level) in enumerate([] if args.report_only else jobs):
        start = time.monotonic()
        if kind == "reference":
            w, d, l = play(horvel(args.engine, level), reference(args.stockfish, level), args, seed + n)
        else:
            w, d, l = play(horvel(args.engine, level), horvel(args.engine, level - 400), args, seed + n)
        results.append({"kind": kind, "level": level, "tc": args.tc, "wins": w, "draws": d, "losses": l,
                        "seconds": round(time.monotonic() - start, 1)})
        with open(args.results, "w") as f:
            json.dump(results, f, indent=1)
    name = "levels-" + args.tc.replace("/", "_")
    text = table(results, args.tc)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, name + ".md"), "w") as f:
        f.write(text)
    with open(os.path.join(args.out, name + ".svg"), "w") as f:
        f.write(svg(results, args.tc))
    print(text, end="")


if __name__ == "__main__":
    main()
