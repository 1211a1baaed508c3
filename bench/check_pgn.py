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

import horvelrules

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
    pos, played = horvelrules.Position(), []
    for ply, token in enumerate(tokens[:-1], 1):
        bare = token.rstrip("!?")
        sans = pos.san_moves()
        if bare not in sans:
            loose = [s for s in sans if s.rstrip("+#") == bare.rstrip("+#")]
            if loose:
                return played, f"ply {ply}: {token} should be written {loose[0]}"
            near = [s for s in sans if san_shape(s) == san_shape(bare)]
            if near:
                return played, f"ply {ply}: {token} is ambiguous or wrongly marked: {' or '.join(near)}"
            return played, f"ply {ply}: {token} is not a legal move"
        pos = pos.play(sans[bare])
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
