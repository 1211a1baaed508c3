"""Games through the protocol: force mode, the engine's moves and claims, and pondering."""
import time
import unittest

import horvelrules
from horvelrules import Game, Position
from harness import BOOK_ERROR, HANDSHAKE, Engine, run_session

XBOARD = ["xboard", "protover 2"]
RUY_LOPEZ = "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4"


def played_move(test, line):
    test.assertIsNotNone(line, "no answer from the engine")
    test.assertTrue(line.startswith("move "), line)
    return line.split()[1]


class RulesModel(unittest.TestCase):
    """The independent rules model the other tests judge the engine by."""

    def test_perft_counts(self):
        cases = [
            (horvelrules.START_FEN, 3, 8902),
            ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039),
            ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812),
            ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2, 264),
            ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486),
        ]
        for fen, depth, nodes in cases:
            with self.subTest(fen=fen):
                self.assertEqual(horvelrules.perft(Position(fen), depth), nodes)

    def test_san_of_each_kind_of_move(self):
        cases = [
            (horvelrules.START_FEN, "g1f3", "Nf3"),
            (horvelrules.START_FEN, "e2e4", "e4"),
            ("rnbqkbnr/pppppppp/8/8/8/3P1N2/PPP1PPPP/RNBQKB1R w KQkq - 0 1", "b1d2", "Nbd2"),
            ("4k3/8/8/1N6/8/8/8/1N2K3 w - - 0 1", "b5c3", "N5c3"),
            ("4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"),
            ("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", "bxa8=Q+"),
            ("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"),
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"),
            ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"),
            ("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"),
        ]
        for fen, move, san in cases:
            with self.subTest(fen=fen, move=move):
                position = Position(fen)
                self.assertEqual(position.san(move), san)
                self.assertEqual(position.san_moves()[san], move)


class ForceMode(unittest.TestCase):
    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def play_force_moves(self, game, moves):
        for m in moves:
            game.play(m)
            self.engine.send(m)

    def test_special_moves_in_force_mode_then_go(self):
        # En passant, both castlings, then the engine moves from the same position as the model.
        e = self.engine
        e.send("new", "force")
        game = Game()
        self.play_force_moves(game, "e2e4 d7d5 e4e5 f7f5 e5f6 g8f6 g1f3 c8g4 f1e2 d8d6 e1g1 b8c6 "
                                    "d2d4 e8c8".split())
        # The pong comes once every move before it has been played: none answered anything.
        e.send("ping 9")
        self.assertEqual(e.read_line(), "pong 9")
        hashes = [l for l in e.log() if l.count(" ") == 1 and all(c in "0123456789abcdef " for c in l)]
        self.assertEqual(len(hashes), len(game.moves))
        e.send("go")
        game.play(played_move(self, e.read_line()))

    def test_promotions_and_refused_moves(self):
        e = self.engine
        fen = "4k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1"
        e.send("setboard " + fen)
        game = Game(fen)
        e.send("e1g1")  # f1 is attacked by the pawn on g2
        self.assertEqual(e.read_line(), "Illegal move: e1g1")
        self.play_force_moves(game, ["b7b8r", "e8e7", "h1h7"])
        e.send("g2g1q")  # does not answer the check on the seventh rank
        self.assertEqual(e.read_line(), "Illegal move: g2g1q")
        self.play_force_moves(game, ["e7d6", "h7h3"])
        e.expect_silence()
        e.send("go")
        game.play(played_move(self, e.read_line()))


SHUFFLE = "g1f3 g8f6 f3g1 f6g8".split()
# 99 reversible half-moves in force mode: the 100th may mate (Ra8#) or stalemate (Qc7).
BACK_RANK_99 = (["setboard 6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1", "force"]
                + "g8h8 g1h1 h8g8 h1g1".split() * 24 + "g8h8 g1f1 h8g8".split())
QUEEN_99 = (["setboard k7/8/1K6/8/8/8/8/2Q5 b - - 0 1", "force"]
            + "a8b8 c1c2 b8a8 c2c1".split() * 24 + "a8b8 c1c2 b8a8".split())


