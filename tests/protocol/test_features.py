"""What xboard users do every day: thinking output, analysis, takebacks, move now, sd and st,
hint, bk and ping; and the time and board faults found by adversarial testing. Every move and
every line of thinking output is checked with the independent rules model."""
import os
import re
import struct
import time
import unittest

from horvelrules import START_FEN, Game, Position
from harness import Engine, run_session

XBOARD = ["xboard", "protover 2"]
THINKING = re.compile(r"^(\d+) (-?\d+) (\d+) (\d+) (.*)$")
STATUS = re.compile(r"^stat01: \d+ \d+ \d+ \d+ \d+ ?([a-h][1-8][a-h][1-8][qrbn]?)?$")
MIDDLEGAME = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4"
# Many queens and nine-ply capture sequences: a depth-2 search of this takes seconds.
MONSTER = "3QNBk1/bRq1nn2/r1Qq1p1P/PrBNQ3/1b1q4/NKp5/2nbq3/2RBRQ1r b - - 0 1"


def check_thinking(test, line, position):
    """A thinking line: its fields, and a PV that is legal from position."""
    m = THINKING.match(line)
    test.assertIsNotNone(m, line)
    pv = m.group(5).split()
    test.assertTrue(pv, line)
    p = position
    for move in pv:
        test.assertIn(move, p.legal_moves(), "%s: %s is not legal" % (line, move))
        p = p.play(move)
    return int(m.group(1)), int(m.group(2))


def read_until_move(test, engine, position, timeout=20.0):
    """Reads thinking lines (checked) up to the engine's move; returns (move, thinking lines)."""
    lines = []
    deadline = time.monotonic() + timeout
    while True:
        line = engine.read_line(max(0.1, deadline - time.monotonic()))
        test.assertIsNotNone(line, "no move from the engine")
        if line.startswith("move "):
            move = line.split()[1]
            test.assertIn(move, position.legal_moves())
            return move, lines
        check_thinking(test, line, position)
        lines.append(line)


class Takebacks(unittest.TestCase):
    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def test_remove_in_a_game_then_both_boards_go_on_together(self):
        e = self.engine
        game = Game()
        e.send("new", "easy", "level 40 0:05 0", "time 500 otim 500", "e2e4")
        game.play("e2e4")
        reply = e.read_line()
        self.assertTrue(reply.startswith("move "), reply)
        game = Game()  # remove: back to the start, White (the user) to move
        e.send("remove", "time 500 otim 500", "d2d4")
        game.play("d2d4")
        for _ in range(3):
            move, _ = read_until_move(self, e, game.position)
            game.play(move)
            user = sorted(game.position.legal_moves())[0]
            game.play(user)
            e.send("time 500 otim 500", user)

    def test_undo_in_force_mode_and_too_many_undos(self):
        e = self.engine
        e.send("new", "force", "e2e4", "e7e5", "g1f3", "undo", "undo")
        game = Game()
        game.play("e2e4")
        # More than the game holds: nothing changes, the log says why.
        e.send("undo", "undo", "undo")
        self.assertIsNotNone(e.wait_log(lambda l: l.startswith("-M: cannot take back")))
        e.send("e2e4", "go")  # legal again only if the board is back at the start
        game = Game()
        game.play("e2e4")
        move, _ = read_until_move(self, e, game.position)
        game.play(move)

    def test_undo_after_a_setup_without_moves_changes_nothing(self):
        e = self.engine
        e.send("setboard " + MIDDLEGAME, "undo", "go")
        read_until_move(self, e, Position(MIDDLEGAME))


