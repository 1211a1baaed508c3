"""The UCI protocol over pipes: handshake and options, positions, every form of go, stop,
pondering, quit and malformed input. Every bestmove (and its ponder move) is checked against
the independent rules model, and no line meant for an xboard front end may appear."""
import os
import re
import time
import unittest

from horvelrules import Position
from harness import Engine, book_path

IDENTITY = [
    "id name Horvel 1.1.0",
    "id author The Horvel developers",
    # the largest table depends on the machine's memory
    re.compile(r"^option name Hash type spin default 18 min 1 max \d+$"),
    # at most twice the machine's hardware threads
    re.compile(r"^option name Threads type spin default 1 min 1 max \d+$"),
    "option name MultiPV type spin default 1 min 1 max 64",
    "option name Clear Hash type button",
    "option name Ponder type check default false",
    "option name OwnBook type check default true",
    "option name UCI_Chess960 type check default false",
    "option name Style type combo default Classic var Classic var Strong",
    "option name Move Overhead type spin default 50 min 0 max 5000",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1800 min 1350 max 2250",
    "uciok",
]
# What only an xboard front end may see: moves, claims, features, errors, thinking output.
XBOARD_LINE = re.compile(r"^(move |feature |tellusererror|Illegal move|Error|Hint:|pong |stat01:|"
                         r"(1-0|0-1|1/2-1/2) \{|-?\d+ -?\d+ \d+ \d+)")
INFO_LINE = re.compile(r"^info depth (\d+) score (cp -?\d+|mate -?\d+) nodes (\d+) nps \d+ time \d+( pv( \S+)+)?$")
# After the search, before its bestmove: what it searched in all.
FINAL_INFO = re.compile(r"^info nodes (\d+) nps \d+ time \d+$")

# The most a quit in the middle of a search may take.
QUIT_SECONDS = 2.0

START = "position startpos"
AFTER_E4 = "position startpos moves e2e4"
MATED = "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"
STALEMATE = "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"
MATE_IN_ONE = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"


def model(command):
    """The rules model's position for a "position" command."""
    words = command.split()
    moves_at = words.index("moves") if "moves" in words else len(words)
    position = Position() if words[1] == "startpos" else Position(" ".join(words[2:moves_at]))
    for move in words[moves_at + 1:]:
        assert move in position.legal_moves(), move
        position = position.play(move)
    return position


class UciEngine(Engine):
    def handshake(self):
        self.send("uci")
        self.assert_lines(IDENTITY)

    def read_line(self, timeout=10.0):
        line = super().read_line(timeout)
        if line is not None and XBOARD_LINE.match(line):
            raise AssertionError("xboard line in UCI mode: %r" % line)
        return line

    def assert_lines(self, wanted):
        """The next lines, each equal to its wanted text or matching its pattern."""
        got = [self.read_line() for _ in wanted]
        for w, g in zip(wanted, got):
            if not (w.match(g or "") if isinstance(w, re.Pattern) else w == g):
                raise AssertionError("expected %r, got %r" % (wanted, got))

    def until(self, prefix, timeout=10.0):
        """The lines up to the first starting with prefix (included); AssertionError when none came."""
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            line = self.read_line(max(0.0, deadline - time.monotonic()))
            if line is None:
                raise AssertionError("no %r within %.1f s after %r" % (prefix, timeout, lines))
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def no_bestmove_for(self, seconds):
        """Reads for seconds; only info lines may come. Returns them."""
        deadline = time.monotonic() + seconds
        lines = []
        while time.monotonic() < deadline:
            line = self.read_line(max(0.0, deadline - time.monotonic()))
            if line is not None and not line.startswith("info "):
                raise AssertionError("unexpected %r" % line)
            if line is not None:
                lines.append(line)
        return lines

    def quiet_answer(self, command):
        """The lines a command answers with, up to the readyok of an isready sent after it."""
        self.send(command, "isready")
        return self.until("readyok")[:-1]


