#!/usr/bin/env python3
"""The opening book seen through the protocol: book moves, setups with and without a book.

Environment: HORVEL is the engine binary; HORVEL_DEFAULT_BOOK, when set, is the book the build
made, which must load in full and give varied first moves.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from harness import bare_engine

BUILT_ENGINE = os.path.abspath(os.environ.get("HORVEL", "build/horvel"))
ENGINE = bare_engine(BUILT_ENGINE)
DEFAULT_BOOK = os.environ.get("HORVEL_DEFAULT_BOOK", "")
from harness import HANDSHAKE as HANDSHAKE_LINES
HANDSHAKE = "\n".join(HANDSHAKE_LINES) + "\n"
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"


def book_bytes(lines):
    out = b"%d\n" % len(lines)
    for line in lines:
        out += bytes([len(line)]) + b"".join(struct.pack("<H", m) for m in line)
    return out


class Engine:
    """The engine in a working directory of its own."""

    def __init__(self, workdir, engine=ENGINE):
        self.workdir = workdir
        self.proc = subprocess.Popen([engine], cwd=workdir, text=True, bufsize=1,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.send("xboard", "protover 2")

    def send(self, *words):
        self.proc.stdin.write("\n".join(words) + "\n")
        self.proc.stdin.flush()

    def read_line(self):
        line = self.proc.stdout.readline()
        if not line:
            raise AssertionError("the engine ended its output early")
        return line

    def read_move(self):
        while True:
            line = self.read_line()
            if line.startswith("move "):
                return line.split()[1]

    def finish(self):
        """Quits and returns everything the engine printed after the last read."""
        out, _ = self.proc.communicate("quit\n", timeout=30)
        if self.proc.returncode != 0:
            raise AssertionError("exit status %d" % self.proc.returncode)
        return out

    def log(self):
        with open(os.path.join(self.workdir, "Horvel.log")) as f:
            return f.read()


class BookTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="horvel-book-")
        self.addCleanup(shutil.rmtree, self.dir)

    def write_book(self, lines):
        with open(os.path.join(self.dir, "Horvel.book"), "wb") as f:
            f.write(book_bytes(lines))

    def test_new_go_plays_the_book_move_at_once(self):
        self.write_book([[0x0D24]])  # 1. e4
        engine = Engine(self.dir)
        engine.send("new", "time 100000", "otim 100000", "go")
        start = time.monotonic()
        self.assertEqual(engine.read_move(), "e2e4")
        self.assertLess(time.monotonic() - start, 1.0)
        # Out of book now: a searched reply to 1...e5 comes, legal and in the log.
        engine.send("time 500", "otim 500", "e7e5")
        reply = engine.read_move()
        engine.finish()
        log = engine.log()
        self.assertIn("-M: move(book): e2e4\n", log)
        self.assertNotIn("move(book): " + reply, log)
        self.assertNotIn("BOOK ERROR", log)

    def test_first_move_out_of_book_gets_extra_time_within_the_clock(self):
        self.write_book([[0x0D24]])  # 1. e4
        # The wait ends the default move overhead (50 ms) before the move time.
        cases = [  # level, the clock before the first searched move, the move time, the wait expected
            # 10 s for the 39 moves left in the control, less a second in hand and the later
            # moves' overhead.
            ("level 40 5 0", "time 1000", 540, 490),    # 180 ms tripled
            ("level 20 5 0", "time 1000", 840, 790),    # 420 ms doubled: a tenth of the control
            # A one-second increment on a 1.5-second clock: the allotment is already all the
            # clock can give (750 ms); tripling it would lose on time.
            ("level 0 0:05 1", "time 150", 750, 700),
        ]
        for level, clock, allotment, wait in cases:
            with self.subTest(level=level, clock=clock):
                engine = Engine(self.dir)
                engine.send("new", level, "time 100000", "otim 100000", "go")
                self.assertEqual(engine.read_move(), "e2e4")
                engine.send(clock, "otim 100000", "e7e5")
                engine.read_move()
                engine.finish()
                log = engine.log().split("\n")
                self.assertIn("-M: out of book, move time %d ms" % allotment, log)
                waited = [int(l.split()[2]) for l in log if l.startswith("-M: wait ")]
                self.assertTrue(wait - 50 <= waited[-1] <= wait, waited)

    def test_book_errors_only_for_the_start_position(self):
        cases = [  # commands, whether the book file exists, the error expected
            (["new"], True, False),
            (["new"], False, True),
            (["setboard " + START], False, True),
            (["setboard " + AFTER_E4], False, False),
            (["setboard " + AFTER_E4], True, False),
            (["setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "go"], False, False),
        ]
        for commands, with_book, error in cases:
            with self.subTest(commands=commands, book=with_book):
                book = os.path.join(self.dir, "Horvel.book")
                if with_book:
                    self.write_book([[0x0D24]])
                elif os.path.exists(book):
                    os.remove(book)
                engine = Engine(self.dir)
                engine.send(*commands)
                out = engine.finish()
                self.assertEqual("tellusererror BOOK ERROR!" in out, error, out)
                if error:  # the log entry carries its own newline: an empty line follows it
                    self.assertIn("\n-\ttellusererror BOOK ERROR!\n\n", engine.log())
                if not error and commands[-1] != "go":
                    self.assertEqual(out, HANDSHAKE)

    def test_book_with_its_last_record_cut_off_is_not_used_at_all(self):
        # 1. e4, 1. d4, then 1. e4 e5 cut off inside its last move: the whole book is
        # refused, so the lines before the cut are neither listed, hinted nor played.
        with open(os.path.join(self.dir, "Horvel.book"), "wb") as f:
            f.write(book_bytes([[0x0D24], [0x0CE3], [0x0D24, 0x031C]])[:-1])
        engine = Engine(self.dir)
        engine.send("new", "bk", "hint", "sd 2", "go")
        lines = [engine.read_line()]
        while not lines[-1].startswith("move "):
            lines.append(engine.read_line())
        engine.finish()
        self.assertEqual("".join(lines[:-1]), HANDSHAKE + "tellusererror BOOK ERROR!\n no book moves here\n\n")
        self.assertNotIn("-M: move(book): ", engine.log())

    def test_book_error_once_per_process(self):
        engine = Engine(self.dir)
        engine.send("new", "new", "result 1-0 {White mates}", "new")
        out = engine.finish()
        self.assertEqual(out.count("tellusererror BOOK ERROR!"), 1, out)

    @unittest.skipUnless(DEFAULT_BOOK, "no default book configured")
    def test_book_beside_the_engine_is_found_from_anywhere(self):
        # The build tree's engine, started in a directory without a book, plays from the book
        # the build made beside it.
        engine = Engine(self.dir, BUILT_ENGINE)
        engine.send("new", "go")
        move = engine.read_move()
        out = engine.finish()
        self.assertNotIn("BOOK ERROR", out)
        self.assertIn("-M: move(book): " + move, engine.log())

    @unittest.skipUnless(DEFAULT_BOOK, "no default book configured")
    def test_default_book_loads_in_full_and_varies_the_first_move(self):
        self.assertTrue(os.path.exists(DEFAULT_BOOK), "the build made no book: " + DEFAULT_BOOK)
        shutil.copy(DEFAULT_BOOK, os.path.join(self.dir, "Horvel.book"))
        engine = Engine(self.dir)
        first_moves = set()
        for _ in range(20):
            engine.send("new", "time 100000", "otim 100000", "go")
            first_moves.add(engine.read_move())
        engine.finish()
        log = engine.log()
        self.assertNotIn("BOOK ERROR", log)
        self.assertEqual(log.count("-M: move(book): "), 20)
        self.assertGreater(len(first_moves), 1, first_moves)


if __name__ == "__main__":
    unittest.main()
