"""The program's command line, and a working directory where the log cannot be created.

Environment: HORVEL_ENGINE is the engine binary, HORVEL_VERSION the project's version.
"""
import os
import pwd
import shutil
import subprocess
import tempfile
import unittest

from harness import BOOK_ERROR, ENGINE, HANDSHAKE

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")

VERSION = os.environ.get("HORVEL_VERSION")
# A game's start, then a move to find on a clock of one second, then the end.
PLAY = ["xboard", "protover 2", "new", "time 100", "otim 100", "go", "quit"]
NO_LOG_WARNING = "cannot create Horvel.log"


def run(args, cwd, stdin="", **popen):
    return subprocess.run([ENGINE] + args, cwd=cwd, input=stdin, capture_output=True, text=True,
                          timeout=20, **popen)


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def test_help_and_version_print_and_exit_without_starting_the_engine(self):
        self.assertTrue(VERSION, "HORVEL_VERSION is not set")
        for arg, first_line in (("--help", "Usage: horvel [--help | --version]\n"),
                                ("--version", "Horvel %s\n" % VERSION)):
            with self.subTest(arg=arg):
                # A front end's words on the input must not be read.
                proc = run([arg], self.dir.name, stdin="xboard\nprotover 2\n")
                self.assertEqual(proc.returncode, 0)
                self.assertTrue(proc.stdout.startswith(first_line), proc.stdout)
                self.assertEqual(proc.stderr, "")
                self.assertFalse(os.path.exists(os.path.join(self.dir.name, "Horvel.log")))

    def test_help_tells_how_to_speak_uci(self):
        proc = run(["--help"], self.dir.name)
        self.assertIn("'uci'", proc.stdout)
        self.assertIn("UCI", proc.stdout.split("\n\n")[1])  # the first paragraph names both

    def test_other_arguments_are_refused_with_status_2(self):
        # A maintenance command needs exactly its two file names; an argument is shown
        # printable, on one line.
        for args in (["-h"], ["--Help"], ["--version=1"], ["xboard"], [""], ["--help", "--version"],
                     ["pgn2game"], ["pgn2game", "a.pgn"], ["game2book", "a", "b", "c"], ["Pgn2game", "a", "b"],
                     ["line\nbreak"]):
            with self.subTest(args=args):
                proc = run(args, self.dir.name, stdin="xboard\nprotover 2\nquit\n")
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stdout, "")
                self.assertEqual(len(proc.stderr.splitlines()), 1, proc.stderr)
                self.assertIn("horvel --help", proc.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.dir.name, "Horvel.log")))


