"""What the documentation tells people to type works as written: the README's set-up commands
(as root without sudo, and through sudo), its maintenance examples, and the word that makes the
engine speak UCI in every text that introduces it.

Environment: HORVEL_ENGINE is the engine binary, HORVEL_SOURCE_DIR the source tree and
HORVEL_BUILD_DIR the build directory.
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import ENGINE

SOURCE_DIR = os.path.abspath(os.environ.get("HORVEL_SOURCE_DIR", "."))
BUILD_DIR = os.path.abspath(os.environ.get("HORVEL_BUILD_DIR", os.path.dirname(ENGINE)))
FIXTURE_PGN = os.path.join(SOURCE_DIR, "tests", "fixtures", "annotated.pgn")  # two games


def read(*path):
    with open(os.path.join(*path)) as f:
        return f.read()


def readme_commands(section):
    """The indented command lines of a README section ("## " heading)."""
    text = read(SOURCE_DIR, "README.md")
    body = text.split("\n## " + section + "\n", 1)[1].split("\n## ", 1)[0]
    return [line[4:] for line in body.split("\n") if line.startswith("    ") and line.strip()]


def stub(directory, name, body):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)


class Readme(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def run_setup_command(self, command, with_sudo):
        """Runs a set-up command where apt-get, cmake, ctest, the engine and sudo (when
        with_sudo) only write their command line to a log; returns (status, stderr, log lines)."""
        work = tempfile.mkdtemp(dir=self.dir.name)
        bin_dir = os.path.join(work, "bin")
        os.makedirs(os.path.join(work, "build"))
        os.makedirs(bin_dir)
        record = 'echo "${0##*/} $*" >>"$STUB_LOG"\n'
        for name in ("apt-get", "cmake", "ctest"):
            stub(bin_dir, name, record)
        stub(os.path.join(work, "build"), "horvel", record)
        if with_sudo:
            stub(bin_dir, "sudo", record + 'exec "$@"\n')
        log = os.path.join(work, "log")
        # Only the stubs are on the PATH: a sudo installed on this machine is not found.
        proc = subprocess.run(["/bin/sh", "-c", command], cwd=work, capture_output=True, text=True,
                              env={"PATH": bin_dir, "STUB_LOG": log}, timeout=20)
        if not os.path.exists(log):  # nothing ran
            return proc.returncode, proc.stderr, []
        with open(log) as f:
            return proc.returncode, proc.stderr, f.read().splitlines()

    def test_setup_commands_run_as_root_without_sudo_and_through_sudo(self):
        commands = readme_commands("Set-up (fresh Debian machine)")
        self.assertEqual(len(commands), 2, commands)
        for command in commands:
            for with_sudo in (False, True):
                with self.subTest(command=command[-30:], sudo=with_sudo):
                    status, errors, log = self.run_setup_command(command, with_sudo)
                    self.assertEqual(status, 0, errors)
                    self.assertEqual(errors, "")
                    apt = ["apt-get update", "apt-get install -y cmake g++ libgtest-dev python3"]
                    if with_sudo:
                        apt = [l for a in apt for l in ("sudo " + a, a)]
                    self.assertEqual(log[:len(apt)], apt)
                    # The build runs as the user: nothing after the packages goes through sudo.
                    self.assertTrue(log[len(apt)].startswith("cmake -S . -B build"), log)
                    self.assertFalse(any(l.startswith("sudo") for l in log[len(apt):]), log)

    def test_ci_runs_the_test_command(self):
        test_command = readme_commands("Set-up (fresh Debian machine)")[1]
        build_and_test = test_command[test_command.index("cmake -S"):]
        self.assertIn(build_and_test, read(SOURCE_DIR, ".ci", "run").splitlines())

    def test_maintenance_examples_make_a_book(self):
        examples = [c for c in readme_commands("Maintenance commands") if "build/horvel" in c]
        self.assertGreaterEqual(len(examples), 1)
        for number, example in enumerate(examples):
            with self.subTest(example=example):
                work = os.path.join(self.dir.name, str(number))
                os.makedirs(os.path.join(work, "build"))
                os.symlink(ENGINE, os.path.join(work, "build", "horvel"))
                shutil.copy(FIXTURE_PGN, os.path.join(work, "games.pgn"))
                proc = subprocess.run(["/bin/sh", "-c", example], cwd=work, capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
                self.assertNotRegex(proc.stdout, r"ERROR|Cannot|Warning")
                self.assertIn("file: games.pgn \t\tfinished\n", proc.stdout)
                self.assertIn("converted: 2 games. (dropped: 0)\nfile: Horvel.book \t\tcreated\n",
                              proc.stdout)
                with open(os.path.join(work, "Horvel.book"), "rb") as f:
                    self.assertEqual(f.readline(), b"2\n")


class UciIsIntroduced(unittest.TestCase):
    """Each text that introduces the engine says that UCI works too, and how: the first word
    "uci". (The help text is checked with the command line.)"""

    def test_manual_page(self):
        page = read(SOURCE_DIR, "doc", "horvel.6")
        name = page.split(".SH NAME\n", 1)[1].split(".SH", 1)[0]
        description = page.split(".SH DESCRIPTION\n", 1)[1].split(".SH", 1)[0]
        self.assertIn("UCI", name)
        self.assertIn("first word it reads is .BR uci", " ".join(description.split()))

    def test_package_description(self):
        config = read(BUILD_DIR, "CPackConfig.cmake")

        def value(name):
            # The value as cpack reads it: one quoted argument, in which a bare quote would end
            # the argument and cut the value into a list (the package then shows ";uci;").
            found = re.search(r'^set\(%s "((?:[^"\\]|\\.)*)"\)$' % name, config, re.M)
            self.assertIsNotNone(found, "%s is not one quoted value in CPackConfig.cmake" % name)
            return re.sub(r"\\(.)", r"\1", found.group(1))

        summary = value("CPACK_PACKAGE_DESCRIPTION_SUMMARY")
        description = value("CPACK_PACKAGE_DESCRIPTION")
        self.assertIn("UCI", summary)
        self.assertIn('first word it reads is "uci"', " ".join(description.split()))


if __name__ == "__main__":
    unittest.main()
