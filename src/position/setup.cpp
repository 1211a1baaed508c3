// Position setup from FEN/EPD text, FEN output, the board diagram and the start key.
#include "position/setup.h"
#include <cstdio>
#include "base/position.h"
#include "base/tables.h"
#include "board/attacks.h"

namespace {

// Piece code of a FEN letter, 0 for anything else.
PieceCode CodeOfLetter(char c) {
  for (PieceCode code = WhitePawn; code <= BlackKing; ++code)
    if (PieceLetters[code] == c) return code;
  return NoPiece;
}

void PutPiece(Position& pos, PieceCode code, int s) {
  const int color = ColorOf(code);
  pos.Board[s] = code;
  pos.HashKey ^= ZobristKeys[code][s];
  if (code >= WhiteKing) {
    pos.KingSquare[color] = uint8_t(s);
    return;
  }
  pos.PieceBB[code] |= Bitboard(1) << (63 - s);
  const int units = PieceValueUnits[code];
  pos.MaterialPhase = uint16_t(pos.MaterialPhase + units);
  if (code <= BlackPawn) {
    ++pos.PawnCount[color];
    pos.PawnHashKey ^= uint32_t(ZobristKeys[code][s]);
  } else {
    pos.PieceMaterial[color] = uint8_t(pos.PieceMaterial[color] + units);
  }
}

void ResetPosition(Position& pos) {
  pos.Occupied = pos.OccupiedRot90 = pos.OccupiedA1H8 = pos.OccupiedA8H1 = 0;
  pos.ColorBB[0] = pos.ColorBB[1] = 0;
  for (Bitboard& b : pos.PieceBB) b = 0;
  pos.KingSquare[0] = pos.KingSquare[1] = NoKingSquare;
  pos.HashKey = 0;
  pos.PawnHashKey = 0;
  pos.CastleRights = 0;
  pos.EpSquare = 0;
  pos.SideToMove = White;
  pos.MaterialPhase = 0;
  pos.PieceMaterial[0] = pos.PieceMaterial[1] = 0;
  pos.PawnCount[0] = pos.PawnCount[1] = 0;
  for (long i = pos.HistoryPtr - pos.GameHistory; i >= 0; --i) pos.GameHistory[i] = HistoryEntry{};
  pos.HistoryPtr = pos.GameHistory;
  for (PieceCode& p : pos.Board) p = NoPiece;
  SetStandardCastling(pos);
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// The en-passant square as read, kept only when a pawn of the side that moved can just have
// passed over it with a double step: otherwise no square.
uint8_t ConsistentEpSquare(const Position& pos, int t) {
  if (t >= A3 && t <= H3 && pos.SideToMove == Black)  // White's double step
    return pos.Board[t - 8] == WhitePawn && pos.Board[t] == NoPiece && pos.Board[t + 8] == NoPiece
               ? uint8_t(t) : 0;
  if (t >= A6 && t <= H6 && pos.SideToMove == White)  // Black's double step
    return pos.Board[t + 8] == BlackPawn && pos.Board[t] == NoPiece && pos.Board[t - 8] == NoPiece
               ? uint8_t(t) : 0;
  return 0;
}

// A castling right stays only while its king and rook stand on their home squares.
uint16_t ConsistentCastleRights(const Position& pos, uint16_t rights) {
  if (pos.Board[E1] != WhiteKing) rights &= uint16_t(~(CastleWhiteShort | CastleWhiteLong));
  if (pos.Board[H1] != WhiteRook) rights &= uint16_t(~CastleWhiteShort);
  if (pos.Board[A1] != WhiteRook) rights &= uint16_t(~CastleWhiteLong);
  if (pos.Board[E8] != BlackKing) rights &= uint16_t(~(CastleBlackShort | CastleBlackLong));
  if (pos.Board[H8] != BlackRook) rights &= uint16_t(~CastleBlackShort);
  if (pos.Board[A8] != BlackRook) rights &= uint16_t(~CastleBlackLong);
  return rights;
}

// The square of the rook of color furthest out on one side of its king on the back rank, or -1.
int OutermostRook(const Position& pos, int color, bool kingSide) {
  const int king = pos.KingSquare[color];
  const PieceCode rook = CodeOf(WhiteRook, color);
  if (kingSide) {
    for (int s = king | 7; s > king; --s)
      if (pos.Board[s] == rook) return s;
  } else {
    for (int s = king & ~7; s < king; ++s)
      if (pos.Board[s] == rook) return s;
  }
  return -1;
}

// The Chess960 castling field (Shredder-FEN or X-FEN): K, Q, k, q name the outermost rook on
// that side of the king, a file letter (White's in upper case) the rook on that file, "-" none.
// Sets the rights with their geometry; false when a right has no king and rook of its colour on
// the back rank to go with it, or names one side twice.
bool ReadChess960Castling(Position& pos, const char*& p) {
  uint16_t rights = 0;
  if (*p == '-') ++p;
  for (; *p && *p != ' '; ++p) {
    const char c = *p;
    const bool white = c >= 'A' && c <= 'Z';
    const int color = white ? White : Black;
    const char lower = white ? char(c - 'A' + 'a') : c;
    const int king = pos.KingSquare[color];
    const int backRow = color == White ? RowOf(A1) : RowOf(A8);
    if (king >= SquareCount || RowOf(king) != backRow) return false;
    int rook;
    if (lower == 'k' || lower == 'q') {
      rook = OutermostRook(pos, color, lower == 'k');
    } else if (lower >= 'a' && lower <= 'h') {
      rook = SquareOf(lower - 'a', backRow);
      if (pos.Board[rook] != CodeOf(WhiteRook, color)) return false;
    } else {
      return false;
    }
    if (rook < 0 || rook == king) return false;
    const bool kingSide = rook > king;
    const int index = (kingSide ? 0 : 2) + color;
    const uint16_t right = CastleRightOfIndex[index];
    if (rights & right) return false;
    rights |= right;
    SetCastleGeometry(pos, index, king, rook, true);
  }
  pos.CastleRights = rights;
  return true;
}

bool KingsAdjacent(const Position& pos) {
  return (KingAttacks[pos.KingSquare[White]] & SquareMask[pos.KingSquare[Black]]) != 0;
}

}  // namespace

bool SetupPosition(Position& pos, const char* text, EpdOperation* epd, bool chess960) {
  if (epd) *epd = EpdOperation{};
  pos.IsValid = false;
  ResetPosition(pos);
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
    PutPiece(pos, code, s);
    ++s;
  }
  if (kings[White] != 1 || kings[Black] != 1) return false;

