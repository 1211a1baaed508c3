#!/usr/bin/env python3
"""Widens a file of balanced openings: each one extended by a few random legal plies, kept when a
reference engine still finds it balanced.

Matches at a fixed node count are deterministic: an opening played twice with the same colours
gives the same game, so a match of more games than twice the openings repeats itself (openings.epd
holds 80, enough for 160 different games). This makes a larger file for longer matches:

  PYTHONPATH=python python3 bench/match/widen_openings.py > bench/match/openings-wide.epd

Positions are written as four-field FENs; the same seed, reference engine and depth give the same
file (the reference searches every position in turn, one thread, without clearing its table).
"""
import argparse
import random
import subprocess
import sys

import horvelrules


class Reference:
    """A UCI engine that scores positions at a fixed depth (the side to move's view)."""

    def __init__(self, command):
        self.process = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.send("uci")
        self.send("isready")
        while self.process.stdout.readline().strip() != "readyok":
            pass

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def score(self, fen, depth):
        """Centipawns, or None for a mate score."""
        self.send("position fen " + fen)
        self.send("go depth %d" % depth)
        score = None
        while True:
            words = self.process.stdout.readline().split()
            if words and words[0] == "info" and "score" in words:
                i = words.index("score")
                score = int(words[i + 2]) if words[i + 1] == "cp" else None
            if words and words[0] == "bestmove":
                return score

    def close(self):
        self.send("quit")
        self.process.wait()


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--openings", default="bench/match/openings.epd", help="the openings widened (default %(default)s)")
    p.add_argument("--engine", default="/usr/games/stockfish", help="the reference engine's program (default %(default)s)")
    p.add_argument("--depth", type=int, default=10, help="reference search depth (default %(default)s)")
    p.add_argument("--plies", type=int, default=2, help="random plies added (default %(default)s)")
    p.add_argument("--per-opening", type=int, default=7, help="positions kept per opening at most (default %(default)s)")
    p.add_argument("--tries", type=int, default=40, help="random lines tried per opening at most (default %(default)s)")
    p.add_argument("--max-cp", type=int, default=80, help="largest kept score, in centipawns (default %(default)s)")
    p.add_argument("--seed", type=int, default=7, help="random seed (default %(default)s)")
    args = p.parse_args()

    rng = random.Random(args.seed)
    reference = Reference(args.engine)
    kept, seen = [], set()
    try:
        for line in open(args.openings):
            if line.startswith("#") or not line.strip():
                continue
            start = horvelrules.Position(" ".join(line.split()[:4]) + " 0 1")
            count = 0
            for _ in range(args.tries):
                if count >= args.per_opening:
                    break
                position = start
                for _ in range(args.plies):
                    position = position.play(rng.choice(position.legal_moves()))
                fen = " ".join(position.fen().split()[:4])
                if fen in seen:
                    continue
                score = reference.score(fen + " 0 1", args.depth)
                if score is not None and abs(score) <= args.max_cp:
                    seen.add(fen)
                    kept.append(fen)
                    count += 1
    finally:
        reference.close()
    print("# %s's openings each extended by %d random plies (seed %d), kept within %d cp at depth %d:"
          % (args.openings.split("/")[-1], args.plies, args.seed, args.max_cp, args.depth))
    print("# made by widen_openings.py; %d positions." % len(kept))
    for fen in kept:
        print(fen)
    print("%d positions kept" % len(kept), file=sys.stderr)


if __name__ == "__main__":
    main()
