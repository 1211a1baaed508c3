// The opening book: lines replayed into the transposition table at setup.
#pragma once
#include <cstdint>

inline uint8_t BookMovePlayed;

bool LoadBook(const char* fileName);
bool TryBookMove();
