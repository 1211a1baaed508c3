#!/usr/bin/env python3
"""A slow, plain perft written independently of the engine, to check suite counts.

Mailbox board, a copy of the position per move, legality by testing the mover's king after
each move. Usage:
  perft_reference.py "FEN" DEPTH          prints the leaf count
  perft_reference.py --divide "FEN" DEPTH prints the count under each root move
"""
import sys

N, S, E, W = -10, 10, 1, -1
KNIGHT = (-21, -19, -12, -8, 8, 12, 19, 21)
KING = (-11, -10, -9, -1, 1, 9, 10, 11)
ROOK = (N, S, E, W)
BISHOP = (-11, -9, 9, 11)


def sq(file, rank):  # rank 1..8
    return 21 + file + (8 - rank) * 10


def name(s):
    f = (s - 21) % 10
    r = 8 - (s - 21) // 10
    return "abcdefgh"[f] + str(r)


class Pos:
    __slots__ = ("b", "white", "castle", "ep")

    def __init__(self, fen):
        parts = fen.split()
        self.b = [" "] * 120
        for r in range(8):
            for f in range(8):
                self.b[21 + f + r * 10] = "."
        rank = 8
        f = 0
        for ch in parts[0]:
            if ch == "/":
                rank -= 1
                f = 0
            elif ch.isdigit():
                f += int(ch)
            else:
                self.b[sq(f, rank)] = ch
                f += 1
        self.white = parts[1] == "w"
        self.castle = "" if len(parts) < 3 or parts[2] == "-" else parts[2]
        self.ep = None if len(parts) < 4 or parts[3] == "-" else sq("abcdefgh".index(parts[3][0]), int(parts[3][1]))

    def copy(self):
        p = Pos.__new__(Pos)
        p.b = self.b[:]
        p.white = self.white
        p.castle = self.castle
        p.ep = self.ep
        return p


def own(p, c, white):
    return c.isupper() if white else c.islower()


def attacked(b, s, by_white):
    """Whether square s is attacked by the given side."""
    pawn, knight, bishop, rook, queen, king = ("PNBRQK" if by_white else "pnbrqk")
    # A white pawn attacks upwards (towards smaller indexes), so it stands below s.
    for d in ((9, 11) if by_white else (-9, -11)):
        if b[s + d] == pawn:
            return True
    for d in KNIGHT:
        if b[s + d] == knight:
            return True
    for d in KING:
        if b[s + d] == king:
            return True
    for dirs, pieces in ((ROOK, (rook, queen)), (BISHOP, (bishop, queen))):
        for d in dirs:
            t = s + d
            while b[t] == ".":
                t += d
            if b[t] in pieces:
                return True
    return False


