// The opening book (format in book/format.h). Loading replays every line into the freshly cleared transposition table (generation 0), one
// randomly drawn line last so that its moves win wherever lines meet.
#include "book/book.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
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

struct FileCloser {
  std::FILE* File;
  ~FileCloser() { if (File) std::fclose(File); }
};

// A refused book is not played at all: unless the load succeeds, the lines it stored before
// the fault leave the table again.
struct RefusedBookCleaner {
  TranspositionTable& Table;
  bool Stored = false;
  bool Loaded = false;
  ~RefusedBookCleaner() {
    if (Stored && !Loaded) Table.Clear();
  }
};

}  // namespace

bool IsStandardStart(const Position& pos) {
  return pos.HashKey == StartPositionKey() && pos.SideToMove == White &&
         !pos.Chess960 && pos.CastleRights == (CastleWhiteShort | CastleWhiteLong | CastleBlackShort | CastleBlackLong) &&
         pos.EpSquare == 0 && pos.Board[E1] == WhiteKing && pos.Board[E8] == BlackKing;
}

bool LoadBook(TranspositionTable& table, const Position& start, const char* fileName, std::mt19937& random) {
  if (!IsStandardStart(start)) return false;
  Position pos = start;  // the lines are played on a board of the book's own
  FileCloser file{std::fopen(fileName, "rb")};
  if (!file.File) return false;

  const long n = ReadHeader(file.File);
  if (n < 1) return false;
  const long heldBackIndex = std::uniform_int_distribution<long>(1, n)(random);
  RefusedBookCleaner cleaner{table};

  Move line[MaxBookLine], heldBack[MaxBookLine];
  int heldBackLength = -1;
  long k = n;
  for (;;) {
    const int length = std::fgetc(file.File);
    if (length == EOF) break;
    if (length > MaxBookLine) return false;
    if (!ReadMoves(file.File, line, length)) return false;  // a record cut off by the end of file
    if (k == heldBackIndex) {
      for (int i = 0; i < length; ++i) heldBack[i] = line[i];
      heldBackLength = length;
    } else if (!ReplayBookLine(table, pos, line, length)) {
      return false;
    }
    cleaner.Stored |= k != heldBackIndex;
    --k;
  }
  if (heldBackLength <= 0) return false;
  if (!ReplayBookLine(table, pos, heldBack, heldBackLength)) return false;
  cleaner.Stored = true;
  cleaner.Loaded = k == 0;
  return cleaner.Loaded;
}

Move BookMove(const TranspositionTable& table, Position& pos) {
  const TTSlot* slot = table.Probe(pos);
  if (!slot || SlotGeneration(*slot) != 0 || SlotMove(*slot) == 0) return 0;
  // A key collision can leave another position's move here: only a legal move is the book's.
  const Move move = SlotMove(*slot);
  return IsLegalMove(pos, move) ? move : 0;
}

bool ReplayBookLine(TranspositionTable& table, Position& pos, const Move* moves, int count) {
  // A line longer than a book record is refused before anything moves.
  if (count < 0 || count > MaxBookLine) return false;
  UndoRecord undo[MaxBookLine];
  int played = 0;
  while (played < count && MakeCheckedMove(pos, moves[played], undo[played])) ++played;
  if (played < count) {
    while (played-- > 0) UnmakeMove(pos, moves[played], undo[played]);
    return false;
  }
  for (int i = count - 1; i >= 0; --i) {
    UnmakeMove(pos, moves[i], undo[i]);
    table.StoreBookMove(pos, moves[i]);
  }
  return true;
}

int ListBookMoves(const char* fileName, const Move* path, int pathLength, BookChoice* choices, int max) {
  FileCloser file{std::fopen(fileName, "rb")};
  if (!file.File || ReadHeader(file.File) < 1) return -1;
  int count = 0;
  Move line[MaxBookLine];
  for (;;) {
    const int length = std::fgetc(file.File);
    if (length == EOF) break;
    if (length > MaxBookLine || !ReadMoves(file.File, line, length)) return -1;
    if (length <= pathLength || !std::equal(path, path + pathLength, line)) continue;
    const Move next = line[pathLength];
    int i = 0;
    while (i < count && choices[i].Next != next) ++i;
    if (i < count) {
      ++choices[i].Lines;
    } else if (count < max) {
      choices[count++] = BookChoice{next, 1};
    }
  }
  return count;
}
