"""Start-up, the command words and their arguments, and the robustness of the input reading."""
import signal
import unittest

from horvelrules import Game
from harness import BOOK_ERROR, HANDSHAKE, Engine, in_order, run_session

XBOARD = ["xboard", "protover 2"]


def output_lines(stdout):
    return [l for l in stdout.split("\n") if l != BOOK_ERROR]


class StartAndEnd(unittest.TestCase):
    def test_handshake_output_is_exact(self):
        for first, warning in (("xboard", []), ("hello", ["Engine works only with xboard protocol ver. 2"])):
            with self.subTest(first=first):
                status, out, log = run_session([first, "protover 2", "quit"])
                self.assertEqual(status, 0)
                self.assertEqual(out, "\n".join(warning + HANDSHAKE) + "\n")
                self.assertTrue(in_order(log, ["::cmd:: protover", "::cmd:: 2", "::cmd:: quit"]), log)

    def test_quit_while_idle_stops_and_ends(self):
        status, _, log = run_session(XBOARD + ["quit"])
        self.assertEqual(status, 0)
        tail = log[log.index("::cmd:: quit"):]
        self.assertTrue(in_order(tail, ["-M: entered StopEngine", "-M: exited StopEngine"]), tail)
        self.assertFalse(any(l.startswith("-------------- STARTED") for l in tail), tail)

    def test_end_of_input_ends_like_quit(self):
        status, out, log = run_session(XBOARD + ["new", "force", "e2e4"], timeout=5)
        self.assertEqual(status, 0)
        self.assertEqual(output_lines(out), HANDSHAKE + [""])
        tail = log[log.index("-M: end of input"):]
        self.assertTrue(in_order(tail, ["-M: entered StopEngine", "-M: exited StopEngine"]), tail)

    def test_benchmark_and_unknown_words(self):
        status, out, log = run_session(XBOARD + ["post", "computer", "easy2", "benchmark", "quit"])
        self.assertEqual(status, 0)
        self.assertEqual(out, "\n".join(HANDSHAKE + ["Define __STAT"]) + "\n")
        self.assertIn("::cmd:: easy2", log)


class InputReading(unittest.TestCase):
    def test_long_words_are_read_whole_and_overlong_lines_dropped(self):
        # A word is never cut (a file name must not change); a line no front end would send is
        # dropped whole, and the words after it are read as usual.
        status, out, log = run_session(XBOARD + ["x" * 10000, "go" * 40000, "quit"])
        self.assertEqual(status, 0)
        self.assertTrue(in_order(log, ["::cmd:: " + "x" * 10000, "::cmd:: quit"]))
        self.assertTrue(any(l.startswith("-M: input line of more than") for l in log))
        self.assertNotIn("::cmd:: go", [l[:11] for l in log])

    def test_overlong_setboard_line_is_cut_and_the_rest_dropped(self):
        # The first 254 characters are the setup text; the rest of the line is not run as
        # commands (a long EPD line must not inject any).
        fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"
        line = "setboard " + fen + " " * (254 - len(fen) - 1) + "Z quit"
        status, out, log = run_session(XBOARD + [line, "go", "quit"])
        self.assertEqual(status, 0)
        self.assertNotIn("::cmd:: Z", log)
        self.assertIn("::cmd:: go", log)
        self.assertTrue(any("the rest dropped" in l for l in log))
        self.assertTrue(any(l.startswith("move ") for l in out.split("\n")))

    def test_time_and_level_settings(self):
        cases = [
            (["time 30000", "otim 29000"], ["-M: move time 7420 ms"]),
            # A second in hand, and the later moves' overhead: a short clock gives the shortest move.
            (["time 150 otim 100"], ["-M: move time 10 ms"]),
            (["level 0 5 3", "time 30000 otim 1"], ["-M: level 40 moves, increment 3000 ms",
                                                    "-M: move time 10470 ms"]),
            (["level 40 0:15 0", "time 6000 otim 1"], ["-M: level 40 moves, increment 0 ms",
                                                       "-M: move time 1420 ms"]),
            (["level 0 0:20 0.5", "time 2000 otim 2000"], ["-M: level 40 moves, increment 500 ms",
                                                          "-M: move time 970 ms"]),
            (["level 20 5 0", "time 3000 otim 1"], ["-M: level 20 moves, increment 0 ms",
                                                    "-M: move time 1400 ms"]),
            # A negative clock gives the increment alone, with a small minimum.
            (["level 40 1 2", "time -500 otim 100"], ["-M: move time 2000 ms"]),
            (["time -5 otim 100"], ["-M: move time 10 ms"]),
            # A large increment never plans more than the clock holds.
            (["level 40 0:02 5", "time 150 otim 100"], ["-M: move time 750 ms"]),
        ]
        for lines, wanted in cases:
            with self.subTest(lines=lines):
                status, _, log = run_session(XBOARD + lines + ["quit"])
                self.assertEqual(status, 0)
                self.assertTrue(in_order(log, wanted), [l for l in log if l.startswith("-M: ")])

    def test_bad_numbers_consume_nothing_else(self):
        cases = [
            # The word that is no number is read again as a command of its own.
            (["time abc", "time 30000 otim 1"], ["::cmd:: time", "::cmd:: abc", "-M: move time 7420 ms"]),
            (["time 30000 e2e4"], ["-M: move time 7420 ms", "::cmd:: e2e4"]),
            (["level 20 garbage", "time 3000"], ["-M: level 20 moves, increment 0 ms", "::cmd:: garbage",
                                                 "-M: move time 1400 ms"]),
            # A bad increment keeps the old one.
            (["level 40 5 2", "level 40 5 x1", "time 3000"], ["::cmd:: x1", "-M: move time 2720 ms"]),
            (["level quit"], ["::cmd:: quit"]),
        ]
        for lines, wanted in cases:
            with self.subTest(lines=lines):
                status, _, log = run_session(XBOARD + lines + ["quit"])
                self.assertEqual(status, 0)
                self.assertTrue(in_order(log, wanted), log)


