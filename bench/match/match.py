#!/usr/bin/env python3
"""Plays two engines against each other over a file of opening positions and measures the
difference in strength.

Every opening is played twice, each engine once with White. Every move is checked by the
independent rules model (python/horvelrules), which also ends the game by rule: mate,
stalemate, threefold repetition, the fifty-move rule, material that cannot mate. An engine that
sends an illegal move, crashes, loses on time, refuses a legal move or claims a result falsely loses
the game. Games longer than --max-plies are drawn; with --adjudicate, games are also ended by the
engines' own agreeing scores.

  match.py --engine1 "cmd=build/horvel,proto=uci" --engine2 "cmd=fairymax,proto=xboard" \\
           --tc 10+0.1 --games 20 --concurrency 2 --pgn games.pgn

Engine options: see engines.EngineConfig (cmd=, proto=, name=, option.X=, book=, file=, isolate=, and
per-engine tc=, nodes=, movetime=, depth=). Exit status: 0 when the match was played, 1 when it
could not be, 2 for wrong arguments, 130 when interrupted.
"""
import argparse
import atexit
import datetime
import os
import queue
import random
import shutil
import signal
import sys
import tempfile
import threading

import engines
import horvelrules
import referee
import stats

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OPENINGS = os.path.join(HERE, "openings.epd")
CHESS960_OPENINGS = os.path.join(HERE, "chess960.epd")

_print_lock = threading.Lock()


def note(text):
    with _print_lock:
        print(text, file=sys.stderr, flush=True)


def say(text):
    with _print_lock:
        print(text, flush=True)


# ---------------------------------------------------------------------------------------------
# Openings.

class Opening:
    def __init__(self, number, fen, moves=None, name=None, chess960=False):
        self.number = number    # 1-based line number among the openings
        self.fen = fen          # six-field FEN of the position the engines start from
        self.moves = moves      # the moves from the initial position that lead there, if known
        self.name = name
        self.chess960 = chess960

    def game(self):
        if self.moves is not None:
            return referee.Game(referee.START_FEN, self.moves)
        return referee.Game(self.fen, chess960=self.chess960)


def _epd_operations(text):
    """EPD operations after the four position fields: {opcode: operand text}."""
    ops, current, quoted = {}, "", False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        if ch == ";" and not quoted:
            if current.strip():
                parts = current.strip().split(None, 1)
                ops[parts[0]] = parts[1].strip() if len(parts) > 1 else ""
            current = ""
        else:
            current += ch
    if current.strip():
        parts = current.strip().split(None, 1)
        ops[parts[0]] = parts[1].strip() if len(parts) > 1 else ""
    return ops


def parse_opening(number, line, chess960=False):
    """One line: a FEN, an EPD (operations id, hmvc, fmvn and moves, the moves from the initial
    position that lead to it, are read), or coordinate moves from the initial position. A
    Chess960 opening is a FEN or EPD (castling fields in Shredder-FEN or X-FEN)."""
    fields = line.split()
    if chess960:
        if "/" not in fields[0] or len(fields) < 4:
            raise ValueError("opening %d: a Chess960 opening is a FEN" % number)
        ops = _epd_operations(line.split(None, 4)[4] if len(fields) > 4 else "")
        fen = " ".join(fields[:6]) if len(fields) == 6 and fields[4].isdigit() else \
            " ".join(fields[:4] + [ops.get("hmvc", "0"), ops.get("fmvn", "1")])
        _check_position(fen, number, chess960=True)
        return Opening(number, fen, None, ops.get("id", "").strip('"') or None, chess960=True)
    if "/" not in fields[0]:
        moves = fields[1:] if fields[0] == "moves" else fields
        return Opening(number, _replay(moves, number).fen(), moves, " ".join(moves))
    if len(fields) < 4:
        raise ValueError("opening %d: a FEN needs at least four fields" % number)
    rest = line.split(None, 4)[4] if len(fields) > 4 else ""
    name, moves = None, None
    if len(fields) >= 6 and fields[4].isdigit() and fields[5].isdigit() and len(fields) == 6:
        fen = " ".join(fields[:6])
    else:
        ops = _epd_operations(rest)
        fen = " ".join(fields[:4] + [ops.get("hmvc", "0"), ops.get("fmvn", "1")])
        name = ops.get("id", "").strip('"') or None
        if "moves" in ops:
            moves = ops["moves"].strip('"').split()
    _check_position(fen, number)
    if moves is not None:
        game = _replay(moves, number)
        if game.position.key() != horvelrules.Position(fen).key():
            raise ValueError("opening %d: its moves lead to %s, not to its position" % (number, game.fen()))
    return Opening(number, fen, moves, name)


