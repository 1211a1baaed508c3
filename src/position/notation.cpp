// Coordinate move notation: e2e4, e7e8q; castling written and read as the king's move.
#include "position/notation.h"

char* MoveToText(char* buffer, Move move) {
  static const char* const castleText[4] = {"e8g8", "e1g1", "e8c8", "e1c1"};
  static const char promotionLetter[4] = {'q', 'n', 'r', 'b'};
  const int kind = MoveKindOf(move);
  char* out = buffer;
  if (IsCastleKind(kind)) {
    for (const char* t = castleText[kind - KindBlackShortCastle]; *t; ++t) *out++ = *t;
  } else {
    *out++ = FileLetter(MoveFrom(move));
    *out++ = RankDigit(MoveFrom(move));
    *out++ = FileLetter(MoveTo(move));
    *out++ = RankDigit(MoveTo(move));
    if (IsPromotionKind(kind)) *out++ = promotionLetter[kind & 3];
  }
  *out = '\0';
  return out;
}

namespace {

// Promotion kind of a fifth letter, 0 for any other character.
int PromotionLetterKind(char letter, bool anyCase) {
  if (anyCase && letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
  switch (letter) {
    case 'q': return KindPromoQueen;
    case 'n': return KindPromoKnight;
    case 'r': return KindPromoRook;
    case 'b': return KindPromoBishop;
    default: return 0;
  }
}

}  // namespace

Move ParseCoordinateWord(const char* text, const CoordinateContext& context) {
  const auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
  const auto isRank = [](char c) { return c >= '1' && c <= '8'; };
  if (!isFile(text[0]) || !isRank(text[1]) || !isFile(text[2]) || !isRank(text[3])) return 0;
  const int from = SquareOf(text[0] - 'a', '8' - text[1]);
  const int to = SquareOf(text[2] - 'a', '8' - text[3]);
  const Move m = Move(from * 64 + to);
  const uint16_t rights = context.CastleRights;
  const bool toOccupied = context.Board[to] != NoPiece;

  // After the squares only a promotion letter may stand, and only on a pawn's step to its
  // last rank (so never on castling). Any other tail names a move no position can play.
  if (text[4]) {
    int kind = PromotionLetterKind(text[4], context.AnyCasePromotion);
    const PieceCode piece = context.Board[from];
    const bool promotes = (piece == WhitePawn && RowOf(to) == RowOf(A8)) ||
                          (piece == BlackPawn && RowOf(to) == RowOf(A1));
    if (kind == 0 || text[5] || !promotes) return MakeMoveWord(from, to, KindResult);
    if (toOccupied) kind += 4;
    return Move(m | (kind << 12));
  }

  // Castling is recognised from the king's squares and the rights alone.
  if (rights) {
    if (from == 4 && (rights & (CastleBlackShort | CastleBlackLong))) {
      if (to == 2 && (rights & CastleBlackLong)) return Move(m | (KindBlackLongCastle << 12));
      if (to == 6 && (rights & CastleBlackShort)) return Move(m | (KindBlackShortCastle << 12));
    }
    if (from == 60 && (rights & (CastleWhiteShort | CastleWhiteLong))) {
      if (to == 58 && (rights & CastleWhiteLong)) return Move(m | (KindWhiteLongCastle << 12));
      if (to == 62 && (rights & CastleWhiteShort)) return Move(m | (KindWhiteShortCastle << 12));
    }
  }

  if (context.Board[from] < WhiteKnight) {  // a pawn, or nothing
    if (context.EpSquare != 0 && context.EpSquare == to) return Move(m | (KindEnPassant << 12));
  }
  return toOccupied ? Move(m | (KindCapture << 12)) : m;
}

Move ParseCoordinateMove(const Position& pos, const char* text) {
  const CoordinateContext game = {pos.Board, pos.CastleRights, pos.EpSquare, false};
  return ParseCoordinateWord(text, game);
}