class Moves(unittest.TestCase):
    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def test_interrupt_signal_is_ignored(self):
        # Front ends send SIGINT while they believe the engine thinks.
        e = self.engine
        e.send("new", "hard", "e2e4")
        self.assertTrue(e.read_line().startswith("move "))
        e.proc.send_signal(signal.SIGINT)
        e.send("force", "d2d4")
        e.proc.send_signal(signal.SIGINT)
        e.send("go")
        self.assertTrue(e.read_line().startswith("move "))
        self.assertEqual(e.quit()[0], 0)

    def test_illegal_move_words_are_answered_and_ignored(self):
        e = self.engine
        e.send("new", "force")
        for word in ("e2e5", "e7e5", "e1g1", "a2a1q", "e1e2", "g1g3"):
            e.send(word)
            self.assertEqual(e.read_line(), "Illegal move: " + word)
        # The board is untouched: a legal move still plays and the engine answers it.
        e.send("e2e4", "go")
        game = Game()
        game.play("e2e4")
        reply = e.read_line()
        self.assertTrue(reply.startswith("move "), reply)
        game.play(reply.split()[1])

    def test_echoed_words_are_printable_and_whole(self):
        # A NUL or a control character in a word is shown, in the answer and in the log,
        # without ending or breaking the line.
        e = self.engine
        e.send("new", "force", "e2e5\0x", "e2e5\x1b[2J", "ping 7\x01")
        for shown in ("e2e5\\x00x", "e2e5\\x1b[2J"):
            self.assertEqual(e.read_line(), "Illegal move: " + shown)
        self.assertEqual(e.read_line(), "pong 7\\x01")
        log = e.log()
        for line in ("::cmd:: e2e5\\x00x", "-M: illegal move e2e5\\x00x", "::cmd:: e2e5\\x1b[2J"):
            self.assertIn(line, log)

    def test_a_meaningless_promotion_letter_makes_a_word_illegal(self):
        # Each word without its last letter is a legal move here; with it, none is played.
        e = self.engine
        fen = "4k3/1P6/8/8/3N4/8/7R/4K2R w K - 0 1"
        for word in ("h2h8q", "d4e6r", "e1g1q", "b7b8qq", "h1g1x"):
            with self.subTest(word=word):
                e.send("setboard " + fen, word)
                self.assertEqual(e.read_line(), "Illegal move: " + word)
        e.send("go")  # White still to move, on the board as set up
        Game(fen).play(e.read_line().split()[1])

    def test_nothing_runs_on_a_rejected_setup(self):
        e = self.engine
        # The front end is told of a refused position, and "go" without one gets an error,
        # never silence (xboard would wait for a move until its clock ran out).
        for fen in ("8/8/8/8/8/8/8/8 w - - 0 1", "k7/8/8/8/8/PPPPPPPP/PPPPPPPP/K6R w - - 0 1"):
            e.send("setboard " + fen)
            self.assertEqual(e.read_line(), "tellusererror Illegal position")
        self.assertIsNotNone(e.wait_log(lambda l: l == "-M: tellusererror Illegal position"))
        e.send("e2e4")
        self.assertEqual(e.read_line(), "Illegal move: e2e4")
        e.send("go", "white", "black", "force", "go", "a7a8q")
        self.assertEqual(e.read_line(), "Error (no position to play from): go")
        self.assertEqual(e.read_line(), "Error (no position to play from): go")
        self.assertEqual(e.read_line(), "Illegal move: a7a8q")
        e.expect_silence()
        e.send("new", "e2e4")
        reply = e.read_line()
        self.assertTrue(reply.startswith("move "), reply)
        self.assertEqual(e.quit()[0], 0)

    def test_side_change_never_exposes_a_king(self):
        # Black to move in check: handing White the move would let it take the king.
        e = self.engine
        e.send("setboard 4k3/8/8/8/8/8/4R3/4K3 b - - 0 1", "white", "go")
        reply = e.read_line()
        self.assertTrue(reply.startswith("move "), reply)
        game = Game("4k3/8/8/8/8/8/4R3/4K3 b - - 0 1")
        game.play(reply.split()[1])
        self.assertIsNotNone(e.wait_log(lambda l: l.startswith("-M: side to move not changed")))

    def test_result_line_is_logged_not_acted_on(self):
        e = self.engine
        e.send("new", "force", "e2e4",
               "result 1-0 {Xboard: Forfeit due to invalid move: e2e4 (e2e4) res=1}",
               "result 0-1 {White wins on time}")
        e.expect_silence(0.5)
        # A slow machine (sanitizers) may still be writing the log: wait for the last word.
        e.wait_log(lambda l: l == "::cmd:: time}")
        log = e.log()
        self.assertTrue(in_order(log, ["::cmd:: result", "::cmd:: e2e4", "::cmd:: result",
                                       "::cmd:: time}"]), log)
        self.assertFalse(any(l.startswith("-M: move time") for l in log))
        # The result reset the game: the engine waits with White to move and answers a move.
        e.send("e2e4")
        reply = e.read_line()
        self.assertTrue(reply.startswith("move "), reply)
        Game().play("e2e4")


if __name__ == "__main__":
    unittest.main()
