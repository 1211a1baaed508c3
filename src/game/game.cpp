// The game: its position and record, setup, game moves, the book and the engine's settings.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/log.h"
#include "base/platform.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "book/book.h"
#include "game/engine.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/strong_search.h"
#include "search/tt.h"
#include "position/san.h"

namespace {

// How many of the latest history entries survive a compaction. Draw detection walks back at
// most 100 half-moves (beyond that the fifty-move rule has already decided), so 128 keep every
// repetition and every fifty-move count intact.
constexpr int HistoryKept = 128;

}  // namespace

void Engine::CompactGameHistory() {
  Position& pos = Game_;
  if (pos.HistoryPlies() < GameHistoryGameLimit) return;
  HistoryEntry* first = pos.HistoryPtr - (HistoryKept - 1);
  std::memmove(pos.GameHistory, first, HistoryKept * sizeof(HistoryEntry));
  pos.HistoryPtr = pos.GameHistory + (HistoryKept - 1);
  // A counter never exceeds the number of entries below its own, so no backward walk can leave
  // the array. Only counters of 128 and more are lowered: they still read as fifty moves.
  for (int i = 0; i < HistoryKept; ++i)
    if (pos.GameHistory[i].Reversible > i) pos.GameHistory[i].Reversible = uint16_t(i);
  LogLine("-M: game history compacted");
}

// The move on the game's board and history, without the record or the log. A pass (the other
// side given the move) is a null move.
void Engine::MakeGameMove(Move move) {
  UndoRecord undo;  // game moves are taken back by rebuilding the game
  if (move == NullMoveMarker)
    MakeNullMove(Game_, undo);
  else
    MakeMove(Game_, move, undo);
}

// Sets up the position from text and starts the game's record there.
bool Engine::SetUpAndRecord(const char* text, EpdOperation* epd) {
  std::snprintf(Record_.SetupText, sizeof Record_.SetupText, "%s", text);
  Record_.MoveCount = 0;
  Record_.Overflowed = false;
  const bool ok = SetupPosition(Game_, text, epd, Settings_.Chess960);
  Record_.FromStandardStart = ok && IsStandardStart(Game_);
  return ok;
}

void Engine::RecordMove(Move move) {
  if (Record_.MoveCount < GameMovesCapacity)
    Record_.Moves[Record_.MoveCount++] = move;
  else
    Record_.Overflowed = true;
}

SetupOutcome Engine::SetupGame(const char* text, bool loadBook) {
  StopThinking();
  EpdOperation epd;
  if (!SetUpAndRecord(text, &epd)) return SetupOutcome::Rejected;
  ClearSearchTables();
  SetupOutcome outcome = SetupOutcome::Ready;
  // Only the standard start has a book; for any other position there is nothing to load.
  if (loadBook && IsStandardStart(Game_) && !LoadBook(Table_, Game_, FindBookFile(BookFileName).c_str(), BookRandom_))
    outcome = SetupOutcome::BookMissing;
  // An EPD move operation names a move of the position; one that does not read as a move
  // there is ignored.
  if (epd.Kind != EpdNoOperation && ParseSan(Game_, epd.MoveText) == 0)
    LogFormat("-M: EPD move not recognized, ignored: %s", PrintableText(epd.MoveText).c_str());
  return outcome;
}

bool Engine::IsLegalGameMove(Move move) const {
  if (!Game_.IsValid) return false;
  Position copy = Game_;
  return IsLegalMove(copy, move);
}

Move Engine::ParseGameMove(const char* word) const { return ParseCoordinateMove(Game_, word); }

bool Engine::PlayMove(Move move) {
  if (move == 0) return false;
  StopIfRunning();
  MakeGameMove(move);
  RecordMove(move);
  Pool_.Main().ClearMoveHistory();
  LogFormat("%x %x", uint32_t(Game_.HashKey >> 32), uint32_t(Game_.HashKey));
  CompactGameHistory();
  return true;
}

