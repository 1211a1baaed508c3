// The engine's searches: starting and stopping them on the thread pool, the engine's own move
// with its clock, pondering and analysis.
#include "game/engine.h"

#include "base/log.h"
#include "base/platform.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "search/tt.h"

namespace {

bool InCheck(const Position& pos) {
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  return check.Checkers != 0;
}

GameEnd EndOfMarker(Move marker) {
  switch (marker) {
    case ResultMate: return GameEnd::Mate;
    case ResultStalemate: return GameEnd::Stalemate;
    case ResultRepetition: return GameEnd::Repetition;
    case ResultFiftyMoves: return GameEnd::FiftyMoves;
    case ResultNoMaterial: return GameEnd::NoMaterial;
    default: return GameEnd::None;
  }
}

// Milliseconds from now until deadline, 0 when it has passed.
uint32_t Until(uint32_t deadline) {
  const int32_t left = int32_t(deadline - ElapsedMs());
  return left > 0 ? uint32_t(left) : 0;
}

}  // namespace

Engine::Engine() : Pool_(Table_) { ResetSettings(); }

Engine::~Engine() { StopThinking(); }

void Engine::SetReporter(SearchReporter reporter) { Pool_.Control().Report = std::move(reporter); }

void Engine::StartSearch(const Position& pos, const SearchLimits& limits) {
  LogLine("-M: entered StartEngine");
  SearchStartMs_ = ElapsedMs();
  if (limits.Style != TableStyle_) {
    RefillTable();
    TableStyle_ = limits.Style;
  }
  if (!limits.Level.Elo) {
    Pool_.Start(pos, limits);
  } else {
    SearchLimits level = limits;
    level.Level.Seed = LevelRandom_();
    Pool_.Start(pos, level);
  }
  LogLine("-M: exited StartEngine");
}

void Engine::StopSearch(uint8_t stop) {
  LogLine("-M: entered StopEngine");
  SetState(EngineIdle);
  SearchStartMs_ = 0;
  Pool_.Stop(stop);
  LogLine("-M: exited StopEngine");
}

void Engine::StopThinking() {
  StopSearch(StopAtOnce);
  Pondered_ = 0;
  PonderHit_ = false;
  Pending_ = PendingMove{};
}

void Engine::StopIfRunning() {
  if (Pending_.Stage != MoveStage::None || Pondered_ || !Pool_.WaitIdle(0)) StopThinking();
}

void Engine::Force() { StopThinking(); }

void Engine::Quit() { StopThinking(); }

void Engine::WaitForOpponent() {
  StopIfRunning();
  SetState(EngineWaiting);
}

SearchLimits Engine::DefaultLimits() const {
  SearchLimits limits;
  limits.Depth = Settings_.DepthLimit;
  limits.MultiPv = int(Settings_.MultiPv);
  limits.Style = Settings_.Style;
  if (Settings_.LimitStrength) {
    limits.Level.Elo = Settings_.LevelElo;
    limits.Style = SearchStyle::Strong;
  }
  return limits;
}

bool Engine::IsPonderHit(Move move) {
  if (State() != EnginePondering || move != Pondered_) return false;
  // The predicted reply is a game move now; the search has it on its board already.
  Pondered_ = 0;
  PonderHit_ = true;
  MakeGameMove(move);
  RecordMove(move);
  CompactGameHistory();
  return true;
}

bool Engine::AcceptPonderHit() {
  if (State() != EnginePondering) return false;
  PonderHit_ = true;
  return true;
}

void Engine::StartAnalysis(const SearchLimits& limits) {
  StopThinking();
  if (!Game_.IsValid) return;
  SetState(EngineAnalyzing);
  StartSearch(Game_, limits);
}

