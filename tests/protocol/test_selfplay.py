"""The engine plays a whole game against itself, one engine pondering and one not, with real
clocks, as a front end would run it. Every move and every claim is checked by the independent
rules model, and the time each move costs beyond its allotment is measured from the logs."""
import os
import re
import sys
import time
import unittest

from horvelrules import Game
from harness import RESULT_LINE, Engine

# Black plays without its queen, so that the game reaches a result in reasonable time.
START = "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
BASE_MS = 4000          # per 40 moves
MOVES_PER_CONTROL = 40
MAX_PLIES = 600
# Slower builds (sanitizers) stretch every delay by this factor.
TIME_SCALE = float(os.environ.get("HORVEL_TIME_SCALE", "1"))


def check_claim(test, claim, game, claimer_is_white):
    """A result line must state what the rules say about the game as it stands."""
    outcome = game.outcome()
    white_to_move = game.position.white_to_move
    if "mates 1" in claim:
        test.assertEqual(outcome, "mate", claim)
        test.assertEqual(claim.startswith("1-0"), claimer_is_white, claim)
    elif "mated 0" in claim:
        test.assertEqual(outcome, "mate", claim)
        test.assertEqual(white_to_move, claimer_is_white, claim)
        test.assertEqual(claim.startswith("0-1"), claimer_is_white, claim)
    else:
        test.assertTrue(claim.startswith("1/2-1/2"), claim)
        code = re.search(r"\((\d+)\)\}$", claim).group(1)
        expected = {"1": "stalemate", "2": "repetition", "22": "repetition", "3": "fifty",
                    "33": "fifty", "4": "material", "44": "material"}[code]
        if expected == "repetition":
            test.assertGreaterEqual(game.repetitions(), 3, claim)
        elif expected == "fifty":
            test.assertGreaterEqual(game.position.halfmove, 100, claim)
        else:
            test.assertEqual(outcome, expected, claim)


def move_overheads(log):
    """Per searched move: the time from the start of the wait to the end of the search, beyond
    the wait the engine planned (the log's clock values, in ms)."""
    overheads = []
    start = wait = None
    for line in log:
        if line.startswith("M-WAIT "):
            start = int(line.split()[1])
        elif line.startswith("-M: wait ") and start is not None:
            wait = int(line.split()[2])
        elif line.startswith("-------------- STOPPED") and wait is not None:
            overheads.append(int(line[len("-------------- STOPPED"):]) - start - wait)
            start = wait = None
    return overheads


class SelfPlay(unittest.TestCase):
    def test_complete_game_with_real_clocks(self):
        engines = {True: Engine(), False: Engine()}
        try:
            self.play(engines)
        finally:
            for e in engines.values():
                e.close()

    def play(self, engines):
        engines[True].send("hard")
        engines[False].send("easy")
        for e in engines.values():
            e.send("level %d 0:%02d 0" % (MOVES_PER_CONTROL, BASE_MS // 1000), "setboard " + START, "ping 1")
        # The clocks start once both are set up (a first setup fills the table).
        for e in engines.values():
            self.assertEqual(e.read_line(), "pong 1")
        game = Game(START)
        clocks = {True: BASE_MS, False: BASE_MS}
        moves_made = {True: 0, False: 0}
        started = {True: False, False: False}
        wall_overheads = []
        claim = None
        last_move = None
        white = True
        while claim is None:
            self.assertLess(len(game.moves), MAX_PLIES, "no result after %d plies" % MAX_PLIES)
            engine = engines[white]
            lines = ["time %d" % (clocks[white] // 10), "otim %d" % (clocks[not white] // 10)]
            if last_move:
                lines.append(last_move)
            if not started[white]:
                lines.append("go")
                started[white] = True
            clock_cs = clocks[white] // 10
            sent = time.monotonic()
            engine.send(*lines)
            line = engine.read_line(timeout=30)
            elapsed = int((time.monotonic() - sent) * 1000)
            self.assertIsNotNone(line, "no answer after %s" % game.moves)
            if RESULT_LINE.match(line):
                check_claim(self, line, game, white)
                claim = line
                break
            self.assertTrue(line.startswith("move "), line)
            last_move = line.split()[1]
            game.play(last_move)
            clocks[white] -= elapsed
            self.assertGreater(clocks[white], 0, "lost on time after %s" % game.moves)
            allotment = (clock_cs - 100 if clock_cs >= 200 else clock_cs) // MOVES_PER_CONTROL * 10
            wall_overheads.append(elapsed - allotment)
            moves_made[white] += 1
            if moves_made[white] % MOVES_PER_CONTROL == 0:
                clocks[white] += BASE_MS
            # A claim follows its move at once.
            follow = engine.read_line(timeout=0.5 if game.outcome() else 0.05)
            if follow is not None:
                self.assertRegex(follow, RESULT_LINE)
                check_claim(self, follow, game, white)
                claim = follow
            white = not white

        logs = {}
        for side, e in engines.items():
            status, seconds = e.quit()
            self.assertEqual(status, 0)
            self.assertLess(seconds, 1.0)
            logs[side] = e.log()
        self.assertTrue(any(l.startswith("-ponder move: ") for l in logs[True]))
        self.assertFalse(any(l.startswith("-ponder move: ") for l in logs[False]))
        overheads = move_overheads(logs[True]) + move_overheads(logs[False])
        sys.stderr.write("\nself-play: %d plies, %s; move overhead from the logs: worst %d ms, "
                         "median %d ms over %d searched moves; wall clock beyond the allotment: "
                         "worst %d ms\n" % (len(game.moves), claim, max(overheads),
                                            sorted(overheads)[len(overheads) // 2], len(overheads),
                                            max(wall_overheads)))
        # Within a few milliseconds on an idle machine; the bounds leave room for a busy one.
        self.assertLess(max(overheads), 150 * TIME_SCALE)
        self.assertLess(max(wall_overheads), 250 * TIME_SCALE)


if __name__ == "__main__":
    unittest.main()
