#!/usr/bin/env python3
"""Makes tuning data for `horvel-bench tune`: games the engine plays against itself over UCI,
each from the initial position after a few random legal moves, with a node budget per move that
varies a little so that no two games are alike.

The games are played fast; their results alone say little about a position, so a few quiet
positions of each game (side to move not in check, the engine's move neither a capture nor a
promotion, the score far from a win) are drawn at random and each is searched again, on its
own, with a larger node budget (--label-nodes). The line holds the game's result and that
search's score, both from White's side:

    FEN | RESULT | SCORE      RESULT 1 (White won), 0.5 (drawn) or 0; SCORE in centipawns

A sampled position is dropped when the labelling search's own best move is a capture or a
promotion, or its score is near a win. With --label-nodes 0 every quiet position of a game is
written with the result only ("FEN | RESULT"), as the earlier data were.

Games end by the rules (the independent rules model of python/horvelrules judges
them), or when both sides' scores agree on a win, or on a long quiet draw. Game n of a run
depends only on --seed and n (the engine searches with a cleared hash table for every label),
so a run is reproducible; with --jobs > 1 only the order of the lines varies.

    make_data.py --engine build/horvel --games 2000 --out data.txt [--nodes 2000]
                 [--per-game 6] [--label-nodes 20000] [--jobs 2] [--seed 1]
"""
import argparse
import os
import random
import shutil
import subprocess
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
import horvelrules

# Adjudication: a score this big for both sides' last RESIGN_PLIES moves decides the game; a
# game this long whose last DRAW_PLIES scores stayed this small is drawn.
RESIGN_SCORE = 1000
RESIGN_PLIES = 6
DRAW_FROM_PLY = 160
DRAW_SCORE = 15
DRAW_PLIES = 20
MAX_PLIES = 400
# Positions of the first plies after the random opening are not written (still the opening).
SKIP_PLIES = 8
# A sampled position whose labelling score is this big or bigger is dropped: near a win the
# score measures the search's horizon more than the position.
LABEL_SCORE_LIMIT = 1000


def fen(position):
    return position.fen()


class Engine:
    def __init__(self, command, options):
        # A working directory of its own: the engine writes its log there.
        self.workdir = tempfile.mkdtemp(prefix="horvel-data-")
        self.proc = subprocess.Popen([os.path.abspath(command[0])] + command[1:], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, cwd=self.workdir)
        self.send("uci")
        self.until("uciok")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def until(self, word):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            lines.append(line.strip())
            if line.split() and line.split()[0] == word:
                return lines

    def best(self, start_fen, moves, nodes):
        """The engine's move and its last score (centipawns, for the side to move; a mate is
        +-30000, None when it gave none)."""
        self.send("position fen %s%s" % (start_fen, (" moves " + " ".join(moves)) if moves else ""))
        self.send("go nodes %d" % nodes)
        score = None
        for line in self.until("bestmove"):
            words = line.split()
            if words and words[0] == "info" and "score" in words:
                i = words.index("score")
                if words[i + 1] == "cp":
                    score = int(words[i + 2])
                elif words[i + 1] == "mate":
                    score = 30000 if int(words[i + 2]) > 0 else -30000
        return line.split()[1], score

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()
        shutil.rmtree(self.workdir, ignore_errors=True)


def is_capture(position, move):
    """Whether the move (UCI) captures or promotes in position."""
    board = position.board
    return board[horvelrules.SQUARES[move[2:4]]] is not None or len(move) > 4 or (
        board[horvelrules.SQUARES[move[0:2]]].upper() == "P" and move[0] != move[2])


def label(engine, position, nodes):
    """The score of a search of nodes nodes from position alone, from White's side; None when
    the position is not quiet by that search (its move captures or promotes) or near a win."""
    engine.send("ucinewgame")
    move, score = engine.best(position.fen(), [], nodes)
    if score is None or abs(score) >= LABEL_SCORE_LIMIT or is_capture(position, move):
        return None
    return score if position.white_to_move else -score