def pseudo_moves(p):
    """Moves as (from, to, promotion letter or '', flag); flag 'ep', 'castle' or ''."""
    b, white = p.b, p.white
    moves = []
    up = N if white else S
    second_row = 6 if white else 1  # row index (s - 21) // 10 of the mover's second rank
    last_row = 0 if white else 7
    for s in range(21, 99):
        c = b[s]
        if c in " ." or not own(p, c, white):
            continue
        kind = c.upper()
        if kind == "P":
            t = s + up
            promos = "qrbn"
            if b[t] == ".":
                if (t - 21) // 10 == last_row:
                    moves += [(s, t, q, "") for q in promos]
                else:
                    moves.append((s, t, "", ""))
                    if (s - 21) // 10 == second_row and b[t + up] == ".":
                        moves.append((s, t + up, "", ""))
            for d in (up - 1, up + 1):
                t = s + d
                if b[t] not in " ." and not own(p, b[t], white):
                    if (t - 21) // 10 == last_row:
                        moves += [(s, t, q, "") for q in promos]
                    else:
                        moves.append((s, t, "", ""))
                elif t == p.ep:
                    moves.append((s, t, "", "ep"))
        elif kind in "NK":
            for d in (KNIGHT if kind == "N" else KING):
                t = s + d
                if b[t] == "." or (b[t] != " " and not own(p, b[t], white)):
                    moves.append((s, t, "", ""))
        else:
            dirs = ROOK if kind == "R" else BISHOP if kind == "B" else ROOK + BISHOP
            for d in dirs:
                t = s + d
                while b[t] == ".":
                    moves.append((s, t, "", ""))
                    t += d
                if b[t] != " " and not own(p, b[t], white):
                    moves.append((s, t, "", ""))
    # Castling: rights, empty squares, king not in check, not passing or landing on attack.
    if white and b[sq(4, 1)] == "K":
        e1 = sq(4, 1)
        if "K" in p.castle and b[sq(7, 1)] == "R" and b[e1 + 1] == "." and b[e1 + 2] == ".":
            if not any(attacked(b, x, False) for x in (e1, e1 + 1, e1 + 2)):
                moves.append((e1, e1 + 2, "", "castle"))
        if "Q" in p.castle and b[sq(0, 1)] == "R" and b[e1 - 1] == "." and b[e1 - 2] == "." and b[e1 - 3] == ".":
            if not any(attacked(b, x, False) for x in (e1, e1 - 1, e1 - 2)):
                moves.append((e1, e1 - 2, "", "castle"))
    if not white and b[sq(4, 8)] == "k":
        e8 = sq(4, 8)
        if "k" in p.castle and b[sq(7, 8)] == "r" and b[e8 + 1] == "." and b[e8 + 2] == ".":
            if not any(attacked(b, x, True) for x in (e8, e8 + 1, e8 + 2)):
                moves.append((e8, e8 + 2, "", "castle"))
        if "q" in p.castle and b[sq(0, 8)] == "r" and b[e8 - 1] == "." and b[e8 - 2] == "." and b[e8 - 3] == ".":
            if not any(attacked(b, x, True) for x in (e8, e8 - 1, e8 - 2)):
                moves.append((e8, e8 - 2, "", "castle"))
    return moves


RIGHTS_LOST = {sq(4, 1): "KQ", sq(7, 1): "K", sq(0, 1): "Q", sq(4, 8): "kq", sq(7, 8): "k", sq(0, 8): "q"}


def make(p, m):
    s, t, promo, flag = m
    q = p.copy()
    b = q.b
    piece = b[s]
    b[t] = piece if not promo else (promo.upper() if p.white else promo)
    b[s] = "."
    if flag == "ep":
        b[t + (S if p.white else N)] = "."
    elif flag == "castle":
        if t > s:
            b[s + 1], b[s + 3] = b[s + 3], "."
        else:
            b[s - 1], b[s - 4] = b[s - 4], "."
    q.ep = None
    if piece in "Pp" and abs(t - s) == 20:
        q.ep = (s + t) // 2
    for x in (s, t):
        if x in RIGHTS_LOST:
            q.castle = "".join(c for c in q.castle if c not in RIGHTS_LOST[x])
    q.white = not p.white
    return q


def legal_moves(p):
    king = "K" if p.white else "k"
    out = []
    for m in pseudo_moves(p):
        q = make(p, m)
        k = q.b.index(king)
        if not attacked(q.b, k, q.white):
            out.append((m, q))
    return out


def perft(p, depth):
    if depth == 0:
        return 1
    moves = legal_moves(p)
    if depth == 1:
        return len(moves)
    return sum(perft(q, depth - 1) for _, q in moves)


def main():
    args = sys.argv[1:]
    divide = args and args[0] == "--divide"
    if divide:
        args = args[1:]
    p = Pos(args[0])
    depth = int(args[1])
    if divide:
        total = 0
        for m, q in legal_moves(p):
            n = perft(q, depth - 1)
            total += n
            print(f"{name(m[0])}{name(m[1])}{m[2]}: {n}")
        print("total", total)
    else:
        print(perft(p, depth))


if __name__ == "__main__":
    main()
