"""Engines as child processes, driven over UCI or the xboard protocol (version 2).

Each engine instance runs in a working directory of its own, so that what an engine writes
there (Horvel's log, a learning file) never meets another instance's. The engine's output is read
by a thread that stamps every line with the time it arrived: a move's time is measured from the
write that started the search to the arrival of the move's line.

Every process is started in a session of its own (a Ctrl-C at the terminal reaches only the match
tool, which then ends them) and recorded, so that kill_all() can end every engine still running.
"""
import os
import queue
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time

_live = set()
_live_lock = threading.Lock()
# Held while an engine is copied and started (see Engine.start).
_launch_lock = threading.Lock()
_closing = False   # once set, a process that starts is ended at once
_reported = set()  # (engine, message) said once already

STARTUP_SECONDS = 15.0     # handshake and the first isready/ping (hash tables are allocated then)
XBOARD_FEATURE_SECONDS = 3.0  # an xboard engine that sends no features at all is waited on this long
QUIT_SECONDS = 1.0
CLAIM_SECONDS = 0.2  # how long after a game an xboard engine without ping may still send its claim


class EngineError(Exception):
    """A fault of the engine that loses it the game: kind is "crash", "time" or "protocol"."""

    def __init__(self, kind, text):
        super().__init__(text)
        self.kind = kind
        self.text = text


def kill_all():
    with _live_lock:
        procs = list(_live)
    for proc in procs:
        _kill(proc)


def shutdown():
    """Ends every engine, and any that a thread starts from now on."""
    global _closing
    with _live_lock:
        _closing = True
    kill_all()


def _kill(proc):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            proc.kill()
        except ProcessLookupError:
            pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    with _live_lock:
        _live.discard(proc)


# ---------------------------------------------------------------------------------------------
# What the user says about an engine.

class EngineConfig:
    """One engine as given on the command line: comma-separated key=value pairs, e.g.
    "cmd=build/horvel,proto=uci,option.Threads=2,name=Horvel-2t". Keys:
      cmd       the command (split like a shell does: "cmd=gnuchess --uci")
      proto     uci or xboard (default uci)
      name      the name shown in results and PGN (default: the engine's own, else the program's)
      option.X  a UCI option (setoption name X value V) or an xboard one (option X=V)
      book      a file put into the working directory as Horvel.book
      file      any other file put into the working directory under its own name (repeatable)
      isolate   1: run a copy of the program from a directory of its own, so that it finds no data
                files beside its binary (the default for programs named horvel*, whose book would
                otherwise be found in the build tree); 0: run it where it is
      tc, nodes, movetime, depth   this engine's limits, instead of the match's
    A bare word without "=" is taken as the command."""

    LIMIT_KEYS = ("tc", "nodes", "movetime", "depth")

    def __init__(self, text):
        self.text = text
        self.cmd = None
        self.proto = "uci"
        self.name = None
        self.options = []
        self.files = []
        self.book = None
        self.isolate = None
        self.limits = {}
        self.chess960 = False   # set by the match: the games are Chess960 ones
        for part in _split_commas(text):
            if "=" not in part:
                if self.cmd is not None:
                    raise ValueError("engine %r: two commands" % text)
                self.cmd = shlex.split(part)
                continue
            key, value = part.split("=", 1)
            key = key.strip()
            if key == "cmd":
                self.cmd = shlex.split(value)
            elif key == "proto":
                if value not in ("uci", "xboard"):
                    raise ValueError("engine %r: proto must be uci or xboard" % text)
                self.proto = value
            elif key == "name":
                self.name = value
            elif key.startswith("option."):
                self.options.append((key[len("option."):], value))
            elif key == "book":
                self.book = value
            elif key == "file":
                self.files.append(value)
            elif key == "isolate":
                self.isolate = value not in ("0", "no", "false")
            elif key in self.LIMIT_KEYS:
                self.limits[key] = value
            else:
                raise ValueError("engine %r: unknown key %r" % (text, key))
        if not self.cmd:
            raise ValueError("engine %r: no command (cmd=...)" % text)
        # The engine runs in a directory of its own: files named relative to here are passed on
        # with their full path ("cmd=python3 my_engine.py").
        self.cmd[1:] = [os.path.abspath(a) if not os.path.isabs(a) and os.path.isfile(a) else a for a in self.cmd[1:]]
        # Debian's engines live in /usr/games, which is not on every PATH (root's has none).
        program = shutil.which(self.cmd[0]) or shutil.which(self.cmd[0], path="/usr/games") or self.cmd[0]
        if not os.path.isfile(program):
            raise ValueError("engine %r: no program %r" % (text, self.cmd[0]))
        self.program = os.path.abspath(program)
        if self.isolate is None:
            self.isolate = os.path.basename(self.program).lower().startswith("horvel")
        for path in ([self.book] if self.book else []) + self.files:
            if not os.path.isfile(path):
                raise ValueError("engine %r: no file %r" % (text, path))

    def default_name(self):
        return self.name or os.path.basename(self.cmd[0])


