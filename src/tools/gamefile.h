// The binary GAME file: each game is a header word (bits 0-13 move count, bits 14-15 result:
// 2 = "1-0", 1 = "0-1", 3 = "1/2-1/2") followed by its move words, all little-endian 16 bits.
// Every stored game starts from the standard initial position.
#pragma once
#include <cstdint>
#include <istream>
#include <unordered_map>
#include <vector>
#include "tools/files.h"
#include "tools/pgn.h"

// Writes the header and the stored moves as one block of (count + 1) words.
void WriteGameRecord(const GameRecord& record, AppendFile& out);
// Reads the next stored game into record and sets its result. False at a clean end of file.
// Throws ToolError: "WRONG RESULT" (result bits 0), a header claiming more than 1023 moves,
// or a record cut off by the end of the file.
bool ReadGameRecord(GameRecord& record, std::istream& in);
inline int GameMoveCount(const GameRecord& record) { return record.Header & GameMoveCountBits; }

// Plays the first count stored moves from the board's position, each checked for legality,
// and takes them back. Returns how many of them are legal in a row (count when all are).
int LegalMovesInARow(ToolBoard& board, const Move* moves, int count);
// The error for a stored game (numbered from 1) whose move number move (from 1) is not legal.
ToolError StoredMoveNotLegal(int game, int move, Move word);

// The games of one GAME file held in memory for duplicate tests: exact comparison behind a
// hash of the words, so each lookup costs about one game's length.
class GameIndex {
 public:
  // Reads every game of in from its start (ReadGameRecord's errors pass through), then clears
  // the stream state and returns to the read position it had.
  void Load(std::istream& in);
  bool Contains(const GameRecord& record) const;
  void Add(const GameRecord& record);

 private:
  void Clear();
  static uint64_t Hash(const GameRecord& record);
  bool Equal(uint32_t start, const GameRecord& record) const;
  std::vector<uint16_t> words_;                          // header and moves of every game
  std::vector<uint32_t> starts_;                         // where each game begins in words_
  std::unordered_multimap<uint64_t, uint32_t> byHash_;   // hash -> start
};