class UciTest(unittest.TestCase):
    def setUp(self):
        self.engine = UciEngine()

    def tearDown(self):
        self.engine.close()

    def bestmove(self, position_command, timeout=10.0):
        """Reads up to the bestmove; checks it and its ponder move against the rules model.
        Returns (move, ponder, info lines, seconds taken)."""
        start = time.monotonic()
        lines = self.engine.until("bestmove", timeout)
        elapsed = time.monotonic() - start
        infos = [l for l in lines[:-1] if not l.startswith("info string ")]
        # A search ends with its total, right before the bestmove.
        totals = [FINAL_INFO.match(l) for l in infos if FINAL_INFO.match(l)]
        self.total_nodes = int(totals[-1].group(1)) if totals else None
        if totals:
            self.assertTrue(FINAL_INFO.match(infos[-1]), infos[-1])
        infos = [l for l in infos if not FINAL_INFO.match(l)]
        for line in infos:
            self.assertRegex(line, INFO_LINE)
        words = lines[-1].split()
        self.assertIn(len(words), (2, 4), lines[-1])
        move, ponder = words[1], words[3] if len(words) == 4 else None
        position = model(position_command)
        legal = position.legal_moves()
        if not legal:
            self.assertEqual((move, ponder), ("0000", None))
        else:
            self.assertIn(move, legal)
            if ponder:
                self.assertEqual(words[2], "ponder")
                self.assertIn(ponder, position.play(move).legal_moves())
        return move, ponder, infos, elapsed

    def go(self, position_command, go_command, timeout=10.0):
        self.engine.send(position_command, go_command)
        return self.bestmove(position_command, timeout)


class Handshake(UciTest):
    def most_threads(self):
        """The Threads option's maximum: more than twice the machine's threads would only take
        turns on its cores."""
        lines = self.engine.quiet_answer("uci")
        most = int([l for l in lines if l.startswith("option name Threads ")][0].split()[-1])
        self.assertLessEqual(most, 2 * os.cpu_count())
        return most

    def test_identity_again_and_isready(self):
        # The start-up may tell of a missing book; then isready has nothing before readyok, and
        # a second uci is answered as the first.
        e = self.engine
        e.send("isready")
        self.assertTrue(all(l.startswith("info string ") for l in e.until("readyok")[:-1]))
        e.send("isready")
        self.assertEqual(e.until("readyok"), ["readyok"])
        got = e.quiet_answer("uci")
        self.assertEqual(len(got), len(IDENTITY), got)
        for wanted, line in zip(IDENTITY, got):
            if isinstance(wanted, re.Pattern):
                self.assertRegex(line, wanted)
            else:
                self.assertEqual(line, wanted)

    def test_options(self):
        # A wrong name or value is told and changes nothing; a right one is silent.
        most = self.most_threads()
        cases = [
            ("setoption name Hashes value 16", "unknown option"),
            ("setoption name OwnBook value maybe", "takes true or false"),
            ("setoption name Ponder", "takes true or false"),
            ("setoption", "unknown option"),
            ("setoption name Hash value 0", "takes a whole number from 1 to"),
            ("setoption name Hash value -5", "takes a whole number from 1 to"),
            ("setoption name Hash value 1e9", "takes a whole number from 1 to"),
            ("setoption name Hash value 999999999999", "takes a whole number from 1 to"),
            ("setoption name Hash value abc", "takes a whole number from 1 to"),
            ("setoption name Threads value 0", "takes a whole number from 1 to %d" % most),
            ("setoption name Threads value %d" % (most + 1), "takes a whole number from 1 to %d" % most),
            ("setoption name Threads value 100000", "takes a whole number from 1 to"),
            ("setoption name MultiPV value 65", "takes a whole number from 1 to 64"),
            ("setoption name Ponder value true", None),
            ("setoption name ownbook value FALSE", None),
            ("setoption name Hash value 16", None),
            ("setoption name Threads value 2", None),
            ("setoption name MultiPV value 2", None),
            ("setoption name Clear Hash", None),
            ("setoption name Style value Fast", "takes Classic or Strong"),
            ("setoption name Style", "takes Classic or Strong"),
            ("setoption name Style value strong", None),
            ("setoption name Style value Classic", None),
            ("setoption name Move Overhead value 5001", "takes a whole number from 0 to 5000"),
            ("setoption name Move Overhead value -1", "takes a whole number from 0 to 5000"),
            ("setoption name move overhead value 0", None),
            ("setoption name Move Overhead value 5000", None),
            ("setoption name UCI_Elo value 1349", "takes a whole number from 1350 to 2250"),
            ("setoption name UCI_Elo value 2251", "takes a whole number from 1350 to 2250"),
            ("setoption name UCI_Elo value 1800.5", "takes a whole number from 1350 to 2250"),
            ("setoption name UCI_Elo value strong", "takes a whole number from 1350 to 2250"),
            ("setoption name UCI_Elo", "takes a whole number from 1350 to 2250"),
            ("setoption name UCI_LimitStrength value yes", "takes true or false"),
            ("setoption name UCI_Elo value 1350", None),
            ("setoption name uci_elo value 2250", None),
            ("setoption name UCI_LimitStrength value true", None),
            ("setoption name UCI_LimitStrength value false", None),
        ]
        for command, told in cases:
            with self.subTest(command=command):
                lines = [l for l in self.engine.quiet_answer(command) if "opening book" not in l]
                if told:
                    self.assertEqual(len(lines), 1, lines)
                    self.assertTrue(lines[0].startswith("info string ") and told in lines[0], lines)
                else:
                    self.assertEqual(lines, [])


