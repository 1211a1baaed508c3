// The book file: a decimal line count N on its first line, then N records of a length byte L
// and L little-endian 16-bit move words, each a line of moves from the initial position.
#pragma once

// A book record holds at most this many moves.
constexpr int MaxBookLine = 64;
// The default book's file name, looked up where the engine runs (and where it is installed).
constexpr const char* BookFileName = "Horvel.book";
