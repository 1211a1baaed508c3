#!/usr/bin/env python3
"""One analysis session under the real xboard, on a virtual display.

xboard starts in analysis mode on a position from a file, the engine analyses for a while, and
xboard's debug log must then show the engine's thinking lines, every line of moves legal in the
position (checked with the independent rules model), and no move or claim from the engine.

Usage: analysis_session.py --engine PATH [--seconds N] [--keep DIR]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from horvelrules import Position

XBOARD = "/usr/games/xboard"
FEN = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4"
THINKING = re.compile(r"^(\d+) (-?\d+) (\d+) (\d+) (.+)$")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True)
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--keep")
    args = parser.parse_args()
    engine = os.path.realpath(args.engine)
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        enginedir = os.path.join(scratch, "engine")
        os.makedirs(enginedir)
        fen = os.path.join(scratch, "position.fen")
        with open(fen, "w") as f:
            f.write(FEN + "\n")
        debug = os.path.join(scratch, "xboard.debug")
        command = [
            "xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
            XBOARD, "-fcp", engine, "-fd", enginedir, "-initialMode", "Analysis",
            "-loadPositionFile", fen, "-debug", "-nameOfDebugFile", debug,
            "-saveSettingsOnExit", "false",
        ]
        with open(os.path.join(scratch, "xboard.out"), "w") as out:
            proc = subprocess.Popen(command, cwd=scratch, env=dict(os.environ, HOME=scratch),
                                    stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    start_new_session=True)
        time.sleep(args.seconds)
        if proc.poll() is not None:
            problems.append("xboard ended early (status %d)" % proc.returncode)
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()

        sent, thinking = [], 0
        if os.path.exists(debug):
            with open(debug, errors="replace") as f:
                for line in f:
                    m = re.match(r"\d+ >first : (.*)", line)
                    if m:
                        sent.append(m.group(1).strip())
                    m = re.match(r"\d+ <first : (.*)", line)
                    if not m:
                        continue
                    said = m.group(1).strip()
                    if said.startswith("move ") or "{" in said or said.startswith("Illegal"):
                        problems.append("engine said in analysis: %s" % said)
                    t = THINKING.match(said)
                    if not t:
                        continue
                    thinking += 1
                    p = Position(FEN)
                    for move in t.group(5).split():
                        if move not in p.legal_moves():
                            problems.append("illegal move %s in line: %s" % (move, said))
                            break
                        p = p.play(move)
        else:
            problems.append("no debug log")
        if "analyze" not in sent:
            problems.append("xboard never sent analyze (sent: %s)" % sent[:20])
        if thinking < 3:
            problems.append("only %d thinking lines in analysis" % thinking)
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for path in (debug, os.path.join(enginedir, "Horvel.log")):
                if os.path.exists(path):
                    shutil.copy(path, args.keep)
    print("analysis session: %d thinking lines" % thinking)
    for p in problems:
        print("  PROBLEM: %s" % p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