class Positions(UciTest):
    def test_moves_of_every_kind_are_applied(self):
        cases = [
            # en passant, then both sides castle short
            "position startpos moves e2e4 g8f6 e4e5 d7d5 e5d6 e7d6 g1f3 f8e7 f1e2 e8g8 e1g1",
            "position fen r3k3/8/1P6/8/8/8/8/4K2R w Kq - 0 1 moves e1g1 e8c8",
            "position fen 8/P6k/8/8/8/8/6K1/8 w - - 0 1 moves a7a8q h7g6",
            "position fen 8/8/8/8/8/4k3/1p6/4K3 b - - 0 1 moves b2b1n",
        ]
        for command in cases:
            with self.subTest(command=command):
                self.go(command, "go depth 3")

    def test_a_bad_position_changes_nothing(self):
        # Black is to move after 1. e4; every bad command leaves that position, whatever it
        # would have played or set up before its fault.
        cases = [
            ("position startpos moves d2d4 d7d5 e2e5", "e2e5"),
            ("position startpos moves d2d4 d7d5 zz12", "zz12"),
            # a promotion letter only on a pawn reaching its last rank, and nothing after it
            ("position startpos moves g1f3q", "g1f3q"),
            ("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1q", "e1g1q"),
            ("position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8qq", "b7b8qq"),
            ("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves d2d4 d7d5 e1e3", "e1e3"),
            ("position fen 8/8/8/8/8/8/8/8 w - - 0 1", "FEN not accepted"),
            ("position fen", "FEN not accepted"),
            ("position", "startpos or fen"),
        ]
        e = self.engine
        e.quiet_answer(AFTER_E4)
        for command, told in cases:
            with self.subTest(command=command):
                lines = e.quiet_answer(command)
                self.assertTrue(any(l.startswith("info string ") and told in l for l in lines), lines)
                e.send("go depth 3")
                self.bestmove(AFTER_E4)
        self.go("position startpos moves e2e4 e7e5", "go depth 3")

    def test_input_is_echoed_printable_and_whole(self):
        # A NUL or a control character in a command neither ends the told line early nor
        # breaks it; the log shows the same.
        cases = [  # command, the info string, a log line
            ("position fen 8/8/8/8/8/8/8/8\0zz w - - 0 1",
             "FEN not accepted: 8/8/8/8/8/8/8/8\\x00zz w - - 0 1; position unchanged",
             "::cmd:: 8/8/8/8/8/8/8/8\\x00zz"),
            ("position startpos moves e2e4 e7\x01e5", "illegal move e7\\x01e5; position unchanged",
             "::cmd:: e7\\x01e5"),
        ]
        e = self.engine
        e.quiet_answer(AFTER_E4)
        for command, told, logged in cases:
            with self.subTest(command=command):
                lines = [l for l in e.quiet_answer(command) if "opening book" not in l]
                self.assertEqual(lines, ["info string " + told])
                log = e.log()
                self.assertIn("-M: " + told, log)
                self.assertIn(logged, log)
        e.send("go depth 3")
        self.bestmove(AFTER_E4)


