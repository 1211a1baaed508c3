// Staged move generators, static exchange and move validity.
#pragma once
#include "base/position.h"

// A generator writes scored pseudo-legal moves from list on and returns one past the last.
// All-moves and captures generators ignore the CheckInfo; evasions read it.
using MoveGenerator = ScoredMove* (*)(const Position& pos, ScoredMove* list, const CheckInfo& check);

// Index 2 * kind + the side to move: kind 0 all moves, 1 captures, 2 evasions.
extern const MoveGenerator MoveGenTable[6];
enum : int { GenAll = 0, GenCaptures = 2, GenEvasions = 4 };

// The piece move captures (en passant: a pawn of the side not to move); NoPiece for a move that
// captures nothing.
inline PieceCode CapturedPiece(const Position& pos, Move m) {
  if (MoveKindOf(m) == KindEnPassant) return PawnOf(pos.SideToMove ^ 1);
  return pos.Board[MoveTo(m)];
}

// Exchange score of moving piece from -> to (see the generator scores).
int16_t StaticExchange(const Position& pos, int piece, int from, int to, Bitboard rookSliders, Bitboard diagonalSliders);

// Static exchange as a threshold test: whether move (by the side to move) wins at least threshold
// once every capture on its target square has been played out, least valuable capturer first,
// with the pieces valued by value (kings: 0, they capture last).
bool SeeAtLeast(const Position& pos, Move move, int threshold, const int (&value)[PieceCodeCount]);

// Whether move (pseudo-legal, by the side to move) checks the enemy king, directly or by
// uncovering a slider, before it is made.
bool GivesCheck(const Position& pos, Move move);

// Whether move can be made by the side to move, ignoring own-king safety.
bool IsMovePseudoLegal(const Position& pos, Move move);
// Whether the position's generator (evasions in check, else all moves) produces move;
// check must hold the position's CheckInfo. Cheaper than generating the list when not in check.
bool IsGeneratedMove(const Position& pos, Move move, const CheckInfo& check);

// Plays move on pos with undo as its undo state when it is legal there (generated and not
// leaving the mover's king attacked); otherwise leaves the position untouched and says why.
// Safe for any 16-bit word (a table's, a book's, a file's) and any position.
enum class MoveTrial { Made, NotGenerated, KingExposed };
MoveTrial TryMove(Position& pos, Move move, UndoRecord& undo);
inline bool MakeCheckedMove(Position& pos, Move move, UndoRecord& undo) {
  return TryMove(pos, move, undo) == MoveTrial::Made;
}

// Whether move is generated in pos and leaves the mover's king safe. The move is tried on pos
// and taken back: pos is as it was on return.
bool IsLegalMove(Position& pos, Move move);

// The legal moves of pos, in the generators' order, into moves (MaxMoves room); how many.
int LegalMoves(Position& pos, Move* moves);

// Room for every generated move of any accepted position. Legal play from the start stays
// below 218 moves, but a set-up position may hold 15 queens: no piece has more than 27 targets
// and a king 8 plus two castlings, so 16 pieces of one side write at most 415 entries.
constexpr int MaxMoves = 512;
