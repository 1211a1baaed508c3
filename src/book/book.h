// The opening book: lines replayed into the transposition table at setup.
#pragma once
#include <cstdint>
#include "position/types.h"

inline uint8_t BookMovePlayed;

// A book record holds at most this many moves.
constexpr int MaxBookLine = 64;

bool LoadBook(const char* fileName);
bool TryBookMove();
// The initial position with White to move and every castling right: the only one with a book.
bool IsStandardStart();