class Go(UciTest):
    def test_every_form_of_go(self):
        # (position, go, fewest seconds, most seconds, allowed answers)
        cases = [
            (START, "go depth 3", 0, 5, None),
            (START, "go nodes 3000", 0, 5, None),
            (START, "go movetime 400", 0.25, 2, None),  # less a fifth and the move overhead
            # the clock of the side to move: Black's 300 ms, not White's minutes
            (AFTER_E4, "go wtime 600000 btime 300", 0, 1, None),
            # moves to go share the clock: 2 s left for 2 moves gives about a second
            (START, "go wtime 3000 btime 3000 movestogo 2", 0.7, 2.5, None),
            (START, "go wtime 2000 btime 2000 winc 100 binc 100", 0, 1.5, None),
            (START, "go searchmoves a2a3 h2h4 depth 4", 0, 5, {"a2a3", "h2h4"}),
            # depth 1 still runs the first iteration: the mate in one is found
            (MATE_IN_ONE, "go depth 1", 0, 5, {"a1a8"}),
            # a bad number leaves its field out, the rest still counts
            (START, "go depth zz nodes 2000", 0, 5, None),
            (START, "go movetime -5 depth 3", 0, 5, None),
        ]
        for position, go, fewest, most, allowed in cases:
            with self.subTest(go=go, position=position):
                move, _, infos, seconds = self.go(position, go, timeout=most + 5)
                self.assertGreaterEqual(seconds, fewest)
                self.assertLessEqual(seconds, most)
                if allowed:
                    self.assertIn(move, allowed)
                depths = [int(INFO_LINE.match(l).group(1)) for l in infos]
                nodes = [int(INFO_LINE.match(l).group(3)) for l in infos]
                if "depth 3" in go:
                    self.assertTrue(all(d <= 3 for d in depths), infos)
                if "nodes" in go:
                    self.assertTrue(all(n <= 3000 for n in nodes), infos)

    def test_move_overhead_comes_off_the_move_time(self):
        self.engine.send("setoption name OwnBook value false", "setoption name Move Overhead value 600")
        _, _, _, seconds = self.go(START, "go movetime 1000")
        self.assertLess(seconds, 0.7)

    def test_node_budget_and_the_ponder_move_of_the_last_line(self):
        # Twice from the same position (the second starts from the table): each searches about
        # the nodes asked for and says so last; the ponder move is its last line's second move.
        self.engine.send("setoption name OwnBook value false")
        for _ in range(2):
            move, ponder, infos, _ = self.go(START + " moves e2e4 e7e5", "go nodes 100000")
            self.assertTrue(100000 <= self.total_nodes < 101000, self.total_nodes)
            lines = [l.split(" pv ")[1].split() for l in infos if " pv " in l]
            if ponder and len(lines[-1]) > 1:
                self.assertEqual([move, ponder], lines[-1][:2])

    def test_searchmoves_outside_the_tables_best_move(self):
        # The table already holds the root's best move from a deeper search: a search restricted
        # to one other move must still answer that move.
        first, _, _, _ = self.go(START, "go depth 5")
        other = "a2a3" if first != "a2a3" else "h2h3"
        move, _, _, _ = self.go(START, "go searchmoves %s depth 5" % other)
        self.assertEqual(move, other)

    def test_infinite_answers_isready_and_waits_for_stop(self):
        e = self.engine
        e.send(START, "go infinite")
        e.no_bestmove_for(1.0)
        e.send("isready")
        start = time.monotonic()
        e.until("readyok", timeout=1.0)
        self.assertLess(time.monotonic() - start, 0.5)
        e.send("stop")
        _, _, _, seconds = self.bestmove(START, timeout=2.0)
        self.assertLess(seconds, 1.0)

    def test_no_legal_move(self):
        for position in (MATED, STALEMATE):
            for go in ("go depth 3", "go wtime 1000 btime 1000"):
                with self.subTest(position=position, go=go):
                    self.go(position, go)
            with self.subTest(position=position, go="go infinite"):
                # The search has nothing to do, yet the bestmove waits for stop.
                self.engine.send(position, "go infinite")
                self.engine.no_bestmove_for(0.5)
                self.engine.send("stop")
                self.bestmove(position)

    def test_book_move_at_once_unless_own_book_is_off(self):
        if not book_path():
            self.skipTest("no book built")
        e = UciEngine(book=True)
        try:
            e.send("ucinewgame", START, "go wtime 60000 btime 60000")
            lines = e.until("bestmove", timeout=2.0)
            self.assertFalse(any(l.startswith("info depth") for l in lines), lines)
            self.assertIn(lines[-1].split()[1], Position().legal_moves())
            self.assertTrue(any(l.startswith("-M: move(book): ") for l in e.log()))
            e.send("setoption name OwnBook value false", "ucinewgame", START, "go wtime 2000 btime 2000")
            lines = e.until("bestmove")
            self.assertTrue(any(l.startswith("info depth") for l in lines), lines)
        finally:
            e.close()


