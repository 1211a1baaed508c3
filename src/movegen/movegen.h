// Staged move generators, static exchange and move validity.
#pragma once
#include "base/position.h"

// A generator writes scored pseudo-legal moves from list on and returns one past the last.
// All-moves and captures generators ignore the CheckInfo; evasions read it.
using MoveGenerator = ScoredMove* (*)(ScoredMove* list, const CheckInfo& check);

// Index 2 * kind + SideToMove: kind 0 all moves, 1 captures, 2 evasions.
extern const MoveGenerator MoveGenTable[6];
enum : int { GenAll = 0, GenCaptures = 2, GenEvasions = 4 };

// Exchange score of moving piece from -> to (see the generator scores).
int16_t StaticExchange(int piece, int from, int to, Bitboard rookSliders, Bitboard diagonalSliders);

// Whether move can be made by the side to move, ignoring own-king safety.
bool IsMovePseudoLegal(Move move);
// Whether the position's generator (evasions in check, else all moves) produces move;
// check must hold the position's CheckInfo. Cheaper than generating the list when not in check.
bool IsGeneratedMove(Move move, const CheckInfo& check);

// Plays move with record as undo state when it is legal in the current position (generated
// and not leaving the mover's king attacked); otherwise leaves the position untouched and
// returns false. Safe for any 16-bit word and any position.
bool MakeCheckedMove(Move move, PlyRecord& record);

// Whether move is generated in the current position and leaves the mover's king safe.
bool IsLegalMove(Move move);

// Room for every generated move of any accepted position. Legal play from the start stays
// below 218 moves, but a set-up position may hold 15 queens: no piece has more than 27 targets
// and a king 8 plus two castlings, so 16 pieces of one side write at most 415 entries.
constexpr int MaxMoves = 512;
