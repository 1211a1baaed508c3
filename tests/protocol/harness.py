"""Drives the engine over pipes as a front end does, each engine in a working directory of its own.

Environment: HORVEL_ENGINE is the engine binary, HORVEL_BUILD_DIR the build directory (a book
built there as Horvel.book is copied in when a test asks for one).
"""
import atexit
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time

ENGINE = os.path.abspath(os.environ.get("HORVEL_ENGINE", "build/horvel"))
BUILD_DIR = os.environ.get("HORVEL_BUILD_DIR", os.path.dirname(ENGINE))
_bare = {}


def bare_engine(engine=ENGINE):
    """A copy of the engine alone in a directory: it finds no book but its working directory's
    (the build tree's book beside the original would be found)."""
    engine = os.path.abspath(engine)
    if engine not in _bare:
        directory = tempfile.mkdtemp(prefix="horvel-bare-")
        atexit.register(shutil.rmtree, directory, True)
        _bare[engine] = os.path.join(directory, "horvel")
        shutil.copy2(engine, _bare[engine])
    return _bare[engine]
HANDSHAKE = ["", "feature done=0", "feature setboard=1", 'feature variants="normal,fischerandom"', "feature ping=1", 'feature myname="Horvel 1.1.0"',
             "feature memory=1", "feature smp=1", 'feature option="MultiPV -spin 1 1 64"',
             'feature option="Clear Hash -button"', 'feature option="OwnBook -check 1"', 'feature option="Style -combo Classic /// Strong"',
             'feature option="Move Overhead -spin 50 0 5000"', 'feature option="UCI_LimitStrength -check 0"',
             'feature option="UCI_Elo -spin 1800 1350 2250"', "feature done=1"]
RESULT_LINE = re.compile(r"^(1-0|0-1|1/2-1/2) \{.*\}$")
BOOK_ERROR = "tellusererror BOOK ERROR!"


def book_path():
    path = os.path.join(BUILD_DIR, "Horvel.book")
    return path if os.path.exists(path) else None


def run_session(lines, timeout=20, book=False):
    """Runs the engine on a whole input; returns (exit status, stdout, log lines)."""
    with tempfile.TemporaryDirectory() as workdir:
        if book and book_path():
            shutil.copy(book_path(), workdir)
        proc = subprocess.run([bare_engine()], cwd=workdir, input="".join(l + "\n" for l in lines),
                              capture_output=True, text=True, timeout=timeout)
        with open(os.path.join(workdir, "Horvel.log")) as f:
            log = f.read().split("\n")
    return proc.returncode, proc.stdout, log


def in_order(lines, wanted):
    """True when every entry of wanted occurs in lines, in that order."""
    it = iter(lines)
    return all(any(line == w for line in it) for w in wanted)


class Engine:
    """A running engine; its output lines arrive through a reader thread."""

    def __init__(self, book=False):
        self.dir = tempfile.TemporaryDirectory()
        if book and book_path():
            shutil.copy(book_path(), self.dir.name)
        self.proc = subprocess.Popen([bare_engine()], cwd=self.dir.name, text=True, bufsize=1,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.lines = queue.Queue()
        threading.Thread(target=self._reader, daemon=True).start()
        self.handshake()

    def handshake(self):
        self.send("xboard", "protover 2")
        got = [self.read_line() for _ in HANDSHAKE]
        if got != HANDSHAKE:
            raise AssertionError("handshake: %r" % got)

    def _reader(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, *lines):
        self.proc.stdin.write("".join(l + "\n" for l in lines))
        self.proc.stdin.flush()

    def read_line(self, timeout=10.0):
        """The next output line other than the missing-book message; None when none came."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                return None
            if line is None:
                raise AssertionError("the engine ended its output")
            if line != BOOK_ERROR:
                return line

    def expect_silence(self, seconds=0.3):
        line = self.read_line(seconds)
        if line is not None:
            raise AssertionError("unexpected output %r" % line)

    def log(self):
        with open(os.path.join(self.dir.name, "Horvel.log")) as f:
            return f.read().split("\n")

    def wait_log(self, predicate, timeout=5.0):
        """The first log line satisfying predicate, waiting for it to be written."""
        deadline = time.monotonic() + timeout
        while True:
            for line in self.log():
                if predicate(line):
                    return line
            if time.monotonic() > deadline:
                return None
            time.sleep(0.02)

    def quit(self, timeout=2.0):
        """Sends quit; returns (exit status, seconds taken)."""
        start = time.monotonic()
        self.send("quit")
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            status = None
        return status, time.monotonic() - start

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()
        self.dir.cleanup()