def _check_position(fen, number, chess960=False):
    try:
        position = horvelrules.Position(fen, chess960)
        ok = (position.board.count("K") == 1 and position.board.count("k") == 1
              and not position.in_check(not position.white_to_move))
        ok = ok and bool(position.legal_moves())
    except (ValueError, IndexError):
        ok = False
    if not ok:
        raise ValueError("opening %d: not a playable position: %s" % (number, fen))


def _replay(moves, number):
    """The game after moves from the initial position; ValueError at an illegal move."""
    try:
        return referee.Game(referee.START_FEN, moves)
    except (AssertionError, KeyError, IndexError):
        raise ValueError("opening %d: %s is not a legal line" % (number, " ".join(moves)))


def load_openings(path, chess960=False):
    openings = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                openings.append(parse_opening(len(openings) + 1, line, chess960))
    if not openings:
        raise ValueError("%s: no openings" % path)
    return openings


# ---------------------------------------------------------------------------------------------
# One game.

class Record:
    """A finished (or aborted) game."""

    def __init__(self, job, white, black):
        self.job = job
        self.white, self.black = white, black
        self.result = "*"
        self.reason = ""
        self.termination = "unterminated"
        self.kind = ""
        self.plies = 0
        self.aborted = False
        self.pgn = ""

    def engine1_score(self):
        points = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[self.result]
        return points if self.job.engine1_white else 1.0 - points


class Job:
    def __init__(self, number, pair, opening, engine1_white):
        self.number, self.pair, self.opening, self.engine1_white = number, pair, opening, engine1_white


class Forfeit(Exception):
    """The game ends with a loss for one side: who (0 white, 1 black), why, PGN's termination and
    the kind of ending counted in the summary."""

    def __init__(self, side, reason, termination, kind):
        super().__init__(reason)
        self.side, self.reason, self.termination, self.kind = side, reason, termination, kind


SIDES = ("white", "black")


