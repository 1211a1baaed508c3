// The maintenance commands pgn2game, pgnlist2game, game2pgn and game2pos. Each prints its
// messages and returns to the command loop, also after an error. Output files are only ever
// appended to; a failed write cuts the output back to the size it had when the command (for a
// list: the PGN file) began, so no half-written game stays behind.
#include "tools/converters.h"
#include <charconv>
#include <cstring>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <system_error>
#include "board/makemove.h"
#include "base/log.h"
#include "position/notation.h"
#include "position/setup.h"
#include "movegen/movegen.h"
#include "tools/files.h"
#include "tools/gamefile.h"

namespace {

// Reading a file while appending to it would never end: refuse one file in both roles.
bool RefuseSameFile(const char* input, const char* output) {
  if (!SameFile(input, output)) return false;
  std::printf("Input file is also the output file: '%s'\n", input);
  return true;
}

// The GAME file being appended to is broken: the error names that file, not the PGN file.
struct GameFileError : ToolError {
  using ToolError::ToolError;
};

// Duplicate test of one command: the games of the GAME file, read when first needed and
// kept up to date as games are appended. Only a regular file holds the games written before:
// a device such as /dev/null or /dev/full has none to read back.
struct DuplicateIndex {
  GameIndex Games;
  bool Loaded = false;

  bool Contains(const char* gameFile, const GameRecord& record) {
    if (!Loaded) {
      std::error_code error;
      std::ifstream in;
      if (std::filesystem::is_regular_file(gameFile, error)) in.open(gameFile, std::ios::binary);
      try {
        if (in.is_open()) Games.Load(in);
      } catch (const ToolError& broken) {
        throw GameFileError(broken.what());
      }
      Loaded = true;
    }
    return Games.Contains(record);
  }
};

// Converts one PGN file; throws ToolError (after its messages) when the file or the GAME file
// is broken or the GAME file cannot be written. A read error keeps the games appended before
// it; a failed write cuts the GAME file back to its size before this PGN file. False when a
// file cannot be opened.
bool ConvertPgnFile(ToolBoard& board, const char* pgnFile, const char* gameFile, int& total, DuplicateIndex& index) {
  // A large read buffer: PGN files are read a character at a time.
  std::vector<char> inputBuffer(size_t(1) << 16);
  std::ifstream in;
  in.rdbuf()->pubsetbuf(inputBuffer.data(), std::streamsize(inputBuffer.size()));
  if (!OpenInput(in, pgnFile, std::ios::in)) {
    std::printf("Cannot open PGN input file: '%s'\n", pgnFile);
    return false;
  }
  if (RefuseSameFile(pgnFile, gameFile)) return false;
  AppendFile out("GAME");
  if (!out.Open(gameFile)) {
    std::printf("Cannot create GAME output file: '%s'\n", gameFile);
    return false;
  }

  SetupPosition(board.Pos, StartFen);
  int converted = 0, skipped = 0;
  try {
    try {
      // A byte-order mark written by some editors and databases precedes the first tag.
      if (in.rdbuf()->sgetc() == 0xEF) {
        char mark[3];
        if (!in.read(mark, 3) || std::memcmp(mark, "\xEF\xBB\xBF", 3) != 0) {
          in.clear();
          in.seekg(0);
        }
      }
      const auto game = std::make_unique<GameRecord>();  // the game being converted (about 2 KB)
      while (in.good()) {
        GameRecord& record = *game;
        if (ReadGame(board, in, record) != 0 && !index.Contains(gameFile, record)) {
          WriteGameRecord(record, out);
          index.Games.Add(record);
          ++converted;
          ++total;
        } else {
          ++skipped;
          if (record.Result.Chess960)  // GAME files and the book hold standard chess only
            std::printf("Warning: game %d (skipped: Chess960) file: %s\n", converted + skipped, pgnFile);
          else
            std::printf("Warning: game %d (skipped) file: %s\n", converted + skipped, pgnFile);
        }
        AtEndOfGames(in);
      }
    } catch (const WriteError&) {
      throw;
    } catch (const std::exception& error) {
      const bool gameFileBroken = dynamic_cast<const GameFileError*>(&error) != nullptr;
      std::printf("converted: %d games. (skipped: %d)\n", converted, skipped);
      std::printf("ERROR: %s file: %s\n", error.what(), gameFileBroken ? gameFile : pgnFile);
      out.Close();  // the games before the error stay
      throw;
    }
    out.Close();
  } catch (const WriteError& error) {
    ReportWriteFailure(out, error);
    throw;
  }
  std::printf("converted: %d games. (skipped: %d)\n", converted, skipped);
  std::printf("file: %s \t\tfinished\n", pgnFile);
  LogLine(std::string("<<< OK:\t") + pgnFile + "\t>>>");
  return true;
}

// The FEN of the current position as PositionToFen writes it, kept row by row: a move
// changes only the rows of its from and to squares (castling rook and en-passant victim
// included), so only those are rebuilt.
class FenRows {
 public:
  void BuildAll(const Position& pos) {
    for (int row = 0; row < 8; ++row) Build(pos, row);
  }
  void MoveMade(const Position& pos, Move move) {
    Build(pos, RowOf(MoveFrom(move)));
    Build(pos, RowOf(MoveTo(move)));
  }
  char* Write(const Position& pos, char* out) const {
    for (int row = 0; row < 8; ++row) {
      if (row) *out++ = '/';
      std::memcpy(out, text_[row], length_[row]);
      out += length_[row];
    }
    return WriteFenStateFields(pos, out);
  }