void Engine::BeginEngineMove(const SearchLimits& limits, bool timed) {
  // The engine's clock runs from here: the opponent's move has just arrived, or "go".
  MoveClockStartMs_ = ElapsedMs();
  Time_.SetMovesMade(MovesMadeByEngine());
  const bool wasPondering = PonderHit_ && State() == EnginePondering;
  PonderHit_ = false;
  if (!wasPondering) StopIfRunning();
  // Time spent pondering counts against the move, from the moment pondering began; otherwise
  // the clock runs from the start of this call, so a slow hand-over to the search threads (a
  // busy machine) is not added on top of the allotment.
  const uint32_t start = wasPondering ? SearchStartMs_ : MoveClockStartMs_;
  const TimeBudget budget = Time_.Plan(limits.Style, timed, start, MoveClockStartMs_);
  SetState(EngineThinking);
  if (!wasPondering) {
    SearchLimits own = limits;
    own.Ponder = false;
    own.Time = budget;
    StartSearch(Game_, own);
  } else {
    // A confirmed ponder search simply goes on as the engine's own search, now on the clock.
    SearchControl& control = Pool_.Control();
    control.SoftStartMs.store(budget.StartMs, std::memory_order_relaxed);
    control.SoftMs.store(budget.SoftMs, std::memory_order_relaxed);
    control.Pondering.store(false, std::memory_order_relaxed);
  }
  const uint32_t now = ElapsedMs();
  LogFormat("M-WAIT %u", now);
  const uint32_t deadline = start + budget.HardMs;
  const uint32_t wait = Until(deadline);
  LogFormat("-M: wait %u", wait);
  Pending_ = PendingMove{};
  Pending_.Stage = MoveStage::Allotment;
  Pending_.Timed = timed;
  Pending_.Deadline = now + wait;
}

// The clock's stop of a search at the end of its allotment: a failing root may get extra time;
// then the search finishes its first iteration and stops, at once when the clock runs out.
void Engine::BeginConditionalStop() {
  LogLine("-M: entered StopEngineConditional");
  SetState(EngineIdle);
  Pending_.HardLimit = Time_.HardLimitMs();
  // A search failing low at the root is about to change its mind: give it more time to find
  // the better move by itself.
  if (Pool_.Control().RootFail.load(std::memory_order_relaxed) < 0 && Time_.ExtraTimeDue()) {
    LogLine("-M: FL - Extra time");
    const uint32_t extra = Time_.ExtraTimeMs(ElapsedMs() - MoveClockStartMs_);
    Pending_.Stage = MoveStage::ExtraTime;
    Pending_.Deadline = ElapsedMs() + extra;
    return;
  }
  Pending_.Stage = MoveStage::FirstIteration;
  Pool_.Control().Stop.store(StopAfterFirstIteration, std::memory_order_relaxed);
  SearchStartMs_ = 0;
  LogLine("-----WAIT INF C:");
}

bool Engine::EngineMoveFinishing() const { return Pending_.Stage == MoveStage::FirstIteration; }

bool Engine::PollEngineMove(uint32_t& waitMs) {
  waitMs = 0;
  const bool stopped = Pool_.WaitIdle(0);
  switch (Pending_.Stage) {
    case MoveStage::None:
      return true;
    case MoveStage::Allotment:
      if (!stopped && !(Pending_.Timed && Until(Pending_.Deadline) == 0)) {
        waitMs = Pending_.Timed ? Until(Pending_.Deadline) : NoClockLimit;
        return false;
      }
      BeginConditionalStop();
      return PollEngineMove(waitMs);
    case MoveStage::ExtraTime:
      if (!stopped && Until(Pending_.Deadline) > 0) {
        waitMs = Until(Pending_.Deadline);
        return false;
      }
      Pending_.Stage = MoveStage::FirstIteration;
      Pool_.Control().Stop.store(StopAfterFirstIteration, std::memory_order_relaxed);
      SearchStartMs_ = 0;
      LogLine("-----WAIT INF C:");
      return PollEngineMove(waitMs);
    case MoveStage::FirstIteration:
      break;
  }
  if (stopped) {
    LogLine(Pending_.MovingNow ? "-M: exited StopEngine" : "-M: exited StopEngineConditional");
    return true;
  }
  // The first iteration may go on only while the clock lasts: at its limit the engine plays
  // the best move it has.
  SearchControl& control = Pool_.Control();
  if (Pending_.HardLimit != NoClockLimit && control.Stop.load(std::memory_order_relaxed) != StopAtOnce) {
    const uint32_t end = MoveClockStartMs_ + Pending_.HardLimit;
    if (Until(end) == 0) {
      LogLine("-M: clock limit reached, stopping at once");
      control.Stop.store(StopAtOnce, std::memory_order_relaxed);
    } else {
      waitMs = Until(end);
      return false;
    }
  }
  waitMs = NoClockLimit;
  return false;
}

