// SAN and PGN reading.
#pragma once
#include <cstdint>
#include <istream>
#include <stdexcept>
#include "base/position.h"

struct GameResult {
  char Text[8];  // "1-0", "0-1", "1/2-1/2", "*" or empty
  char Code;     // 'W', 'B', 'D', '*' or '?'
  bool OtherStart;  // a FEN tag names a start other than the initial position
};

constexpr int MaxGameMoves = 1023;

struct GameRecord {
  char Token[11];
  GameResult Result;
  uint16_t Header;             // bits 0-13 move count, bits 14-15 result
  Move Moves[MaxGameMoves];    // follows Header as consecutive 16-bit words on disk
};

Move ParseSan(const char* token);
Move ParseLongMove(const char* text);
Move ResolveSanMove(const char* token, int to, Bitboard allowedFrom);
int PromotionKind(char letter);
int CapturePromotionKind(char letter);
Move ReadSanToken(std::istream& in, GameRecord& record);
bool ReadTags(std::istream& in, GameResult& result);
uint16_t ReadGame(std::istream& in, GameRecord& record);
// Skips white space and escape lines ('%') between games; true when the file has ended.
bool AtEndOfGames(std::istream& in);

// An error that ends the conversion of a file; what() is the text printed after "ERROR: ".
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Undo records for replaying whole games (up to 1023 moves), apart from the search's stack.
constexpr int ReplayRecordCount = 1024;
inline PlyRecord ReplayRecords[ReplayRecordCount];
