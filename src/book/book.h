// The opening book: lines replayed into the transposition table at setup, and the book's
// move for the current position.
#pragma once
#include <random>

#include "base/position.h"
#include "book/format.h"

class TranspositionTable;

// Replays every line of the book file from start into the freshly cleared table (standard start
// only), on a board of its own. False when the file is missing or broken in any way; the table
// is then left empty.
// One line, drawn with random, is held back and replayed last, so that a position its moves
// share with other lines gets the held-back line's move as often as any other's.
bool LoadBook(TranspositionTable& table, const Position& start, const char* fileName, std::mt19937& random);
// Checks and plays a book line on pos, takes it back and plants each move in the table
// (generation 0). pos is as it was on return.
bool ReplayBookLine(TranspositionTable& table, Position& pos, const Move* moves, int count);
// The book's move for pos when it is legal there, else 0. Plays nothing.
Move BookMove(const TranspositionTable& table, Position& pos);
// The initial position with White to move and every castling right: the only one with a book
// (in standard chess: Chess960's start position 518 writes castling otherwise).
bool IsStandardStart(const Position& pos);

// A move of the book after a path of moves from the initial position, with the number of
// book lines that continue with it.
struct BookChoice {
  Move Next;
  int Lines;
};
// The book's moves after path, in the order the book first names them; at most max of them.
// Reads the file alone (no board). -1 when the
// file cannot be read as a book.
int ListBookMoves(const char* fileName, const Move* path, int pathLength, BookChoice* choices, int max);