class Claims(unittest.TestCase):
    def test_engine_results(self):
        cases = [
            (["setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go"], ["move a1a8", "1-0 {Horvel mates 1}"]),
            (["setboard r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "go"], ["move a8a1", "0-1 {Horvel mates 1}"]),
            (["setboard R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "go"], ["1-0 {Horvel mated 0}"]),
            (["setboard 6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "go"], ["0-1 {Horvel mated 0}"]),
            (["setboard k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "go"], ["1/2-1/2 {Draw by stalemate (1)}"]),
            (["setboard 8/8/4k3/8/8/3K4/8/8 w - - 0 1", "go"],
             ["1/2-1/2 {Draw by insufficient material to mate (4)}"]),
            # The start position for the third time: drawn before any search.
            (["new", "force"] + "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8".split() + ["go"],
             ["1/2-1/2 {Draw by 3 fold repetition (2)}"]),
            # The engine's only move makes the third occurrence of a position.
            (["setboard 6k1/8/8/8/8/4n3/7r/K7 w - - 0 1"] + "a1b1 g8h8 b1a1 h8g8 a1b1 g8h8 b1c1 h8g8".split()
             + ["go"], ["move c1b1", "1/2-1/2 {Draw by 3 fold repetition (22)}"]),
            # Games longer than the history holds: repetitions and the fifty-move count survive.
            (["new", "force"] + SHUFFLE * 255 + ["e2e3", "e7e6"] + SHUFFLE * 2 + ["go"],
             ["1/2-1/2 {Draw by 3 fold repetition (2)}"]),
            (["new", "force"] + SHUFFLE * 350 + ["go"], ["1/2-1/2 {Draw by 50 moves rule (3)}"]),
            # Mate and stalemate on the 100th reversible half-move come before the fifty-move rule.
            (BACK_RANK_99 + ["a1a8", "go"], ["1-0 {Horvel mated 0}"]),
            (QUEEN_99 + ["c2c7", "go"], ["1/2-1/2 {Draw by stalemate (1)}"]),
            (QUEEN_99 + ["c2e4", "go"], ["1/2-1/2 {Draw by 50 moves rule (3)}"]),
        ]
        for lines, wanted in cases:
            with self.subTest(setup=lines[0], plies=len(lines)):
                status, out, _ = run_session(XBOARD + ["easy"] + lines)
                self.assertEqual(status, 0)
                got = [l for l in out.split("\n")[len(HANDSHAKE):] if l and l != BOOK_ERROR]
                self.assertEqual(got, wanted)


class Pondering(unittest.TestCase):
    def setUp(self):
        self.engine = Engine()
        self.engine.send("hard", "level 40 0:05 0", "setboard " + RUY_LOPEZ)
        self.game = Game(RUY_LOPEZ)

    def tearDown(self):
        self.engine.close()

    def engine_moves(self, *send):
        """Sends the lines, reads the engine's move and returns the reply it ponders on."""
        e = self.engine
        ponders = len(self.ponder_lines())
        e.send("time 500 otim 500", *send)
        self.game.play(played_move(self, e.read_line()))
        predicted = self.wait_ponder(ponders + 1)
        self.assertIn(predicted, self.game.position.legal_moves())
        return predicted

    def wait_ponder(self, count):
        """The move of the count-th "-ponder move: " log line, once it is written."""
        deadline = time.monotonic() + 5
        while len(self.ponder_lines()) < count and time.monotonic() < deadline:
            time.sleep(0.02)
        lines = self.ponder_lines()
        self.assertGreaterEqual(len(lines), count, "the engine did not ponder")
        return lines[count - 1][len("-ponder move: "):]

    def ponder_lines(self):
        return [l for l in self.engine.log() if l.startswith("-ponder move: ")]

    def other_move(self, predicted):
        return next(m for m in self.game.position.legal_moves() if m != predicted)

    def test_hit_miss_illegal_and_quit(self):
        e = self.engine
        predicted = self.engine_moves("go")
        self.game.play(predicted)
        predicted = self.engine_moves(predicted)
        self.assertEqual(e.log().count("-GOOD PONDER"), 1)
        miss = self.other_move(predicted)
        self.game.play(miss)
        predicted = self.engine_moves(miss)
        self.assertEqual(e.log().count("-BAD PONDER"), 1)
        # An illegal word while pondering is refused; the engine then waits for the real move.
        e.send("a1a5")
        self.assertEqual(e.read_line(), "Illegal move: a1a5")
        self.game.play(predicted)
        e.send(predicted)
        self.game.play(played_move(self, e.read_line()))
        self.wait_ponder(4)
        status, seconds = e.quit()
        self.assertEqual(status, 0)
        self.assertLess(seconds, 1.0)

    def test_stopping_a_ponder_search_restores_the_game_position(self):
        e = self.engine
        predicted = self.engine_moves("go")
        e.send("force")
        miss = self.other_move(predicted)
        self.game.play(miss)
        e.send(miss)
        e.expect_silence()
        e.send("go")
        self.game.play(played_move(self, e.read_line()))


if __name__ == "__main__":
    unittest.main()
