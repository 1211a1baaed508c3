#!/usr/bin/env python3
"""Makes openings.epd: the positions after well-known main lines, 4 to 8 plies from the initial
position, that a reference engine finds balanced.

Each line below is written in SAN, checked move by move by the rules model, and searched by the
reference engine (stockfish over UCI, to a fixed depth); the lines whose score lies within
--max-cp of zero are kept, one EPD line each, with the standard operations id (the opening's
name), ce and acd (the reference score for the side to move, and the depth), and moves: the line
in coordinates, which lets an xboard engine without setboard play the opening from the initial
position. Lines that reach a position already kept are dropped.

  PYTHONPATH=python python3 bench/match/make_openings.py > bench/match/openings.epd
"""
import argparse
import shutil
import sys
import tempfile

import engines
import horvelrules
import referee

LINES = [
    ("Ruy Lopez, Morphy Defence", "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6"),
    ("Ruy Lopez, Berlin Defence", "e4 e5 Nf3 Nc6 Bb5 Nf6 O-O Nxe4"),
    ("Ruy Lopez, Exchange Variation", "e4 e5 Nf3 Nc6 Bb5 a6 Bxc6 dxc6"),
    ("Ruy Lopez, Steinitz Defence Deferred", "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 d6"),
    ("Ruy Lopez, Classical Defence", "e4 e5 Nf3 Nc6 Bb5 Bc5 c3 Nf6"),
    ("Ruy Lopez, Steinitz Defence", "e4 e5 Nf3 Nc6 Bb5 d6 d4 Bd7"),
    ("Italian Game, Giuoco Piano", "e4 e5 Nf3 Nc6 Bc4 Bc5 c3 Nf6"),
    ("Italian Game, Giuoco Pianissimo", "e4 e5 Nf3 Nc6 Bc4 Nf6 d3 Bc5"),
    ("Two Knights Defence, quiet line", "e4 e5 Nf3 Nc6 Bc4 Nf6 d3 Be7"),
    ("Evans Gambit Accepted", "e4 e5 Nf3 Nc6 Bc4 Bc5 b4 Bxb4"),
    ("Scotch Game", "e4 e5 Nf3 Nc6 d4 exd4 Nxd4 Nf6"),
    ("Four Knights Game, Spanish", "e4 e5 Nf3 Nc6 Nc3 Nf6 Bb5 Bb4"),
    ("Ponziani Opening", "e4 e5 Nf3 Nc6 c3 Nf6 d4 Nxe4"),
    ("Petrov Defence, Classical", "e4 e5 Nf3 Nf6 Nxe5 d6 Nf3 Nxe4"),
    ("Petrov Defence, Steinitz", "e4 e5 Nf3 Nf6 d4 Nxe4 Bd3 d5"),
    ("Philidor Defence", "e4 e5 Nf3 d6 d4 Nf6 Nc3 Nbd7"),
    ("Vienna Game", "e4 e5 Nc3 Nf6 f4 d5"),
    ("Bishop's Opening", "e4 e5 Bc4 Nf6 d3 c6 Nf3 d5"),
    ("Centre Game", "e4 e5 d4 exd4 Qxd4 Nc6 Qe3 Nf6"),
    ("King's Gambit Accepted", "e4 e5 f4 exf4 Nf3 d6"),
    ("Sicilian, Najdorf approach", "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6"),
    ("Sicilian, Classical", "e4 c5 Nf3 Nc6 d4 cxd4 Nxd4 Nf6"),
    ("Sicilian, Taimanov", "e4 c5 Nf3 e6 d4 cxd4 Nxd4 Nc6"),
    ("Sicilian, Kan", "e4 c5 Nf3 e6 d4 cxd4 Nxd4 a6"),
    ("Sicilian, Four Knights approach", "e4 c5 Nf3 e6 d4 cxd4 Nxd4 Nf6"),
    ("Sicilian, Scheveningen approach", "e4 c5 Nf3 e6 Nc3 d6 d4 cxd4"),
    ("Sicilian, Accelerated Dragon", "e4 c5 Nf3 Nc6 d4 cxd4 Nxd4 g6"),
    ("Sicilian, Kalashnikov approach", "e4 c5 Nf3 Nc6 d4 cxd4 Nxd4 e5"),
    ("Sicilian, Open with Nf6", "e4 c5 Nf3 d6 d4 Nf6 Nc3 cxd4"),
    ("Sicilian, Alapin", "e4 c5 c3 Nf6 e5 Nd5 d4 cxd4"),
    ("Sicilian, Closed", "e4 c5 Nc3 Nc6 g3 g6 Bg2 Bg7"),
    ("Sicilian, Grand Prix Attack", "e4 c5 Nc3 Nc6 f4 g6 Nf3 Bg7"),
    ("Sicilian, Rossolimo", "e4 c5 Nf3 Nc6 Bb5 g6 O-O Bg7"),
    ("Sicilian, Moscow", "e4 c5 Nf3 d6 Bb5+ Bd7 Bxd7+ Qxd7"),
    ("Sicilian, Smith-Morra Gambit", "e4 c5 d4 cxd4 c3 dxc3 Nxc3 Nc6"),
    ("French, Winawer", "e4 e6 d4 d5 Nc3 Bb4 e5 c5"),
    ("French, Classical", "e4 e6 d4 d5 Nc3 Nf6 Bg5 Be7"),
    ("French, Rubinstein", "e4 e6 d4 d5 Nc3 dxe4 Nxe4 Nd7"),
    ("French, Tarrasch, open", "e4 e6 d4 d5 Nd2 c5 exd5 Qxd5"),
    ("French, Tarrasch, closed", "e4 e6 d4 d5 Nd2 Nf6 e5 Nfd7"),
    ("French, Advance", "e4 e6 d4 d5 e5 c5 c3 Nc6"),
    ("French, Exchange", "e4 e6 d4 d5 exd5 exd5 Nf3 Nf6"),
    ("Caro-Kann, Classical", "e4 c6 d4 d5 Nc3 dxe4 Nxe4 Bf5"),
    ("Caro-Kann, Advance", "e4 c6 d4 d5 e5 Bf5 Nf3 e6"),
    ("Caro-Kann, Panov Attack", "e4 c6 d4 d5 exd5 cxd5 c4 Nf6"),
    ("Caro-Kann, Exchange", "e4 c6 d4 d5 exd5 cxd5 Bd3 Nc6"),
    ("Caro-Kann, Two Knights", "e4 c6 Nc3 d5 Nf3 Bg4 h3 Bxf3"),
    ("Pirc Defence", "e4 d6 d4 Nf6 Nc3 g6 Nf3 Bg7"),
    ("Modern Defence", "e4 g6 d4 Bg7 Nc3 d6 Be3 a6"),
    ("Alekhine Defence, Modern", "e4 Nf6 e5 Nd5 d4 d6 Nf3 Bg4"),
    ("Alekhine Defence, Exchange", "e4 Nf6 e5 Nd5 d4 d6 exd6 cxd6"),
    ("Scandinavian Defence", "e4 d5 exd5 Qxd5 Nc3 Qa5 d4 Nf6"),
    ("Scandinavian Defence, Modern", "e4 d5 exd5 Nf6 d4 Nxd5 Nf3 g6"),
    ("Owen Defence", "e4 b6 d4 Bb7 Bd3 e6 Nf3 c5"),
    ("Nimzowitsch Defence", "e4 Nc6 Nf3 d6 d4 Nf6 Nc3 Bg4"),
    ("Queen's Gambit Declined, Orthodox", "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7"),
    ("Queen's Gambit Declined, Exchange", "d4 d5 c4 e6 Nc3 Nf6 cxd5 exd5"),
    ("Queen's Gambit Declined, Ragozin", "d4 d5 c4 e6 Nc3 Nf6 Nf3 Bb4"),
    ("Queen's Gambit Declined, Vienna", "d4 Nf6 c4 e6 Nf3 d5 Nc3 dxc4"),
    ("Queen's Gambit Declined, Semi-Tarrasch", "d4 Nf6 c4 e6 Nf3 d5 Nc3 c5"),
    ("Queen's Gambit Declined, Be7 line", "c4 e6 Nc3 d5 d4 Be7 Nf3 Nf6"),
    ("Queen's Gambit Accepted", "d4 d5 c4 dxc4 Nf3 Nf6 e3 e6"),
    ("Tarrasch Defence", "d4 d5 c4 e6 Nc3 c5 cxd5 exd5"),
    ("Slav Defence", "d4 d5 c4 c6 Nf3 Nf6 Nc3 dxc4"),
    ("Slav Defence, Exchange", "d4 d5 c4 c6 cxd5 cxd5 Nc3 Nf6"),
    ("Semi-Slav Defence", "d4 d5 c4 c6 Nc3 Nf6 Nf3 e6"),
    ("Chigorin Defence", "d4 d5 c4 Nc6 Nf3 Bg4 cxd5 Bxf3"),
    ("London System", "d4 d5 Bf4 Nf6 e3 c5 c3 Nc6"),
    ("Colle System", "d4 d5 Nf3 Nf6 e3 e6 Bd3 c5"),
    ("Queen's Pawn, Bg5 line", "d4 d5 Nf3 Nf6 Bg5 e6 e3 Be7"),
    ("King's Indian Defence", "d4 Nf6 c4 g6 Nc3 Bg7 e4 d6"),
    ("King's Indian Defence, Nf3 line", "d4 Nf6 c4 g6 Nc3 Bg7 Nf3 O-O"),
    ("King's Indian Defence, Fianchetto", "d4 Nf6 c4 g6 g3 Bg7 Bg2 O-O"),
    ("Grunfeld Defence, Exchange", "d4 Nf6 c4 g6 Nc3 d5 cxd5 Nxd5"),
    ("Nimzo-Indian Defence, Rubinstein", "d4 Nf6 c4 e6 Nc3 Bb4 e3 O-O"),
    ("Nimzo-Indian Defence, Classical", "d4 Nf6 c4 e6 Nc3 Bb4 Qc2 O-O"),
    ("Queen's Indian Defence", "d4 Nf6 c4 e6 Nf3 b6 g3 Ba6"),
    ("Bogo-Indian Defence", "d4 Nf6 c4 e6 Nf3 Bb4+ Bd2 Qe7"),
    ("Catalan Opening", "d4 Nf6 c4 e6 g3 d5 Bg2 Be7"),
    ("Modern Benoni", "d4 Nf6 c4 c5 d5 e6 Nc3 exd5"),
    ("Benko Gambit", "d4 Nf6 c4 c5 d5 b5 cxb5 a6"),
    ("Old Indian Defence", "d4 Nf6 c4 d6 Nc3 e5 Nf3 Nbd7"),
    ("Budapest Gambit", "d4 Nf6 c4 e5 dxe5 Ng4 Bf4 Nc6"),
    ("Trompowsky Attack", "d4 Nf6 Bg5 e6 e4 h6 Bxf6 Qxf6"),
    ("Torre Attack", "d4 Nf6 Nf3 e6 Bg5 c5 e3 h6"),
    ("Dutch Defence, Leningrad", "d4 f5 g3 Nf6 Bg2 g6 Nf3 Bg7"),
    ("Dutch Defence, Stonewall", "d4 f5 c4 Nf6 g3 e6 Bg2 d5"),
    ("Dutch Defence, Classical", "d4 f5 Nf3 Nf6 g3 e6 Bg2 Be7"),
    ("English, Symmetrical", "c4 c5 Nc3 Nc6 g3 g6 Bg2 Bg7"),
    ("English, Hedgehog", "c4 c5 Nf3 Nf6 Nc3 e6 g3 b6"),
    ("English, Four Knights", "c4 e5 Nc3 Nf6 Nf3 Nc6 g3 d5"),
    ("English, Reversed Closed Sicilian", "c4 e5 Nc3 Nc6 g3 g6 Bg2 Bg7"),
    ("English, Anglo-Slav", "c4 c6 Nf3 d5 e3 Nf6 Nc3 e6"),
    ("English, Mikenas-Carls", "c4 Nf6 Nc3 e6 e4 d5 e5 d4"),
    ("Reti Opening", "Nf3 d5 c4 e6 g3 Nf6 Bg2 Be7"),
    ("Reti Opening, Slav set-up", "Nf3 d5 g3 Nf6 Bg2 c6 O-O Bg4"),
    ("King's Indian Attack, symmetrical", "Nf3 Nf6 g3 g6 Bg2 Bg7 O-O O-O"),
    ("Bird Opening", "f4 d5 Nf3 Nf6 e3 g6 Be2 Bg7"),
    ("Nimzowitsch-Larsen Attack", "b3 e5 Bb2 Nc6 e3 d5 Bb5 Bd6"),
    ("King's Fianchetto Opening", "g3 e5 Bg2 d5 d3 Nf6 Nf3 Nc6"),
]


