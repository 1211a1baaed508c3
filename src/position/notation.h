// Coordinate move notation: e2e4, e7e8q, castling as the king's move (e1g1), in Chess960 as
// the king taking its own rook (e1h1).
#pragma once
#include "base/position.h"

// Writes the move's squares (castling as generated: see CastleGeometry::Word) and promotion
// letter: 4 or 5 characters and a NUL; returns the position of the NUL. 6 bytes suffice.
char* MoveToText(char* buffer, Move move);
// The move a word describes in pos, or 0 when it has not the shape of a move.
Move ParseCoordinateMove(const Position& pos, const char* text);

// What a coordinate word is read against: the board, the castling rights and the en-passant
// square, and whether upper-case promotion letters (the Q of e7e8Q) count as well.
struct CoordinateContext {
  const PieceCode* Board;
  const CastleGeometry* Castles;  // the position's four castling moves
  uint16_t CastleRights;
  uint8_t EpSquare;
  bool AnyCasePromotion;
};
// The pieces of a coordinate word: a file letter, a rank digit, the square they name (-1 when
// either is off the board), and a promotion letter's kind (0 for any other character; the
// upper-case letters too when anyCase).
constexpr bool IsFileLetter(char c) { return c >= 'a' && c <= 'h'; }
constexpr bool IsRankDigit(char c) { return c >= '1' && c <= '8'; }
constexpr int SquareAt(char file, char rank) {
  return IsFileLetter(file) && IsRankDigit(rank) ? SquareOf(file - 'a', '8' - rank) : -1;
}
int PromotionLetterKind(char letter, bool anyCase);

// The move a word (from, to and an optional promotion letter) describes in that context; 0 when
// the word has not the shape of a move. Legality is not tested, but a word whose squares are
// followed by anything other than the promotion letter of a pawn reaching its last rank gives
// a word of the result kind (its squares kept), which no position plays.
Move ParseCoordinateWord(const char* text, const CoordinateContext& context);
