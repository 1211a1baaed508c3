// The opening book: lines replayed into the transposition table at setup, and the book's
// move for the current position.
#pragma once
#include "base/types.h"
#include "book/format.h"

// Replays every line of the book file into the freshly cleared table (standard start only).
// False when the file is missing or broken in any way; the table is then left empty.
bool LoadBook(const char* fileName);
// Checks and plays a book line, takes it back and plants each move in the table (generation 0).
bool ReplayBookLine(const Move* moves, int count);
// The book's move for the current position when it is legal here, else 0. Plays nothing.
Move BookMove();
// The initial position with White to move and every castling right: the only one with a book.
bool IsStandardStart();

// A move of the book after a path of moves from the initial position, with the number of
// book lines that continue with it.
struct BookChoice {
  Move move;
  int lines;
};
// The book's moves after path, in the order the book first names them; at most max of them.
// Reads the file alone (no board), so it may run while a search uses the board. -1 when the
// file cannot be read as a book.
int ListBookMoves(const char* fileName, const Move* path, int pathLength, BookChoice* choices, int max);