class Worker(threading.Thread):
    """Plays games one after another with a pair of engine processes of its own; an engine that
    failed a game is ended and started afresh for the next."""

    def __init__(self, index, match):
        super().__init__(daemon=True, name="worker-%d" % index)
        self.index = index
        self.match = match
        self.engines = [None, None]
        self.starts = [0, 0]

    def run(self):
        try:
            while not self.match.stop.is_set():
                job = self.match.next_job()
                if job is None:
                    break
                self.match.results.put(self.play(job))
        except Exception as e:  # a bug of the tool: end the match rather than hang it
            self.match.results.put(e)
        finally:
            for i in range(2):
                self.drop(i)

    def engine(self, i):
        if self.engines[i] is None:
            self.starts[i] += 1
            workdir = os.path.join(self.match.workdir, "worker%d-engine%d-%d" % (self.index + 1, i + 1, self.starts[i]))
            engine = engines.make_engine(self.match.configs[i], self.match.limits[i], workdir,
                                         "[%d:%s]" % (self.index + 1, self.match.names[i]),
                                         self.match.args.debug, note)
            self.engines[i] = engine
            engine.start()
            engine.name = self.match.names[i]
        return self.engines[i]

    def drop(self, i, polite=True):
        if self.engines[i] is not None:
            self.engines[i].close(polite)
            self.engines[i] = None

    def play(self, job):
        args = self.match.args
        names = self.match.names
        order = (0, 1) if job.engine1_white else (1, 0)   # engine index playing white, black
        record = Record(job, names[order[0]], names[order[1]])
        game = job.opening.game()
        clocks = [engines.Clock(self.match.limits[i].tc) if self.match.limits[i].tc else None for i in order]
        scores = ([], [])   # per side, the mover's reported scores
        faulty = set()
        try:
            for side in (0, 1):
                try:
                    self.engine(order[side]).new_game(game, job.opening)
                except engines.EngineError as e:
                    faulty.add(order[side])
                    if self.match.stop.is_set():
                        record.aborted = True
                        break
                    raise Forfeit(side, "%s: %s" % (SIDES[side], e.text), "abandoned", "engine failure")
            while not record.aborted:
                end = game.outcome()
                if end:
                    record.result, record.reason = end
                    record.termination, record.kind = "normal", end[1]
                    break
                if game.engine_plies >= args.max_plies:
                    record.result, record.reason = "1/2-1/2", "draw by the %d-ply cap" % args.max_plies
                    record.termination, record.kind = "adjudication", "ply cap"
                    break
                if self.match.stop.is_set():
                    record.aborted = True
                    break
                side = 0 if game.white_to_move() else 1
                engine = self.engines[order[side]]
                clock = clocks[side]
                limit_ms = engine.deadline_ms(clock, args.time_margin, args.move_timeout * 1000)
                try:
                    reply = engine.think(game, self.uci_clocks(clocks, side), limit_ms)
                except engines.EngineError as e:
                    faulty.add(order[side])
                    if self.match.stop.is_set():
                        record.aborted = True
                        break
                    if e.kind == "time":
                        raise Forfeit(side, "%s %s" % (SIDES[side], e.text), "time forfeit", "time forfeit")
                    if e.kind == "crash":
                        raise Forfeit(side, "%s %s" % (SIDES[side], e.text), "abandoned", "engine failure")
                    raise Forfeit(side, "%s %s" % (SIDES[side], e.text), "rules infraction", "protocol fault")
                if reply.elapsed_ms > limit_ms:
                    faulty.add(order[side])
                    raise Forfeit(side, "%s lost on time (%d ms, %d ms allowed)" % (SIDES[side], reply.elapsed_ms, limit_ms),
                                  "time forfeit", "time forfeit")
                if reply.resigned:
                    raise Forfeit(side, "%s resigns" % SIDES[side], "normal", "resignation")
                if reply.claim:
                    self.judge_claim(side, reply.claim, game, job)
                move = referee.read_move(game.position, reply.word) if reply.word else None
                if move is None:
                    faulty.add(order[side])
                    raise Forfeit(side, "%s played the illegal move %s" % (SIDES[side], reply.word),
                                  "rules infraction", "illegal move")
                game.play(move)
                if clock:
                    self.match.saw_clock(order[side], clock.left_ms - reply.elapsed_ms)
                    clock.spend(reply.elapsed_ms)
                if reply.score is not None:
                    scores[side].append(reply.score)
                claim = getattr(engine, "claim_after_move", None)
                if claim:
                    engine.claim_after_move = None
                    self.judge_claim(side, claim, game, job)
                if args.adjudicate:
                    verdict = self.adjudicate(game, scores, side)
                    if verdict:
                        record.result, record.reason = verdict
                        record.termination, record.kind = "adjudication", "score adjudication"
                        break
        except Forfeit as f:
            record.result = "0-1" if f.side == 0 else "1-0"
            record.reason = f.reason
            record.termination = f.termination
            record.kind = f.kind
        record.plies = game.engine_plies
        for i in (0, 1):
            engine = self.engines[i]
            if i in faulty or engine is None:
                self.drop(i, polite=False)   # it may be stuck in a search or worse
                continue
            if record.aborted:
                continue
            try:
                engine.end_game(record.result, record.reason)
            except engines.EngineError:
                self.drop(i)
        if not record.aborted:
            record.pgn = self.pgn(record, game, job)
        return record

    @staticmethod
    def uci_clocks(clocks, side):
        """(white clock, black clock) for the engine to move: when only its own side is timed,
        its own clock stands for both."""
        own = clocks[side]
        if own is None:
            return None, None
        other = clocks[1 - side] or own
        return (own, other) if side == 0 else (other, own)

    def judge_claim(self, side, claim, game, job):
        """An xboard engine's result claim: a loss claimed for itself is a resignation; any other
        claim while the game goes on by rule is false and loses. (A claim about a game the rules
        have ended never gets here: the game has ended before the claim is read.)"""
        result, comment = claim
        own_loss = "0-1" if side == 0 else "1-0"
        if result == own_loss:
            raise Forfeit(side, "%s resigns (%s {%s})" % (SIDES[side], result, comment), "normal", "resignation")
        end = game.outcome()
        if end is None:
            raise Forfeit(side, "%s claimed %s {%s} falsely" % (SIDES[side], result, comment),
                          "rules infraction", "false claim")
        if end[0] != result:
            note("game %d: %s claimed %s {%s}; by rule %s (%s)" % (job.number, SIDES[side], result, comment, end[0], end[1]))

    def adjudicate(self, game, scores, side):
        """(result, reason) from the engines' scores, or None. Resign: the side that just moved
        and its opponent agree, over the last --resign-moves moves of each, that one side is lost by
        at least --resign-score. Draw: from move --draw-movenumber on, both sides' last
        --draw-moves scores are within --draw-score of zero."""
        a = self.match.args
        mine, theirs = scores[side], scores[1 - side]
        n = a.resign_moves
        if len(mine) >= n and len(theirs) >= n:
            if all(s <= -a.resign_score for s in mine[-n:]) and all(s >= a.resign_score for s in theirs[-n:]):
                return ("0-1" if side == 0 else "1-0"), "adjudicated: %s lost by the engines' scores" % SIDES[side]
            if all(s >= a.resign_score for s in mine[-n:]) and all(s <= -a.resign_score for s in theirs[-n:]):
                return ("1-0" if side == 0 else "0-1"), "adjudicated: %s lost by the engines' scores" % SIDES[1 - side]
        n = a.draw_moves
        if (game.engine_plies // 2 >= a.draw_movenumber and len(mine) >= n and len(theirs) >= n
                and all(abs(s) <= a.draw_score for s in mine[-n:] + theirs[-n:])):
            return "1/2-1/2", "adjudicated: draw by the engines' scores"
        return None

    def pgn(self, record, game, job):
        limits = self.match.limits
        tc = limits[0].tc.pgn() if limits[0].tc and limits[1].tc and limits[0].tc.text == limits[1].tc.text else "-"
        tags = {
            "Event": self.match.args.event,
            "Site": "?",
            "Date": datetime.date.today().strftime("%Y.%m.%d"),
            "Round": str(job.number),
            "White": record.white,
            "Black": record.black,
            "TimeControl": tc,
            "PlyCount": str(len(game.moves)),
            "Termination": record.termination,
        }
        if job.opening.name:
            tags["Opening"] = job.opening.name
        if job.opening.chess960:
            tags["Variant"] = "Chess960"
        start = referee.START_FEN if job.opening.moves is not None else job.opening.fen
        return referee.pgn(tags, start, game.sans(), record.result, record.reason)