def coordinates(san_line):
    position = horvelrules.Position()
    moves = []
    for san in san_line.split():
        by_san = position.san_moves()
        if san not in by_san:
            raise ValueError("%r: %s is not legal here" % (san_line, san))
        moves.append(by_san[san])
        position = position.play(by_san[san])
    return moves


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--engine", default="cmd=stockfish,proto=uci,option.Threads=1,option.Hash=64",
                   help="the reference engine, as match.py takes it (default: %(default)s)")
    p.add_argument("--depth", type=int, default=16, help="search depth (default %(default)s)")
    p.add_argument("--max-cp", type=int, default=60, help="largest kept score, in centipawns (default %(default)s)")
    args = p.parse_args()

    config = engines.EngineConfig(args.engine)
    workdir = tempfile.mkdtemp(prefix="make-openings-")
    engine = engines.make_engine(config, engines.Limits(depth=args.depth), workdir, "[reference]")
    kept, seen = [], set()
    try:
        engine.start()
        for name, line in LINES:
            moves = coordinates(line)
            game = referee.Game(referee.START_FEN, moves)
            key = game.position.key()
            if key in seen:
                print("# dropped %s: position already kept" % name, file=sys.stderr)
                continue
            engine.new_game(game, None)
            score = engine.think(game, (None, None), 120000).score
            white_cp = score if game.white_to_move() else -score
            verdict = "kept" if abs(score) <= args.max_cp else "dropped"
            print("# %s %s: %+d (white's view)" % (verdict, name, white_cp), file=sys.stderr)
            if verdict == "kept":
                seen.add(key)
                fen4 = " ".join(game.fen().split()[:4])
                kept.append('%s hmvc %d; fmvn %d; id "%s"; ce %d; acd %d; moves "%s";'
                            % (fen4, game.position.halfmove, game.fullmove, name, score, args.depth, " ".join(moves)))
    finally:
        engine.close()
        shutil.rmtree(workdir, True)
    print("# Balanced openings for bench/match/match.py, made by make_openings.py with %s at depth %d:"
          % (engine.name, args.depth))
    print("# main lines 4 to 8 plies deep whose score is within %d centipawns of zero." % args.max_cp)
    for line in kept:
        print(line)
    print("# %d of %d lines kept" % (len(kept), len(LINES)), file=sys.stderr)


if __name__ == "__main__":
    main()
