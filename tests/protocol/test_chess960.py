"""Chess960 in both protocols: UCI's UCI_Chess960 with castling as the king taking its own rook,
xboard's "variant fischerandom" with castling as O-O and O-O-O, and the words of the other variant
refused as illegal moves."""
import unittest

from harness import Engine
from test_uci import UciEngine

# White to move mates by castling short: the rook lands on f1 and checks along the f-file (in
# standard chess Rf1 mates too; castling is searched first). In the Chess960 position the king
# already stands on g1, so castling alone brings the rook to f1.
CASTLING_MATES = "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1"
CASTLING_ALONE_MATES = "4rkr1/4p1p1/8/8/8/8/8/6KR w K - 0 1"
# Both kings already on their castling targets: castling moves the rook alone.
KINGS_ON_TARGETS = "r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1"
ITALIAN = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6"


class Uci(unittest.TestCase):
    def setUp(self):
        self.engine = UciEngine()

    def tearDown(self):
        self.engine.close()

    def answer(self, command):
        """The engine's answer to command, but the note of a missing book."""
        return [line for line in self.engine.quiet_answer(command) if "opening book" not in line]

    def refused(self, command):
        return [line for line in self.answer(command) if line.startswith("info string")]

    def test_castling_words_follow_the_option(self):
        for chess960, accepted, refused in ((False, "e1g1", "e1h1"), (True, "e1h1", "e1g1")):
            with self.subTest(chess960=chess960):
                self.assertEqual(self.answer("setoption name UCI_Chess960 value %s" % str(chess960).lower()), [])
                self.assertEqual(self.refused("%s %s" % (ITALIAN, accepted)), [])
                self.assertEqual(self.refused("%s %s" % (ITALIAN, refused)),
                                 ["info string illegal move %s; position unchanged" % refused])
        self.assertEqual(self.refused("position fen %s moves g1h1 c8a8 a2a3 d8e8" % KINGS_ON_TARGETS), [])

    def test_engine_castles_as_the_king_taking_its_rook(self):
        e = self.engine
        for chess960, fen, word in ((False, CASTLING_MATES, "e1g1"), (True, CASTLING_ALONE_MATES, "g1h1")):
            with self.subTest(chess960=chess960):
                e.quiet_answer("setoption name UCI_Chess960 value %s" % str(chess960).lower())
                e.send("position fen " + fen, "go depth 3")
                self.assertEqual(e.until("bestmove")[-1], "bestmove " + word)

    def test_castling_rights_without_their_rook_refuse_the_fen(self):
        e = self.engine
        e.quiet_answer("setoption name UCI_Chess960 value true")
        for fen in ("4k3/8/8/8/8/8/8/4K2R w G - 0 1", "4k3/8/8/8/8/8/4K3/7R w K - 0 1"):
            with self.subTest(fen=fen):
                self.assertEqual(self.refused("position fen " + fen),
                                 ["info string FEN not accepted: %s; position unchanged" % fen])


class Xboard(unittest.TestCase):
    def setUp(self):
        self.engine = Engine()

    def tearDown(self):
        self.engine.close()

    def answers(self, *lines):
        """What the engine writes for lines, up to the pong of a ping sent after them."""
        e = self.engine
        e.send(*lines, "ping 7")
        got = []
        while (line := e.read_line()) != "pong 7":
            if line is None:
                raise AssertionError("no pong after %r" % got)
            got.append(line)
        return got

    def test_castling_words_of_each_variant(self):
        self.assertEqual(self.answers("new", "variant fischerandom", "setboard " + KINGS_ON_TARGETS, "force",
                                      "g1g1", "e1g1", "O-O", "O-O-O", "O-O"),
                         ["Illegal move: g1g1", "Illegal move: e1g1", "Illegal move: O-O"])
        # A new game is standard chess again.
        self.assertEqual(self.answers("new", "force", "e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "O-O", "e1g1"),
                         ["Illegal move: O-O"])

    def test_only_normal_and_fischerandom(self):
        self.assertEqual(self.answers("new", "variant crazyhouse", "variant fischerandom", "variant normal"),
                         ["Error (unsupported variant): crazyhouse"])

    def test_engine_castles_as_o_o(self):
        e = self.engine
        for variant, fen, word in (("normal", CASTLING_MATES, "e1g1"), ("fischerandom", CASTLING_ALONE_MATES, "O-O")):
            with self.subTest(variant=variant):
                got = self.answers("new", "variant " + variant, "setboard " + fen, "sd 3", "go")
                self.assertEqual(got, ["move " + word, "1-0 {Horvel mates 1}"])
        e.send("force")


if __name__ == "__main__":
    unittest.main()
