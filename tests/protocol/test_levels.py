"""Play at a chosen strength (UCI_LimitStrength, UCI_Elo) as clients set it: a UCI GUI's
setoption, xboard's option command, and python-chess's configure() in both protocols (skipped
when python-chess is not at hand). Every move is checked with the independent rules model."""
import os
import re
import sys
import time
import unittest

from harness import Engine
from test_uci import UciTest, model

VENDOR = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "vendor", "python-chess"))
if os.path.isdir(VENDOR) and VENDOR not in sys.path:
    sys.path.append(VENDOR)
try:
    import chess
    import chess.engine
except ImportError:
    chess = None

MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
LEVEL_NODES_AT_1350 = 2000  # the weakest level's node budget (search/level.cpp)
UNWIND = 16  # nodes a search may still count while it unwinds after its budget is spent


class UciLevels(UciTest):
    def test_a_level_plays_alone_within_its_budget_and_takes_a_moment(self):
        e = self.engine
        for command in ("setoption name OwnBook value false", "setoption name Threads value 2",
                        "setoption name MultiPV value 1", "setoption name UCI_LimitStrength value true",
                        "setoption name UCI_Elo value 1350"):
            self.assertEqual([l for l in e.quiet_answer(command) if "opening book" not in l], [], command)
        position = "position fen " + MIDDLEGAME
        e.send(position, "go wtime 60000 btime 60000 winc 0 binc 0")
        _, _, infos, seconds = self.bestmove(position)
        self.assertLessEqual(self.total_nodes, LEVEL_NODES_AT_1350 + UNWIND)
        self.assertGreaterEqual(seconds, 0.8, "a level moved faster than a person reads the move")
        # It looks at several moves but shows the lines asked for: one, without multipv.
        self.assertTrue(infos)
        for line in infos:
            self.assertNotIn(" multipv ", line)
        # Without a clock it is not held back.
        e.send(position, "go nodes 100000")
        _, _, _, seconds = self.bestmove(position)
        self.assertLessEqual(self.total_nodes, LEVEL_NODES_AT_1350 + UNWIND)
        self.assertLess(seconds, 0.8)

    def test_set_during_a_search_it_plays_the_next_one(self):
        e = self.engine
        position = "position fen " + MIDDLEGAME
        e.send("setoption name OwnBook value false", position, "go infinite")
        e.until("info depth 3")
        e.send("setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1350",
               "setoption name UCI_Elo value 1000")
        # The good values are taken silently; the bad one is refused at once. The search goes on.
        refused = e.until("info string option")
        self.assertIn("takes a whole number from 1350 to 2250", refused[-1])
        self.assertFalse([l for l in refused if l.startswith("bestmove") or "nothing changed" in l and l != refused[-1]])
        e.send("stop")
        self.bestmove(position)
        e.send(position, "go nodes 100000")
        self.bestmove(position)
        self.assertLessEqual(self.total_nodes, LEVEL_NODES_AT_1350 + UNWIND, "the next search did not play at the level")
        # Off again: the node limit is the front end's alone.
        e.send("setoption name UCI_LimitStrength value false", position, "go nodes 20000")
        self.bestmove(position)
        self.assertGreater(self.total_nodes, LEVEL_NODES_AT_1350)


class XboardLevels(unittest.TestCase):
    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def test_options_bad_values_and_a_move_at_a_level(self):
        e = self.engine
        e.send("option UCI_Elo=1349", "option UCI_Elo=fast", "option UCI_LimitStrength=2",
               "option UCI_LimitStrength=1", "option UCI_Elo=1350", "new", "setboard " + MIDDLEGAME,
               "post", "level 0 1 0", "time 6000", "otim 6000", "go")
        thinking, move = [], None
        deadline = time.monotonic() + 10
        while move is None and time.monotonic() < deadline:
            line = e.read_line(10)
            if line and line.startswith("move "):
                move = line.split()[1]
            elif line:
                thinking.append(line)
        self.assertIn(move, model("position fen " + MIDDLEGAME).legal_moves())
        # The weakest level sees only a few plies.
        depths = [int(l.split()[0]) for l in thinking if re.match(r"^\d+ ", l)]
        self.assertTrue(depths)
        self.assertLessEqual(max(depths), 6)
        log = "\n".join(e.log())
        for value in ("1349", "fast"):
            self.assertIn('takes a whole number from 1350 to 2250, not "%s"; nothing changed' % value, log)
        self.assertIn('takes true or false, not "2"; nothing changed', log)


class Help(unittest.TestCase):
    def test_help_tells_the_range_the_options_take(self):
        import subprocess
        from harness import bare_engine
        text = " ".join(subprocess.run([bare_engine(), "--help"], capture_output=True, text=True, timeout=10).stdout.split())
        self.assertIn("UCI_LimitStrength", text)
        self.assertIn("UCI_Elo (1350 to 2250,", text)


@unittest.skipUnless(chess, "python-chess is not at hand")
class PythonChessLevels(unittest.TestCase):
    def play_at_level(self, popen):
        from harness import bare_engine
        engine = popen([bare_engine()])
        try:
            engine.configure({"UCI_LimitStrength": True, "UCI_Elo": 1500, "OwnBook": False})
            board = chess.Board(MIDDLEGAME)
            for _ in range(2):
                result = engine.play(board, chess.engine.Limit(white_clock=20, black_clock=20))
                self.assertIn(result.move, board.legal_moves)
                board.push(result.move)
            with self.assertRaises(chess.engine.EngineError):
                engine.configure({"UCI_Elo": 3000})
        finally:
            engine.quit()

    def test_uci(self):
        self.play_at_level(chess.engine.SimpleEngine.popen_uci)

    def test_xboard(self):
        self.play_at_level(chess.engine.SimpleEngine.popen_xboard)


if __name__ == "__main__":
    unittest.main()
