#!/usr/bin/env python3
"""A stand-in engine for the match tool's tests: plays the first legal move (by the rules model)
over UCI or xboard, and commits one fault on its Nth move of a game when told to.

  fake_engine.py uci|xboard [FAULT [N]]

Faults: illegal (a move that is not legal), crash (exits instead of moving), slow (thinks 2 s),
hang (never answers and ignores quit and SIGTERM), claim (xboard: claims a draw after its move),
lateclaim (xboard, without ping: the same claim 20 ms after the move), resign (xboard), refuse
(xboard: answers the opponent's move with "Illegal move"); and no fault but slowness: sleepy (0.3 s
every move). It writes an
empty file named pid-PID into its working directory, so a test can see that it was ended.
"""
import os
import signal
import sys
import threading
import time

from horvelrules import Position

proto = sys.argv[1]
fault = sys.argv[2] if len(sys.argv) > 2 else None
fault_at = int(sys.argv[3]) if len(sys.argv) > 3 else 3
open("pid-%d" % os.getpid(), "w").close()
if fault == "hang":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


position = Position()
moves_played = 0   # this engine's own moves in the current game


def choose():
    """The move to send, with the fault applied on the Nth move."""
    global moves_played
    moves_played += 1
    legal = position.legal_moves()
    if fault == "sleepy":
        time.sleep(0.3)
    if moves_played != fault_at or fault is None:
        return legal[0]
    if fault == "illegal":
        return next(m for m in ("a1a8", "h1h8", "a8a1", "a1a1") if m not in legal)
    if fault == "crash":
        sys.exit(3)
    if fault == "slow":
        time.sleep(2.0)
    if fault == "hang":
        while True:
            time.sleep(60)
    return legal[0]


def uci():
    global position, moves_played
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "uci":
            out("id name Fake %s" % (fault or "good"))
            out("uciok")
        elif words[0] == "isready":
            out("readyok")
        elif words[0] == "ucinewgame":
            moves_played = 0
        elif words[0] == "position":
            at = words.index("moves") if "moves" in words else len(words)
            position = Position() if words[1] == "startpos" else Position(" ".join(words[2:at]))
            for move in words[at + 1:]:
                position = position.play(move)
        elif words[0] == "go":
            out("info depth 1 score cp 0 nodes 1")
            out("bestmove " + choose())
        elif words[0] == "quit" and fault != "hang":
            return


def xboard():
    global position, moves_played
    forced = True
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "protover":
            ping = 0 if fault == "lateclaim" else 1
            out('feature myname="Fake %s" setboard=1 ping=%d done=1' % (fault or "good", ping))
        elif words[0] == "ping":
            out("pong " + words[1])
        elif words[0] == "new":
            position, moves_played, forced = Position(), 0, False
        elif words[0] == "setboard":
            position = Position(" ".join(words[1:]))
        elif words[0] == "force":
            forced = True
        elif words[0] == "quit" and fault != "hang":
            return
        elif words[0] == "go" or (len(words[0]) in (4, 5) and words[0][1].isdigit()):
            if words[0] != "go":
                if words[0] not in position.legal_moves():
                    out("Illegal move: " + words[0])
                    continue
                if fault == "refuse" and moves_played + 1 == fault_at and not forced:
                    out("Illegal move: " + words[0])
                    continue
                position = position.play(words[0])
                if forced:
                    continue
            forced = False
            if fault == "resign" and moves_played + 1 == fault_at:
                out("resign")
                continue
            move = choose()
            out("1 0 0 1 " + move)
            out("move " + move)
            if move in position.legal_moves():
                position = position.play(move)
            if fault == "claim" and moves_played == fault_at:
                out("1/2-1/2 {Draw by repetition}")
            if fault == "lateclaim" and moves_played == fault_at:
                threading.Timer(0.02, out, ["1/2-1/2 {Draw by repetition}"]).start()


if proto == "uci":
    uci()
else:
    xboard()
