"""Threads, table size and several lines, as the clients people use set them: the xboard
features and options python-chess's xboard client needs (it refuses an engine without ping),
and the UCI options every GUI and python-chess look for. Every line of analysis and every move
is checked with the independent rules model."""
import os
import re
import shlex
import subprocess
import tempfile
import time
import unittest

from horvelrules import START_FEN, Position
from harness import Engine, bare_engine
from test_uci import FINAL_INFO, START, UciEngine, model

MIDDLEGAME = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4"
UCI_INFO = re.compile(r"^info depth (\d+)( multipv (\d+))? score (cp -?\d+|mate -?\d+) nodes (\d+) nps \d+ "
                      r"time \d+ pv (.+)$")
THINKING = re.compile(r"^(\d+) (-?\d+) (\d+) (\d+) (.+)$")


def legal_line(test, position, moves):
    p = position
    for move in moves:
        test.assertIn(move, p.legal_moves(), moves)
        p = p.play(move)


class XboardClient(unittest.TestCase):
    """What python-chess's xboard client does: it reads the features up to done=1 (each line
    split as a shell splits words), requires ping and setboard, and pings after every move and
    after leaving analysis."""

    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def test_features_between_done_and_done(self):
        with tempfile.TemporaryDirectory() as workdir:
            proc = subprocess.run([bare_engine()], cwd=workdir, input="xboard\nprotover 2\nquit\n",
                                  capture_output=True, text=True, timeout=10)
        features, options = [], []
        for line in proc.stdout.split("\n"):
            if line.startswith("feature "):
                for word in shlex.split(line.split(" ", 1)[1]):
                    key, value = word.split("=", 1)
                    (options if key == "option" else features).append(value if key == "option" else (key, value))
        self.assertEqual(features[0], ("done", "0"))
        self.assertEqual(features[-1], ("done", "1"))
        found = dict(features[1:-1])
        for key, value in (("ping", "1"), ("setboard", "1"), ("memory", "1"), ("smp", "1")):
            self.assertEqual(found.get(key), value, key)
        self.assertRegex(found.get("myname", ""), r"^Horvel \d+\.\d+\.\d+$")
        for option in ("MultiPV -spin 1 1 64", "OwnBook -check 1", "Clear Hash -button",
                       "Move Overhead -spin 50 0 5000"):
            self.assertIn(option, options)

    def test_play_and_analyse_with_pings(self):
        e = self.engine
        # play: a new game from a position, the moves, a time limit, then "go"; a ping after
        # the move must be answered once the move is out.
        e.send("new", "force", "setboard " + MIDDLEGAME, "st 0.2", "time 1000", "otim 1000", "nopost", "easy", "go")
        line = e.read_line(5)
        self.assertTrue(line.startswith("move "), line)
        self.assertIn(line.split()[1], Position(MIDDLEGAME).legal_moves())
        e.send("ping 17")
        self.assertEqual(e.read_line(), "pong 17")
        # analyse: post and analyze, thinking lines, then ".", "exit" and a final ping.
        e.send("new", "force", "e2e4", "post", "analyze")
        after = Position(START_FEN).play("e2e4")
        deadline = time.monotonic() + 3
        lines = []
        while time.monotonic() < deadline and len(lines) < 3:
            line = e.read_line(3)
            m = THINKING.match(line or "")
            if m:
                legal_line(self, after, m.group(5).split())
                lines.append(line)
        self.assertTrue(lines)
        e.send(".", "exit", "ping 18")
        while True:
            line = e.read_line(5)
            self.assertIsNotNone(line)
            if line == "pong 18":
                break
        e.send("ping 19")
        self.assertEqual(e.read_line(), "pong 19")

    def test_memory_cores_and_options(self):
        e = self.engine
        # More threads than twice the machine's are refused too.
        refused = ["memory 0", "memory abc", "cores 0", "cores 100000", "cores %d" % (2 * os.cpu_count() + 1),
                   "option MultiPV=0",
                   "option MultiPV=abc", "option Nonsense=3", "option OwnBook=2", "option Move Overhead=5001",
                   "option Move Overhead=-1"]
        e.send(*refused, "ping 1")
        self.assertEqual(e.read_line(), "pong 1")
        log = e.log()
        self.assertEqual(len([l for l in log if "refused" in l or "needs a number" in l]), len(refused), log)
        # Good values: two threads, two lines in analysis, the table cleared.
        e.send("cores 2", "option MultiPV=2", "option Clear Hash", "new", "force", "setboard " + MIDDLEGAME,
               "post", "analyze")
        firsts = {}
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            m = THINKING.match(e.read_line(5) or "")
            if not m:
                continue
            legal_line(self, Position(MIDDLEGAME), m.group(5).split())
            firsts.setdefault(int(m.group(1)), set()).add(m.group(5).split()[0])
            if any(len(moves) >= 2 for depth, moves in firsts.items() if depth >= 4):
                break
        self.assertTrue(any(len(moves) >= 2 for moves in firsts.values()), firsts)
        e.send("exit", "option MultiPV=1", "cores 1", "new", "force", "setboard " + MIDDLEGAME, "nopost",
               "st 0.2", "go")
        line = e.read_line(5)
        while line is not None and THINKING.match(line):  # the analysis's last lines
            line = e.read_line(5)
        self.assertTrue(line.startswith("move "), line)
        self.assertIn(line.split()[1], Position(MIDDLEGAME).legal_moves())


