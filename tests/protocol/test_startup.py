"""The program's command line, and a working directory where the log cannot be created.

Environment: HORVEL_ENGINE is the engine binary, HORVEL_VERSION the project's version.
"""
import os
import pwd
import subprocess
import tempfile
import unittest

from harness import BOOK_ERROR, ENGINE, HANDSHAKE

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

    def test_other_arguments_are_refused_with_status_2(self):
        for args in (["-h"], ["--Help"], ["--version=1"], ["xboard"], [""], ["--help", "--version"]):
            with self.subTest(args=args):
                proc = run(args, self.dir.name, stdin="xboard\nprotover 2\nquit\n")
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(proc.stdout, "")
                self.assertEqual(len(proc.stderr.splitlines()), 1, proc.stderr)
                self.assertIn("horvel --help", proc.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.dir.name, "Horvel.log")))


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