bool Engine::SetSideToMove(int side) {
  // The side given the move must not be able to take the enemy king.
  if (Game_.IsValid && SquareAttacked(Game_, Game_.KingSquare[side ^ 1], side)) {
    LogLine("-M: side to move not changed: the king could be captured");
    return false;
  }
  if (Game_.SideToMove == uint32_t(side)) return true;
  StopIfRunning();
  if (!Game_.IsValid) {
    // No game yet: the side is kept for a setup that never came; nothing else to keep.
    ClearEnPassantSquare(Game_);
    Game_.SideToMove = uint32_t(side);
    return true;
  }
  // The other side passes: the en-passant square lapses, and the pass keeps the record whole
  // (positions before it still count, each with its own side to move).
  MakeGameMove(NullMoveMarker);
  RecordMove(NullMoveMarker);
  CompactGameHistory();
  LogLine("-M: side to move changed");
  return true;
}

bool Engine::RebuildGame(int keep) {
  if (keep < 0 || keep > Record_.MoveCount || Record_.Overflowed) return false;
  StopIfRunning();
  if (!SetupPosition(Game_, Record_.SetupText, nullptr, Settings_.Chess960)) return keep == 0;
  for (int i = 0; i < keep; ++i) {
    MakeGameMove(Record_.Moves[i]);
    CompactGameHistory();
  }
  Record_.MoveCount = keep;
  return true;
}

void Engine::RestoreGame(const GameSinceSetup& kept, bool setUpAgain) {
  if (setUpAgain) SetupGame(kept.SetupText, Settings_.OwnBook);
  Record_ = kept;
  if (!RebuildGame(kept.MoveCount)) LogLine("-M: the game could not be set up again");
}

bool Engine::TakeBack(int plies) {
  const uint32_t state = State();
  StopThinking();
  bool done = false;
  if (Record_.MoveCount < plies) {
    LogFormat("-M: cannot take back %d moves: the game has %d since its setup", plies, Record_.MoveCount);
  } else if (!RebuildGame(Record_.MoveCount - plies)) {
    LogLine("-M: cannot take back: the game record is incomplete");
  } else {
    LogFormat("-M: took back %d moves", plies);
    done = true;
  }
  // An engine playing a side goes on playing it: it answers the user's next move.
  if (state == EngineWaiting || state == EnginePondering) SetState(EngineWaiting);
  return done;
}

Move Engine::PlayBookMove(bool play) {
  if (!Settings_.OwnBook) return 0;
  Time_.SetMovesMade(MovesMadeByEngine());
  Position bookBoard = Game_;  // the legality test makes and takes back the move
  const Move move = BookMove(Table_, bookBoard);
  if (move != 0) {
    if (play) PlayMove(move);
    char text[8];
    MoveToText(text, move);
    LogFormat("-M: move(book): %s", text);
    Time_.BookMovePlayed();
    Time_.ForgetLastMove();
    SetState(EngineWaiting);
    return move;
  }
  Time_.LeaveBook();
  return 0;
}

Move Engine::ExpectedReply() const {
  // Only a legal move: never a result marker or another position's move after a key collision.
  const TTSlot* slot = Table_.Probe(Game_);
  const Move reply = slot ? SlotMove(*slot) : Move(0);
  return reply != 0 && IsLegalGameMove(reply) ? reply : Move(0);
}

Move Engine::FirstLegalGameMove() const {
  if (!Game_.IsValid) return 0;
  Position copy = Game_;
  Move moves[MaxMoves];
  return LegalMoves(copy, moves) > 0 ? moves[0] : 0;
}

void Engine::ClearSearchTables() {
  StopThinking();
  ClearTables();
}

void Engine::ClearTables() {
  Table_.Clear();
  Pool_.Clear();
}

// A setting stops the search it would change, but not the game: an engine that played a side
// (waiting for the opponent, or pondering) goes on playing it and answers the next move.
void Engine::StopForSetting() {
  const uint32_t state = State();
  StopIfRunning();
  if (state == EngineWaiting || state == EnginePondering) SetState(EngineWaiting);
}

void Engine::ClearHash() {
  StopForSetting();
  RefillTable();
}

void Engine::RefillTable() {
  ClearTables();
  // The book lives in the table: a game from the standard start gets it back.
  if (Record_.FromStandardStart && Settings_.OwnBook) {
    Position start;
    if (SetupPosition(start, StartFen) && !LoadBook(Table_, start, FindBookFile(BookFileName).c_str(), BookRandom_))
      LogLine("-M: no book after clearing the table");
  }
}

