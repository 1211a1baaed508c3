// The maintenance commands pgn2game, pgnlist2game, game2pgn and game2pos. Each prints its
// messages and returns to the command loop, also after an error; output files are only ever
// appended to.
#include "tools/converters.h"
#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include "board/makemove.h"
#include "base/log.h"
#include "position/notation.h"
#include "position/setup.h"
#include "movegen/movegen.h"
#include "tools/gamefile.h"

namespace {

// Reading a file while appending to it would never end: refuse one file in both roles.
bool SameFile(const char* input, const char* output) {
  std::error_code error;
  if (std::filesystem::equivalent(input, output, error)) {
    std::printf("Input file is also the output file: '%s'\n", input);
    return true;
  }
  return false;
}

// Duplicate test of one command: the games of the GAME file, read when first needed and
// kept up to date as games are appended.
struct DuplicateIndex {
  GameIndex Games;
  bool Loaded = false;

  bool Contains(const char* gameFile, const GameRecord& record) {
    if (!Loaded) {
      std::ifstream in(gameFile, std::ios::binary);
      if (in) Games.Load(in);
      Loaded = true;
    }
    return Games.Contains(record);
  }
};

GameRecord ConvertedGame;  // the game being converted (about 2 KB), shared by the commands

// Converts one PGN file; throws ToolError (after its messages) when the file is broken.
void ConvertPgnFile(const char* pgnFile, const char* gameFile, int& total, DuplicateIndex& index) {
  static char inputBuffer[1 << 16];
  std::ifstream in;
  in.rdbuf()->pubsetbuf(inputBuffer, sizeof inputBuffer);
  in.open(pgnFile);
  if (!in) {
    std::printf("Cannot open PGN input file: '%s'\n", pgnFile);
    return;
  }
  if (SameFile(pgnFile, gameFile)) return;
  std::ofstream out(gameFile, std::ios::binary | std::ios::app);
  if (!out) {
    std::printf("Cannot create GAME output file: '%s'\n", gameFile);
    return;
  }

  // A byte-order mark written by some editors and databases precedes the first tag.
  if (in.rdbuf()->sgetc() == 0xEF) {
    char mark[3];
    if (!in.read(mark, 3) || std::memcmp(mark, "\xEF\xBB\xBF", 3) != 0) {
      in.clear();
      in.seekg(0);
    }
  }

  SetupPosition(StartFen);
  int converted = 0, skipped = 0;
  try {
    while (in.good()) {
      GameRecord& record = ConvertedGame;
      if (ReadGame(in, record) != 0 && !index.Contains(gameFile, record)) {
        WriteGameRecord(record, out);
        index.Games.Add(record);
        ++converted;
        ++total;
      } else {
        ++skipped;
        std::printf("Warning: game %d (skipped) file: %s\n", converted + skipped, pgnFile);
      }
      AtEndOfGames(in);
    }
  } catch (const std::exception& error) {
    std::printf("converted: %d games. (skipped: %d)\n", converted, skipped);
    std::printf("ERROR: %s file: %s\n", error.what(), pgnFile);
    throw;
  }
  std::printf("converted: %d games. (skipped: %d)\n", converted, skipped);
  std::printf("file: %s \t\tfinished\n", pgnFile);
  LogLine(std::string("<<< OK:\t") + pgnFile + "\t>>>");
}

// The FEN of the current position as PositionToFen writes it, kept row by row: a move
// changes only the rows of its from and to squares (castling rook and en-passant victim
// included), so only those are rebuilt.
class FenRows {
 public:
  void BuildAll() {
    for (int row = 0; row < 8; ++row) Build(row);
  }
  void MoveMade(Move move) {
    Build(RowOf(MoveFrom(move)));
    Build(RowOf(MoveTo(move)));
  }
  char* Write(char* out) const {
    for (int row = 0; row < 8; ++row) {
      if (row) *out++ = '/';
      std::memcpy(out, text_[row], length_[row]);
      out += length_[row];
    }
    return WriteFenStateFields(out);
  }

 private:
  // Branch-free: each square writes a pending count of empty squares and its letter, and
  // keeps what it really emitted; a row never needs more than 8 + 8 characters of room.
  void Build(int row) {
    char* out = text_[row];
    int empty = 0;
    for (int s = row * 8; s < row * 8 + 8; ++s) {
      const int piece = Board[s];
      out[0] = char('0' + empty);
      out += (piece != NoPiece) & (empty != 0);
      out[0] = PieceLetters[piece];
      out += piece != NoPiece;
      empty = (piece == NoPiece) * (empty + 1);
    }
    out[0] = char('0' + empty);
    out += empty != 0;
    length_[row] = uint8_t(out - text_[row]);
  }
  char text_[8][16];
  uint8_t length_[8];
};

bool OpenGameInput(std::ifstream& in, const char* gameFile) {
  in.open(gameFile, std::ios::binary);
  if (!in) std::printf("Cannot open GAME input file: '%s'\n", gameFile);
  return bool(in);
}

// Opens a GAME file to read and a text file to append to (what names the output in messages:
// "PGN", "DB"); false after the message when either cannot be used.
bool OpenGameConversion(std::ifstream& in, const char* gameFile, std::ofstream& out,
                        const char* outFile, const char* what) {
  if (!OpenGameInput(in, gameFile) || SameFile(gameFile, outFile)) return false;
  out.open(outFile, std::ios::app);
  if (!out) std::printf("Cannot create %s output file: '%s'\n", what, outFile);
  return bool(out);
}

}  // namespace

