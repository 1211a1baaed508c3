"""A small, independent chess rules model: positions from FEN, legal moves, coordinate and SAN
notation, perft, and game end by rule.

Written from the rules of chess alone, so that the engine's moves, claims and counts can be
checked by something that shares no code with the engine. The protocol tests and the bench
scripts share this one model and import it as `horvelrules`, with this package's parent folder
(python/) on PYTHONPATH: ctest sets it; by hand, `PYTHONPATH=python` from the top folder.
Squares are 0..63 with a1 = 0, h1 = 7, a8 = 56; moves are in coordinate notation ("e2e4",
"e7e8q"). Chess960 positions (chess960=True) keep their castling rights as the rooks' squares and
write castling as the king taking its own rook ("e1h1").
"""

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
FILES = "abcdefgh"
KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]
SLIDER_DIRS = {"R": ROOK_DIRS, "B": BISHOP_DIRS, "Q": ROOK_DIRS + BISHOP_DIRS}
PROMOTIONS = "qrbn"
# Castling rights lost when a move starts or ends on one of these squares (king or rook homes).
RIGHTS_LOST = {4: "KQ", 60: "kq", 0: "Q", 7: "K", 56: "q", 63: "k"}


def square(name):
    return (int(name[1]) - 1) * 8 + FILES.index(name[0])


