// What every search shares, whatever its style: its limits, its control (the stop, the reports,
// the progress), the path's ply records of the classic style, draws by rule and the null move.
// The workers that run searches are in search/worker.h; the transposition table (search/tt.h)
// is shared by all of them.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include "base/platform.h"
#include "base/position.h"
#include "eval/classic_eval.h"
#include "movegen/movegen.h"
#include "search/tt.h"

// The deepest iteration a search may reach, and the deepest ply of its path before the
// quiescence search takes over.
constexpr int MaxPly = 127;
static_assert(MateThreshold == MateScore - MaxPly - 1, "every mate score the search can reach is beyond the mate threshold");
// The depth of the first iteration: it always completes, unless the stop is one at once.
constexpr int FirstIterationDepth = 2;

// What the search keeps for each ply of its path: the check information and undo state of the
// position there, the node's move list and its ordering data.
constexpr int OrderKeysSize = 512;
struct PlyRecord {
  CheckInfo Check;
  UndoRecord Undo;
  ScoredMove* ListCursor;
  ScoredMove* ListEnd;  // nullptr while the node has generated no list
  int16_t TTScore;
  Move HashMove;
  Move Killer1, Killer2;
  uint8_t TTDepth;
  // Room for the history keys of one node's list: as many as a generator may write.
  uint32_t OrderKeys[OrderKeysSize];
};
// Plies of the deepest path: MaxPly plies of alpha-beta and the quiescence plies below them.
constexpr int PlyRecordCount = 136;
// Every node's list starts where its parent's ends: room for the deepest path of the widest
// positions.
constexpr int MoveStackSize = PlyRecordCount * MaxMoves;

// What one search may do: its deepest iteration, its node budget, the root moves it may choose
// from (a front end's "searchmoves"; none listed: every move), whether it runs on the
// opponent's time, how many lines it shows, its style and its time budget.
constexpr uint64_t NoNodeLimit = ~uint64_t(0);
// No limit of time.
constexpr uint32_t NoTimeLimit = 0xffffffffu;
// A search's time budget from the time manager, in ElapsedMs. The soft limit is the search's
// own to keep (a style that ends its iterations itself); the hard limit is kept by the one who
// started the search, which stops it there wherever it stands.
struct TimeBudget {
  uint32_t StartMs = 0;  // when the engine's clock began running for the move
  uint32_t SoftMs = 0;   // 0: none
  uint32_t HardMs = NoTimeLimit;
};
// How the search plays: Classic is the engine's reference search and evaluation, reproduced
// node for node; Strong is the stronger search and evaluation of search/strong_search.cpp.
enum class SearchStyle : uint8_t { Classic, Strong };
// A search at a chosen strength (see search/level.h): Elo 0 plays at full strength. Seed draws
// the level's choices among the candidate moves (the same seed, the same choice); ShownLines is
// how many lines the front end asked to see (the level may search more).
struct StrengthLevel {
  int Elo = 0;
  uint64_t Seed = 0;
  int ShownLines = 1;
};
// MultiPv: how many of the best root moves the search reports, each with its own score and line
// (1: the best alone).
struct SearchLimits {
  uint32_t Depth = MaxPly;
  uint64_t Nodes = NoNodeLimit;
  int RootMoveCount = 0;
  Move RootMoves[MaxMoves] = {};
  bool Ponder = false;
  int MultiPv = 1;
  SearchStyle Style = SearchStyle::Classic;
  TimeBudget Time;
  StrengthLevel Level;
};

// With helpers searching beside it, the main thread adds up every thread's nodes this often.
constexpr uint64_t NodeCheckInterval = 1024;

// The stop of a running search. A search told to stop finishes its first iteration before it
// stops, unless told to stop at once: the clock is running out, or the node budget is spent.
enum : uint8_t { NoStop = 0, StopAfterFirstIteration = 1, StopAtOnce = 2 };

// What the search tells about itself while it runs: after each completed iteration and when
// the root's best move changes. Depth is the iteration, Score from the mover's view, Nodes
// since the search began, Pv the expected line from the table (legal moves only).
constexpr int MaxPvLength = 128;
struct SearchInfo {
  uint64_t RootKey;  // the key of the position searched
  int MultiPv;       // which of the best lines (1 = the best) when several are shown, else 0
  int Depth;
  int Score;
  uint64_t Nodes;
  int PvLength;
  Move Pv[MaxPvLength];
};
// Called on the main search thread with each report, while InfoWanted is set.
using SearchReporter = std::function<void(const SearchInfo& info)>;

// Progress of the running search for status requests from the other thread: the iteration,
// the root moves searched of the total, the move being searched and the nodes so far.
struct SearchProgress {
  std::atomic<uint32_t> StartMs{0};  // when the search was started (written by its starter)
  std::atomic<uint32_t> Depth{0};
  std::atomic<uint32_t> MovesSearched{0};
  std::atomic<uint32_t> MoveCount{0};
  std::atomic<uint16_t> CurrentMove{0};
  std::atomic<uint64_t> Nodes{0};
};

// What the one who starts and stops a search shares with the threads that run it: the stop,
// whether it runs on the opponent's time, the root's fail state, its progress, its reports and
// the soft limit of its clock (which may arrive after it has started: a ponder hit). One per
// thread pool; a search thread made on its own has one of its own.
struct SearchControl {
  std::atomic<uint8_t> Stop{NoStop};
  // True while the search runs on the opponent's time (its iterations are logged as such).
  std::atomic<bool> Pondering{false};
  // Written by the main search thread: -1 while re-searching a fail low, 1 a fail high, else 0.
  std::atomic<int32_t> RootFail{0};
  SearchProgress Progress;
  // Installed before any search starts and never changed while one runs.
  SearchReporter Report;
  std::atomic<bool> InfoWanted{false};
  // The time budget of a search that ends itself (the strong style): after an iteration it
  // starts no new one once the clock (ElapsedMs) has passed SoftStartMs + SoftMs scaled by how
  // stable its best move has been. SoftMs 0: none (the search runs until it is stopped).
  std::atomic<uint32_t> SoftStartMs{0};
  std::atomic<uint32_t> SoftMs{0};
  // A cap on the nodes of every search, whatever its own limit (for fuzzing: every search
  // stays short). Set while no search runs.
  uint64_t NodeCap = NoNodeLimit;

  bool Reporting() const { return Report && InfoWanted.load(std::memory_order_relaxed); }
  // A search about to start: no stop, and nothing of the last search's progress shows.
  void Begin(uint32_t nowMs);
};

// Draws by rule in pos: no mating material, fifty moves, or the position seen occurrences
// times before on the path since the last irreversible move. The result marker, or 0.
Move DetectDraw(const Position& pos, int occurrences);
// How close move brings the side to a draw by rule: 2 when the position after it has been
// seen twice (or the fifty-move rule is reached), 1 once (or the fifty-move rule is near).
int MoveRepeats(const Position& pos, Move move);

// The null move: the side to move passes (the en-passant square lapses). The undo record
// keeps what UnmakeNullMove restores.
void MakeNullMove(Position& pos, UndoRecord& undo);
void UnmakeNullMove(Position& pos, const UndoRecord& undo);