class MaintenanceCommands(unittest.TestCase):
    """horvel COMMAND INPUT OUTPUT: the converter alone, its messages and an exit status."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        shutil.copy(os.path.join(FIXTURES, "annotated.pgn"), os.path.join(self.dir.name, "games.pgn"))
        with open(os.path.join(self.dir.name, "Horvel.log"), "w") as f:
            f.write("the last game's log\n")

    def horvel(self, *args):
        proc = run(list(args), self.dir.name, stdin="xboard\nquit\n")
        self.assertEqual(proc.stderr, "")
        return proc

    def test_every_command_runs_and_exits_with_0(self):
        with open(os.path.join(self.dir.name, "list.txt"), "w") as f:
            f.write("games.pgn\n")
        cases = [  # arguments, the end of what the command prints
            (["pgn2game", "games.pgn", "games.game"], "file: games.pgn \t\tfinished\n"),
            (["pgnlist2game", "list.txt", "list.game"], "\nCONVERTED GAMES: 2\n"),
            (["game2pgn", "games.game", "back.pgn"], "OK\nconverted: 2 games.\n"),
            (["game2pos", "games.game", "games.db"], "OK\nconverted: 2 games.\n"),
            (["game2book", "games.game", "Horvel.book"], "file: Horvel.book \t\tcreated\n"),
        ]
        for args, end in cases:
            with self.subTest(command=args[0]):
                proc = self.horvel(*args)
                self.assertEqual(proc.returncode, 0, proc.stdout)
                self.assertTrue(proc.stdout.endswith(end), proc.stdout)
                self.assertTrue(os.path.getsize(os.path.join(self.dir.name, args[2])) > 0)
        # No protocol was spoken and the log was left alone.
        with open(os.path.join(self.dir.name, "Horvel.log")) as f:
            self.assertEqual(f.read(), "the last game's log\n")

    def test_a_failed_command_exits_with_1(self):
        os.mkfifo(os.path.join(self.dir.name, "fifo.book"))
        with open(os.path.join(self.dir.name, "broken.game"), "wb") as f:
            f.write(b"\x02\x80\x24")  # a game of two moves, cut off in the first
        cases = [
            (["pgn2game", "missing.pgn", "games.game"], "Cannot open PGN input file: 'missing.pgn'\n"),
            (["pgnlist2game", "games.pgn", "games.pgn"], "Input file is also the output file: 'games.pgn'\n"),
            (["pgn2game", "games.pgn", "broken.game"],
             "converted: 0 games. (skipped: 0)\nERROR: GAME RECORD CUT OFF AT END OF FILE file: broken.game\n"),
            (["game2pgn", "broken.game", "back.pgn"], "ERROR: GAME RECORD CUT OFF AT END OF FILE\nconverted: 0 games.\n"),
            (["game2book", "games.pgn", "fifo.book"],
             "ERROR: BOOK output file is not a regular file: 'fifo.book'\nfile: fifo.book \t\tunchanged\n"),
        ]
        for args, output in cases:
            with self.subTest(args=args):
                proc = self.horvel(*args)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(proc.stdout, output)


class WithoutALog(unittest.TestCase):
    """The engine plays on when Horvel.log cannot be created, and says so once on stderr."""

    def check_plays_without_log(self, proc):
        lines = [l for l in proc.stdout.split("\n") if l != BOOK_ERROR]
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(lines[:len(HANDSHAKE)], HANDSHAKE)
        self.assertRegex(lines[len(HANDSHAKE)], r"^move [a-h][1-8][a-h][1-8]$")
        warnings = proc.stderr.splitlines()
        self.assertEqual(len(warnings), 1, proc.stderr)
        self.assertIn(NO_LOG_WARNING, warnings[0])

    def test_log_name_taken_by_a_directory(self):
        with tempfile.TemporaryDirectory() as workdir:
            os.mkdir(os.path.join(workdir, "Horvel.log"))
            self.check_plays_without_log(run([], workdir, stdin="\n".join(PLAY) + "\n"))

    def test_working_directory_removed_before_start(self):
        with tempfile.TemporaryDirectory() as parent:
            gone = os.path.join(parent, "gone")
            os.mkdir(gone)
            proc = subprocess.run(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2"', "sh", gone, ENGINE],
                                  input="\n".join(PLAY) + "\n", capture_output=True, text=True,
                                  timeout=20)
            self.check_plays_without_log(proc)

    def test_read_only_directory(self):
        # Root writes into any directory: then the engine runs as an unprivileged user.
        popen = {}
        if os.geteuid() == 0:
            try:
                popen["user"] = pwd.getpwnam("nobody").pw_uid
            except KeyError:
                self.skipTest("no unprivileged user to run as")
        with tempfile.TemporaryDirectory() as workdir:
            os.chmod(workdir, 0o555)
            try:
                proc = run([], workdir, stdin="\n".join(PLAY) + "\n", **popen)
            except PermissionError:
                self.skipTest("the engine binary is not reachable for an unprivileged user")
            finally:
                os.chmod(workdir, 0o700)
            self.check_plays_without_log(proc)
            self.assertEqual(os.listdir(workdir), [])


if __name__ == "__main__":
    unittest.main()