void Engine::MoveNow() {
  if (Pending_.MovingNow) return;
  // A search without an engine move of its own (pondering, analysis) has no clock: it only
  // finishes its first iteration.
  const bool clocked = Pending_.Stage != MoveStage::None;
  if (!clocked && Pool_.WaitIdle(0)) return;
  LogLine("-M: move now");
  LogLine("-M: entered StopEngine");
  SetState(EngineIdle);
  SearchStartMs_ = 0;
  Pending_.Stage = MoveStage::FirstIteration;
  Pending_.MovingNow = true;
  Pending_.HardLimit = clocked ? Time_.HardLimitMs() : NoClockLimit;
  Pool_.Control().Stop.store(StopAfterFirstIteration, std::memory_order_relaxed);
}

EngineMoveResult Engine::FinishEngineMove(bool play) {
  // What the move cost the clock beyond its time here shows in the next clock.
  if (Pending_.Timed && Pending_.Stage != MoveStage::None)
    Time_.MovePlayed(ElapsedMs() - MoveClockStartMs_);
  else
    Time_.ForgetLastMove();
  Pending_ = PendingMove{};
  Worker& search = Pool_.Main();
  EngineMoveResult result;
  result.EngineSide = int(Game_.SideToMove);
  result.Nodes = Pool_.Nodes();
  Move best = MoveOf(search.RootList()[0]);
  int score = ScoreOf(search.RootList()[0]);
  const GameEnd marked = EndOfMarker(best);
  // The answer comes from the table; never send a move that is not legal here.
  if (marked == GameEnd::None && !IsLegalGameMove(best)) {
    LogLine("-M: search answer not legal, playing the first legal move");
    best = FirstLegalGameMove();
    score = 0;  // the search's score belongs to the other move: no mate claim from it
  }
  if (marked != GameEnd::None || best == 0) {
    // The game has ended already. Mate and stalemate stand before any draw by rule.
    Position copy = Game_;
    Move moves[MaxMoves];
    const bool noMove = LegalMoves(copy, moves) == 0;
    result.End = noMove ? (InCheck(Game_) ? GameEnd::Mate : GameEnd::Stalemate) : marked;
    SetState(EngineWaiting);
    return result;
  }

  char text[8];
  MoveToText(text, best);
  result.Best = best;
  result.Score = score;
  // The position after the move: the game's own when the move is played, else a copy.
  Position copy;
  if (play) {
    PlayMove(best);
  } else {
    copy = Game_;
    UndoRecord undo;
    MakeMove(copy, best, undo);
  }
  Position& after = play ? Game_ : copy;
  LogFormat("move %s\tscore: %d", text, score);
  // How the game ends with the move: the opponent is to move now.
  Move replies[MaxMoves];
  const int replyCount = LegalMoves(after, replies);  // makes and takes back each reply
  // Only the board says the game is over: a mate score read from the table may belong to
  // another distance from the root (a search on the opponent's time stored it), and a claim
  // that is not true loses the game.
  if (replyCount == 0 && InCheck(after)) {
    result.End = GameEnd::Mate;
  } else if (score <= MateThreshold) {
    result.End = EndOfMarker(DetectDraw(after, 2));
  }
  // The reply the search expects: the second move of the best line it reported last, else the
  // table's move.
  const Move* line = search.LastLine();
  Move ponder = line[0] == best ? line[1] : 0;
  if (ponder == 0) {
    const TTSlot* slot = Table_.Probe(after);
    ponder = slot ? SlotMove(*slot) : 0;
  }
  for (int i = 0; i < replyCount && !result.Ponder; ++i)
    if (replies[i] == ponder) result.Ponder = ponder;
  SetState(EngineWaiting);
  return result;
}

Move Engine::PonderCandidate() const {
  const Move reply = Settings_.PonderEnabled ? ExpectedReply() : Move(0);
  if (reply == 0) LogLine("- NO ponder move");
  return reply;
}

void Engine::StartPondering(Move reply, const SearchLimits& limits) {
  StopIfRunning();
  Pondered_ = reply;
  Position pos = Game_;
  UndoRecord undo;  // the search's board starts afresh from the game's at the next search
  MakeMove(pos, reply, undo);
  SetState(EnginePondering);
  SearchLimits ponder = limits;
  ponder.Ponder = true;
  StartSearch(pos, ponder);
  char text[8];
  MoveToText(text, reply);
  LogFormat("-ponder move: %s", text);
}

void Engine::StartPonderSearch(const SearchLimits& limits) {
  StopIfRunning();
  SetState(EnginePondering);
  SearchLimits ponder = limits;
  ponder.Ponder = true;
  StartSearch(Game_, ponder);
}
