// The independent rules model that the tests and fuzz targets judge the engine by: a plain board
// of 64 squares, moves found by stepping out from each piece and attacks found by looking out
// from the attacked square. It shares only the encodings (squares, piece codes, move words) with
// the engine, none of its tables or bitboards. Beside it, a snapshot of every position field
// for checking that a move taken back restores the position exactly.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "base/position.h"
#include "base/types.h"

// A position as plain squares: the pieces, the side to move, castling rights, en-passant square.
struct NaiveBoard {
  PieceCode squares[64];
  int side;
  uint16_t castleRights;
  int epSquare;  // 0 = none

  // The engine's position pos.
  static NaiveBoard FromEngine(const Position& pos);

  // The square of color's king, or -1 when it has none.
  int KingSquareOf(int color) const;

  // Whether a piece of colour by attacks square s; a king attacks the squares next to it.
  bool Attacked(int s, int by) const;

  // The side to move's moves before the king-safety test, as engine move words. Squares from a8
  // to h1, each piece's moves in a fixed order, castling last. A king is never captured and
  // never steps next to the other king; castling needs only its right and an empty path
  // between king and rook.
  std::vector<Move> PseudoLegalMoves() const;

  // Whether a move of PseudoLegalMoves leaves the mover's king unattacked; for castling, the
  // king's start, the square it crosses and its destination must all be unattacked.
  bool IsLegal(Move m) const;

  std::vector<Move> LegalMoves() const;
};

// Every position field that MakeMove may change and UnmakeMove must restore; on request also
// the key and fifty-move counter of each game-history entry up to the current one.
struct PositionSnapshot {
  PieceCode board[64];
  Bitboard pieceBB[11], colorBB[2], occupied[4];
  uint8_t kingSquare[2], epSquare, pieceMaterial[2], pawnCount[2];
  uint32_t sideToMove, pawnHashKey;
  uint16_t castleRights, materialPhase;
  uint64_t hashKey;
  int historyPlies;  // entries below HistoryPtr: comparable between a position and its copy
  std::vector<std::pair<uint64_t, uint16_t>> history;  // empty unless taken with the history

  static PositionSnapshot Take(const Position& pos);
  // The history costs a heap copy per snapshot, too slow for the fuzz targets' move walk.
  static PositionSnapshot TakeWithHistory(const Position& pos);
};

// The name of the first field in which the snapshots differ, or nullptr when they are equal.
const char* SnapshotDifference(const PositionSnapshot& a, const PositionSnapshot& b);
