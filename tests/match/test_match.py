"""The match tool (bench/match/match.py): real games between two Horvel instances, the faults that
lose a game (each played by a stand-in engine), shutting down on Ctrl-C, the referee's rules
beside the model, and the strength figures.

Environment: HORVEL_ENGINE is the engine binary (default build/horvel).
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
MATCH = os.path.join(ROOT, "bench", "match", "match.py")
FAKE = os.path.join(HERE, "fake_engine.py")
ENGINE = os.path.abspath(os.environ.get("HORVEL_ENGINE", os.path.join(ROOT, "build", "horvel")))
sys.path.insert(0, os.path.join(ROOT, "bench", "match"))
import referee  # noqa: E402
import horvelrules  # noqa: E402
import stats  # noqa: E402

GAME_LINE = re.compile(r"^Game (\d+) \(opening (\d+)\) (.+) - (.+): (1-0|0-1|1/2-1/2) \{(.*)\} (\d+) plies")
FINISHED = re.compile(r"^Finished (\d+) games: (.+) vs (.+): \+(\d+) =(\d+) -(\d+), score ([\d.]+)%$")
ELO_LINE = re.compile(r"^Elo difference: ([+-]\d+\.\d|[+-]inf) \+/- (\d+\.\d|inf) \(95%, per game\), LOS ([\d.]+)%$")
RULE_ENDS = set(referee.RULE_ENDS.values())


def fake(proto, fault=None, at=3, name=None):
    cmd = "%s %s %s" % (sys.executable, FAKE, proto) + (" %s %d" % (fault, at) if fault else "")
    return "cmd=%s,proto=%s%s" % (cmd, proto, ",name=" + name if name else "")


def run_match(*args, timeout=60):
    proc = subprocess.run([sys.executable, MATCH] + list(args), capture_output=True, text=True, timeout=timeout)
    games = [m.groups() for m in map(GAME_LINE.match, proc.stdout.splitlines()) if m]
    finished = [m.groups() for m in map(FINISHED.match, proc.stdout.splitlines()) if m]
    return proc, games, finished[0] if finished else None


def pids_in(directory):
    return [int(name[4:]) for _, _, files in os.walk(directory) for name in files if name.startswith("pid-")]


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    with open("/proc/%d/stat" % pid) as f:   # a zombie has ended too
        return f.read().split(")")[-1].split()[0] != "Z"


class HorvelGames(unittest.TestCase):
    def test_uci_against_xboard_over_two_openings(self):
        """Horvel over UCI (node limit) against Horvel over xboard (depth limit), two games at once:
        both games end by rule or the ply cap, the summary adds up, and the PGN replays legally
        move by move to the result the rules give."""
        with tempfile.TemporaryDirectory() as tmp:
            pgn = os.path.join(tmp, "games.pgn")
            proc, games, finished = run_match(
                "--engine1", "cmd=%s,proto=uci,name=H-uci" % ENGINE,
                "--engine2", "cmd=%s,proto=xboard,name=H-xb,depth=2" % ENGINE,
                "--nodes", "2000", "--games", "2", "--concurrency", "2", "--max-plies", "200", "--pgn", pgn)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertEqual(len(games), 2, proc.stdout)
            for number, opening, white, black, result, reason, plies in games:
                self.assertTrue(reason in RULE_ENDS or reason == "draw by the 200-ply cap", reason)
                self.assertEqual(opening, "1")
            self.assertEqual({(g[2], g[3]) for g in games}, {("H-uci", "H-xb"), ("H-xb", "H-uci")})
            self.assertIsNotNone(finished, proc.stdout)
            n, name1, name2, w, d, l, score = finished
            self.assertEqual((n, name1, name2), ("2", "H-uci", "H-xb"))
            self.assertEqual(int(w) + int(d) + int(l), 2)
            self.assertAlmostEqual(float(score), 50.0 * (2 * int(w) + int(d)) / 2, places=1)
            self.assertTrue(any(ELO_LINE.match(line) for line in proc.stdout.splitlines()), proc.stdout)

            check = subprocess.run([sys.executable, os.path.join(ROOT, "bench", "check_pgn.py"), pgn],
                                   capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
            with open(pgn) as f:
                text = f.read()
            results = re.findall(r'^\[Result "(.*)"\]', text, re.M)
            self.assertEqual(sorted(results), sorted(g[4] for g in games))

    def test_chess960_between_both_protocols(self):
        """Chess960 from shuffled start positions, both colours each: every game ends by rule or the
        ply cap, and each game's SAN replays in the rules model from its FEN to the result."""
        with tempfile.TemporaryDirectory() as tmp:
            pgn = os.path.join(tmp, "games.pgn")
            proc, games, finished = run_match(
                "--chess960", "--engine1", "cmd=%s,proto=uci,name=H-uci" % ENGINE,
                "--engine2", "cmd=%s,proto=xboard,name=H-xb" % ENGINE,
                "--depth", "2", "--games", "4", "--seed", "5", "--max-plies", "160", "--pgn", pgn)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertEqual(len(games), 4, proc.stdout)
            for number, opening, white, black, result, reason, plies in games:
                self.assertTrue(reason in RULE_ENDS or reason == "draw by the 160-ply cap", reason)
            with open(pgn) as f:
                text = f.read()
            replayed = re.findall(r"((?:^\[[^\n]*\]\n)+)\n(.*?)\n\n", text, re.M | re.S)
            self.assertEqual(len(replayed), 4)
            for tags, moves in replayed:
                self.assertIn('[Variant "Chess960"]', tags)
                game = referee.Game(re.search(r'^\[FEN "(.*)"\]', tags, re.M).group(1), chess960=True)
                moves = re.sub(r"\{[^}]*\}", " ", moves)
                words = [w for w in moves.split() if not re.match(r"^(\d+\.+|1-0|0-1|1/2-1/2)$", w)]
                for word in words:
                    game.play(referee.read_move(game.position, word))
                result = re.search(r'^\[Result "(.*)"\]', tags, re.M).group(1)
                if game.outcome():
                    self.assertEqual(game.outcome()[0], result)