  // Side to move.
  p = SkipBlanks(p);
  if (*p == 'w' || *p == 'W') pos.SideToMove = White;
  else if (*p == 'b' || *p == 'B') pos.SideToMove = Black;
  else return false;
  p = SkipBlanks(p + 1);

  // Castling: up to four letters; the first other character ends the field with it.
  if (chess960) {
    pos.Chess960 = true;
    if (!ReadChess960Castling(pos, p)) return false;
  }
  uint16_t rights = 0;
  for (int i = 0; i < 4 && *p && !chess960; ++i) {
    const char c = *p++;
    if (c == 'K') rights |= CastleWhiteShort;
    else if (c == 'Q') rights |= CastleWhiteLong;
    else if (c == 'k') rights |= CastleBlackShort;
    else if (c == 'q') rights |= CastleBlackLong;
    else break;
  }
  if (!chess960) pos.CastleRights = ConsistentCastleRights(pos, rights);

  // En passant: "-" (left in place) or a square.
  p = SkipBlanks(p);
  if (*p != '-' && *p) {
    const char file = p[0], rank = p[1];
    if (rank) p += 2;
    else ++p;
    if (file >= 'a' && file <= 'h' && rank >= '1' && rank <= '8')
      pos.EpSquare = ConsistentEpSquare(pos, SquareOf(file - 'a', '8' - rank));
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
  pos.ColorBB[Black] = pos.PieceBB[BlackPawn] | pos.PieceBB[BlackKnight] | pos.PieceBB[BlackBishop] |
                   pos.PieceBB[BlackRook] | pos.PieceBB[BlackQueen] | SquareMask[pos.KingSquare[Black]];
  pos.ColorBB[White] = pos.PieceBB[WhitePawn] | pos.PieceBB[WhiteKnight] | pos.PieceBB[WhiteBishop] |
                   pos.PieceBB[WhiteRook] | pos.PieceBB[WhiteQueen] | SquareMask[pos.KingSquare[White]];
  pos.Occupied = pos.ColorBB[Black] | pos.ColorBB[White];
  pos.OccupiedRot90 = Rotate90(pos.Occupied);
  pos.OccupiedA1H8 = RotateA1H8(pos.Occupied);
  pos.OccupiedA8H1 = RotateA8H1(pos.Occupied);

  // A position where the side to move could take the enemy king is no position.
  if (KingsAdjacent(pos) || SquareAttacked(pos, pos.KingSquare[pos.SideToMove ^ 1], int(pos.SideToMove)))
    return false;

  pos.GameHistory[0].Key = pos.HashKey;
  pos.GameHistory[0].Reversible = 0;
  pos.SetupKeyOffset = CastleRightsKey[pos.CastleRights] ^ (pos.EpSquare ? ZobristKeys[EpKeyRow][pos.EpSquare] : 0);
  pos.SetupPawnKeyOffset = pos.EpSquare ? uint32_t(ZobristKeys[EpKeyRow][pos.EpSquare]) : 0;

  if (epd && operation.Kind != EpdNoOperation) *epd = operation;
  pos.IsValid = true;
  return true;
}

void ClearEnPassantSquare(Position& pos) {
  if (pos.EpSquare) {
    pos.HashKey ^= ZobristKeys[EpKeyRow][pos.EpSquare];
    pos.PawnHashKey ^= uint32_t(ZobristKeys[EpKeyRow][pos.EpSquare]);
    pos.HistoryPtr->Key = pos.HashKey;
  }
  pos.EpSquare = 0;
}

char* PositionToFen(const Position& pos, char* buffer) {
  char* out = buffer;
  int empty = 0;
  for (int s = 0; s < 64; ++s) {
    const bool rankStart = (s & 7) == 0;
    if (pos.Board[s] == NoPiece) {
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
    *out++ = PieceLetters[pos.Board[s]];
  }
  if (empty > 0) *out++ = char('0' + empty);
  out = WriteFenStateFields(pos, out);
  *out = '\0';
  return out;
}

char* WriteFenStateFields(const Position& pos, char* out) {
  *out++ = ' ';
  *out++ = pos.SideToMove == White ? 'w' : 'b';
  *out++ = ' ';
  if (pos.CastleRights == 0) *out++ = '-';
  // White's rights, then Black's, the king's side first: in Chess960 (X-FEN) a rook inside the
  // outermost one is named by its file.
  static const int order[4] = {1, 3, 0, 2};
  for (int index : order) {
    if (!(pos.CastleRights & CastleRightOfIndex[index])) continue;
    const int color = index & 1;
    const bool kingSide = index < 2;
    const int rook = pos.Castles[index].RookFrom;
    char letter = kingSide ? 'k' : 'q';
    if (pos.Chess960 && OutermostRook(pos, color, kingSide) != rook) letter = FileLetter(rook);
    *out++ = color == White ? char(letter - 'a' + 'A') : letter;
  }
  *out++ = ' ';
  if (pos.EpSquare == 0) {
    *out++ = '-';
  } else {
    *out++ = FileLetter(pos.EpSquare);
    *out++ = RankDigit(pos.EpSquare);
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

char* Chess960StartFen(int number, char* buffer) {
  if (number < 0 || number > 959) return nullptr;
  // The knights' files among the five squares left after the bishops and the queen.
  static const int knightPairs[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                         {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  char rank[8] = {};
  int n = number;
  rank[2 * (n % 4) + 1] = 'b';  // the light-squared bishop: b, d, f or h
  n /= 4;
  rank[2 * (n % 4)] = 'b';  // the dark-squared one: a, c, e or g
  n /= 4;
  // The k-th empty file from a.
  auto emptyFile = [&rank](int k) {
    for (int f = 0; f < 8; ++f)
      if (!rank[f] && k-- == 0) return f;
    return 0;
  };
  rank[emptyFile(n % 6)] = 'q';
  n /= 6;
  const int second = emptyFile(knightPairs[n][1]);
  rank[emptyFile(knightPairs[n][0])] = 'n';
  rank[second] = 'n';
  // Rook, king, rook on the three files left.
  rank[emptyFile(0)] = 'r';
  rank[emptyFile(0)] = 'k';
  rank[emptyFile(0)] = 'r';
  char* out = buffer;
  for (const char c : rank) *out++ = c;
  for (const char* middle = "/pppppppp/8/8/8/8/PPPPPPPP/"; *middle; ++middle) *out++ = *middle;
  for (const char c : rank) *out++ = char(c - 'a' + 'A');
  for (const char* tail = " w KQkq - 0 1"; *tail; ++tail) *out++ = *tail;
  *out = '\0';
  return out;
}
