"""A small, independent chess rules model: legal moves in coordinate notation, game end by rule.

Written from the rules of chess alone, so that the engine's moves and claims can be checked by
something that shares no code with the engine. Squares are 0..63 with a1 = 0, h1 = 7, a8 = 56.
"""

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
FILES = "abcdefgh"
KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def square(name):
    return (int(name[1]) - 1) * 8 + FILES.index(name[0])


def square_name(s):
    return FILES[s % 8] + str(s // 8 + 1)


def is_white(piece):
    return piece.isupper()


def step(s, df, dr):
    f, r = s % 8 + df, s // 8 + dr
    return r * 8 + f if 0 <= f < 8 and 0 <= r < 8 else None


class Position:
    def __init__(self, fen=START_FEN):
        fields = fen.split()
        self.board = [None] * 64
        for i, row in enumerate(fields[0].split("/")):
            f = 0
            for ch in row:
                if ch.isdigit():
                    f += int(ch)
                else:
                    self.board[(7 - i) * 8 + f] = ch
                    f += 1
        self.white_to_move = fields[1] == "w"
        self.castling = "" if len(fields) < 3 or fields[2] == "-" else fields[2]
        self.ep = None if len(fields) < 4 or fields[3] == "-" else square(fields[3])
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0

    def copy(self):
        p = Position.__new__(Position)
        p.board = self.board[:]
        p.white_to_move = self.white_to_move
        p.castling = self.castling
        p.ep = self.ep
        p.halfmove = self.halfmove
        return p

    def own(self, piece, white):
        return piece is not None and is_white(piece) == white

    def attacked(self, s, by_white):
        """True when a piece of colour by_white attacks square s."""
        pawn, pawn_dr = ("P", -1) if by_white else ("p", 1)
        for df in (-1, 1):
            t = step(s, df, pawn_dr)
            if t is not None and self.board[t] == pawn:
                return True
        for steps, kind in ((KNIGHT_STEPS, "N"), (KING_STEPS, "K")):
            want = kind if by_white else kind.lower()
            for df, dr in steps:
                t = step(s, df, dr)
                if t is not None and self.board[t] == want:
                    return True
        for dirs, kinds in ((ROOK_DIRS, "RQ"), (BISHOP_DIRS, "BQ")):
            want = kinds if by_white else kinds.lower()
            for df, dr in dirs:
                t = step(s, df, dr)
                while t is not None:
                    piece = self.board[t]
                    if piece is not None:
                        if piece in want:
                            return True
                        break
                    t = step(t, df, dr)
        return False

    def king(self, white):
        return self.board.index("K" if white else "k")

    def in_check(self, white=None):
        white = self.white_to_move if white is None else white
        return self.attacked(self.king(white), not white)

    def pseudo_moves(self):
        white = self.white_to_move
        moves = []
        for s, piece in enumerate(self.board):
            if not self.own(piece, white):
                continue
            kind = piece.upper()
            if kind == "P":
                dr = 1 if white else -1
                last_rank = 7 if white else 0
                start_rank = 1 if white else 6
                targets = []
                t = step(s, 0, dr)
                if t is not None and self.board[t] is None:
                    targets.append(t)
                    t2 = step(t, 0, dr)
                    if s // 8 == start_rank and self.board[t2] is None:
                        targets.append(t2)
                for df in (-1, 1):
                    t = step(s, df, dr)
                    if t is None:
                        continue
                    victim = self.board[t]
                    if (victim is not None and not self.own(victim, white)) or t == self.ep:
                        targets.append(t)
                for t in targets:
                    if t // 8 == last_rank:
                        moves.extend(square_name(s) + square_name(t) + p for p in "qrbn")
                    else:
                        moves.append(square_name(s) + square_name(t))
                continue
            if kind in "NK":
                for df, dr in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                    t = step(s, df, dr)
                    if t is not None and not self.own(self.board[t], white):
                        moves.append(square_name(s) + square_name(t))
            else:
                dirs = {"R": ROOK_DIRS, "B": BISHOP_DIRS, "Q": ROOK_DIRS + BISHOP_DIRS}[kind]
                for df, dr in dirs:
                    t = step(s, df, dr)
                    while t is not None and not self.own(self.board[t], white):
                        moves.append(square_name(s) + square_name(t))
                        if self.board[t] is not None:
                            break
                        t = step(t, df, dr)
        moves.extend(self.castling_moves())
        return moves

    def castling_moves(self):
        white = self.white_to_move
        rank = 0 if white else 7
        king, rook = ("K", "R") if white else ("k", "r")
        e = rank * 8 + 4
        if self.board[e] != king or self.attacked(e, not white):
            return []
        moves = []
        for right, rook_file, between, passed in (("K", 7, (5, 6), (5, 6)), ("Q", 0, (1, 2, 3), (3, 2))):
            if (right if white else right.lower()) not in self.castling:
                continue
            if self.board[rank * 8 + rook_file] != rook:
                continue
            if any(self.board[rank * 8 + f] is not None for f in between):
                continue
            if any(self.attacked(rank * 8 + f, not white) for f in passed):
                continue
            moves.append(square_name(e) + square_name(rank * 8 + passed[-1]))
        return moves

    def play(self, move):
        """The position after move (coordinate notation); the move must be pseudo-legal."""
        p = self.copy()
        fr, to = square(move[0:2]), square(move[2:4])
        piece = p.board[fr]
        captured = p.board[to]
        white = p.white_to_move
        if piece.upper() == "P" and to == p.ep and captured is None:
            p.board[to + (-8 if white else 8)] = None
            captured = "ep"
        p.board[to] = piece
        p.board[fr] = None
        if len(move) > 4:
            p.board[to] = move[4].upper() if white else move[4]
        if piece.upper() == "K" and abs(to - fr) == 2:
            rook_from, rook_to = (fr + 3, fr + 1) if to > fr else (fr - 4, fr - 1)
            p.board[rook_to] = p.board[rook_from]
            p.board[rook_from] = None
        lost = set()
        for s, right in ((4, "KQ"), (60, "kq"), (0, "Q"), (7, "K"), (56, "q"), (63, "k")):
            if fr == s or to == s:
                lost.update(right)
        p.castling = "".join(c for c in p.castling if c not in lost)
        p.ep = (fr + to) // 2 if piece.upper() == "P" and abs(to - fr) == 16 else None
        p.halfmove = 0 if piece.upper() == "P" or captured is not None else p.halfmove + 1
        p.white_to_move = not white
        return p

    def legal_moves(self):
        white = self.white_to_move
        return [m for m in self.pseudo_moves() if not self.play(m).in_check(white)]

    def key(self):
        """What makes two positions the same for repetition: the en-passant square only counts
        when a pawn of the side to move could take there."""
        ep = None
        if self.ep is not None:
            pawn, dr = ("P", -1) if self.white_to_move else ("p", 1)
            if any(step(self.ep, df, dr) is not None and self.board[step(self.ep, df, dr)] == pawn
                   for df in (-1, 1)):
                ep = self.ep
        return (tuple(self.board), self.white_to_move, "".join(sorted(self.castling)), ep)

    def insufficient_material(self):
        pieces = [p.upper() for p in self.board if p is not None and p.upper() != "K"]
        return all(p in "NB" for p in pieces) and len(pieces) <= 1


class Game:
    """A game from a start position with its history, for repetition counts."""

    def __init__(self, fen=START_FEN):
        self.position = Position(fen)
        self.keys = [self.position.key()]
        self.moves = []

    def play(self, move):
        legal = self.position.legal_moves()
        if move not in legal:
            raise AssertionError("illegal move %s in %s (legal: %s)" % (move, self.moves, sorted(legal)))
        self.position = self.position.play(move)
        self.keys.append(self.position.key())
        self.moves.append(move)

    def repetitions(self):
        return self.keys.count(self.keys[-1])

    def outcome(self):
        """'mate', 'stalemate', 'repetition', 'fifty', 'material' or None."""
        if not self.position.legal_moves():
            return "mate" if self.position.in_check() else "stalemate"
        if self.position.insufficient_material():
            return "material"
        if self.position.halfmove >= 100:
            return "fifty"
        if self.repetitions() >= 3:
            return "repetition"
        return None


def perft(position, depth):
    if depth == 0:
        return 1
    return sum(perft(position.play(m), depth - 1) for m in position.legal_moves())