def _split_commas(text):
    """Splits at commas outside quotes (a quoted value may hold commas)."""
    parts, current, quote = [], "", None
    for ch in text:
        if quote:
            current += ch
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
            current += ch
        elif ch == ",":
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    return [p.strip() for p in parts if p.strip()]


# ---------------------------------------------------------------------------------------------
# Time controls and limits.

class TimeControl:
    """"10+0.1" (10 s for the game, 0.1 s added per move), "40/30" (30 s for every 40 moves),
    "40/30+0.5", "1:30+1" (minutes:seconds)."""

    def __init__(self, text):
        m = re.match(r"^(?:(\d+)/)?(\d+(?:\.\d+)?|\d+:\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?$", text.strip())
        if not m:
            raise ValueError("time control %r: use SECONDS+INC, MOVES/SECONDS or MOVES/SECONDS+INC" % text)
        self.moves = int(m.group(1)) if m.group(1) else 0
        base = m.group(2)
        if ":" in base:
            minutes, seconds = base.split(":")
            base_s = int(minutes) * 60 + float(seconds)
        else:
            base_s = float(base)
        self.base_ms = int(round(base_s * 1000))
        self.inc_ms = int(round(float(m.group(3)) * 1000)) if m.group(3) else 0
        if self.base_ms <= 0:
            raise ValueError("time control %r: no time" % text)
        self.text = text

    def pgn(self):
        """PGN's TimeControl tag."""
        base = "%g" % (self.base_ms / 1000.0)
        inc = "+%g" % (self.inc_ms / 1000.0) if self.inc_ms else ""
        return ("%d/%s" % (self.moves, base) if self.moves else base) + inc


class Limits:
    def __init__(self, tc=None, nodes=None, movetime=None, depth=None):
        self.tc = TimeControl(tc) if isinstance(tc, str) else tc
        self.nodes = int(nodes) if nodes else None
        self.movetime = int(movetime) if movetime else None
        self.depth = int(depth) if depth else None
        if not (self.tc or self.nodes or self.movetime or self.depth):
            raise ValueError("no limit: give a time control, nodes, movetime or depth")

    def describe(self):
        parts = []
        if self.tc:
            parts.append("tc " + self.tc.text)
        if self.nodes:
            parts.append("%d nodes" % self.nodes)
        if self.movetime:
            parts.append("%d ms/move" % self.movetime)
        if self.depth:
            parts.append("depth %d" % self.depth)
        return ", ".join(parts)


class Clock:
    """One side's clock, kept by the match: the engine is told what is left, and loses when a
    move takes longer than that plus the grace."""

    def __init__(self, tc):
        self.tc = tc
        self.left_ms = tc.base_ms
        self.moves = 0

    def moves_to_go(self):
        return self.tc.moves - self.moves % self.tc.moves if self.tc.moves else None

    def spend(self, elapsed_ms):
        self.left_ms -= elapsed_ms
        self.moves += 1
        self.left_ms += self.tc.inc_ms
        if self.tc.moves and self.moves % self.tc.moves == 0:
            self.left_ms += self.tc.base_ms


class Reply:
    """What an engine answered on its turn: a move word, or a resignation or a claim instead."""

    def __init__(self, word=None, elapsed_ms=0, score=None, claim=None, resigned=False):
        self.word = word
        self.elapsed_ms = elapsed_ms
        self.score = score        # centipawns for the side that moved, from its last report
        self.claim = claim        # (result, comment) claimed by an xboard engine, if any
        self.resigned = resigned