class Faults(unittest.TestCase):
    """Each fault loses the game for the engine that commits it, in both colours; the match goes
    on with a fresh process, and every process is ended at the close."""

    CASES = [
        # fault, protocol, kind of ending, words of the reason
        ("illegal", "uci", "illegal move", "played the illegal move a1a8"),
        ("crash", "uci", "engine failure", "exited (status 3)"),
        ("slow", "uci", "time forfeit", "lost on time"),
        ("hang", "xboard", "time forfeit", "lost on time"),
        ("claim", "xboard", "false claim", "claimed 1/2-1/2 {Draw by repetition} falsely"),
        ("resign", "xboard", "resignation", "resigns"),
        ("refuse", "xboard", "protocol fault", "refused the legal move"),
    ]

    def test_each_fault_loses_and_the_match_goes_on(self):
        for fault, proto, kind, words in self.CASES:
            with self.subTest(fault=fault), tempfile.TemporaryDirectory() as work:
                proc, games, finished = run_match(
                    "--engine1", fake(proto, fault, name="faulty"), "--engine2", fake("uci", name="good"),
                    "--tc", "1+0", "--games", "2", "--max-plies", "30", "--workdir", work)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual(len(games), 2, proc.stdout + proc.stderr)
                for _, _, white, black, result, reason, plies in games:
                    self.assertEqual(result, "0-1" if white == "faulty" else "1-0", reason)
                    self.assertIn(words, reason)
                    self.assertIn(("white " if white == "faulty" else "black "), reason)
                self.assertEqual(finished[3:6], ("0", "0", "2"))
                self.assertIn("Endings: %s 2" % kind, proc.stdout)
                pids = pids_in(work)
                self.assertGreaterEqual(len(pids), 4)   # the probes, then at least one each for the games
                self.assertEqual([p for p in pids if alive(p)], [])

    def test_a_draw_by_the_ply_cap_is_no_fault_and_the_engines_play_on(self):
        with tempfile.TemporaryDirectory() as work:
            proc, games, finished = run_match(
                "--engine1", fake("xboard", name="a"), "--engine2", fake("uci", name="b"),
                "--movetime", "1000", "--games", "2", "--max-plies", "12", "--workdir", work)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertEqual([g[4:] for g in games], [("1/2-1/2", "draw by the 12-ply cap", "12")] * 2)
            self.assertEqual(len(pids_in(work)), 4)   # two probes, one process each for the games


    def test_a_claim_after_the_last_move_stays_with_its_game(self):
        """An xboard engine without ping claims 20 ms after its move, the last of the first game
        (the ply cap), while the next game has begun with its opponent's (slow) move: the claim
        must not be read as a false claim in the second game."""
        proc, games, finished = run_match(
            "--engine1", fake("xboard", "lateclaim", at=3, name="a"), "--engine2", fake("uci", "sleepy", name="b"),
            "--tc", "5+0", "--games", "2", "--max-plies", "5")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual([g[4:6] for g in games], [("1/2-1/2", "draw by the 5-ply cap")] * 2, proc.stdout)