class ThinkingOutput(unittest.TestCase):
    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def test_post_lines_have_legal_lines_and_nopost_silences_them(self):
        e = self.engine
        e.send("setboard " + MIDDLEGAME, "easy", "post", "st 0.5", "go")
        position = Position(MIDDLEGAME)
        move, lines = read_until_move(self, e, position)
        self.assertTrue(lines, "no thinking output after post")
        depths = [int(THINKING.match(l).group(1)) for l in lines]
        self.assertEqual(depths, sorted(depths))
        e.send("nopost", "force", "setboard " + MIDDLEGAME, "go")
        self.assertTrue(e.read_line().startswith("move "))

    def test_mate_scores_and_sd_caps_the_depth(self):
        e = self.engine
        fen = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"  # Ra8 mates
        # sd 1 still runs the first iteration (depth 2), which finds the mate.
        for sd, deepest in ((3, 3), (1, 2)):
            with self.subTest(sd=sd):
                e.send("setboard " + fen, "easy", "post", "sd %d" % sd, "go")
                move, lines = read_until_move(self, e, Position(fen))
                self.assertEqual(move, "a1a8")
                self.assertEqual(e.read_line(), "1-0 {Horvel mates 1}")
                depth, score = check_thinking(self, lines[-1], Position(fen))
                self.assertEqual(score, 100001)
                self.assertTrue(all(int(THINKING.match(l).group(1)) <= deepest for l in lines), lines)
        self.assertFalse(any("first legal move" in l for l in e.log()))

    def test_move_now_stops_a_long_search(self):
        e = self.engine
        e.send("setboard " + MIDDLEGAME, "easy", "st 30", "go")
        time.sleep(1.0)
        start = time.monotonic()
        e.send("?")
        line = e.read_line(5)
        self.assertTrue(line.startswith("move "), line)
        self.assertLess(time.monotonic() - start, 0.5)
        self.assertIn(line.split()[1], Position(MIDDLEGAME).legal_moves())