MATE_CP = 100000


# ---------------------------------------------------------------------------------------------
# The process.

class Engine:
    """Common to both protocols: the process, its working directory, reading lines."""

    def __init__(self, config, limits, workdir, label, debug=False, note=None):
        self.config = config
        self.limits = limits
        self.workdir = workdir
        self.label = label
        self.debug = debug
        self.note = note or (lambda text: print(text, file=sys.stderr, flush=True))
        self.proc = None
        self.lines = queue.Queue()
        self.name = config.default_name()

    # -- process

    def start(self):
        os.makedirs(self.workdir, exist_ok=True)
        argv = list(self.config.cmd)
        # One engine at a time is copied and started: a copy still open for writing in one
        # thread is inherited by a process another thread forks, and then cannot be run ("Text
        # file busy") until that process has closed it.
        with _launch_lock:
            if self.config.isolate:
                bindir = os.path.join(self.workdir, ".bin")
                os.makedirs(bindir, exist_ok=True)
                copy = os.path.join(bindir, os.path.basename(self.config.program))
                shutil.copy2(self.config.program, copy)
                argv[0] = copy
            else:
                argv[0] = self.config.program
            if self.config.book:
                shutil.copy(self.config.book, os.path.join(self.workdir, "Horvel.book"))
            for path in self.config.files:
                shutil.copy(path, os.path.join(self.workdir, os.path.basename(path)))
            self.stderr = open(os.path.join(self.workdir, "stderr.txt"), "wb")
            try:
                self.proc = subprocess.Popen(argv, cwd=self.workdir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                             stderr=self.stderr, start_new_session=True, bufsize=0)
            except OSError as e:
                self.stderr.close()
                raise EngineError("crash", "could not start %s: %s" % (argv[0], e))
        with _live_lock:
            _live.add(self.proc)
            closing = _closing
        if closing:
            _kill(self.proc)
            raise EngineError("crash", "the match is closing")
        threading.Thread(target=self._reader, args=(self.proc, self.lines), daemon=True).start()
        self.handshake()

    @staticmethod
    def _reader(proc, lines):
        try:
            for raw in proc.stdout:
                lines.put((time.monotonic(), raw.decode("utf-8", "replace").rstrip("\r\n")))
        except (OSError, ValueError):
            pass
        finally:
            lines.put((time.monotonic(), None))
            proc.stdout.close()

    def send(self, *lines):
        if self.debug:
            for line in lines:
                self.note("%s < %s" % (self.label, line))
        try:
            self.proc.stdin.write("".join(l + "\n" for l in lines).encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError, ValueError):
            raise EngineError("crash", self._died())

    def _died(self):
        try:
            status = self.proc.wait(timeout=0.5)
        except subprocess.TimeoutExpired:
            return "closed its input or output"
        if status < 0:
            try:
                text = "crashed (signal %s)" % signal.Signals(-status).name
            except ValueError:
                text = "crashed (signal %d)" % -status
        else:
            text = "exited (status %d)" % status
        return text + self.last_words()

    def last_words(self):
        """The end of what the engine wrote to its standard error, if anything."""
        try:
            self.stderr.flush()
            with open(self.stderr.name, "rb") as f:
                lines = f.read().decode("utf-8", "replace").strip().splitlines()
        except OSError:
            return ""
        return (": " + " / ".join(lines[-3:])) if lines else ""

    def read(self, deadline):
        """The next line and its arrival time; None for the line when the deadline passed."""
        while True:
            try:
                stamp, line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                return time.monotonic(), None
            if line is None:
                self.lines.put((stamp, None))  # stays at the end for any later read
                raise EngineError("crash", self._died())
            if self.debug:
                self.note("%s > %s" % (self.label, line))
            return stamp, line

    def note_once(self, text):
        """A message about the engine, shown once for all its instances."""
        with _live_lock:
            if (self.config.text, text) in _reported:
                return
            _reported.add((self.config.text, text))
        self.note("%s: %s" % (self.name, text))

    def drain(self):
        """The lines the engine has sent and no one has read yet, without waiting."""
        lines = []
        while True:
            try:
                stamp, line = self.lines.get_nowait()
            except queue.Empty:
                return lines
            if line is None:
                self.lines.put((stamp, None))
                return lines
            if self.debug:
                self.note("%s > %s" % (self.label, line))
            lines.append(line)

    def read_until(self, test, seconds, what):
        """Lines up to the first for which test is true (returned with it); a protocol fault when
        none comes in time."""
        deadline = time.monotonic() + seconds
        seen = []
        while True:
            _, line = self.read(deadline)
            if line is None:
                raise EngineError("protocol", "no %s within %g s" % (what, seconds))
            seen.append(line)
            if test(line):
                return seen

    def close(self, polite=True):
        """Ends the engine: asks it to quit when polite (and kills it if it does not within a
        second), else kills it at once."""
        if self.proc is None:
            return
        if polite and self.proc.poll() is None:
            try:
                self.send("quit")
                self.proc.wait(timeout=QUIT_SECONDS)
            except (EngineError, subprocess.TimeoutExpired):
                pass
        _kill(self.proc)
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        self.stderr.close()
        self.proc = None

    # -- the clock

    def deadline_ms(self, clock, grace_ms, move_timeout_ms):
        """How long the engine's move may take before it loses on time."""
        if clock is not None:
            return max(clock.left_ms, 0) + grace_ms
        if self.limits.movetime:
            return self.movetime_sent_ms() + grace_ms
        return move_timeout_ms

    def movetime_sent_ms(self):
        return self.limits.movetime


