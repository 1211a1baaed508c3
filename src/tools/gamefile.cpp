// The binary GAME file and the in-memory index of its games.
#include "tools/gamefile.h"
#include <cstring>
#include <string>
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "position/notation.h"

namespace {

// Reads up to count little-endian words; returns how many complete words were read.
int ReadWords(std::istream& in, uint16_t* words, int count) {
  // ReadGameRecord rejects counts above MaxGameMoves before calling, so this buffer is large
  // enough.
  unsigned char bytes[2 * (MaxGameMoves + 1)];
  in.read(reinterpret_cast<char*>(bytes), 2 * std::streamsize(count));
  // A trailing odd byte is dropped: 5 bytes read give 2 words.
  const int got = int(in.gcount() / 2);
  for (int i = 0; i < got; ++i) words[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return got;
}

}  // namespace

void WriteGameRecord(const GameRecord& record, AppendFile& out) {
  const int count = GameMoveCount(record);
  unsigned char bytes[2 * (MaxGameMoves + 1)];
  // The header comes first, then the moves, all little-endian, so a game of 3 moves takes 8 bytes.
  // It is passed to Write in one call.
  bytes[0] = uint8_t(record.Header);
  bytes[1] = uint8_t(record.Header >> 8);
  for (int i = 0; i < count; ++i) {
    bytes[2 * i + 2] = uint8_t(record.Moves[i]);
    bytes[2 * i + 3] = uint8_t(record.Moves[i] >> 8);
  }
  out.Write(std::string_view(reinterpret_cast<const char*>(bytes), 2 * std::size_t(count + 1)));
}

bool ReadGameRecord(GameRecord& record, std::istream& in) {
  unsigned char bytes[2];
  in.read(reinterpret_cast<char*>(bytes), 2);
  // Zero bytes means a clean end of file. A single byte means the file stops inside a header.
  if (in.gcount() == 0) return false;
  if (in.gcount() == 1) throw ToolError("GAME RECORD CUT OFF AT END OF FILE");
  record.Header = uint16_t(bytes[0] | (bytes[1] << 8));
  const StoredResult* stored = nullptr;
  // The result bits sit above GameResultShift in the header. If several entries share the bits,
  // the last one wins.
  for (const StoredResult& r : StoredResults)
    if (r.Bits == record.Header >> GameResultShift) stored = &r;
  if (!stored) throw ToolError("WRONG RESULT");
  std::strcpy(record.Result.Text, stored->Text);
  record.Result.Code = stored->Code;
  const int count = GameMoveCount(record);
  if (count > MaxGameMoves) {
    throw ToolError("GAME HEADER CLAIMS " + std::to_string(count) + " MOVES (AT MOST 1023)");
  }
  // Fewer words than the header claims means the file ends inside the game.
  if (ReadWords(in, record.Moves, count) != count) throw ToolError("GAME RECORD CUT OFF AT END OF FILE");
  return true;
}

int LegalMovesInARow(ToolBoard& board, const Move* moves, int count) {
  int played = 0;
  while (played < count && MakeCheckedMove(board.Pos, moves[played], board.Undo[played])) ++played;
  for (int i = played - 1; i >= 0; --i) UnmakeMove(board.Pos, moves[i], board.Undo[i]);
  return played;
}

ToolError StoredMoveNotLegal(int game, int move, Move word) {
  char text[8];
  MoveToText(text, word);
  return ToolError("STORED MOVE NOT LEGAL: game " + std::to_string(game) + ", move " +
                   std::to_string(move) + " (" + text + ")");
}

// ---- GameIndex ----

uint64_t GameIndex::Hash(const GameRecord& record) {
  const int count = GameMoveCount(record);
  // The header is mixed in, so the same moves with another header usually hash apart.
  uint64_t h = (0x9e3779b97f4a7c15ull ^ record.Header) * 0x100000001b3ull;
  for (int i = 0; i < count; ++i) {
    h = (h ^ record.Moves[i]) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  return h;
}

bool GameIndex::Equal(uint32_t start, const GameRecord& record) const {
  // The moves are compared only after the headers match.
  return words_[start] == record.Header &&
         std::memcmp(&words_[start + 1], record.Moves, sizeof(Move) * GameMoveCount(record)) == 0;
}

bool GameIndex::Contains(const GameRecord& record) const {
  // Games with equal hashes are each compared in full, so a collision gives no false match.
  auto [first, last] = byHash_.equal_range(Hash(record));
  for (auto it = first; it != last; ++it) {
    if (Equal(it->second, record)) return true;
  }
  return false;
}

void GameIndex::Add(const GameRecord& record) {
  const uint32_t start = uint32_t(words_.size());
  words_.push_back(record.Header);
  // words_ keeps each game as its header followed by its moves. start is the index of the header.
  words_.insert(words_.end(), record.Moves, record.Moves + GameMoveCount(record));
  starts_.push_back(start);
  byHash_.emplace(Hash(record), start);
}

void GameIndex::Clear() {
  words_.clear();
  starts_.clear();
  byHash_.clear();
}

void GameIndex::Load(std::istream& in) {
  Clear();
  // The caller's read position is restored on both exits. Flags are cleared first, because end of
  // file leaves the stream failed and seekg would do nothing.
  const std::streampos where = in.tellg();
  in.clear();
  in.seekg(0);
  GameRecord record;
  try {
    while (ReadGameRecord(record, in)) {
      // A game that appears twice in the file is indexed once.
      if (!Contains(record)) Add(record);
    }
  } catch (...) {
    in.clear();
    in.seekg(where);
    throw;
  }
  in.clear();
  in.seekg(where);
}
