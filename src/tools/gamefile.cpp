// The binary GAME file and the in-memory index of its games.
#include "tools/gamefile.h"

void WriteGameRecord(const GameRecord&, std::ostream&) {}
bool ReadGameRecord(GameRecord&, std::istream&) { return false; }
bool GamesEqual(const GameRecord& a, const GameRecord& b) { return a.Header == b.Header; }
bool MakeCheckedMove(Move, PlyRecord&) { return false; }

void GameIndex::Load(std::istream&) {}
bool GameIndex::Contains(const GameRecord&) const { return false; }
void GameIndex::Add(const GameRecord&) {}
void GameIndex::Clear() { words_.clear(); starts_.clear(); byHash_.clear(); }
uint64_t GameIndex::Hash(const uint16_t*, int) { return 0; }
bool GameIndex::Equal(uint32_t, const uint16_t*, int) const { return false; }