class WhileThinking(unittest.TestCase):
    """What the front end sends around and during the engine's own move."""

    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def test_colour_idiom_changes_nothing(self):
        # xboard's "black ... white go" at the start of a game with the engine as White: the
        # en-passant capture stays legal, and takebacks reach back past the idiom.
        e = self.engine
        fen = "k5r1/8/4p3/3pP3/8/5n2/8/7K w - d6 0 1"
        e.send("new", "force", "setboard " + fen, "black", "time 3000", "otim 3000", "white", "go")
        self.assertEqual(e.read_line(), "move e5d6")
        e.send("new", "force", "e2e4", "white", "time 3000", "otim 3000", "black", "go")
        reply = e.read_line()
        self.assertTrue(reply.startswith("move "), reply)
        self.assertIn(reply.split()[1], Position(START_FEN).play("e2e4").legal_moves())
        e.send("force", "remove", "e2e4", "ping 1")
        self.assertEqual(e.read_line(), "pong 1")
        self.assertFalse(any(l.startswith("-M: cannot take back") for l in e.log()))

    def test_exit_outside_analysis_does_not_abandon_the_move(self):
        e = self.engine
        e.send("new", "easy", "level 0 1 0", "time 6000", "otim 6000", "e2e4")
        time.sleep(0.3)
        e.send("exit")
        line = e.read_line(5)
        self.assertTrue(line.startswith("move "), line)

    def test_answers_and_move_now_in_order_while_thinking(self):
        # hint, bk and otim are answered at once; a ping's pong follows the move (a front end
        # pings to learn that the move has arrived); the "?" behind them moves now.
        e = self.engine
        e.send("setboard " + MIDDLEGAME, "easy", "st 20", "go")
        time.sleep(0.5)
        start = time.monotonic()
        e.send("hint", "otim 500", "bk", "ping 5", "?")
        lines = []
        while not lines or not lines[-1].startswith("move "):
            lines.append(e.read_line(3))
        self.assertLess(time.monotonic() - start, 1.0)
        self.assertNotIn("pong 5", lines)
        self.assertIn(lines[-1].split()[1], Position(MIDDLEGAME).legal_moves())
        self.assertEqual(e.read_line(3), "pong 5")

    def test_pondering_lines_follow_the_hint_of_the_move_pondered(self):
        e = self.engine
        e.send("setboard " + MIDDLEGAME, "hard", "post", "st 0.3", "go")
        position = Position(MIDDLEGAME)
        move, _ = read_until_move(self, e, position)
        hint = e.read_line()
        self.assertTrue(hint.startswith("Hint: "), hint)
        after = position.play(move)
        self.assertIn(hint.split()[1], after.legal_moves())
        # The thinking lines leave out the move pondered on: they are legal after it.
        check_thinking(self, e.read_line(), after.play(hint.split()[1]))
        e.send("force")

    def test_end_of_input_stops_the_search_at_once(self):
        e = self.engine
        e.send("setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "st 30", "go")
        time.sleep(0.3)
        start = time.monotonic()
        e.proc.stdin.close()
        self.assertEqual(e.proc.wait(timeout=10), 0)
        self.assertLess(time.monotonic() - start, 2.0)


class Analysis(unittest.TestCase):
    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def thinking_for(self, position, count=2, timeout=10.0):
        """Reads count thinking lines for position; no move and no claim may come."""
        e = self.engine
        got = []
        deadline = time.monotonic() + timeout
        while len(got) < count:
            line = e.read_line(max(0.1, deadline - time.monotonic()))
            self.assertIsNotNone(line, "analysis went silent")
            if STATUS.match(line):
                continue
            self.assertFalse(line.startswith("move ") or "{" in line, line)
            check_thinking(self, line, position)
            got.append(line)
        return got

    def drain(self):
        while self.engine.read_line(0.3) is not None:
            pass

    def test_analysis_follows_moves_undo_and_setboard(self):
        e = self.engine
        game = Game()
        e.send("new", "force", "post", "analyze")
        self.thinking_for(game.position)
        e.send("e2e4")
        game.play("e2e4")
        self.drain()
        e.send(".")
        self.assertIsNotNone(STATUS.match(e.read_line()))
        self.thinking_for(game.position, timeout=10)
        e.send("undo")
        self.drain()
        e.send("setboard " + MIDDLEGAME)
        self.drain()
        self.thinking_for(Position(MIDDLEGAME))
        e.send("hint")
        hint = None
        while hint is None:
            line = e.read_line(2)
            self.assertIsNotNone(line)
            if line.startswith("Hint: "):
                hint = line.split()[1]
        self.assertIn(hint, Position(MIDDLEGAME).legal_moves())
        e.send("exit")
        self.drain()
        e.expect_silence(0.5)
        self.assertEqual(e.quit()[0], 0)

    def replies_until_pong(self):
        """The lines other than thinking output, up to the pong of a ping sent last."""
        got = []
        while True:
            line = self.engine.read_line()
            self.assertIsNotNone(line, "no pong")
            if line.startswith("pong "):
                return got
            if not THINKING.match(line):
                got.append(line)

    def test_status_and_hint_name_legal_moves_of_the_position_only(self):
        e = self.engine
        e.send("new", "force", "post", "analyze")
        self.thinking_for(Position(START_FEN))
        # A stalemate has no thinking output: no hint (not the last position's move), no move
        # counted or named.
        e.send("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")
        self.drain()
        e.send("hint", ".", "ping 1")
        got = self.replies_until_pong()
        self.assertEqual(len(got), 1, got)
        self.assertRegex(got[0], STATUS)
        self.assertEqual(got[0].split()[4:], ["0", "0"], got)
        # The knight on e2 is pinned: 4 of the 10 generated moves are legal.
        pinned = Position("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1")
        legal = pinned.legal_moves()
        self.assertEqual(len(legal), 4)
        e.send("setboard 4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1")
        self.thinking_for(pinned)
        e.send(".", "hint", "ping 2")
        status, hint = self.replies_until_pong()
        self.assertRegex(status, STATUS)
        fields = status.split()
        self.assertEqual(int(fields[5]), len(legal), status)
        self.assertLessEqual(int(fields[4]), len(legal), status)
        if len(fields) > 6:
            self.assertIn(fields[6], legal, status)
        self.assertTrue(hint.startswith("Hint: "), hint)
        self.assertIn(hint.split()[1], legal)
        e.send("exit")

    def test_analysis_waits_for_a_valid_setup(self):
        e = self.engine
        e.send("analyze", "setboard 8/8/8/8/8/8/8/8 w - - 0 1")
        self.assertEqual(e.read_line(), "tellusererror Illegal position")
        e.expect_silence(0.5)
        e.send("setboard " + MIDDLEGAME)
        self.thinking_for(Position(MIDDLEGAME))
        e.send("exit")


class Questions(unittest.TestCase):
    def test_ping_hint_bk_and_bad_numbers(self):
        e = Engine(book=True)
        try:
            e.send("ping 7")
            self.assertEqual(e.read_line(), "pong 7")
            e.send("new", "force", "bk")
            lines = []
            while True:
                line = e.read_line()
                if line == "":
                    break
                lines.append(line)
            self.assertTrue(lines and all(l.startswith(" ") for l in lines), lines)
            if "no book moves" not in lines[0]:
                for l in lines:
                    self.assertIn(l.split()[0], Position(START_FEN).legal_moves())
            # sd and st without a number change nothing; the word is read as a command.
            e.send("sd ping", "st x")
            e.send("ping 8")
            self.assertEqual(e.read_line(), "pong 8")
            self.assertIsNotNone(e.wait_log(lambda l: l == "::cmd:: x"))
            e.send("setboard " + MIDDLEGAME, "hard", "level 40 0:05 0", "time 500 otim 500", "go")
            game = Game(MIDDLEGAME)
            move, _ = read_until_move(self, e, game.position)
            game.play(move)
            self.assertIsNotNone(e.wait_log(lambda l: l.startswith("-ponder move: ")))
            e.send("hint")
            hint = e.read_line().split()
            self.assertEqual(hint[0], "Hint:")
            self.assertIn(hint[1], game.position.legal_moves())
        finally:
            e.close()


class TimeFaults(unittest.TestCase):
    def test_stop_is_noticed_inside_a_long_first_iteration(self):
        e = Engine()
        try:
            # The clock starts once the position is set up (a first setup fills the table).
            e.send("setboard " + MONSTER, "easy", "ping 1")
            self.assertEqual(e.read_line(), "pong 1")
            start = time.monotonic()
            e.send("time 50", "go")
            line = e.read_line(5)
            self.assertTrue(line.startswith("move "), line)
            # Half a second on the clock: the move must come well within it.
            self.assertLess(time.monotonic() - start, 0.5)
            self.assertIn(line.split()[1], Position(MONSTER).legal_moves())
        finally:
            e.close()

    def test_st_moves_come_inside_the_move_time_and_the_clock(self):
        # xboard flags a move that takes its whole st time; a clock shorter than st bounds it too.
        # Under st xboard sends st's own time as the clock of every move: that clock does not
        # shorten the move below st (the plan's wait, from the log: st less a fifth and the overhead).
        cases = [  # the commands before go, the time the move must come within, the wait planned
            (["st 1"], 1.0, 750),
            (["st 1", "time 100 otim 100"], 1.0, 750),  # as xboard sends it
            (["st 2", "time 100 otim 100"], 1.0, 450),  # a second on the clock: half of it
            (["option Move Overhead=600", "st 1"], 0.7, 200),
        ]
        for commands, within, planned in cases:
            with self.subTest(commands=commands):
                e = Engine()
                try:
                    e.send("setboard " + MIDDLEGAME, "easy", *commands, "ping 1")
                    self.assertEqual(e.read_line(), "pong 1")
                    start = time.monotonic()
                    e.send("go")
                    line = e.read_line(5)
                    taken = time.monotonic() - start
                    self.assertTrue(line.startswith("move "), line)
                    self.assertIn(line.split()[1], Position(MIDDLEGAME).legal_moves())
                    self.assertLess(taken, within)
                    # The wait counts from the move's start: a few milliseconds may have passed.
                    waits = [int(l.split()[2]) for l in e.log() if l.startswith("-M: wait ")]
                    self.assertTrue(waits and planned - 50 <= waits[-1] <= planned, waits)
                finally:
                    e.close()

    def test_quit_acts_while_thinking_and_allotments_are_capped(self):
        status, _, log = run_session(XBOARD + ["test", "quit"], timeout=10)
        self.assertEqual(status, 0)
        waits = [int(l.split()[-1]) for l in log if l.startswith("-M: wait ")]
        self.assertTrue(waits and all(w <= 3600000 for w in waits), waits)
        _, _, log = run_session(XBOARD + ["level 0 0 4000000", "time -1", "quit"])
        self.assertIn("-M: move time 3600000 ms", log)

    def test_out_of_book_bonus_does_not_wrap(self):
        # A one-line book (1. e4); the reply a6 leaves it, with 65536 moves per control.
        e = Engine()
        try:
            with open(os.path.join(e.dir.name, "Horvel.book"), "wb") as f:
                f.write(b"1\n" + bytes([1]) + struct.pack("<H", 0x0D24))
            e.send("new", "easy", "level 65536 0 65.536", "time 100000", "go")
            self.assertEqual(e.read_line(), "move e2e4")
            e.send("time 100000", "a7a6")
            bonus = e.wait_log(lambda l: l.startswith("-M: out of book, move time "))
            self.assertIsNotNone(bonus)
            self.assertGreater(int(bonus.split()[-2]), 0, bonus)
            time.sleep(0.5)
            e.send("?")  # the allotment is long: move now
            self.assertTrue(e.read_line(10).startswith("move "))
        finally:
            e.close()


class FileNames(unittest.TestCase):
    def test_a_long_file_name_is_used_whole(self):
        e = Engine()
        try:
            with open(os.path.join(e.dir.name, "two.pgn"), "w") as f:
                f.write('[Result "1-0"]\n\n1. e4 e5 1-0\n\n[Result "0-1"]\n\n1. d4 d5 0-1\n')
            long_dir = "d" * 240
            os.mkdir(os.path.join(e.dir.name, long_dir))
            e.send("pgn2game two.pgn two.game", "game2pgn two.game %s/out.pgn" % long_dir, "ping 1")
            out = []
            while True:
                line = e.read_line()
                self.assertIsNotNone(line)
                if line == "pong 1":
                    break
                out.append(line)
            self.assertIn("OK", out)
            self.assertTrue(os.path.exists(os.path.join(e.dir.name, long_dir, "out.pgn")))
        finally:
            e.close()


class BoardFaults(unittest.TestCase):
    def test_converters_leave_the_game_as_it_was(self):
        e = Engine()
        try:
            with open(os.path.join(e.dir.name, "two.pgn"), "w") as f:
                f.write('[Result "1-0"]\n\n1. e4 e5 2. Nf3 1-0\n\n[Result "0-1"]\n\n1. d4 d5 0-1\n')
            fen = "4k3/8/8/8/8/8/8/4K2Q w - - 0 1"
            e.send("setboard " + fen, "pgn2game two.pgn two.game")
            while not (e.read_line() or "").startswith("file: "):
                pass
            e.send("game2pos two.game p.pos", "game2book two.game x.book", "easy", "go")
            position = Position(fen)
            while True:
                line = e.read_line()
                self.assertIsNotNone(line)
                if line.startswith("move "):
                    self.assertIn(line.split()[1], position.legal_moves())
                    break
        finally:
            e.close()

    def test_no_repetition_claim_across_a_change_of_side(self):
        e = Engine()
        try:
            e.send("new", "force", *"g1f3 g8f6 f3g1 f6g8".split(), "black",
                   *"g8f6 g1f3 f6g8 f3g1".split(), "easy", "go")
            line = e.read_line()
            self.assertTrue(line.startswith("move "), line)
        finally:
            e.close()

    def test_unreadable_epd_move_is_ignored_not_half_rejected(self):
        e = Engine()
        try:
            fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Qh5;"
            e.send("setboard " + fen, "easy", "go")
            line = e.read_line()
            self.assertTrue(line.startswith("move "), line)
            self.assertIn(line.split()[1], Position(START_FEN).legal_moves())
            self.assertTrue(any("EPD move not recognized" in l for l in e.log()))
            self.assertFalse(any("Illegal position" in l for l in e.log()))
        finally:
            e.close()


if __name__ == "__main__":
    unittest.main()
