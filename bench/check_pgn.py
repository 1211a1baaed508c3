#!/usr/bin/env python3
"""Checks a PGN file of opening lines, independently of the engine.

Every game must have a Result tag other than "*", movetext that ends in the same result
token, and moves in standard SAN that are legal from the starting position (check and mate
suffixes included). With --min-plies/--max-plies the length of each line is checked too, and
lines that repeat or merely begin another line are reported, since a book keeps only one of them.

Usage: check_pgn.py FILE.pgn [--min-plies N] [--max-plies N]
Exit status 0 when every game passes, 1 otherwise.
"""
import argparse
import re
import sys

FILES = "abcdefgh"
KNIGHT = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]
SLIDES = {"B": BISHOP_DIRS, "R": ROOK_DIRS, "Q": ROOK_DIRS + BISHOP_DIRS}


def sq(f, r):
    return r * 8 + f  # f, r in 0..7; r = 0 is rank 1


def name(s):
    return FILES[s % 8] + str(s // 8 + 1)


class Position:
    """Board as 64 entries (a1 = 0), white pieces upper case."""

    def __init__(self):
        self.board = [None] * 64
        for f, p in enumerate("RNBQKBNR"):
            self.board[sq(f, 0)] = p
            self.board[sq(f, 1)] = "P"
            self.board[sq(f, 6)] = "p"
            self.board[sq(f, 7)] = p.lower()
        self.white = True
        self.castle = set("KQkq")
        self.ep = None  # square a pawn may capture onto en passant

    def own(self, p, white):
        return p is not None and p.isupper() == white

    def attacked(self, s, by_white):
        """True when square s is attacked by a piece of the given colour."""
        f, r = s % 8, s // 8
        b = self.board
        pawn_rank = r - 1 if by_white else r + 1
        for df in (-1, 1):
            if 0 <= f + df < 8 and 0 <= pawn_rank < 8:
                if b[sq(f + df, pawn_rank)] == ("P" if by_white else "p"):
                    return True
        for steps, piece in ((KNIGHT, "N"), (KING, "K")):
            want = piece if by_white else piece.lower()
            for df, dr in steps:
                if 0 <= f + df < 8 and 0 <= r + dr < 8 and b[sq(f + df, r + dr)] == want:
                    return True
        for dirs, kinds in ((ROOK_DIRS, "RQ"), (BISHOP_DIRS, "BQ")):
            want = kinds if by_white else kinds.lower()
            for df, dr in dirs:
                x, y = f + df, r + dr
                while 0 <= x < 8 and 0 <= y < 8:
                    p = b[sq(x, y)]
                    if p is not None:
                        if p in want:
                            return True
                        break
                    x, y = x + df, y + dr
        return False

    def king_square(self, white):
        return self.board.index("K" if white else "k")

    def in_check(self, white):
        return self.attacked(self.king_square(white), not white)

    def pseudo_moves(self):
        """Moves as (from, to, promotion letter or None, castle flag)."""
        b, white, out = self.board, self.white, []
        for s in range(64):
            p = b[s]
            if not self.own(p, white):
                continue
            f, r = s % 8, s // 8
            kind = p.upper()
            if kind == "P":
                step = 1 if white else -1
                last = 7 if white else 0
                promos = "QRBN"
                t = sq(f, r + step)
                if b[t] is None:
                    for pr in (promos if r + step == last else [None]):
                        out.append((s, t, pr, False))
                    start = 1 if white else 6
                    t2 = sq(f, r + 2 * step)
                    if r == start and b[t2] is None:
                        out.append((s, t2, None, False))
                for df in (-1, 1):
                    if 0 <= f + df < 8:
                        t = sq(f + df, r + step)
                        if (b[t] is not None and not self.own(b[t], white)) or t == self.ep:
                            for pr in (promos if r + step == last else [None]):
                                out.append((s, t, pr, False))
            elif kind in "NK":
                for df, dr in (KNIGHT if kind == "N" else KING):
                    x, y = f + df, r + dr
                    if 0 <= x < 8 and 0 <= y < 8 and not self.own(b[sq(x, y)], white):
                        out.append((s, sq(x, y), None, False))
            else:
                for df, dr in SLIDES[kind]:
                    x, y = f + df, r + dr
                    while 0 <= x < 8 and 0 <= y < 8:
                        t = sq(x, y)
                        if self.own(b[t], white):
                            break
                        out.append((s, t, None, False))
                        if b[t] is not None:
                            break
                        x, y = x + df, y + dr
        # Castling: rights held, squares between empty, king not in or through check.
        rank = 0 if white else 7
        k = sq(4, rank)
        if b[k] == ("K" if white else "k") and not self.attacked(k, not white):
            short, long_ = ("K", "Q") if white else ("k", "q")
            rook = "R" if white else "r"
            if (short in self.castle and b[sq(7, rank)] == rook and b[sq(5, rank)] is None
                    and b[sq(6, rank)] is None and not self.attacked(sq(5, rank), not white)):
                out.append((k, sq(6, rank), None, True))
            if (long_ in self.castle and b[sq(0, rank)] == rook and b[sq(1, rank)] is None
                    and b[sq(2, rank)] is None and b[sq(3, rank)] is None
                    and not self.attacked(sq(3, rank), not white)):
                out.append((k, sq(2, rank), None, True))
        return out

    def play(self, move):
        """Plays a move; returns the state needed to take it back."""
        s, t, pr, castle = move
        b = self.board
        undo = (list(b), self.white, set(self.castle), self.ep)
        p = b[s]
        if p.upper() == "P" and t == self.ep:
            b[sq(t % 8, s // 8)] = None
        b[t] = (pr if self.white else pr.lower()) if pr else p
        b[s] = None
        if castle:
            rank = t // 8
            if t % 8 == 6:
                b[sq(5, rank)], b[sq(7, rank)] = b[sq(7, rank)], None
            else:
                b[sq(3, rank)], b[sq(0, rank)] = b[sq(0, rank)], None
        self.ep = (s + t) // 2 if p.upper() == "P" and abs(t - s) == 16 else None
        for corner, right in ((0, "Q"), (7, "K"), (56, "q"), (63, "k"), (4, "KQ"), (60, "kq")):
            if s == corner or t == corner:
                self.castle -= set(right)
        self.white = not self.white
        return undo

    def undo(self, state):
        self.board, self.white, self.castle, self.ep = state[0], state[1], state[2], state[3]

    def legal_moves(self):
        out = []
        for m in self.pseudo_moves():
            state = self.play(m)
            if not self.in_check(not self.white):
                out.append(m)
            self.undo(state)
        return out

    def san(self, move, legal):
        s, t, pr, castle = move
        p = self.board[s].upper()
        capture = self.board[t] is not None or (p == "P" and t == self.ep)
        if castle:
            text = "O-O" if t % 8 == 6 else "O-O-O"
        elif p == "P":
            text = (FILES[s % 8] + "x" if capture else "") + name(t) + ("=" + pr if pr else "")
        else:
            rivals = [m for m in legal if m[1] == t and m[0] != s and self.board[m[0]].upper() == p]
            dis = ""
            if rivals:
                if all(m[0] % 8 != s % 8 for m in rivals):
                    dis = FILES[s % 8]
                elif all(m[0] // 8 != s // 8 for m in rivals):
                    dis = str(s // 8 + 1)
                else:
                    dis = name(s)
            text = p + dis + ("x" if capture else "") + name(t)
        state = self.play(move)
        if self.in_check(self.white):
            text += "#" if not self.legal_moves() else "+"
        self.undo(state)
        return text


TAG = re.compile(r'^\[(\w+)\s+"([^"]*)"\]\s*$')
RESULTS = ("1-0", "0-1", "1/2-1/2")


def split_games(text):
    """Yields (first line number, tags, movetext) for each game."""
    tags, moves, start, in_moves = {}, [], None, False
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        m = TAG.match(stripped)
        if m:
            if in_moves:
                yield start, tags, " ".join(moves)
                tags, moves, in_moves = {}, [], False
            if start is None or not tags:
                start = number
            tags[m.group(1)] = m.group(2)
        elif stripped:
            if start is None:
                start = number
            in_moves = True
            moves.append(stripped)
    if tags or moves:
        yield start, tags, " ".join(moves)


def movetext_tokens(movetext):
    text = re.sub(r"\{[^}]*\}", " ", movetext)
    while re.search(r"\([^()]*\)", text):
        text = re.sub(r"\([^()]*\)", " ", text)
    text = re.sub(r"\$\d+", " ", text)
    text = re.sub(r"\d+\.(\.\.)?", " ", text)
    return text.split()


def san_shape(san):
    """A SAN move without its disambiguation and check marks."""
    m = re.match(r"^([NBRQK])[a-h]?[1-8]?(x?[a-h][1-8])", san)
    return m.group(1) + m.group(2) if m else san.rstrip("+#")


def check_game(tags, movetext):
    """Returns (list of SAN moves played, error text or None)."""
    result = tags.get("Result")
    if result is None:
        return [], "no Result tag"
    if result not in RESULTS:
        return [], f'Result tag "{result}" is not a finished result'
    tokens = movetext_tokens(movetext)
    if not tokens or tokens[-1] != result:
        return [], f'movetext does not end in "{result}"'
    pos, played = Position(), []
    for ply, token in enumerate(tokens[:-1], 1):
        bare = token.rstrip("!?")
        legal = pos.legal_moves()
        sans = {pos.san(m, legal): m for m in legal}
        if bare not in sans:
            loose = [s for s in sans if s.rstrip("+#") == bare.rstrip("+#")]
            if loose:
                return played, f"ply {ply}: {token} should be written {loose[0]}"
            near = [s for s in sans if san_shape(s) == san_shape(bare)]
            if near:
                return played, f"ply {ply}: {token} is ambiguous or wrongly marked: {' or '.join(near)}"
            return played, f"ply {ply}: {token} is not a legal move"
        pos.play(sans[bare])
        played.append(bare)
    return played, None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pgn")
    parser.add_argument("--min-plies", type=int, default=0)
    parser.add_argument("--max-plies", type=int, default=0)
    args = parser.parse_args()
    with open(args.pgn, encoding="utf-8") as f:
        text = f.read()
    failures, lines = 0, []
    for start, tags, movetext in split_games(text):
        played, error = check_game(tags, movetext)
        if error is None and args.min_plies and len(played) < args.min_plies:
            error = f"{len(played)} plies, fewer than {args.min_plies}"
        if error is None and args.max_plies and len(played) > args.max_plies:
            error = f"{len(played)} plies, more than {args.max_plies}"
        if error:
            failures += 1
            print(f"{args.pgn}:{start}: {error}")
        else:
            lines.append((start, tuple(played)))
    # A book keeps one line per move sequence: report repeats and lines that begin another.
    for i, (start, moves) in enumerate(lines):
        for other_start, other in lines:
            if other_start != start and len(other) >= len(moves) and other[:len(moves)] == moves:
                if len(other) > len(moves) or other_start < start:
                    failures += 1
                    what = "repeats" if len(other) == len(moves) else "is the start of"
                    print(f"{args.pgn}:{start}: line {what} the game at line {other_start}")
                    break
    print(f"{len(lines)} games passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