class Pondering(UciTest):
    PONDER_POSITION = "position startpos moves e2e4 e7e5"

    def test_ponder_hit_goes_on_with_the_clock_of_its_go(self):
        e = self.engine
        # 20 s on the clock: about half a second for the move, counted from the go.
        e.send(self.PONDER_POSITION, "go ponder wtime 20000 btime 20000")
        e.no_bestmove_for(0.8)
        e.send("ponderhit")
        _, _, _, seconds = self.bestmove(self.PONDER_POSITION, timeout=3.0)
        self.assertLess(seconds, 0.5)

    def test_ponder_hit_after_the_search_ended_by_itself(self):
        e = self.engine
        e.send(MATE_IN_ONE, "go ponder wtime 60000 btime 60000")
        infos = e.no_bestmove_for(0.5)
        self.assertIn(" score mate 1 ", infos[-1])
        e.send("ponderhit")
        move, _, _, _ = self.bestmove(MATE_IN_ONE)
        self.assertEqual(move, "a1a8")

    def test_ponder_miss(self):
        e = self.engine
        e.send(self.PONDER_POSITION, "go ponder wtime 60000 btime 60000")
        e.no_bestmove_for(0.5)
        e.send("stop")
        _, _, _, seconds = self.bestmove(self.PONDER_POSITION, timeout=2.0)
        self.assertLess(seconds, 1.0)
        self.go("position startpos moves e2e4 c7c5", "go wtime 1000 btime 1000")


class Ending(unittest.TestCase):
    def test_quit_or_end_of_input_mid_search(self):
        for go in ("go infinite", "go ponder wtime 100000 btime 100000", "go wtime 600000 btime 600000"):
            for end in ("quit", "end of input"):
                with self.subTest(go=go, end=end):
                    e = UciEngine()
                    try:
                        e.send(START, go)
                        e.no_bestmove_for(0.3)
                        start = time.monotonic()
                        if end == "quit":
                            e.send("quit")
                        else:
                            e.proc.stdin.close()
                        status = e.proc.wait(timeout=10.0)
                        self.assertEqual(status, 0)
                        # A quit that waited for the search would take minutes; a second
                        # is added by ThreadSanitizer at the exit of a process whose input
                        # reader is still blocked.
                        self.assertLess(time.monotonic() - start, QUIT_SECONDS)
                    finally:
                        e.close()

    def test_unknown_words_are_logged_and_ignored(self):
        e = UciEngine()
        try:
            lines = e.quiet_answer("xyzzy 12")
            lines += e.quiet_answer("debug on")
            lines += e.quiet_answer("register later")
            self.assertEqual([l for l in lines if "opening book" not in l], [])
            e.send(START, "go depth 2")
            e.until("bestmove")
            log = e.log()
            for word in ("::cmd:: uci", "::cmd:: xyzzy", "::cmd:: 12", "::cmd:: go", "::cmd:: depth"):
                self.assertIn(word, log)
            self.assertTrue(any(l.startswith("-E: 2:") for l in log), log)
        finally:
            e.close()


if __name__ == "__main__":
    unittest.main()