def play_game(engine, rng, nodes, random_plies):
    game = horvelrules.Game()
    for _ in range(random_plies):
        legal = game.position.legal_moves()
        if not legal:
            return None, []
        game.play(rng.choice(legal))
    if game.outcome() is not None:
        return None, []
    start = fen(game.position)
    moves, quiet, scores = [], [], []
    engine.send("ucinewgame")
    result = None
    while result is None:
        position = game.position
        budget = int(nodes * rng.uniform(0.7, 1.3))
        move, score = engine.best(start, moves, budget)
        white = position.white_to_move
        if (len(moves) >= SKIP_PLIES and not position.in_check() and not is_capture(position, move)
                and score is not None and abs(score) < RESIGN_SCORE):
            quiet.append(position.copy())
        game.play(move)
        moves.append(move)
        scores.append(None if score is None else (score if white else -score))
        outcome = game.outcome()
        if outcome == "mate":
            result = "1" if white else "0"
        elif outcome is not None:
            result = "0.5"
        elif len(scores) >= RESIGN_PLIES and all(s is not None and s >= RESIGN_SCORE for s in scores[-RESIGN_PLIES:]):
            result = "1"
        elif len(scores) >= RESIGN_PLIES and all(s is not None and s <= -RESIGN_SCORE for s in scores[-RESIGN_PLIES:]):
            result = "0"
        elif len(moves) >= DRAW_FROM_PLY and all(s is not None and abs(s) <= DRAW_SCORE for s in scores[-DRAW_PLIES:]):
            result = "0.5"
        elif len(moves) >= MAX_PLIES:
            result = "0.5"
    return result, quiet


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True, help="the engine binary (speaks UCI)")
    parser.add_argument("--style", default="Strong", help="the engine's Style option (default Strong)")
    parser.add_argument("--games", type=int, default=1000)
    parser.add_argument("--nodes", type=int, default=2000, help="nodes per move in the games, varied by 30%% either way")
    parser.add_argument("--per-game", type=int, default=6, help="quiet positions labelled per game")
    parser.add_argument("--label-nodes", type=int, default=20000,
                        help="nodes of the search that labels a sampled position (0: write every quiet "
                             "position with the game's result only)")
    parser.add_argument("--random-plies", type=int, default=8, help="random legal moves before the engine plays")
    parser.add_argument("--jobs", type=int, default=1, help="games played at once")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", required=True, help="positions are appended to this file")
    args = parser.parse_args()

    lock = threading.Lock()
    counter = {"next": 0, "done": 0, "positions": 0, "scores": {"1": 0, "0.5": 0, "0": 0}}

    def worker(job):
        engine = Engine([args.engine], [("OwnBook", "false"), ("Style", args.style)])
        try:
            while True:
                with lock:
                    if counter["next"] >= args.games:
                        return
                    number = counter["next"]
                    counter["next"] += 1
                rng = random.Random(args.seed * 1000003 + number)
                result, quiet = play_game(engine, rng, args.nodes, args.random_plies)
                if result is None:
                    continue
                if args.label_nodes > 0:
                    sampled = rng.sample(quiet, min(args.per_game, len(quiet)))
                    lines = []
                    for position in sampled:
                        score = label(engine, position, args.label_nodes)
                        if score is not None:
                            lines.append("%s | %s | %d\n" % (position.fen(), result, score))
                else:
                    lines = ["%s | %s\n" % (position.fen(), result) for position in quiet]
                with lock:
                    with open(args.out, "a") as out:
                        out.writelines(lines)
                    counter["done"] += 1
                    counter["positions"] += len(lines)
                    counter["scores"][result] += 1
                    if counter["done"] % 50 == 0:
                        print("%d games, %d positions, results %s" % (counter["done"], counter["positions"],
                                                                     counter["scores"]), flush=True)
        finally:
            engine.close()

    threads = [threading.Thread(target=worker, args=(j,)) for j in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("%d games, %d positions, results %s" % (counter["done"], counter["positions"], counter["scores"]))


if __name__ == "__main__":
    main()