# ---------------------------------------------------------------------------------------------

SCORE_UCI = re.compile(r"\bscore (cp|mate) (-?\d+)")


class UciEngine(Engine):
    def handshake(self):
        self.send("uci")
        seen = self.read_until(lambda l: l.strip() == "uciok", STARTUP_SECONDS, "uciok")
        self.known_options = set()
        for line in seen:
            m = re.match(r"^id name (.+)$", line.strip())
            if m and not self.config.name:
                self.name = m.group(1).strip()
            m = re.match(r"^option name (.+?) type ", line.strip())
            if m:
                self.known_options.add(m.group(1).lower())
        if "ponder" in self.known_options:
            self.send("setoption name Ponder value false")
        if self.config.chess960:
            if "uci_chess960" not in self.known_options:
                raise EngineError("protocol", "%s announces no UCI_Chess960: it cannot play Chess960" % self.name)
            self.send("setoption name UCI_Chess960 value true")
        for key, value in self.config.options:
            if key.lower() not in self.known_options:
                self.note_once("announces no option %r (sent anyway)" % key)
            self.send("setoption name %s value %s" % (key, value))
        self.sync(STARTUP_SECONDS, report=True)

    def sync(self, seconds, report=False):
        self.send("isready")
        for line in self.read_until(lambda l: l.strip() == "readyok", seconds, "readyok"):
            if report and line.startswith("info string"):
                self.note_once(line)

    def new_game(self, game, opening):
        self.send("ucinewgame")
        self.sync(STARTUP_SECONDS)

    def position_command(self, game):
        moves = game.moves[game.opening_plies:]
        text = "position fen " + game.opening_fen
        return text + (" moves " + " ".join(moves) if moves else "")

    def think(self, game, clocks, deadline_ms):
        go = ["go"]
        white, black = clocks
        if white is not None and black is not None:
            go += ["wtime", str(max(1, white.left_ms)), "btime", str(max(1, black.left_ms)),
                   "winc", str(white.tc.inc_ms), "binc", str(black.tc.inc_ms)]
            own = white if game.white_to_move() else black
            if own.moves_to_go():
                go += ["movestogo", str(own.moves_to_go())]
        if self.limits.nodes:
            go += ["nodes", str(self.limits.nodes)]
        if self.limits.movetime:
            go += ["movetime", str(self.limits.movetime)]
        if self.limits.depth:
            go += ["depth", str(self.limits.depth)]
        self.send(self.position_command(game))
        start = time.monotonic()
        self.send(" ".join(go))
        deadline = start + deadline_ms / 1000.0
        score = None
        while True:
            stamp, line = self.read(deadline)
            if line is None:
                try:
                    self.send("stop")
                except EngineError:
                    pass
                raise EngineError("time", "lost on time (no move in %d ms)" % deadline_ms)
            words = line.split()
            if not words:
                continue
            if words[0] == "info":
                m = SCORE_UCI.search(line)
                if m:
                    n = int(m.group(2))
                    score = n if m.group(1) == "cp" else (MATE_CP - abs(n)) * (1 if n > 0 else -1)
            elif words[0] == "bestmove":
                if len(words) < 2:
                    raise EngineError("protocol", "bestmove without a move")
                return Reply(words[1], int(round((stamp - start) * 1000)), score)

    def end_game(self, result, reason):
        pass