class Interrupt(unittest.TestCase):
    def test_ctrl_c_ends_every_engine_and_reports_the_games_played(self):
        with tempfile.TemporaryDirectory() as work:
            proc = subprocess.Popen(
                [sys.executable, MATCH, "--engine1", fake("uci", "hang", at=1, name="a"), "--engine2", fake("uci"),
                 "--tc", "60+0", "--games", "4", "--concurrency", "2", "--workdir", work],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            deadline = time.monotonic() + 20
            while len(pids_in(work)) < 6 and time.monotonic() < deadline:   # probes, then both games
                time.sleep(0.1)
            time.sleep(0.3)
            proc.send_signal(signal.SIGINT)
            out, err = proc.communicate(timeout=20)
            self.assertEqual(proc.returncode, 130, err)
            self.assertIn("Finished 0 games", out)
            pids = pids_in(work)
            self.assertGreaterEqual(len(pids), 6)
            self.assertEqual([p for p in pids if alive(p)], [])


class Referee(unittest.TestCase):
    def test_game_end_by_rule(self):
        cases = [
            # FEN, (result, reason) or None
            ("7k/8/8/8/8/8/2B5/K1B5 w - - 0 1", None),                               # two bishops can mate
            ("7k/8/8/8/8/8/8/KB3b2 w - - 0 1", ("1/2-1/2", "insufficient material")),  # all on light squares
            ("7k/8/8/8/8/8/8/KB4b1 w - - 0 1", None),                                # opposite colours
            ("7k/8/8/8/8/8/8/KNN5 w - - 0 1", None),                                 # two knights: not dead
            ("7k/8/8/8/8/8/8/KN6 w - - 0 1", ("1/2-1/2", "insufficient material")),
            ("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", ("1-0", "checkmate")),
            ("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", ("1/2-1/2", "stalemate")),
            ("7k/8/8/8/8/8/8/K6R w - - 100 80", ("1/2-1/2", "fifty-move rule")),
        ]
        for fen, end in cases:
            with self.subTest(fen=fen):
                self.assertEqual(referee.Game(fen).outcome(), end)

    def test_threefold_repetition_counts_from_the_opening(self):
        game = referee.Game(referee.START_FEN, ["g1f3", "g8f6", "f3g1", "f6g8"])
        for move in ["g1f3", "g8f6", "f3g1"]:
            game.play(move)
            self.assertIsNone(game.outcome())
        game.play("f6g8")
        self.assertEqual(game.outcome(), ("1/2-1/2", "threefold repetition"))

    def test_engine_move_words(self):
        castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"
        promote = "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1"
        cases = [
            (castle, "e1g1", "e1g1"), (castle, "e1h1", "e1g1"), (castle, "e1a1", "e1c1"),
            (castle, "O-O-O", "e1c1"), (castle, "0-0", "e1g1"), (castle, "Rxa8+", "a1a8"),
            (promote, "e7e8Q", "e7e8q"), (promote, "e7e8n", "e7e8n"), (promote, "e8=Q", "e7e8q"),
            (promote, "e7e8", None), (castle, "e1e3", None), (castle, "a1a1", None), (castle, "0000", None),
        ]
        for fen, word, move in cases:
            with self.subTest(word=word):
                self.assertEqual(referee.read_move(horvelrules.Position(fen), word), move)

    def test_chess960_rules(self):
        """Chess960 castling in the model: leaf counts from Stockfish 15.1 (UCI_Chess960), and the
        engines' words for castling (the king taking its rook, O-O) read in both colours."""
        for fen, depth, count in [
                ("r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1", 3, 14106),   # kings on their targets
                ("4k3/8/8/8/8/8/8/rRK4R w HB - 0 1", 4, 57884),                    # the rook shields the king
                ("1r1kr3/8/8/8/8/8/6b1/1R1K2R1 w GBeb - 0 1", 3, 9206),            # an attacked path
                ("rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", 3, 10065)]:               # rooks taken at home
            with self.subTest(fen=fen):
                self.assertEqual(horvelrules.perft(horvelrules.Position(fen, chess960=True), depth), count)
        position = horvelrules.Position("5kr1/pp4pp/8/8/8/8/PP4PP/2RK4 w Cg - 0 1", chess960=True)
        for word, move in [("d1c1", "d1c1"), ("O-O-O", "d1c1"), ("e1g1", None)]:
            with self.subTest(word=word):
                self.assertEqual(referee.read_move(position, word), move)
        after = position.play("d1c1")
        self.assertEqual(after.fen(), "5kr1/pp4pp/8/8/8/8/PP4PP/2KR4 b g - 1 1")
        self.assertEqual(after.san_moves()["O-O"], "f8g8")

    def test_fen_written_back_reads_the_same(self):
        game = referee.Game(referee.START_FEN, ["e2e4", "c7c5", "g1f3", "d7d6", "e1e2"])
        self.assertEqual(game.fen(), "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPPKPPP/RNBQ1B1R b kq - 1 3")
        self.assertEqual(horvelrules.Position(game.fen()).key(), game.position.key())


class Strength(unittest.TestCase):
    def test_elo_of_known_scores(self):
        for score, elo in [(0.5, 0.0), (0.75, 190.85), (0.25, -190.85), (0.9, 381.7)]:
            self.assertAlmostEqual(stats.elo(score), elo, places=1)

    def test_margin_narrows_with_games_and_pairs_cancel_the_colour(self):
        e, few = stats.elo_with_margin(stats.game_samples(6, 8, 6))
        e, many = stats.elo_with_margin(stats.game_samples(60, 80, 60))
        self.assertAlmostEqual(e, 0.0)
        self.assertAlmostEqual(few / many, 10 ** 0.5, delta=0.2)   # ten times the games
        # 40 pairs, each a win with White and a loss with Black: per game as scattered as can be,
        # per pair no scatter at all.
        self.assertGreater(stats.elo_with_margin(stats.game_samples(40, 0, 40))[1], 50)
        self.assertEqual(stats.elo_with_margin(stats.pair_samples([0, 0, 40, 0, 0])), (0.0, 0.0))

    def test_los(self):
        self.assertAlmostEqual(stats.los(10, 10), 0.5)
        self.assertAlmostEqual(stats.los(0, 0), 0.5)
        self.assertAlmostEqual(stats.los(30, 10), 0.99921, places=4)

    def test_sprt_verdicts(self):
        bounds = stats.sprt_bounds(0.05, 0.05)
        self.assertAlmostEqual(bounds[1], 2.944, places=3)
        self.assertAlmostEqual(bounds[0], -2.944, places=3)
        cases = [
            ([2, 10, 30, 40, 18], "H1"),    # clearly stronger
            ([300, 600, 1200, 600, 300], "H0"),   # even, over many pairs
            ([1, 2, 4, 2, 1], "continue"),  # even, too few pairs to tell
            ([0, 0, 5, 0, 0], "continue"),  # no spread: no evidence
        ]
        for counts, verdict in cases:
            with self.subTest(counts=counts):
                self.assertEqual(stats.sprt(stats.pair_samples(counts), 0, 10, 0.05, 0.05)[3], verdict)


if __name__ == "__main__":
    unittest.main()
