"""What a front end may do in the middle of a game: change a setting while the engine waits for
the opponent or ponders, switch the style, turn the book off, ask for a hint while several lines
are analysed, end its lines in CR LF. The game goes on, and what the engine says stays true."""
import re
import time
import unittest

from harness import Engine
from horvelrules import Position
from test_uci import UciEngine

# A middlegame out of any book, whose searches are quick.
MIDDLEGAME = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5"
# Black mates in two (g2g1+ Kxg1, then the rook on f1).
MATE_IN_TWO = "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1"
# White wins the queen at once: every other move is far worse.
QUEEN_HANGS = "4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1"
SCORE = re.compile(r" score (cp|mate) (-?\d+) ")


def engine_move(test, e, timeout=10.0):
    """The move of the next "move" line, skipping hints and thinking output."""
    deadline = time.monotonic() + timeout
    while True:
        line = e.read_line(max(0.0, deadline - time.monotonic()))
        test.assertIsNotNone(line, "no move")
        if line.startswith("move "):
            return line.split()[1]


class XboardMidgame(unittest.TestCase):
    def test_a_setting_between_moves_keeps_the_engine_playing(self):
        # xboard sends "cores" and "option" whenever the user changes a setting; a bad value is
        # refused. Neither may leave the engine in force mode: it must answer the next move.
        settings = ["cores 1", "memory 40", "option MultiPV=2", "option Style=Strong", "option Clear Hash",
                    "option OwnBook=0", "option MultiPV=abc", "memory 0"]
        for pondering in ("easy", "hard"):
            for setting in settings:
                with self.subTest(setting=setting, pondering=pondering):
                    e = Engine()
                    try:
                        e.send("setboard " + MIDDLEGAME, pondering, "sd 3", "go")
                        position = Position(MIDDLEGAME)
                        position = position.play(engine_move(self, e))
                        e.send(setting)
                        reply = position.legal_moves()[0]
                        position = position.play(reply)
                        e.send(reply)
                        self.assertIn(engine_move(self, e), position.legal_moves())
                        self.assertEqual(e.quit()[0], 0)
                    finally:
                        e.close()

    def test_own_book_off_plays_no_book_move(self):
        e = Engine(book=True)
        try:
            e.send("option OwnBook=0", "new", "sd 2", "go")
            self.assertIn(engine_move(self, e), Position().legal_moves())
            log = e.log()
            self.assertFalse(any(l.startswith("-M: move(book)") for l in log), log)
            self.assertTrue(any(l.startswith("-FEN:") for l in log), "the move was searched")
        finally:
            e.close()

    def test_hint_in_analysis_of_several_lines_names_the_best(self):
        # Each iteration shows three lines, best first. A hint asked right after the third is
        # the first line's move, not the third's.
        e = Engine()
        try:
            e.send("option MultiPV=3", "setboard " + MIDDLEGAME, "post", "analyze")
            best = {}  # depth -> the move of its first line
            last = None
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                line = e.read_line(1)
                if not line or not re.match(r"^\d+ ", line):
                    continue
                depth, move = int(line.split()[0]), line.split()[4]
                best.setdefault(depth, move)
                last = (depth, move)
                if depth >= 5 and move != best[depth]:
                    break
            self.assertIsNotNone(last, "no thinking output")
            e.send("hint")
            while True:
                line = e.read_line(3)
                self.assertIsNotNone(line, "no hint")
                if line.startswith("Hint: "):
                    break
                if re.match(r"^\d+ ", line):
                    best.setdefault(int(line.split()[0]), line.split()[4])
            self.assertIn(line.split()[1], {best[d] for d in best if d >= last[0]}, (line, last, best))
            e.send("exit")
        finally:
            e.close()

    def test_lines_ending_in_crlf(self):
        e = Engine()
        try:
            e.proc.stdin.write("option MultiPV=2\r\nping 4\r\n")
            e.proc.stdin.flush()
            self.assertEqual(e.read_line(), "pong 4")
            log = e.log()
            self.assertIn("-M: option MultiPV 2", log)
            self.assertFalse(any("refused" in l for l in log), log)
        finally:
            e.close()


class UciMidgame(unittest.TestCase):
    def mate_in(self, e, depth):
        """The last score of a search to depth, as ("mate"|"cp", value)."""
        e.send("position fen " + MATE_IN_TWO, "go depth %d" % depth)
        scores = [SCORE.search(l).groups() for l in e.until("bestmove") if SCORE.search(l)]
        return scores[-1]

    def test_a_style_switch_keeps_mate_distances(self):
        # The two styles keep mate scores in the table in forms of their own; after a switch
        # the other style must not read a mate in two as a mate in one.
        for first, second in (("Strong", "Classic"), ("Classic", "Strong")):
            with self.subTest(first=first, second=second):
                e = UciEngine()
                try:
                    e.send("setoption name Style value " + first)
                    self.assertEqual(self.mate_in(e, 10), ("mate", "2"))
                    e.send("setoption name Style value " + second)
                    self.assertEqual(self.mate_in(e, 6), ("mate", "2"))
                finally:
                    e.close()


if __name__ == "__main__":
    unittest.main()
