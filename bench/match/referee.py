"""The referee of a match game: reads the engines' move words, keeps the game by the independent
rules model (python/horvelrules), decides when the game is over by rule, and writes it
as PGN.

The rules model knows mate, stalemate, repetition, the fifty-move rule and the bare material that
cannot mate (king against king, king and one minor piece against king). A game also ends when only
bishops are left and all of them stand on squares of one colour: no sequence of moves can then give
mate, so the position is dead. That rule and the PGN output live here, beside the model.
"""
import re

import horvelrules

START_FEN = horvelrules.START_FEN

# Result, the reason shown to people, and PGN's Termination for each way a game ends by rule.
RULE_ENDS = {
    "mate": "checkmate",
    "stalemate": "stalemate",
    "repetition": "threefold repetition",
    "fifty": "fifty-move rule",
    "material": "insufficient material",
}


def dead_bishops(position):
    """True when the kings have only bishops beside them, all on squares of one colour (at least
    one bishop): neither side can ever mate."""
    colours = set()
    for s, piece in enumerate(position.board):
        if piece is None or piece in "Kk":
            continue
        if piece not in "Bb":
            return False
        colours.add((s // 8 + s % 8) % 2)
    return len(colours) == 1


def cannot_mate(position):
    return position.insufficient_material() or dead_bishops(position)


def fen(position, fullmove=1):
    """The position as FEN."""
    return position.fen(fullmove)


def fullmove_of(fen_text):
    fields = fen_text.split()
    return int(fields[5]) if len(fields) > 5 and fields[5].isdigit() else 1


CASTLING_SAN = re.compile(r"^(O-O(-O)?|0-0(-0)?)[+#]?$", re.IGNORECASE)
COORDINATE = re.compile(r"^([a-h][1-8])([a-h][1-8])([qrbnQRBN]?)$")


def read_move(position, word, legal=None):
    """The legal move an engine means by word, in coordinate notation, or None. Besides plain
    coordinates ("e2e4", "e7e8q") engines write promotions in capitals ("e7e8Q"), castling as the
    king taking its own rook ("e1h1") or as "O-O", and some write SAN."""
    legal = position.legal_moves() if legal is None else legal
    m = COORDINATE.match(word)
    if m:
        move = m.group(1) + m.group(2) + m.group(3).lower()
        if move in legal:
            return move
        fr, to = horvelrules.SQUARES[m.group(1)], horvelrules.SQUARES[m.group(2)]
        king = position.board[fr]
        rook = "R" if position.white_to_move else "r"
        if king in ("K", "k") and position.board[to] == rook and not m.group(3):
            castle = m.group(1) + horvelrules.square_name(fr + (2 if to > fr else -2))
            if castle in legal:
                return castle
        return None
    if CASTLING_SAN.match(word):
        word = word.upper().replace("0", "O")
    san = {position.san(m, legal): m for m in legal}
    bare = word.rstrip("+#!?")
    for text, move in san.items():
        if text.rstrip("+#") == bare:
            return move
    return None


class Game:
    """A game from an opening: the opening's moves (when known) and the engines' moves, the
    positions' repetition keys, and the end by rule."""

    def __init__(self, start_fen=START_FEN, opening_moves=(), chess960=False):
        self.start_fen = start_fen
        self.chess960 = chess960
        self.fullmove = fullmove_of(start_fen)
        self.model = horvelrules.Game(start_fen, chess960)
        self.before = []   # the position before each move, for its SAN
        self.opening_plies = 0
        for move in opening_moves:
            self.play(move)
        self.opening_plies = len(self.model.moves)
        self.opening_fen = self.fen()  # where the engines start: the opening's last position

    @property
    def position(self):
        return self.model.position

    @property
    def moves(self):
        return self.model.moves

    @property
    def engine_plies(self):
        return len(self.model.moves) - self.opening_plies

    def white_to_move(self):
        return self.model.position.white_to_move

    def legal_moves(self):
        return self.model.position.legal_moves()

    def play(self, move):
        """Plays a legal move; AssertionError for any other."""
        position = self.model.position
        self.model.play(move)
        self.before.append(position)
        if not position.white_to_move:
            self.fullmove += 1

    def is_castling(self, index):
        move = self.model.moves[index]
        return self.before[index].is_chess960_castling(horvelrules.SQUARES[move[0:2]], horvelrules.SQUARES[move[2:4]])

    def san(self, index):
        return self.before[index].san(self.model.moves[index])

    def sans(self):
        return [self.san(i) for i in range(len(self.model.moves))]

    def fen(self):
        return fen(self.model.position, self.fullmove)

    def outcome(self):
        """(result, reason) when the game is over by rule, else None."""
        end = self.model.outcome()
        if end is None and dead_bishops(self.model.position):
            end = "material"
        if end is None:
            return None
        if end == "mate":
            return ("0-1" if self.model.position.white_to_move else "1-0"), RULE_ENDS[end]
        return "1/2-1/2", RULE_ENDS[end]


def pgn(tags, start_fen, sans, result, comment=None):
    """One game as PGN text: the seven standard tags first, FEN and SetUp when the game does not
    start from the initial position, moves in SAN wrapped at 79 columns, the comment before the
    result."""
    order = ["Event", "Site", "Date", "Round", "White", "Black", "Result"]
    tags = dict(tags, Result=result)
    if start_fen.split()[:4] != START_FEN.split()[:4] or tags.get("Variant"):
        tags["SetUp"] = "1"
        tags["FEN"] = start_fen
    lines = ['[%s "%s"]' % (k, str(tags.get(k, "?")).replace("\\", "\\\\").replace('"', '\\"')) for k in order]
    lines += ['[%s "%s"]' % (k, str(v).replace("\\", "\\\\").replace('"', '\\"'))
              for k, v in tags.items() if k not in order]
    fields = start_fen.split()
    white = len(fields) < 2 or fields[1] == "w"
    number = fullmove_of(start_fen)
    tokens = []
    for i, san in enumerate(sans):
        if white:
            tokens.append("%d. %s" % (number, san))
        else:
            tokens.append(("%d... %s" % (number, san)) if i == 0 else san)
            number += 1
        white = not white
    if comment:
        tokens.append("{%s}" % comment.replace("}", ")"))
    tokens.append(result)
    text, line = [], ""
    for token in tokens:
        if line and len(line) + 1 + len(token) > 79:
            text.append(line)
            line = token
        else:
            line = line + " " + token if line else token
    text.append(line)
    return "\n".join(lines) + "\n\n" + "\n".join(text) + "\n\n"