# ---------------------------------------------------------------------------------------------
# The match.

class Match:
    def __init__(self, args, configs, limits, openings):
        self.args = args
        self.configs = configs
        self.limits = limits
        self.stop = threading.Event()
        self.results = queue.Queue()
        self.workdir = args.workdir or tempfile.mkdtemp(prefix="horvel-match-")
        os.makedirs(self.workdir, exist_ok=True)
        self.jobs = []
        order = list(range(len(openings)))
        if args.seed is not None:
            random.Random(args.seed).shuffle(order)
        total = args.games if args.games else 2 * len(openings)
        for n in range(total):
            opening = openings[order[(n // 2) % len(order)]]
            self.jobs.append(Job(n + 1, n // 2, opening, n % 2 == 0))
        self.next_index = 0
        self.lock = threading.Lock()
        self.names = [s.default_name() for s in configs]
        # Each engine's lowest clock (ms) after any of its moves, before the increment.
        self.lowest_clock = [None, None]

    def saw_clock(self, index, left_ms):
        with self.lock:
            low = self.lowest_clock[index]
            if low is None or left_ms < low:
                self.lowest_clock[index] = left_ms

    def next_job(self):
        with self.lock:
            if self.stop.is_set() or self.next_index >= len(self.jobs):
                return None
            self.next_index += 1
            return self.jobs[self.next_index - 1]

    def probe(self):
        """Starts each engine once: its name, and whether it can play every opening and limit."""
        names = []
        for i, config in enumerate(self.configs):
            engine = engines.make_engine(config, self.limits[i], os.path.join(self.workdir, "probe-engine%d" % (i + 1)),
                                         "[engine%d]" % (i + 1), self.args.debug, note)
            try:
                try:
                    engine.start()
                except engines.EngineError as e:
                    raise engines.EngineError(e.kind, "engine %d (%s): %s" % (i + 1, config.text, e.text))
                if isinstance(engine, engines.XboardEngine):
                    for opening in {job.opening for job in self.jobs}:
                        why = engine.can_play(opening)
                        if why:
                            raise engines.EngineError("protocol", why + " (opening %d)" % opening.number)
                    if self.limits[i].movetime and self.limits[i].movetime % 1000:
                        note("engine %d: xboard's st takes whole seconds: %s thinks %d s a move"
                             % (i + 1, engine.name, engine.st_seconds()))
                names.append(engine.name)
            finally:
                engine.close()
        if names[0] == names[1] and not (self.configs[0].name or self.configs[1].name):
            names = [names[0] + " (1)", names[1] + " (2)"]
        self.names = names


class Tally:
    def __init__(self):
        self.wins = self.draws = self.losses = 0
        self.pairs = {}
        self.pentanomial = [0] * 5
        self.terminations = {}
        self.games = 0

    def add(self, record):
        s = record.engine1_score()
        self.games += 1
        if s == 1.0:
            self.wins += 1
        elif s == 0.0:
            self.losses += 1
        else:
            self.draws += 1
        self.terminations[record.kind] = self.terminations.get(record.kind, 0) + 1
        pair = self.pairs.setdefault(record.job.pair, [])
        pair.append(s)
        if len(pair) == 2:
            self.pentanomial[int(round(2 * sum(pair)))] += 1

    def score(self):
        return (self.wins + 0.5 * self.draws) / self.games if self.games else 0.0


def fmt_elo(value):
    if abs(value) == float("inf"):
        return "+inf" if value > 0 else "-inf"
    return "%+.1f" % (value + 0.0 if round(value, 1) else 0.0)  # no "-0.0"


def summary(match, tally, sprt_args):
    n1, n2 = match.names
    lines = ["Finished %d games: %s vs %s: +%d =%d -%d, score %.1f%%"
             % (tally.games, n1, n2, tally.wins, tally.draws, tally.losses, 100.0 * tally.score())]
    if tally.games:
        e, margin = stats.elo_with_margin(stats.game_samples(tally.wins, tally.draws, tally.losses))
        lines.append("Elo difference: %s +/- %.1f (95%%, per game), LOS %.1f%%"
                     % (fmt_elo(e), margin, 100.0 * stats.los(tally.wins, tally.losses)))
    if sum(tally.pentanomial):
        e, margin = stats.elo_with_margin(stats.pair_samples(tally.pentanomial))
        lines.append("Game pairs (0, 0.5, 1, 1.5, 2 points): %s; Elo %s +/- %.1f (95%%)"
                     % (" ".join(str(c) for c in tally.pentanomial), fmt_elo(e), margin))
    if sprt_args:
        elo0, elo1, alpha, beta = sprt_args
        llr, lower, upper, verdict = stats.sprt(stats.pair_samples(tally.pentanomial), elo0, elo1, alpha, beta)
        lines.append("SPRT elo0 %g elo1 %g alpha %g beta %g: LLR %.2f (%.2f, %.2f) %s"
                     % (elo0, elo1, alpha, beta, llr, lower, upper, verdict))
    lows = ["%s %.2f s" % (match.names[i], match.lowest_clock[i] / 1000.0)
            for i in (0, 1) if match.lowest_clock[i] is not None]
    if lows:
        lines.append("Lowest clock after a move: " + ", ".join(lows))
    if tally.terminations:
        lines.append("Endings: " + ", ".join("%s %d" % (k, v) for k, v in sorted(tally.terminations.items(), key=lambda kv: -kv[1])))
    return lines


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0], formatter_class=argparse.RawDescriptionHelpFormatter,
                                epilog=engines.EngineConfig.__doc__)
    p.add_argument("--engine1", required=True, help="the engine measured (see below)")
    p.add_argument("--engine2", required=True, help="its opponent")
    p.add_argument("--tc", help="time control: SECONDS+INC (10+0.1) or MOVES/SECONDS[+INC] (40/30)")
    p.add_argument("--nodes", type=int, help="nodes per move (UCI engines)")
    p.add_argument("--movetime", type=int, help="milliseconds per move")
    p.add_argument("--depth", type=int, help="plies per move")
    p.add_argument("--openings", help="FEN/EPD file of openings (default: %s; with --chess960: %s)"
                   % (DEFAULT_OPENINGS, CHESS960_OPENINGS))
    p.add_argument("--chess960", action="store_true", help="play Chess960: the openings are its start positions "
                   "(UCI engines get UCI_Chess960, xboard engines variant fischerandom)")
    p.add_argument("--games", type=int, help="games to play (default: two per opening); openings are cycled")
    p.add_argument("--seed", type=int, help="shuffle the openings with this seed (default: file order)")
    p.add_argument("--concurrency", type=int, default=1, help="games played at once (default 1)")
    p.add_argument("--book", help="an opening book put into every engine's working directory as Horvel.book "
                                  "(default: none, the openings decide)")
    p.add_argument("--max-plies", type=int, default=300, help="plies after the opening before a draw is declared "
                                                               "(default %(default)s)")
    p.add_argument("--time-margin", type=int, default=100, help="ms an engine may overstep its clock (default %(default)s)")
    p.add_argument("--move-timeout", type=float, default=60.0,
                   help="seconds a move may take without a clock or movetime (default %(default)s)")
    p.add_argument("--adjudicate", action="store_true", help="end games by the engines' agreeing scores")
    p.add_argument("--resign-score", type=int, default=700, help="centipawns (default %(default)s)")
    p.add_argument("--resign-moves", type=int, default=4, help="moves of each side (default %(default)s)")
    p.add_argument("--draw-score", type=int, default=10, help="centipawns (default %(default)s)")
    p.add_argument("--draw-moves", type=int, default=8, help="moves of each side (default %(default)s)")
    p.add_argument("--draw-movenumber", type=int, default=40, help="first move of draw adjudication (default %(default)s)")
    p.add_argument("--sprt", help="ELO0,ELO1,ALPHA,BETA: stop when the test decides (e.g. 0,5,0.05,0.05)")
    p.add_argument("--pgn", help="write every game to this PGN file (appended)")
    p.add_argument("--event", default="Horvel match", help="PGN Event tag")
    p.add_argument("--workdir", help="keep the engines' working directories (logs) under this directory")
    p.add_argument("--debug", action="store_true", help="show every line to and from the engines on stderr")
    args = p.parse_args(argv)
    if args.concurrency < 1 or (args.games is not None and args.games < 1) or args.max_plies < 1:
        p.error("--concurrency, --games and --max-plies must be positive")
    sprt_args = None
    if args.sprt:
        try:
            sprt_args = [float(x) for x in args.sprt.split(",")]
            assert len(sprt_args) == 4 and 0 < sprt_args[2] < 1 and 0 < sprt_args[3] < 1 and sprt_args[0] < sprt_args[1]
        except (ValueError, AssertionError):
            p.error("--sprt: ELO0,ELO1,ALPHA,BETA with ELO0 < ELO1 and 0 < ALPHA, BETA < 1")
    return p, args, sprt_args


def main(argv=None):
    parser, args, sprt_args = parse_args(argv)
    try:
        configs = [engines.EngineConfig(args.engine1), engines.EngineConfig(args.engine2)]
        if args.book:
            if not os.path.isfile(args.book):
                raise ValueError("no book file %r" % args.book)
            for config in configs:
                config.book = config.book or args.book
        limits = []
        for config in configs:
            given = {"tc": args.tc, "nodes": args.nodes, "movetime": args.movetime, "depth": args.depth}
            if config.limits:
                given = dict({k: None for k in given}, **config.limits)
            limits.append(engines.Limits(**given))
        if args.openings is None:
            args.openings = CHESS960_OPENINGS if args.chess960 else DEFAULT_OPENINGS
        for config in configs:
            config.chess960 = args.chess960
        openings = load_openings(args.openings, args.chess960)
    except ValueError as e:
        parser.error(str(e))

    match = Match(args, configs, limits, openings)
    if args.workdir is None:
        atexit.register(shutil.rmtree, match.workdir, True)
    atexit.register(engines.shutdown)   # runs first: no engine outlives the tool
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))

    tally = Tally()
    pgn_file = None
    interrupted = False
    workers = []
    try:
        try:
            match.probe()
        except engines.EngineError as e:
            note("cannot play the match: %s" % e.text)
            return 1
        for i in (0, 1):
            say("Engine %d: %s (%s; %s)" % (i + 1, match.names[i], configs[i].proto, limits[i].describe()))
        say("Openings: %s, %d games, concurrency %d" % (args.openings, len(match.jobs), args.concurrency))
        if args.pgn:
            pgn_file = open(args.pgn, "a")
        workers = [Worker(i, match) for i in range(min(args.concurrency, len(match.jobs)))]
        for w in workers:
            w.start()
        finished = 0
        while any(w.is_alive() for w in workers) or not match.results.empty():
            try:
                record = match.results.get(timeout=0.2)
            except queue.Empty:
                continue
            if isinstance(record, Exception):
                raise record
            if record.aborted:
                continue
            finished += 1
            tally.add(record)
            say("Game %d (opening %d) %s - %s: %s {%s} %d plies; score %s: +%d =%d -%d"
                % (record.job.number, record.job.opening.number, record.white, record.black, record.result,
                   record.reason, record.plies, match.names[0], tally.wins, tally.draws, tally.losses))
            if pgn_file:
                pgn_file.write(record.pgn)
                pgn_file.flush()
            if sprt_args and not match.stop.is_set():
                verdict = stats.sprt(stats.pair_samples(tally.pentanomial), *sprt_args)[3]
                if verdict != "continue":
                    say("SPRT decided (%s) after %d games: the games in progress are abandoned" % (verdict, finished))
                    match.stop.set()
    except KeyboardInterrupt:
        interrupted = True
        match.stop.set()
        note("interrupted: the engines are ended, the games in progress not counted")
    finally:
        match.stop.set()
        if pgn_file:
            pgn_file.close()
        try:
            engines.kill_all()   # the games in progress, if any
            for w in workers:
                w.join(timeout=10)
        except KeyboardInterrupt:
            interrupted = True
        engines.shutdown()
    for line in summary(match, tally, sprt_args):
        say(line)
    return 130 if interrupted else 0


if __name__ == "__main__":
    sys.exit(main())
