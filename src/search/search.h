// The search: a search thread owns the position it searches, its stack of ply records and
// moves, its history, killers and pawn cache; the transposition table (search/tt.h) is shared.
// The controls below are shared by the thread that runs a search and the one that starts and
// stops it.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include "base/platform.h"
#include "base/position.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/tt.h"

// The deepest iteration a search may reach, and the deepest ply of its path before the
// quiescence search takes over.
constexpr int MaxPly = 127;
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

class ThreadPool;
// The strong search's own tables (history, continuation history, counter moves, its stack),
// made on its first search; see search/strong_search.h.
struct StrongState;
// Its memory comes from the system as the search thread's own does (huge pages).
struct StrongStateDeleter {
  ZeroedMemory Memory;
  void operator()(StrongState* state);
};

// A search thread: the position it searches and everything the search writes but the table.
// Large (a few MB): made once and kept. The main search thread reports, logs and answers; a
// helper (Lazy SMP) searches the same root beside it, sharing only the table, and stops when
// its control says so at once.
class SearchThread {
 public:
  Position Pos;
  SearchLimits Limits;
  // 0 for the main search thread, 1.. for helpers.
  int HelperIndex = 0;
  // The pool the thread searches in, whose nodes count together (nullptr: a thread of its own).
  const ThreadPool* Pool = nullptr;
  // The stop, reports and progress of its searches: the pool's, or its own.
  SearchControl* Control = &OwnControl;
  SearchControl OwnControl;

  // Searches Pos within Limits until it is done or stopped; the answer is RootList()[0] (the
  // best move and its score, or a result marker when the game is over).
  Move Think();
  ScoredMove* RootList() { return MoveStack; }
  // Nodes visited by this thread in its last search; with the other threads of its pool.
  uint64_t Nodes() const { return NodeCount.load(std::memory_order_relaxed); }
  uint64_t TotalNodes() const;
  // A search about to start counts from nothing (before its thread has begun).
  void ResetNodes() { NodeCount.store(0, std::memory_order_relaxed); }
  // The first two moves of the best line the search reported last (0 where it had none).
  const Move* LastLine() const { return LastLine_; }

  // The table's line from Pos: at most max legal moves, into moves. Pos is unchanged after.
  int CollectPrincipalVariation(Move* moves, int max);
  // The table's line from Pos, n moves deep, as text (the log's form).
  char* FormatPrincipalVariation(char* buffer, char* bufferEnd, int n);

  // A new game: history and killers cleared, the pawn cache too (the strong search's tables too).
  void Clear();
  // After a game move: the history counters start again.
  void ClearMoveHistory();

  // The search's inner parts, public for the tests and benchmarks that drive them directly.
  int RootSearch(int alpha, int beta);
  int AlphaBeta(int depth, int ply, int alpha, int beta, bool nullAllowed);
  int Quiesce(int qdepth, int ply, int alpha, int beta);
  PlyRecord* Current = Plies;
  PlyRecord Plies[PlyRecordCount];
  uint32_t IterationDepth = FirstIterationDepth;

 private:
  // Whether the running search must stop now. The first iteration always completes unless
  // the stop is one at once; the node budget is checked when the count reaches NodeCheck.
  bool StopRequested() {
    if (NodeCount.load(std::memory_order_relaxed) >= NodeCheck) CheckNodeBudget();
    const uint8_t stop = Control->Stop.load(std::memory_order_relaxed);
    return stop == StopAtOnce || (stop != NoStop && IterationDepth > FirstIterationDepth);
  }
  void CountNode() { NodeCount.store(NodeCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  void CheckNodeBudget();
  void StartNodeBudget();
  bool IsExcluded(Move move) const;
  void ThinkMultiPv(uint32_t lastDepth);
  const TTSlot* ProbeRootEntry();
  bool IsAllowedRootMove(Move move) const;
  ScoredMove* KeepAllowedRootMoves(ScoredMove* list, ScoredMove* end) const;
  void ReportNewBest(PlyRecord& r, Move m, int score);
  void ReportIteration(int score);
  void Report(SearchInfo& info, int line);
  int StaticScore();
  // The strong style's search (search/strong_search.cpp).
  Move ThinkStrong();
  std::unique_ptr<StrongState, StrongStateDeleter> Strong_;

  std::atomic<uint64_t> NodeCount{0};
  // The node count at which the budget is looked at next.
  uint64_t NodeCheck = NoNodeLimit;
  // The root's table entry as read last (ProbeRootEntry).
  TTSlot RootEntry;
  // Root moves the running root search leaves out (the lines already found in multi-PV).
  int ExcludedCount = 0;
  Move Excluded[MaxMoves];
  Move LastLine_[2] = {};
  uint32_t CheckCount[2] = {};
  uint32_t MoveHistory[2][4096];
  ScoredMove MoveStack[MoveStackSize];
  PawnCache Pawns;

  friend struct TwoPhasePicker;
  friend class StrongSearch;
};