def square_name(s):
    return FILES[s % 8] + str(s // 8 + 1)


def is_white(piece):
    return piece.isupper()


def step(s, df, dr):
    f, r = s % 8 + df, s // 8 + dr
    return r * 8 + f if 0 <= f < 8 and 0 <= r < 8 else None


def ray(s, df, dr):
    """The squares from s outwards in one direction, to the edge of the board."""
    out = []
    t = step(s, df, dr)
    while t is not None:
        out.append(t)
        t = step(t, df, dr)
    return out


# Per square: the squares a knight or king reaches, and the rays of each line direction.
KNIGHT_TARGETS = [[t for t in (step(s, df, dr) for df, dr in KNIGHT_STEPS) if t is not None] for s in range(64)]
KING_TARGETS = [[t for t in (step(s, df, dr) for df, dr in KING_STEPS) if t is not None] for s in range(64)]
RAYS = [{d: ray(s, *d) for d in ROOK_DIRS + BISHOP_DIRS} for s in range(64)]
SQUARE_NAMES = [square_name(s) for s in range(64)]
SQUARES = {name: s for s, name in enumerate(SQUARE_NAMES)}


class Position:
    def __init__(self, fen=START_FEN, chess960=False):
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
        self.chess960 = chess960
        self.castle_rooks = frozenset()
        if chess960:
            self.castle_rooks = self._chess960_rights(self.castling)
            self.castling = ""
        self.ep = None if len(fields) < 4 or fields[3] == "-" else square(fields[3])
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0

    def _chess960_rights(self, field):
        """The rooks' squares of a Shredder-FEN or X-FEN castling field (K and Q: the outermost
        rook on that side of the king)."""
        rooks = set()
        for ch in field:
            white = ch.isupper()
            rank, rook = (0, "R") if white else (7, "r")
            c = ch.lower()
            king_file = self.king(white) % 8
            if c in "kq":
                files = range(7, king_file, -1) if c == "k" else range(0, king_file)
                found = [rank * 8 + f for f in files if self.board[rank * 8 + f] == rook]
                if found:
                    rooks.add(found[0])
            elif c in FILES:
                rooks.add(rank * 8 + FILES.index(c))
        return frozenset(rooks)

    def copy(self):
        p = Position.__new__(Position)
        p.board = self.board[:]
        p.white_to_move = self.white_to_move
        p.chess960 = self.chess960
        p.castle_rooks = self.castle_rooks
        p.castling = self.castling
        p.ep = self.ep
        p.halfmove = self.halfmove
        return p

    def own(self, piece, white):
        return piece is not None and is_white(piece) == white

    def attacked(self, s, by_white):
        """True when a piece of colour by_white attacks square s."""
        b = self.board
        pawn, pawn_dr = ("P", -1) if by_white else ("p", 1)
        for df in (-1, 1):
            t = step(s, df, pawn_dr)
            if t is not None and b[t] == pawn:
                return True
        knight, king = ("N", "K") if by_white else ("n", "k")
        if any(b[t] == knight for t in KNIGHT_TARGETS[s]) or any(b[t] == king for t in KING_TARGETS[s]):
            return True
        for dirs, kinds in ((ROOK_DIRS, "RQ"), (BISHOP_DIRS, "BQ")):
            want = kinds if by_white else kinds.lower()
            for d in dirs:
                for t in RAYS[s][d]:
                    if b[t] is not None:
                        if b[t] in want:
                            return True
                        break
        return False

    def king(self, white):
        return self.board.index("K" if white else "k")

    def in_check(self, white=None):
        white = self.white_to_move if white is None else white
        return self.attacked(self.king(white), not white)

    def pseudo_moves(self):
        """Moves by square from a1 to h8, each piece's in the order of its step and direction
        tables, promotions in the order of PROMOTIONS; castling last."""
        b, white = self.board, self.white_to_move
        moves = []
        for s, piece in enumerate(b):
            if not self.own(piece, white):
                continue
            kind = piece.upper()
            name = SQUARE_NAMES[s]
            if kind == "P":
                dr = 1 if white else -1
                last_rank = 7 if white else 0
                start_rank = 1 if white else 6
                targets = []
                t = step(s, 0, dr)
                if t is not None and b[t] is None:
                    targets.append(t)
                    t2 = step(t, 0, dr)
                    if s // 8 == start_rank and b[t2] is None:
                        targets.append(t2)
                for df in (-1, 1):
                    t = step(s, df, dr)
                    if t is None:
                        continue
                    victim = b[t]
                    if (victim is not None and not self.own(victim, white)) or t == self.ep:
                        targets.append(t)
                for t in targets:
                    if t // 8 == last_rank:
                        moves.extend(name + SQUARE_NAMES[t] + p for p in PROMOTIONS)
                    else:
                        moves.append(name + SQUARE_NAMES[t])
            elif kind in "NK":
                for t in KNIGHT_TARGETS[s] if kind == "N" else KING_TARGETS[s]:
                    if not self.own(b[t], white):
                        moves.append(name + SQUARE_NAMES[t])
            else:
                for d in SLIDER_DIRS[kind]:
                    for t in RAYS[s][d]:
                        if self.own(b[t], white):
                            break
                        moves.append(name + SQUARE_NAMES[t])
                        if b[t] is not None:
                            break
        moves.extend(self.castling_moves())
        return moves

    def castling_moves(self):
        """Castling with the right held, the rook at home, the squares between empty and the
        king neither in check nor passing an attacked square (its destination is left to the
        legality test)."""
        if self.chess960:
            return self.chess960_castling_moves()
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

    def chess960_castling_moves(self):
        """Chess960 castling, as the king taking its own rook: the right held, every square the
        king and rook cross or land on empty but for themselves, and the king neither in check nor
        passing an attacked square (its destination is left to the legality test)."""
        white = self.white_to_move
        rank = 0 if white else 7
        k = self.king(white)
        if k // 8 != rank or self.attacked(k, not white):
            return []
        moves = []
        for r in sorted(self.castle_rooks):
            if r // 8 != rank or self.board[r] != ("R" if white else "r"):
                continue
            king_to, rook_to = (rank * 8 + 6, rank * 8 + 5) if r > k else (rank * 8 + 2, rank * 8 + 3)
            king_way = set(range(min(k, king_to), max(k, king_to) + 1))
            rook_way = set(range(min(r, rook_to), max(r, rook_to) + 1))
            if any(self.board[t] is not None for t in (king_way | rook_way) - {k, r}):
                continue
            if any(self.attacked(t, not white) for t in king_way - {king_to}):
                continue
            moves.append(square_name(k) + square_name(r))
        return moves

    def is_chess960_castling(self, fr, to):
        piece, target = self.board[fr], self.board[to]
        return (self.chess960 and piece is not None and target is not None and piece.upper() == "K"
                and target == ("R" if is_white(piece) else "r"))

    def play(self, move):
        """The position after move (coordinate notation); the move must be pseudo-legal."""
        p = self.copy()
        fr, to = SQUARES[move[0:2]], SQUARES[move[2:4]]
        piece = p.board[fr]
        captured = p.board[to]
        white = p.white_to_move
        if p.is_chess960_castling(fr, to):
            rank = fr // 8
            rook = p.board[to]
            p.board[fr] = p.board[to] = None
            p.board[rank * 8 + (6 if to > fr else 2)] = piece
            p.board[rank * 8 + (5 if to > fr else 3)] = rook
            p.castle_rooks = frozenset(r for r in p.castle_rooks if r // 8 != rank)
            p.ep = None
            p.halfmove += 1
            p.white_to_move = not white
            return p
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
        if p.castling:
            lost = RIGHTS_LOST.get(fr, "") + RIGHTS_LOST.get(to, "")
            p.castling = "".join(c for c in p.castling if c not in lost)
        if p.castle_rooks:
            home = 0 if white else 7
            p.castle_rooks = frozenset(r for r in p.castle_rooks
                                       if r not in (fr, to) and not (piece.upper() == "K" and r // 8 == home))
        p.ep = (fr + to) // 2 if piece.upper() == "P" and abs(to - fr) == 16 else None
        p.halfmove = 0 if piece.upper() == "P" or captured is not None else p.halfmove + 1
        p.white_to_move = not white
        return p

    def legal_moves(self):
        white = self.white_to_move
        return [m for m in self.pseudo_moves() if not self.play(m).in_check(white)]

    def san(self, move, legal=None):
        """The legal move in standard algebraic notation, check and mate marks included; legal
        is this position's legal_moves() when the caller has them already."""
        legal = self.legal_moves() if legal is None else legal
        fr, to = SQUARES[move[0:2]], SQUARES[move[2:4]]
        piece = self.board[fr].upper()
        capture = self.board[to] is not None or (piece == "P" and to == self.ep)
        if (piece == "K" and abs(to - fr) == 2 and not self.chess960) or self.is_chess960_castling(fr, to):
            text = "O-O" if to > fr else "O-O-O"
        elif piece == "P":
            promotion = "=" + move[4].upper() if len(move) > 4 else ""
            text = (FILES[fr % 8] + "x" if capture else "") + move[2:4] + promotion
        else:
            rivals = [SQUARES[m[0:2]] for m in legal
                      if m[2:4] == move[2:4] and m[0:2] != move[0:2] and self.board[SQUARES[m[0:2]]].upper() == piece]
            dis = ""
            if rivals:
                if all(r % 8 != fr % 8 for r in rivals):
                    dis = FILES[fr % 8]
                elif all(r // 8 != fr // 8 for r in rivals):
                    dis = str(fr // 8 + 1)
                else:
                    dis = move[0:2]
            text = piece + dis + ("x" if capture else "") + move[2:4]
        after = self.play(move)
        if after.in_check():
            text += "#" if not after.legal_moves() else "+"
        return text

    def san_moves(self):
        """Every legal move by its SAN, in the order of legal_moves(): reading a SAN move is
        looking it up here."""
        legal = self.legal_moves()
        return {self.san(m, legal): m for m in legal}

    def key(self):
        """What makes two positions the same for repetition: the en-passant square only counts
        when a pawn of the side to move could take there."""
        ep = None
        if self.ep is not None:
            pawn, dr = ("P", -1) if self.white_to_move else ("p", 1)
            if any(step(self.ep, df, dr) is not None and self.board[step(self.ep, df, dr)] == pawn
                   for df in (-1, 1)):
                ep = self.ep
        return (tuple(self.board), self.white_to_move, "".join(sorted(self.castling)), self.castle_rooks, ep)

    def fen(self, fullmove=1):
        """The position as FEN, rank 8 first."""
        rows = []
        for rank in range(7, -1, -1):
            row, empty = "", 0
            for f in range(8):
                piece = self.board[rank * 8 + f]
                if piece is None:
                    empty += 1
                else:
                    row += (str(empty) if empty else "") + piece
                    empty = 0
            rows.append(row + (str(empty) if empty else ""))
        castling = "".join(c for c in "KQkq" if c in self.castling) or "-"
        if self.chess960:  # Shredder-FEN: the rooks' files, White's first, each side's king's wing first
            rooks = sorted(self.castle_rooks, key=lambda r: (r // 8, -(r % 8)))
            castling = "".join(FILES[r % 8].upper() if r < 8 else FILES[r % 8] for r in rooks) or "-"
        ep = square_name(self.ep) if self.ep is not None else "-"
        return "%s %s %s %s %d %d" % ("/".join(rows), "w" if self.white_to_move else "b", castling, ep,
                                      self.halfmove, fullmove)

    def insufficient_material(self):
        pieces = [p.upper() for p in self.board if p is not None and p.upper() != "K"]
        return all(p in "NB" for p in pieces) and len(pieces) <= 1


class Game:
    """A game from a start position with its history, for repetition counts."""

    def __init__(self, fen=START_FEN, chess960=False):
        self.position = Position(fen, chess960)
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


def divide(position, depth):
    """The leaf count under each legal move, as (move, count) pairs; depth is at least 1."""
    return [(m, perft(position.play(m), depth - 1)) for m in position.legal_moves()]


def perft(position, depth):
    """The number of legal move sequences of the given length."""
    if depth == 0:
        return 1
    legal = position.legal_moves()
    if depth == 1:
        return len(legal)
    return sum(perft(position.play(m), depth - 1) for m in legal)
