#!/usr/bin/env python3
"""Runs the engine between xboard and itself and changes a setting during the game, as a user
does from xboard's menus: right after every fourth move the engine sends, while it waits for the
opponent or ponders, one of the commands xboard sends for a changed setting is slipped into its
input. Everything else passes through unchanged, both ways.

Usage (as xboard's engine command): change_settings.py ENGINE [ARGS...]
"""
import signal
import subprocess
import sys
import threading

# What a user changes during a game, in turn: xboard sends "cores" and "memory" for its own
# menus and "option NAME=VALUE" for the engine's settings dialog.
SETTINGS = [
    "option MultiPV=2",
    "cores 1",
    "option Style=Strong",
    "memory 16",
    "option MultiPV=1",
    "cores 2",
    "option Style=Classic",
    "option Clear Hash",
]
EVERY_MOVES = 4


def main():
    # xboard interrupts the engine before most commands; the engine itself ignores that signal.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    engine = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              bufsize=0)
    lock = threading.Lock()

    def send(line):
        with lock:
            try:
                engine.stdin.write(line.encode() + b"\n")
                engine.stdin.flush()
            except (BrokenPipeError, ValueError):
                pass

    def relay_output():
        moves = 0
        for raw in iter(engine.stdout.readline, b""):
            sys.stdout.buffer.write(raw)
            sys.stdout.buffer.flush()
            if raw.startswith(b"move "):
                moves += 1
                if moves % EVERY_MOVES == 0:
                    send(SETTINGS[(moves // EVERY_MOVES - 1) % len(SETTINGS)])

    def end(*_):
        engine.terminate()
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    threading.Thread(target=relay_output, daemon=True).start()
    for raw in iter(sys.stdin.buffer.readline, b""):
        send(raw.decode(errors="replace").rstrip("\r\n"))
    with lock:
        engine.stdin.close()
    engine.wait()


if __name__ == "__main__":
    main()
