// Castling geometry: which squares a castling move needs empty and unattacked, and what it
// changes, worked out once when a position is set up so that making the move stays a few
// exclusive-ors in standard chess and Chess960 alike.
#include <bit>
#include <initializer_list>
#include "base/position.h"
#include "base/tables.h"

namespace {

// Every square of the back rank from a to b, both included.
Bitboard RankSpan(int a, int b) {
  Bitboard span = 0;
  for (int s = a < b ? a : b, last = a < b ? b : a; s <= last; ++s) span |= SquareBit(s);
  return span;
}

// The squares a king on s touches (without the tables, so that positions made before the
// tables are filled hold their geometry too).
Bitboard Neighbours(int s) {
  Bitboard b = 0;
  for (int dr = -1; dr <= 1; ++dr)
    for (int df = -1; df <= 1; ++df) {
      const int r = RowOf(s) + dr, f = FileOf(s) + df;
      if ((dr || df) && r >= 0 && r < 8 && f >= 0 && f < 8) b |= SquareBit(SquareOf(f, r));
    }
  return b;
}

}  // namespace

void SetCastleGeometry(Position& pos, int index, int kingFrom, int rookFrom, bool chess960) {
  const int color = index & 1;  // White = 1
  const bool kingSide = index < 2;
  const int row = color == White ? RowOf(A1) : RowOf(A8);
  const int kingTo = SquareOf(kingSide ? FileOf(G1) : FileOf(C1), row);
  const int rookTo = SquareOf(kingSide ? FileOf(F1) : FileOf(D1), row);
  const PieceCode king = CodeOf(WhiteKing, color), rook = CodeOf(WhiteRook, color);
  CastleGeometry& g = pos.Castles[index];
  g.Word = MakeMoveWord(kingFrom, chess960 ? rookFrom : kingTo, KindBlackShortCastle + index);
  g.KingFrom = uint8_t(kingFrom);
  g.KingTo = uint8_t(kingTo);
  g.RookFrom = uint8_t(rookFrom);
  g.RookTo = uint8_t(rookTo);
  g.Between = (RankSpan(kingFrom, kingTo) | RankSpan(rookFrom, rookTo)) & ~SquareBit(kingFrom) & ~SquareBit(rookFrom);
  g.KingPath = RankSpan(kingFrom, kingTo) & ~SquareBit(kingTo);
  g.KingPath |= SquareBit(kingFrom);
  g.KingZone = 0;
  for (Bitboard way = RankSpan(kingFrom, kingTo) & ~SquareBit(kingFrom); way; way &= way - 1)
    g.KingZone |= Neighbours(63 - std::countr_zero(way));
  g.Toggle = g.ToggleRot90 = g.ToggleA1H8 = g.ToggleA8H1 = 0;
  for (int s : {kingFrom, kingTo, rookFrom, rookTo}) {
    g.Toggle ^= SquareBit(s);
    g.ToggleRot90 ^= Bitboard(1) << Rot90Bit(s);
    g.ToggleA1H8 ^= Bitboard(1) << RotA1H8Bit(s);
    g.ToggleA8H1 ^= Bitboard(1) << RotA8H1Bit(s);
  }
  g.PieceKeys = ZobristKeys[king][kingFrom] ^ ZobristKeys[king][kingTo] ^ ZobristKeys[rook][rookFrom] ^
                ZobristKeys[rook][rookTo];
  const uint8_t right = uint8_t(CastleRightOfIndex[index]);
  for (uint8_t& r : pos.RightsAt) r = uint8_t(r & ~right);
  pos.RightsAt[rookFrom] |= right;
}

void SetStandardCastling(Position& pos) {
  pos.Chess960 = false;
  SetCastleGeometry(pos, 0, E8, H8, false);
  SetCastleGeometry(pos, 1, E1, H1, false);
  SetCastleGeometry(pos, 2, E8, A8, false);
  SetCastleGeometry(pos, 3, E1, A1, false);
}