 private:
  // Branch-free: each square writes a pending count of empty squares and its letter, and
  // keeps what it really emitted; a row never needs more than 8 + 8 characters of room.
  void Build(const Position& pos, int row) {
    char* out = text_[row];
    int empty = 0;
    for (int s = row * 8; s < row * 8 + 8; ++s) {
      const int piece = pos.Board[s];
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

// Converts every game of a GAME file into text appended to outFile (kind names it in messages:
// "PGN", "DB"). convert(board, record, game number, text) appends one game's text, or throws ToolError
// when the game cannot be converted; nothing of that game is written then. True when every game
// was converted.
template <typename ConvertGame>
bool ConvertGameFile(const char* gameFile, const char* outFile, const char* kind,
                     ConvertGame convert) {
  std::ifstream in;
  if (!OpenInput(in, gameFile, std::ios::binary)) {
    std::printf("Cannot open GAME input file: '%s'\n", gameFile);
    return false;
  }
  if (RefuseSameFile(gameFile, outFile)) return false;
  AppendFile out(kind);
  if (!out.Open(outFile)) {
    std::printf("Cannot create %s output file: '%s'\n", kind, outFile);
    return false;
  }
  const auto board = std::make_unique<ToolBoard>();
  SetupPosition(board->Pos, StartFen);
  int count = 0;
  std::string text;
  const auto game = std::make_unique<GameRecord>();
  GameRecord& record = *game;
  try {
    try {
      while (ReadGameRecord(record, in)) {
        text.clear();
        convert(*board, record, count + 1, text);
        out.Write(text);
        ++count;
      }
    } catch (const WriteError&) {
      throw;
    } catch (const std::exception& error) {
      std::printf("ERROR: %s\n", error.what());
      std::printf("converted: %d games.\n", count);
      out.Close();  // the games before the error stay
      return false;
    }
    out.Close();
  } catch (const WriteError& error) {
    ReportWriteFailure(out, error);
    return false;
  }
  std::printf("OK\n");
  std::printf("converted: %d games.\n", count);
  return true;
}

}  // namespace

bool Pgn2Game(const char* pgnFile, const char* gameFile) {
  int total = 0;
  DuplicateIndex index;
  try {
    return ConvertPgnFile(*std::make_unique<ToolBoard>(), pgnFile, gameFile, total, index);
  } catch (const std::exception&) {
    // The messages are out; the engine goes on with its next command.
    return false;
  }
}

bool PgnList2Game(const char* listFile, const char* gameFile) {
  std::ifstream list;
  if (!OpenInput(list, listFile, std::ios::in)) {
    std::printf("Cannot open PGN input file: '%s'\n", listFile);
    return false;
  }
  if (RefuseSameFile(listFile, gameFile)) return false;
  int total = 0;
  bool allConverted = true;
  DuplicateIndex index;
  const auto board = std::make_unique<ToolBoard>();
  try {
    // Each line names one file, whatever its length.
    for (std::string name; std::getline(list, name);) {
      if (!name.empty() && name.back() == '\r') name.pop_back();  // CR-LF list files
      allConverted &= ConvertPgnFile(*board, name.c_str(), gameFile, total, index);
    }
  } catch (const std::exception&) {
    return false;  // the rest of the list is not converted
  }
  std::printf("\nCONVERTED GAMES: %d\n", total);
  return allConverted;
}

bool Game2Pgn(const char* gameFile, const char* pgnFile) {
  return ConvertGameFile(gameFile, pgnFile, "PGN", [](ToolBoard& board, const GameRecord& record, int game, std::string& text) {
    const int moves = GameMoveCount(record);
    const int legal = LegalMovesInARow(board, record.Moves, moves);
    if (legal < moves) throw StoredMoveNotLegal(game, legal + 1, record.Moves[legal]);
    text.assign("[Result \"").append(record.Result.Text).append("\"]\n");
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
  });
}

bool Game2Pos(const char* gameFile, const char* dbFile) {
  FenRows fen;
  return ConvertGameFile(gameFile, dbFile, "DB", [&fen](ToolBoard& board, const GameRecord& record, int game, std::string& text) {
    Position& pos = board.Pos;
    fen.BuildAll(pos);
    const int moves = GameMoveCount(record);
    for (int i = 0; i < moves; ++i) {
      char line[160];
      char* p = std::to_chars(line, line + 8, i + 1).ptr;
      *p++ = '\t';
      *p++ = record.Result.Code;
      *p++ = '\t';
      p = fen.Write(pos, p);
      *p++ = '\t';
      p = MoveToText(p, record.Moves[i]);
      *p++ = '\t';
      p = std::to_chars(p, line + sizeof line, int64_t(pos.HashKey)).ptr;
      *p++ = '\n';
      text.append(line, p);
      if (!MakeCheckedMove(pos, record.Moves[i], board.Undo[i])) {
        for (int j = i - 1; j >= 0; --j) UnmakeMove(pos, record.Moves[j], board.Undo[j]);
        throw StoredMoveNotLegal(game, i + 1, record.Moves[i]);
      }
      fen.MoveMade(pos, record.Moves[i]);
    }
    for (int i = moves - 1; i >= 0; --i) UnmakeMove(pos, record.Moves[i], board.Undo[i]);
  });
}

MaintenanceCommand FindMaintenanceCommand(const char* name) {
  static const struct {
    const char* name;
    MaintenanceCommand run;
  } commands[] = {
      {"pgn2game", Pgn2Game}, {"pgnlist2game", PgnList2Game}, {"game2pgn", Game2Pgn},
      {"game2pos", Game2Pos}, {"game2book", Game2Book},
  };
  for (const auto& command : commands)
    if (std::strcmp(name, command.name) == 0) return command.run;
  return nullptr;
}
