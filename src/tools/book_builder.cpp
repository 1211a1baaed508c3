// game2book: turns the first moves of every game of a GAME file into an opening book.
// The book is written to a fresh temporary file next to it and renamed over BOOKFILE only when
// the whole build succeeded, so a failed build leaves an existing book as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>
#include <memory>
#include <vector>

#include "book/format.h"
#include "base/log.h"
#include "position/setup.h"
#include "tools/converters.h"
#include "tools/files.h"
#include "tools/gamefile.h"

namespace {

// Names tried for the temporary book: BOOKFILE.tmp, then BOOKFILE.tmp1, BOOKFILE.tmp2, ...
constexpr int TemporaryNameAttempts = 100;

// The distinct, non-empty book lines of a GAME file, each with the number of the last game that
// gave it. Held compactly: the moves of all lines one after the other, a small entry per line,
// and an open-addressing table of line numbers that finds a repeated line at once.
class LineSet {
 public:
  // Adds the line of game number game; false when the line was already there (its last game is
  // then updated).
  bool Add(const Move* moves, int count, uint32_t game) {
    if (2 * (lines_.size() + 1) > slots_.size()) Grow();
    const uint64_t hash = Hash(moves, count);
    for (size_t slot = hash & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot] == EmptySlot) {
        slots_[slot] = uint32_t(lines_.size());
        lines_.push_back({uint32_t(moves_.size()), game, uint8_t(count)});
        moves_.insert(moves_.end(), moves, moves + count);
        return true;
      }
      Entry& entry = lines_[slots_[slot]];
      if (entry.Length == count && std::equal(moves, moves + count, &moves_[entry.Start])) {
        entry.LastGame = game;
        return false;
      }
    }
  }

  // The lines that are not a prefix of another line, in the order of their last games.
  std::vector<uint32_t> BookLines() const {
    std::vector<uint32_t> order(lines_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorted, a line that is a prefix of any other is a prefix of its successor.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return std::lexicographical_compare(Begin(a), End(a), Begin(b), End(b));
    });
    std::vector<uint32_t> kept;
    for (size_t i = 0; i < order.size(); ++i) {
      const uint32_t line = order[i];
      if (i + 1 < order.size()) {
        const uint32_t next = order[i + 1];
        if (lines_[line].Length <= lines_[next].Length && std::equal(Begin(line), End(line), Begin(next)))
          continue;
      }
      kept.push_back(line);
    }
    std::sort(kept.begin(), kept.end(),
              [&](uint32_t a, uint32_t b) { return lines_[a].LastGame < lines_[b].LastGame; });
    return kept;
  }

  const Move* Begin(uint32_t line) const { return moves_.data() + lines_[line].Start; }
  const Move* End(uint32_t line) const { return Begin(line) + lines_[line].Length; }
  int Length(uint32_t line) const { return lines_[line].Length; }

 private:
  struct Entry {
    uint32_t Start;     // index of the first move in moves_
    uint32_t LastGame;  // the last game with this line, from 1
    uint8_t Length;
  };
  static constexpr uint32_t EmptySlot = ~uint32_t(0);
  static constexpr size_t FirstTableSize = 1024;

  static uint64_t Hash(const Move* moves, int count) {
    uint64_t h = 0x9e3779b97f4a7c15ull ^ uint64_t(count);
    for (int i = 0; i < count; ++i) {
      h = (h ^ moves[i]) * 0x100000001b3ull;
      h ^= h >> 29;
    }
    return h;
  }

  // Doubles the table (kept at most half full) and puts every line back.
  void Grow() {
    std::vector<uint32_t> slots(slots_.empty() ? FirstTableSize : 2 * slots_.size(), EmptySlot);
    for (uint32_t line = 0; line < lines_.size(); ++line) {
      size_t slot = Hash(Begin(line), Length(line)) & (slots.size() - 1);
      while (slots[slot] != EmptySlot) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = line;
    }
    slots_.swap(slots);
  }

  std::vector<Move> moves_;
  std::vector<Entry> lines_;
  std::vector<uint32_t> slots_;
};

