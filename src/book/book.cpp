// The opening book: "Horvel.book" is a decimal line count N on its first line, then N records
// of a length byte L and L little-endian move words, each a line from the initial position.
// Loading replays every line into the freshly cleared transposition table (generation 0), one
// randomly drawn line last so that its moves win wherever lines meet.
#include "book/book.h"

#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "frontend/game.h"
#include "frontend/log.h"
#include "frontend/state.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/tt.h"

namespace {

// Reads one record's moves; false when the file ends inside the record.
bool ReadMoves(std::FILE* f, Move* moves, int count) {
  for (int i = 0; i < count; ++i) {
    const int lo = std::fgetc(f), hi = std::fgetc(f);
    if (lo == EOF || hi == EOF) return false;
    moves[i] = Move(lo | (hi << 8));
  }
  return true;
}

// Header: optional white space, decimal digits, then the rest of the line is skipped.
// Returns -1 when there are no digits or the number does not fit.
long ReadHeader(std::FILE* f) {
  int c = std::fgetc(f);
  while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') c = std::fgetc(f);
  if (c < '0' || c > '9') return -1;
  long n = 0;
  for (; c >= '0' && c <= '9'; c = std::fgetc(f)) {
    n = n * 10 + (c - '0');
    if (n > 100000000) return -1;
  }
  while (c != '\n' && c != EOF) c = std::fgetc(f);
  return n;
}

// The held-back line's generator: seeded once from the calendar clock, so every load in a run
// draws afresh even when two games start within the same second.
std::mt19937& BookRandom() {
  static std::mt19937 generator(uint32_t(std::time(nullptr)));
  return generator;
}

struct FileCloser {
  std::FILE* f;
  ~FileCloser() { if (f) std::fclose(f); }
};

}  // namespace

bool IsStandardStart() {
  return HashKey == StartPositionKey() && SideToMove == White &&
         CastleRights == (CastleWhiteShort | CastleWhiteLong | CastleBlackShort | CastleBlackLong) &&
         EpSquare == 0 && Board[60] == WhiteKing && Board[4] == BlackKing;
}

bool LoadBook(const char* fileName) {
  if (!IsStandardStart()) return false;
  FileCloser file{std::fopen(fileName, "rb")};
  if (!file.f) return false;

  const long n = ReadHeader(file.f);
  if (n < 1) return false;
  const long heldBackIndex = std::uniform_int_distribution<long>(1, n)(BookRandom());

  // Each move of a line needs one ply record from the current one on.
  const long recordsLeft = long(PlyRecords + PlyRecordCount - CurrentRecord);
  Move line[MaxBookLine], heldBack[MaxBookLine];
  int heldBackLength = -1;
  long k = n;
  for (;;) {
    const int length = std::fgetc(file.f);
    if (length == EOF) break;
    if (length > MaxBookLine || length > recordsLeft) return false;
    if (!ReadMoves(file.f, line, length)) break;  // cut off inside a record: k stays above 0
    if (k == heldBackIndex) {
      for (int i = 0; i < length; ++i) heldBack[i] = line[i];
      heldBackLength = length;
    } else if (!ReplayBookLine(line, length)) {
      return false;
    }
    --k;
  }
  if (heldBackLength <= 0) return false;
  if (!ReplayBookLine(heldBack, heldBackLength)) return false;
  return k == 0;
}

bool TryBookMove() {
  const TTSlot* slot = ProbeTT();
  if (slot && SlotGeneration(*slot) == 0 && SlotMove(*slot) != 0) {
    const Move move = SlotMove(*slot);
    // A key collision can leave another position's move here: play it only if it is legal.
    if (IsLegalMove(move) && PlayMove(move)) {
      char text[8];
      MoveToText(text, move);
      std::printf("move %s\n", text);
      LogLine(std::string("-M: move(book): ") + text);
      BookMovePlayed = 1;
      EngineState = EngineWaiting;
      return true;
    }
  }
  if (BookMovePlayed == 1) {
    // Just out of book: the first searched move gets three times its allotment, at most a
    // tenth of the whole control.
    BookMovePlayed = 0;
    const uint32_t tripled = 3u * MoveTimeMs;
    const uint32_t tenth = (MovesPerControl * MoveTimeMs) / 10u;
    MoveTimeMs = tripled < tenth ? tripled : tenth;
    // Never more than the clock holds (a large increment makes the allotment most of it).
    if (MoveTimeMs > ClockLimitMs) MoveTimeMs = ClockLimitMs;
    LogFormat("-M: out of book, move time %u ms", MoveTimeMs);
  }
  return false;
}
