// game2book: turns the first moves of every game of a GAME file into an opening book.
// The book is written to BOOKFILE.tmp and renamed over BOOKFILE only when the whole build
// succeeded, so a failed build leaves an existing book as it was.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

#include "board/makemove.h"
#include "book/format.h"
#include "base/log.h"
#include "position/setup.h"
#include "tools/converters.h"
#include "movegen/movegen.h"
#include "tools/gamefile.h"

namespace {

using Line = std::vector<Move>;

// Plays the line from the current position, each move checked for legality, and takes it back.
bool LineIsLegal(const Line& line) {
  int played = 0;
  while (played < int(line.size()) && MakeCheckedMove(line[played], ReplayRecords[played])) ++played;
  const bool legal = played == int(line.size());
  while (played > 0) {
    --played;
    UnmakeMove(line[played], ReplayRecords[played]);
  }
  return legal;
}

bool SameFile(const char* a, const char* b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return std::string(a) == b;
}

// Marks the lines to write: not empty, and neither equal to nor a prefix of another line.
// Sorted, a line that is a prefix of any other is a prefix of its successor.
std::vector<bool> LinesToKeep(const std::vector<Line>& lines) {
  std::vector<size_t> order(lines.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lines[a] < lines[b]; });
  std::vector<bool> keep(lines.size(), true);
  for (size_t i = 0; i < order.size(); ++i) {
    const Line& line = lines[order[i]];
    if (line.empty()) keep[order[i]] = false;
    if (i + 1 < order.size()) {
      const Line& next = lines[order[i + 1]];
      if (line.size() <= next.size() && std::equal(line.begin(), line.end(), next.begin()))
        keep[order[i]] = false;
    }
  }
  return keep;
}

bool WriteBook(const char* fileName, const std::vector<Line>& lines, const std::vector<bool>& keep,
               int count) {
  std::FILE* out = std::fopen(fileName, "wb");
  if (!out) return false;
  std::fprintf(out, "%d\n", count);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!keep[i]) continue;
    std::fputc(int(lines[i].size()), out);
    for (Move m : lines[i]) {
      std::fputc(m & 0xff, out);
      std::fputc(m >> 8, out);
    }
  }
  const bool written = !std::ferror(out);
  return std::fclose(out) == 0 && written;
}

void Unchanged(const char* bookFile) { std::printf("file: %s \t\tunchanged\n", bookFile); }

}  // namespace

void Game2Book(const char* gameFile, const char* bookFile) {
  Game2Book(gameFile, bookFile, BookDefaultPlies);
}

void Game2Book(const char* gameFile, const char* bookFile, int plies) {
  plies = std::clamp(plies, 1, MaxBookLine);
  std::ifstream in(gameFile, std::ios::binary);
  if (!in) {
    std::printf("Cannot open GAME input file: '%s'\n", gameFile);
    return;
  }
  if (SameFile(gameFile, bookFile)) {
    std::printf("ERROR: the book would replace its own GAME file: '%s'\n", bookFile);
    return;
  }

  SetupPosition(StartFen);
  static GameRecord record;
  std::vector<Line> lines;
  try {
    while (ReadGameRecord(record, in)) {
      const int count = std::min(GameMoveCount(record), plies);
      Line line(record.Moves, record.Moves + count);
      if (!LineIsLegal(line))
        throw ToolError("MOVE NOT LEGAL in game " + std::to_string(lines.size() + 1));
      lines.push_back(std::move(line));
    }
  } catch (const ToolError& error) {
    std::printf("ERROR: %s\n", error.what());
    Unchanged(bookFile);
    return;
  }

  const std::vector<bool> keep = LinesToKeep(lines);
  const int kept = int(std::count(keep.begin(), keep.end(), true));
  if (kept == 0) {
    std::printf("ERROR: no book lines in GAME file: '%s'\n", gameFile);
    Unchanged(bookFile);
    return;
  }

  const std::string temporary = std::string(bookFile) + ".tmp";
  std::error_code error;
  const bool existed = std::filesystem::exists(bookFile, error);
  if (!WriteBook(temporary.c_str(), lines, keep, kept) ||
      std::rename(temporary.c_str(), bookFile) != 0) {
    std::remove(temporary.c_str());
    std::printf("Cannot create BOOK output file: '%s'\n", bookFile);
    Unchanged(bookFile);
    return;
  }
  std::printf("OK\n");
  std::printf("converted: %d games. (dropped: %d)\n", kept, int(lines.size()) - kept);
  std::printf("file: %s \t\t%s\n", bookFile, existed ? "replaced" : "created");
  LogLine(std::string("<<< OK:\t") + bookFile + "\t>>>");
}
