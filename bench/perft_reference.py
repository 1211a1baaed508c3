#!/usr/bin/env python3
"""A slow, plain perft written independently of the engine, to check suite counts.

It counts with the rules model the tests share (python/horvelrules): mailbox board, a
copy of the position per move, legality by testing the mover's king after each move. Usage:
  perft_reference.py "FEN" DEPTH          prints the leaf count
  perft_reference.py --divide "FEN" DEPTH prints the count under each root move
"""
import sys

import horvelrules

# --divide lists the root moves by square from a8 to h1; a knight's or king's moves by target
# square in the same order, a slider's line by line in this order (nearest square first), a
# pawn's as the model gives them, castling last.
LISTING_LINES = [(0, 1), (0, -1), (1, 0), (-1, 0), (-1, 1), (1, 1), (-1, -1), (1, -1)]


def from_a8(s):
    """The square's place when the board is read from a8, rank by rank."""
    return (7 - s // 8) * 8 + s % 8


def listing_key(position, move):
    fr, to = horvelrules.square(move[0:2]), horvelrules.square(move[2:4])
    kind = position.board[fr].upper()
    if kind == "K" and abs(to - fr) == 2:
        return (1, 0, 0)
    if kind == "P":
        return (0, from_a8(fr), 0)
    if kind in "NK":
        return (0, from_a8(fr), from_a8(to))
    df, dr = to % 8 - fr % 8, to // 8 - fr // 8
    distance = max(abs(df), abs(dr))
    return (0, from_a8(fr), LISTING_LINES.index((df // distance, dr // distance)) * 8 + distance)


def main():
    args = sys.argv[1:]
    divide = args and args[0] == "--divide"
    if divide:
        args = args[1:]
    p = horvelrules.Position(args[0])
    depth = int(args[1])
    if divide:
        total = 0
        for m, n in sorted(horvelrules.divide(p, depth), key=lambda entry: listing_key(p, entry[0])):
            total += n
            print(f"{m}: {n}")
        print("total", total)
    else:
        print(horvelrules.perft(p, depth))


if __name__ == "__main__":
    main()