// Creates a fresh file next to the book: never an existing name, never through a symbolic link,
// so neither the GAME file nor a file a link points to can be overwritten. Returns the
// descriptor, or -1 when no file could be created.
int CreateTemporary(const std::string& bookFile, std::string& name) {
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    name = bookFile + ".tmp" + (attempt ? std::to_string(attempt) : std::string());
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteBook(int fd, const LineSet& lines, const std::vector<uint32_t>& bookLines) {
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    return false;
  }
  std::fprintf(out, "%d\n", int(bookLines.size()));
  for (uint32_t line : bookLines) {
    std::fputc(lines.Length(line), out);
    for (const Move* m = lines.Begin(line); m != lines.End(line); ++m) {
      std::fputc(*m & 0xff, out);
      std::fputc(*m >> 8, out);
    }
  }
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  return std::fclose(out) == 0 && written;
}

// Writes the book to a temporary file and renames it over bookFile; on failure nothing is left
// behind and an existing book is untouched.
bool ReplaceBook(const char* bookFile, const LineSet& lines, const std::vector<uint32_t>& bookLines) {
  std::string temporary;
  const int fd = CreateTemporary(bookFile, temporary);
  if (fd < 0) return false;
  if (WriteBook(fd, lines, bookLines) && std::rename(temporary.c_str(), bookFile) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

void Unchanged(const char* bookFile) { std::printf("file: %s \t\tunchanged\n", bookFile); }

// The rename puts a regular file in the book's place: a device, a FIFO, a directory or a
// symbolic link of that name would be replaced, never written. Only a missing name or a
// regular file may be the book.
bool MayBecomeTheBook(const char* bookFile) {
  struct stat status;
  return ::lstat(bookFile, &status) != 0 || S_ISREG(status.st_mode);
}

}  // namespace

bool Game2Book(const char* gameFile, const char* bookFile) {
  return Game2Book(gameFile, bookFile, BookDefaultPlies);
}

bool Game2Book(const char* gameFile, const char* bookFile, int plies) {
  plies = std::clamp(plies, 1, MaxBookLine);
  std::ifstream in;
  if (!OpenInput(in, gameFile, std::ios::binary)) {
    std::printf("Cannot open GAME input file: '%s'\n", gameFile);
    return false;
  }
  if (SameFile(gameFile, bookFile)) {
    std::printf("ERROR: the book would replace its own GAME file: '%s'\n", bookFile);
    return false;
  }
  if (!MayBecomeTheBook(bookFile)) {
    std::printf("ERROR: BOOK output file is not a regular file: '%s'\n", bookFile);
    Unchanged(bookFile);
    return false;
  }

  const auto board = std::make_unique<ToolBoard>();
  SetupPosition(board->Pos, StartFen);
  const auto game = std::make_unique<GameRecord>();
  GameRecord& record = *game;
  try {
    LineSet lines;
    uint32_t games = 0;
    try {
      while (ReadGameRecord(record, in)) {
        ++games;
        const int count = std::min(GameMoveCount(record), plies);
        // An empty line never enters the book; a repeated line was checked when first seen.
        if (count == 0 || !lines.Add(record.Moves, count, games)) continue;
        if (LegalMovesInARow(*board, record.Moves, count) < count)
          throw ToolError("MOVE NOT LEGAL in game " + std::to_string(games));
      }
    } catch (const ToolError& error) {
      std::printf("ERROR: %s\n", error.what());
      Unchanged(bookFile);
      return false;
    }

    const std::vector<uint32_t> bookLines = lines.BookLines();
    const int kept = int(bookLines.size());
    if (kept == 0) {
      std::printf("ERROR: no book lines in GAME file: '%s'\n", gameFile);
      Unchanged(bookFile);
      return false;
    }

    std::error_code error;
    const bool existed = std::filesystem::exists(bookFile, error);
    if (!ReplaceBook(bookFile, lines, bookLines)) {
      std::printf("Cannot create BOOK output file: '%s'\n", bookFile);
      Unchanged(bookFile);
      return false;
    }
    std::printf("OK\n");
    std::printf("converted: %d games. (dropped: %d)\n", kept, int(games) - kept);
    std::printf("file: %s \t\t%s\n", bookFile, existed ? "replaced" : "created");
    LogLine(std::string("<<< OK:\t") + bookFile + "\t>>>");
    return true;
  } catch (const std::bad_alloc&) {
    std::printf("ERROR: out of memory building the book from GAME file: '%s'\n", gameFile);
    Unchanged(bookFile);
    return false;
  }
}
