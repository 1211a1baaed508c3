// Position setup from FEN/EPD text, FEN output, the board diagram and the start key.
#include "position/setup.h"
#include <cstdio>
#include "base/position.h"
#include "base/tables.h"
#include "board/attacks.h"

namespace {

bool Valid = false;
// What the kept keys lack against keys that include the castling and en-passant keys: setup
// keys hold the pieces alone, and MakeMove toggles rights and en-passant keys from there.
uint64_t SetupKeyOffset = 0;
uint32_t SetupPawnKeyOffset = 0;

// Piece code of a FEN letter, 0 for anything else.
PieceCode CodeOfLetter(char c) {
  for (PieceCode code = WhitePawn; code <= BlackKing; ++code)
    if (PieceLetters[code] == c) return code;
  return NoPiece;
}

void PutPiece(PieceCode code, int s) {
  const int color = ColorOf(code);
  Board[s] = code;
  HashKey ^= ZobristKeys[code][s];
  if (code >= WhiteKing) {
    KingSquare[color] = uint8_t(s);
    return;
  }
  PieceBB[code] |= Bitboard(1) << (63 - s);
  const int units = PieceValueUnits[code];
  MaterialPhase = uint16_t(MaterialPhase + units);
  if (code <= BlackPawn) {
    ++PawnCount[color];
    PawnHashKey ^= uint32_t(ZobristKeys[code][s]);
  } else {
    PieceMaterial[color] = uint8_t(PieceMaterial[color] + units);
  }
}

void ResetPosition() {
  LastEpdOperation = EpdOperation{};
  Occupied = OccupiedRot90 = OccupiedA1H8 = OccupiedA8H1 = 0;
  ColorBB[0] = ColorBB[1] = 0;
  for (Bitboard& b : PieceBB) b = 0;
  KingSquare[0] = KingSquare[1] = NoKingSquare;
  HashKey = 0;
  PawnHashKey = 0;
  CastleRights = 0;
  EpSquare = 0;
  SideToMove = White;
  MaterialPhase = 0;
  PieceMaterial[0] = PieceMaterial[1] = 0;
  PawnCount[0] = PawnCount[1] = 0;
  GamePosition.CastleRights = 0;
  GamePosition.EpSquare = 0;
  for (long i = HistoryPtr - GameHistory; i >= 0; --i) GameHistory[i] = HistoryEntry{};
  HistoryPtr = GameHistory;
  for (PieceCode& p : Board) p = NoPiece;
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// The en-passant square as read, kept only when a pawn of the side that moved can just have
// passed over it with a double step: otherwise no square.
uint8_t ConsistentEpSquare(int t) {
  if (t >= A3 && t <= H3 && SideToMove == Black)  // White's double step
    return Board[t - 8] == WhitePawn && Board[t] == NoPiece && Board[t + 8] == NoPiece
               ? uint8_t(t) : 0;
  if (t >= A6 && t <= H6 && SideToMove == White)  // Black's double step
    return Board[t + 8] == BlackPawn && Board[t] == NoPiece && Board[t - 8] == NoPiece
               ? uint8_t(t) : 0;
  return 0;
}

// A castling right stays only while its king and rook stand on their home squares.
uint16_t ConsistentCastleRights(uint16_t rights) {
  if (Board[E1] != WhiteKing) rights &= uint16_t(~(CastleWhiteShort | CastleWhiteLong));
  if (Board[H1] != WhiteRook) rights &= uint16_t(~CastleWhiteShort);
  if (Board[A1] != WhiteRook) rights &= uint16_t(~CastleWhiteLong);
  if (Board[E8] != BlackKing) rights &= uint16_t(~(CastleBlackShort | CastleBlackLong));
  if (Board[H8] != BlackRook) rights &= uint16_t(~CastleBlackShort);
  if (Board[A8] != BlackRook) rights &= uint16_t(~CastleBlackLong);
  return rights;
}

bool KingsAdjacent() {
  return (KingAttacks[KingSquare[White]] & SquareMask[KingSquare[Black]]) != 0;
}

}  // namespace

bool SetupPosition(const char* text) {
  Valid = false;
  ResetPosition();
  const char* p = SkipBlanks(text);

  // Piece placement, a8 to h1: eight ranks of exactly eight squares, separated by "/".
  int kings[2] = {0, 0}, pieces[2] = {0, 0};
  for (int s = 0; s < 64; ++p) {
    const char c = *p;
    const int file = FileOf(s);
    const bool rankDone = s > 0 && file == 0 && p[-1] != '/';
    if (c == '/') {
      if (!rankDone) return false;
      continue;
    }
    if (rankDone) return false;  // a rank of more than eight squares
    if (c >= '1' && c <= '8') {
      if (file + (c - '0') > 8) return false;
      s += c - '0';
      continue;
    }
    const PieceCode code = CodeOfLetter(c);
    if (code == NoPiece) return false;
    const int color = ColorOf(code);
    if (code >= WhiteKing && ++kings[color] > 1) return false;
    if (code <= BlackPawn && (RowOf(s) == 0 || RowOf(s) == 7)) return false;
    if (++pieces[color] > 16) return false;
    PutPiece(code, s);
    ++s;
  }
  if (kings[White] != 1 || kings[Black] != 1) return false;

  // Side to move.
  p = SkipBlanks(p);
  if (*p == 'w' || *p == 'W') SideToMove = White;
  else if (*p == 'b' || *p == 'B') SideToMove = Black;
  else return false;
  p = SkipBlanks(p + 1);

  // Castling: up to four letters; the first other character ends the field with it.
  uint16_t rights = 0;
  for (int i = 0; i < 4 && *p; ++i) {
    const char c = *p++;
    if (c == 'K') rights |= CastleWhiteShort;
    else if (c == 'Q') rights |= CastleWhiteLong;
    else if (c == 'k') rights |= CastleBlackShort;
    else if (c == 'q') rights |= CastleBlackLong;
    else break;
  }
  CastleRights = ConsistentCastleRights(rights);

  // En passant: "-" (left in place) or a square.
  p = SkipBlanks(p);
  if (*p != '-' && *p) {
    const char file = p[0], rank = p[1];
    if (rank) p += 2;
    else ++p;
    if (file >= 'a' && file <= 'h' && rank >= '1' && rank <= '8')
      EpSquare = ConsistentEpSquare(SquareOf(file - 'a', '8' - rank));
  }

  // One EPD operation: the first "a" or "b" after the en-passant field.
  EpdOperation operation{};
  while (*p && *p != 'a' && *p != 'b') ++p;
  if (*p && p[1] == 'm' && p[2] == ' ' && p[3]) {
    const char* q = p + 3;
    int n = 0;
    while (n < EpdOperation::MaxMoveText && q[n] && q[n] != ';' && q[n] != ' ') {
      operation.MoveText[n] = q[n];
      ++n;
    }
    if (q[n] == ';' || q[n] == ' ') operation.Kind = *p == 'a' ? EpdAvoidMove : EpdBestMove;
  }

  // Derived bitboards.
  ColorBB[Black] = PieceBB[BlackPawn] | PieceBB[BlackKnight] | PieceBB[BlackBishop] |
                   PieceBB[BlackRook] | PieceBB[BlackQueen] | SquareMask[KingSquare[Black]];
  ColorBB[White] = PieceBB[WhitePawn] | PieceBB[WhiteKnight] | PieceBB[WhiteBishop] |
                   PieceBB[WhiteRook] | PieceBB[WhiteQueen] | SquareMask[KingSquare[White]];
  Occupied = ColorBB[Black] | ColorBB[White];
  OccupiedRot90 = Rotate90(Occupied);
  OccupiedA1H8 = RotateA1H8(Occupied);
  OccupiedA8H1 = RotateA8H1(Occupied);

  // A position where the side to move could take the enemy king is no position.
  if (KingsAdjacent() || SquareAttacked(KingSquare[SideToMove ^ 1], int(SideToMove)))
    return false;

  GameHistory[0].Key = HashKey;
  GameHistory[0].Reversible = 0;
  TakeGameSnapshot(GamePosition);
  SetupKeyOffset = CastleRightsKey[CastleRights] ^ (EpSquare ? ZobristKeys[0][EpSquare] : 0);
  SetupPawnKeyOffset = EpSquare ? uint32_t(ZobristKeys[0][EpSquare]) : 0;

  if (operation.Kind != EpdNoOperation) LastEpdOperation = operation;
  Valid = true;
  return true;
}

bool PositionIsValid() { return Valid; }

void ClearEnPassantSquare() {
  if (EpSquare) {
    HashKey ^= ZobristKeys[0][EpSquare];
    PawnHashKey ^= uint32_t(ZobristKeys[0][EpSquare]);
    HistoryPtr->Key = HashKey;
  }
  EpSquare = 0;
  GamePosition.EpSquare = 0;
}

char* PositionToFen(char* buffer) {
  char* out = buffer;
  int empty = 0;
  for (int s = 0; s < 64; ++s) {
    const bool rankStart = (s & 7) == 0;
    if (Board[s] == NoPiece) {
      if (!rankStart) {
        ++empty;
        continue;
      }
      if (empty > 0) *out++ = char('0' + empty);
      if (s > 0) *out++ = '/';
      empty = 1;
      continue;
    }
    if (empty > 0) *out++ = char('0' + empty);
    empty = 0;
    if (rankStart && s > 0) *out++ = '/';
    *out++ = PieceLetters[Board[s]];
  }
  if (empty > 0) *out++ = char('0' + empty);
  out = WriteFenStateFields(out);
  *out = '\0';
  return out;
}

char* WriteFenStateFields(char* out) {
  *out++ = ' ';
  *out++ = SideToMove == White ? 'w' : 'b';
  *out++ = ' ';
  if (CastleRights == 0) *out++ = '-';
  if (CastleRights & CastleWhiteShort) *out++ = 'K';
  if (CastleRights & CastleWhiteLong) *out++ = 'Q';
  if (CastleRights & CastleBlackShort) *out++ = 'k';
  if (CastleRights & CastleBlackLong) *out++ = 'q';
  *out++ = ' ';
  if (EpSquare == 0) {
    *out++ = '-';
  } else {
    *out++ = FileLetter(EpSquare);
    *out++ = RankDigit(EpSquare);
  }
  return out;
}

void PrintBoard(const PieceCode* board) {
  for (int s = 0; s < 64; ++s) {
    if ((s & 7) == 0) std::printf("\n%d ", 8 - (s >> 3));
    std::printf("%c ", PieceLetters[board[s] <= BlackKing ? board[s] : 0]);
  }
  std::printf("\n\n  A B C D E F G H\n");
}

uint64_t StartPositionKey() {
  static const PieceCode backRank[8] = {WhiteRook, WhiteKnight, WhiteBishop, WhiteQueen,
                                        WhiteKing, WhiteBishop, WhiteKnight, WhiteRook};
  uint64_t key = 0;
  for (int f = 0; f < 8; ++f) {
    key ^= ZobristKeys[backRank[f] + 1][f] ^ ZobristKeys[BlackPawn][8 + f];
    key ^= ZobristKeys[WhitePawn][48 + f] ^ ZobristKeys[backRank[f]][56 + f];
  }
  return key;
}

bool PositionInvariantsHold() {
  Bitboard pieceBB[11] = {};
  Bitboard colorBB[2] = {};
  int kingSquare[2] = {NoKingSquare, NoKingSquare};
  int phase = 0, material[2] = {0, 0}, pawns[2] = {0, 0};
  uint64_t key = 0;
  uint32_t pawnKey = 0;
  for (int s = 0; s < 64; ++s) {
    const PieceCode code = Board[s];
    if (code == NoPiece) continue;
    if (code > BlackKing) return false;
    const int color = ColorOf(code);
    const Bitboard bit = Bitboard(1) << (63 - s);
    colorBB[color] |= bit;
    key ^= ZobristKeys[code][s];
    if (code >= WhiteKing) {
      if (kingSquare[color] != NoKingSquare) return false;
      kingSquare[color] = s;
      continue;
    }
    pieceBB[code] |= bit;
    phase += PieceValueUnits[code];
    if (code <= BlackPawn) {
      ++pawns[color];
      pawnKey ^= uint32_t(ZobristKeys[code][s]);
    } else {
      material[color] += PieceValueUnits[code];
    }
  }
  if (EpSquare) {
    key ^= ZobristKeys[0][EpSquare];
    pawnKey ^= uint32_t(ZobristKeys[0][EpSquare]);
  }
  key ^= CastleRightsKey[CastleRights & 31];

  for (int code = WhitePawn; code <= BlackQueen; ++code)
    if (pieceBB[code] != PieceBB[code]) return false;
  const Bitboard occupied = colorBB[0] | colorBB[1];
  return colorBB[0] == ColorBB[0] && colorBB[1] == ColorBB[1] && occupied == Occupied &&
         Rotate90(occupied) == OccupiedRot90 && RotateA1H8(occupied) == OccupiedA1H8 &&
         RotateA8H1(occupied) == OccupiedA8H1 && kingSquare[0] == KingSquare[0] &&
         kingSquare[1] == KingSquare[1] && phase == MaterialPhase &&
         material[0] == PieceMaterial[0] && material[1] == PieceMaterial[1] &&
         pawns[0] == PawnCount[0] && pawns[1] == PawnCount[1] &&
         (key ^ SetupKeyOffset) == HashKey && (pawnKey ^ SetupPawnKeyOffset) == PawnHashKey &&
         HistoryPtr->Key == HashKey;
}