class UciClient(unittest.TestCase):
    """What GUIs and python-chess's UCI client do with Hash, Threads and MultiPV."""

    def setUp(self):
        self.engine = UciEngine()

    def tearDown(self):
        self.engine.close()

    def search(self, position, go):
        """The info lines and the bestmove of one search, checked against the rules model."""
        e = self.engine
        e.send(position, go)
        lines = e.until("bestmove", 30)
        infos = [UCI_INFO.match(l) for l in lines if UCI_INFO.match(l)]
        for m in infos:
            legal_line(self, model(position), m.group(6).split())
        self.assertTrue(FINAL_INFO.match(lines[-2]), lines[-2])
        move = lines[-1].split()[1]
        self.assertIn(move, model(position).legal_moves())
        return infos, move, int(FINAL_INFO.match(lines[-2]).group(1))

    def test_multipv_lines_each_with_its_own_move(self):
        e = self.engine
        e.send("setoption name OwnBook value false")
        for style in ("Classic", "Strong"):
            with self.subTest(style=style):
                e.send("setoption name Style value " + style, "setoption name MultiPV value 3")
                infos, move, _ = self.search(START + " moves e2e4", "go depth 6")
                by_depth = {}
                for m in infos:
                    self.assertIsNotNone(m.group(3), m.group(0))
                    by_depth.setdefault(int(m.group(1)), {})[int(m.group(3))] = m
                deepest = max(by_depth)
                for depth, lines in by_depth.items():
                    self.assertEqual(sorted(lines), [1, 2, 3], depth)
                    firsts = [lines[k].group(6).split()[0] for k in (1, 2, 3)]
                    self.assertEqual(len(set(firsts)), 3, firsts)
                self.assertEqual(move, by_depth[deepest][1].group(6).split()[0])
                # One line again: no multipv field.
                e.send("setoption name MultiPV value 1")
                infos, _, _ = self.search(START + " moves e2e4", "go depth 5")
                self.assertTrue(all(m.group(3) is None for m in infos))

    def test_two_threads_search_and_count_together(self):
        e = self.engine
        e.send("setoption name OwnBook value false", "setoption name Threads value 2",
               "setoption name Hash value 32")
        e.send("isready")
        self.assertEqual(e.until("readyok")[-1], "readyok")
        _, _, nodes = self.search("position fen " + MIDDLEGAME, "go nodes 300000")
        # The budget is kept at checkpoints adding up both threads: a little over it at most.
        self.assertTrue(300000 <= nodes < 330000, nodes)
        infos, _, _ = self.search("position fen " + MIDDLEGAME, "go movetime 500")
        self.assertTrue(infos)

    def test_options_wait_for_the_search(self):
        e = self.engine
        e.send("setoption name OwnBook value false", START, "go infinite")
        time.sleep(0.2)
        e.send("setoption name Threads value 2", "isready")
        lines = e.until("readyok")
        self.assertTrue(any(l.startswith("info string options cannot change") for l in lines), lines)
        e.send("stop")
        self.assertTrue(e.until("bestmove")[-1].startswith("bestmove "))


if __name__ == "__main__":
    unittest.main()