# ---------------------------------------------------------------------------------------------

FEATURE = re.compile(r'(\w+)=("[^"]*"|\S+)')
THINKING = re.compile(r"^\s*(\d+)\.?\s+(-?\d+)\s+(\d+)\s+(\d+)(\s|$)")
RESULT = re.compile(r"^(1-0|0-1|1/2-1/2)(\s+\{(.*)\})?\s*$")
OLD_MOVE = re.compile(r"^\d+\.\s*\.\.\.\s*(\S+)\s*$")
MY_MOVE = re.compile(r"^my move is\s*:?\s*(\S+)\s*$", re.IGNORECASE)
KNOWN_FEATURES = {"ping", "setboard", "playother", "san", "usermove", "time", "draw", "sigint", "sigterm",
                  "reuse", "analyze", "myname", "variants", "colors", "ics", "name", "pause", "nps",
                  "debug", "memory", "smp", "done", "option", "exclude", "setscore", "highlight"}


class XboardEngine(Engine):
    def handshake(self):
        # Some engines read "xboard" and "protover 2" wrongly when they come in one write.
        self.send("xboard")
        time.sleep(0.1)
        self.send("protover 2")
        self.features = {}
        deadline = time.monotonic() + XBOARD_FEATURE_SECONDS
        while True:
            _, line = self.read(deadline)
            if line is None:
                break  # an engine of the first protocol version: no features
            words = line.split(None, 1)
            if not words or words[0] != "feature":
                continue
            for key, value in FEATURE.findall(words[1] if len(words) > 1 else ""):
                value = value.strip('"')
                self.features[key] = value
                if key == "done":
                    # done=0 asks for as long as the engine needs to start
                    deadline = time.monotonic() + (STARTUP_SECONDS if value == "0" else 0.0)
                self.send(("accepted " if key in KNOWN_FEATURES else "rejected ") + key)
            if self.features.get("done") == "1":
                break
        if self.features.get("myname") and not self.config.name:
            self.name = self.features["myname"]
        self.ping_number = 0
        if self.limits.nodes:
            raise EngineError("protocol", "%s speaks xboard, which has no node limit per move: give it "
                                          "tc=, movetime= or depth= instead" % self.name)
        for key, value in self.config.options:
            self.send("option %s=%s" % (key, value))
        self.sync(STARTUP_SECONDS)

    def has(self, feature, default="0"):
        return self.features.get(feature, default) == "1"

    def sync(self, seconds):
        if not self.has("ping"):
            return
        self.ping_number += 1
        self.send("ping %d" % self.ping_number)
        self.read_until(lambda l: l.strip() == "pong %d" % self.ping_number, seconds, "pong")

    def can_play(self, opening):
        """None, or why this engine cannot start from the opening."""
        if self.config.chess960 and "fischerandom" not in self.features.get("variants", "").split(","):
            return "%s does not announce the variant fischerandom: it cannot play Chess960" % self.name
        if self.has("setboard") or opening.moves is not None:
            return None
        return ("%s has no setboard: it can only play openings given as moves from the initial position"
                % self.name)

    def movetime_sent_ms(self):
        return self.st_seconds() * 1000

    def st_seconds(self):
        # st takes whole seconds
        return max(1, int(round(self.limits.movetime / 1000.0)))

    def new_game(self, game, opening):
        self.drain()  # a claim that came after the last game's final move belongs to that game
        self.send("new", "force")
        if self.config.chess960:
            self.send("variant fischerandom")
        if self.limits.tc:
            tc = self.limits.tc
            base_s = int(round(tc.base_ms / 1000.0))
            base = "%d:%02d" % (base_s // 60, base_s % 60) if base_s % 60 else "%d" % (base_s // 60)
            self.send("level %d %s %g" % (tc.moves, base, tc.inc_ms / 1000.0))
        elif self.limits.movetime:
            self.send("st %d" % self.st_seconds())
        if self.limits.depth:
            self.send("sd %d" % self.limits.depth)
        self.send("post", "easy")
        if self.has("setboard"):
            self.send("setboard " + game.opening_fen)
            self.sent = game.opening_plies
        else:
            self.sent = 0
            self.send_moves(game, game.opening_plies)
        self.forced = True
        self.sync(STARTUP_SECONDS)

    def move_word(self, game, index):
        if self.has("san"):
            return game.san(index)
        if self.config.chess960 and game.is_castling(index):
            return game.san(index).rstrip("+#")   # xboard writes Chess960 castling O-O, O-O-O
        return game.moves[index]

    def send_moves(self, game, upto):
        while self.sent < upto:
            word = self.move_word(game, self.sent)
            self.last_sent = word
            self.send(("usermove " if self.has("usermove") else "") + word)
            self.sent += 1

    def think(self, game, clocks, deadline_ms):
        white, black = clocks
        if white is not None and black is not None:
            own, other = (white, black) if game.white_to_move() else (black, white)
            times = ["time %d" % max(1, own.left_ms // 10), "otim %d" % max(1, other.left_ms // 10)]
        else:
            times = []
        self.last_sent = None
        if self.forced:
            self.send_moves(game, len(game.moves))
            self.send(*times)
            start = time.monotonic()
            self.send("go")
            self.forced = False
        else:
            if len(game.moves) - self.sent != 1:
                raise EngineError("protocol", "out of step with the game")
            self.send(*times)
            start = time.monotonic()
            self.send_moves(game, len(game.moves))
        deadline = start + deadline_ms / 1000.0
        score = None
        while True:
            stamp, line = self.read(deadline)
            if line is None:
                raise EngineError("time", "lost on time (no move in %d ms)" % deadline_ms)
            text = line.strip()
            words = text.split()
            if not words:
                continue
            m = THINKING.match(text)
            if m:
                score = int(m.group(2))
                continue
            word = None
            if words[0] == "move" and len(words) > 1:
                word = words[1]
            else:
                m = OLD_MOVE.match(text) or MY_MOVE.match(text)
                if m:
                    word = m.group(1)
            if word:
                self.sent = len(game.moves) + 1   # its own move is played on its board
                self.collect_claims()
                return Reply(word, int(round((stamp - start) * 1000)), score)
            if words[0] == "resign":
                return Reply(resigned=True, elapsed_ms=int(round((stamp - start) * 1000)))
            m = RESULT.match(text)
            if m:
                return Reply(claim=(m.group(1), m.group(3) or ""), elapsed_ms=int(round((stamp - start) * 1000)))
            if (words[0] == "Illegal" and self.last_sent and self.last_sent in words) or \
                    (words[0].startswith("Error") and self.last_sent and self.last_sent in words):
                raise EngineError("protocol", "refused the legal move %s: %s" % (self.last_sent, text))

    def collect_claims(self):
        """A claim sent with the move (already read in): judged once the move is played."""
        self.claim_after_move = None
        for line in self.drain():
            m = RESULT.match(line.strip())
            if m:
                self.claim_after_move = (m.group(1), m.group(3) or "")

    def end_game(self, result, reason):
        self.send("force", "result %s {%s}" % (result, reason))
        if not self.has("ping"):
            # Without ping nothing marks the end of this game's output: a claim that follows the
            # final move is given a moment to arrive, so that the next game does not read it.
            time.sleep(CLAIM_SECONDS)
            self.drain()


def make_engine(config, limits, workdir, label, debug=False, note=None):
    cls = UciEngine if config.proto == "uci" else XboardEngine
    return cls(config, limits, workdir, label, debug, note)
