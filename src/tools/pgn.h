// SAN and PGN reading.
#pragma once
#include <cstdint>
#include <istream>
#include <stdexcept>
#include "base/position.h"
#include "position/san.h"

struct GameResult {
  char Text[8];  // "1-0", "0-1", "1/2-1/2", "*" or empty
  char Code;     // 'W', 'B', 'D', '*' or '?'
  bool OtherStart;  // a FEN tag names a start other than the initial position
  // A Chess960 game ([Variant "Chess960"]): its moves are read from its FEN (or the start
  // position 518), but no GAME file holds it.
  bool Chess960;
  char Fen[100];   // the FEN tag's value, empty without one
};

constexpr int MaxGameMoves = 1023;

// A stored game's header word: the move count in bits 0-13, the result in bits 14-15.
constexpr int GameResultShift = 14;
constexpr uint16_t GameMoveCountBits = (1u << GameResultShift) - 1;
// The results as stored in the header's top bits (0 there is no result: a broken record).
struct StoredResult {
  char Code;      // as in GameResult
  uint16_t Bits;  // the header's bits 14-15
  const char* Text;
};
constexpr StoredResult StoredResults[] = {{'W', 2, "1-0"}, {'B', 1, "0-1"}, {'D', 3, "1/2-1/2"}};
// The header bits of a result code ('W', 'B', 'D'), 0 for any other.
constexpr uint16_t HeaderResultBits(char code) {
  for (const StoredResult& r : StoredResults)
    if (r.Code == code) return uint16_t(r.Bits << GameResultShift);
  return 0;
}

struct GameRecord {
  char Token[11];
  GameResult Result;
  uint16_t Header;             // bits 0-13 move count, bits 14-15 result
  Move Moves[MaxGameMoves];    // follows Header as consecutive 16-bit words on disk
};

bool ReadTags(std::istream& in, GameResult& result);
struct ToolBoard;
uint16_t ReadGame(ToolBoard& board, std::istream& in, GameRecord& record);
// Skips white space and escape lines ('%') between games; true when the file has ended.
bool AtEndOfGames(std::istream& in);

// An error that ends the conversion of a file; what() is the text printed after "ERROR: ".
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Undo records for replaying whole games (up to 1023 moves), apart from the search's stack.
constexpr int ReplayRecordCount = 1024;
// The tools' own board: a position to read and replay games on, with an undo record for every
// move of a game. Large: made once per converter command.
struct ToolBoard {
  Position Pos;
  UndoRecord Undo[ReplayRecordCount];
};
