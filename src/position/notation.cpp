// Coordinate move notation: e2e4, e7e8q; castling written and read as the king's move (in
// Chess960 as the king taking its own rook).
#include "position/notation.h"

char* MoveToText(char* buffer, Move move) {
  static const char promotionLetter[4] = {'q', 'n', 'r', 'b'};
  const int kind = MoveKindOf(move);
  char* out = buffer;
  *out++ = FileLetter(MoveFrom(move));
  *out++ = RankDigit(MoveFrom(move));
  *out++ = FileLetter(MoveTo(move));
  *out++ = RankDigit(MoveTo(move));
  if (IsPromotionKind(kind)) *out++ = promotionLetter[kind & 3];
  *out = '\0';
  return out;
}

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

Move ParseCoordinateWord(const char* text, const CoordinateContext& context) {
  const int from = SquareAt(text[0], text[1]);
  const int to = from < 0 ? -1 : SquareAt(text[2], text[3]);
  if (to < 0) return 0;
  const Move m = MakeMoveWord(from, to, KindQuiet);
  const uint16_t rights = context.CastleRights;
  const bool toOccupied = context.Board[to] != NoPiece;

  // After the squares only a promotion letter may stand, and only on a pawn's step to its
  // last rank (so never on castling). Any other tail names a move no position can play.
  if (text[4]) {
    int kind = PromotionLetterKind(text[4], context.AnyCasePromotion);
    const PieceCode piece = context.Board[from];
    const bool promotes = piece <= BlackPawn && piece != NoPiece && RowOf(to) == PromotionRow(ColorOf(piece));
    if (kind == 0 || text[5] || !promotes) return MakeMoveWord(from, to, KindResult);
    return MakeMoveWord(from, to, toOccupied ? CapturePromotionOf(kind) : kind);
  }

  // Castling is recognised from its squares (the king's, or in Chess960 the king's and its
  // rook's) and the rights alone.
  if (rights) {
    for (int index = 0; index < 4; ++index) {
      const Move castle = context.Castles[index].Word;
      if ((rights & CastleRightOfIndex[index]) && from == MoveFrom(castle) && to == MoveTo(castle)) return castle;
    }
  }

  if (context.Board[from] < WhiteKnight) {  // a pawn, or nothing
    if (context.EpSquare != 0 && context.EpSquare == to) return MakeMoveWord(from, to, KindEnPassant);
  }
  return toOccupied ? MakeMoveWord(from, to, KindCapture) : m;
}

Move ParseCoordinateMove(const Position& pos, const char* text) {
  const CoordinateContext game = {pos.Board, pos.Castles, pos.CastleRights, pos.EpSquare, false};
  return ParseCoordinateWord(text, game);
}