int MaxSearchThreads() {
  const unsigned hardware = std::thread::hardware_concurrency();
  if (hardware == 0 || hardware >= unsigned(MaxSearchThreadsCap) / 2) return MaxSearchThreadsCap;
  return int(2 * hardware);
}

bool Engine::SetSearchThreads(int threads, std::string& error) {
  if (threads < 1 || threads > MaxSearchThreads()) {
    error = "threads must be 1 to " + std::to_string(MaxSearchThreads()) + " on this machine";
    return false;
  }
  StopForSetting();
  if (!Pool_.Resize(threads)) {
    Pool_.Resize(int(Settings_.Threads));
    error = "the machine cannot give " + std::to_string(threads) + " search threads";
    return false;
  }
  Settings_.Threads = uint32_t(threads);
  LogFormat("-M: %d search threads", threads);
  return true;
}

bool Engine::SetHashSize(uint64_t megabytes, std::string& error) {
  StopForSetting();
  if (!Table_.Resize(megabytes, error)) return false;
  LogFormat("-M: table of %llu MB", static_cast<unsigned long long>(Table_.SizeMB()));
  ClearHash();
  return true;
}

// The memory of one search thread's own tables, in MB, rounded up: the strong search's tables
// are counted whichever style plays, so that a switch to it stays within the memory given.
constexpr uint64_t WorkerMB = ((sizeof(Worker) + StrongTablesBytes) >> 20) + 1;

bool Engine::SetMemory(uint64_t megabytes, std::string& error) {
  const uint64_t threads = uint64_t(Settings_.Threads) * WorkerMB;
  if (megabytes < threads + MinHashMB) {
    error = "at least " + std::to_string(threads + MinHashMB) + " MB are needed";
    return false;
  }
  return SetHashSize(megabytes - threads, error);
}

bool Engine::SetMultiPv(int lines, std::string& error) {
  if (lines < 1 || lines > MaxMultiPv) {
    error = "lines must be 1 to " + std::to_string(MaxMultiPv);
    return false;
  }
  StopForSetting();
  Settings_.MultiPv = uint32_t(lines);
  LogFormat("-M: %d lines", lines);
  return true;
}

void Engine::ResetSettings() {
  StopThinking();
  Settings_ = EngineSettings{};
  Time_.Reset();
  Pool_.Resize(int(Settings_.Threads));
  Pool_.SetStyle(Settings_.Style);
}

void Engine::SetChess960(bool on) {
  if (Settings_.Chess960 == on) return;
  StopThinking();
  Settings_.Chess960 = on;
  LogFormat("-M: %s", on ? "Chess960" : "standard chess");
  // The castling of a game set up before would be read and written the other way.
  if (Record_.MoveCount == 0 && !Record_.Overflowed && Record_.SetupText[0]) {
    const std::string text = Record_.SetupText;  // the record is written anew from it
    SetupGame(text.c_str(), Settings_.OwnBook);
  }
}

void Engine::SetOwnBook(bool on) {
  StopForSetting();
  Settings_.OwnBook = on;
}

void Engine::SetMoveOverhead(uint32_t ms) {
  StopForSetting();
  Time_.SetMoveOverhead(ms);
}

bool Engine::SetSearchStyle(SearchStyle style, std::string& error) {
  StopForSetting();
  if (!Pool_.SetStyle(style)) {
    Settings_.Style = SearchStyle::Classic;
    error = "the machine cannot give the strong search's tables for " + std::to_string(Settings_.Threads) + " threads";
    return false;
  }
  if (style == Settings_.Style) return true;
  Settings_.Style = style;
  TableStyle_ = style;
  // The styles keep mate scores in the table each in a form of their own: a mate one stored
  // would be read by the other as a mate at another distance. The table starts afresh (the
  // book comes back).
  ClearHash();
  return true;
}

bool Engine::SetLevelElo(int elo, std::string& error) {
  if (elo < MinLevelElo || elo > MaxLevelElo) {
    error = "the levels go from " + std::to_string(MinLevelElo) + " to " + std::to_string(MaxLevelElo);
    return false;
  }
  Settings_.LevelElo = elo;
  return true;
}

void Engine::SetDepthLimit(uint32_t depth) {
  Settings_.DepthLimit = depth < 1 ? 1 : depth > MaxSearchDepth ? MaxSearchDepth : depth;
  LogFormat("-M: depth limit %u", Settings_.DepthLimit);
}