void Pgn2Game(const char* pgnFile, const char* gameFile) {
  int total = 0;
  DuplicateIndex index;
  try {
    ConvertPgnFile(pgnFile, gameFile, total, index);
  } catch (const std::exception&) {
    // The messages are out; the engine goes on with its next command.
  }
}

void PgnList2Game(const char* listFile, const char* gameFile) {
  std::ifstream list(listFile);
  if (!list) {
    std::printf("Cannot open PGN input file: '%s'\n", listFile);
    return;
  }
  if (SameFile(listFile, gameFile)) return;
  int total = 0;
  DuplicateIndex index;
  try {
    while (list.good()) {
      char name[256];
      list.getline(name, 255);
      std::size_t length = std::char_traits<char>::length(name);
      if (length > 0 && name[length - 1] == '\r') name[length - 1] = 0;  // CR-LF list files
      ConvertPgnFile(name, gameFile, total, index);
    }
  } catch (const std::exception&) {
    return;  // the rest of the list is not converted
  }
  std::printf("\nCONVERTED GAMES: %d\n", total);
}

void Game2Pgn(const char* gameFile, const char* pgnFile) {
  std::ifstream in;
  std::ofstream out;
  if (!OpenGameConversion(in, gameFile, out, pgnFile, "PGN")) return;
  int count = 0;
  std::string text;
  GameRecord& record = ConvertedGame;
  try {
    while (ReadGameRecord(record, in)) {
      text.assign("[Result \"").append(record.Result.Text).append("\"]\n");
      const int moves = GameMoveCount(record);
      for (int i = 0; i < moves; ++i) {
        char buffer[16];
        if (i % 2 == 0) {
          char* end = std::to_chars(buffer, buffer + sizeof buffer, i / 2 + 1).ptr;
          text.append(buffer, end).append(". ");
        }
        char* end = MoveToText(buffer, record.Moves[i]);
        text.append(buffer, end).push_back(' ');
      }
      text.append(record.Result.Text).push_back('\n');
      out.write(text.data(), std::streamsize(text.size()));
      ++count;
    }
  } catch (const std::exception& error) {
    std::printf("ERROR: %s\n", error.what());
    std::printf("converted: %d games.\n", count);
    return;
  }
  std::printf("OK\n");
  std::printf("converted: %d games.\n", count);
}

void Game2Pos(const char* gameFile, const char* dbFile) {
  std::ifstream in;
  std::ofstream out;
  if (!OpenGameConversion(in, gameFile, out, dbFile, "DB")) return;
  SetupPosition(StartFen);
  int count = 0;
  std::string text;  // one game's lines, written once the whole game has been checked
  GameRecord& record = ConvertedGame;
  try {
    FenRows fen;
    while (ReadGameRecord(record, in)) {
      text.clear();
      fen.BuildAll();
      const int moves = GameMoveCount(record);
      for (int i = 0; i < moves; ++i) {
        char line[160];
        char* p = std::to_chars(line, line + 8, i + 1).ptr;
        *p++ = '\t';
        *p++ = record.Result.Code;
        *p++ = '\t';
        p = fen.Write(p);
        *p++ = '\t';
        p = MoveToText(p, record.Moves[i]);
        *p++ = '\t';
        p = std::to_chars(p, line + sizeof line, int64_t(HashKey)).ptr;
        *p++ = '\n';
        text.append(line, p);
        if (!MakeCheckedMove(record.Moves[i], ReplayRecords[i])) {
          for (int j = i - 1; j >= 0; --j) UnmakeMove(record.Moves[j], ReplayRecords[j]);
          char what[96];
          char move[8];
          MoveToText(move, record.Moves[i]);
          std::snprintf(what, sizeof what, "STORED MOVE NOT LEGAL: game %d, move %d (%s)",
                        count + 1, i + 1, move);
          throw ToolError(what);
        }
        fen.MoveMade(record.Moves[i]);
      }
      for (int i = moves - 1; i >= 0; --i) UnmakeMove(record.Moves[i], ReplayRecords[i]);
      out.write(text.data(), std::streamsize(text.size()));
      ++count;
    }
  } catch (const std::exception& error) {
    std::printf("ERROR: %s\n", error.what());
    std::printf("converted: %d games.\n", count);
    return;
  }
  std::printf("OK\n");
  std::printf("converted: %d games.\n", count);
}
