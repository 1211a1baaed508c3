// The root of the search: iterative deepening with aspiration windows, the root move list,
// the principal variation read back from the table, and the search's log lines.
#include <cstdio>
#include <cstring>
#include <utility>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "base/log.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/ordering.h"

namespace {

constexpr int AspirationWindow = 30;

// Whether a move read from the table can be made in the current position. The table
// compares only part of the key, so a slot may hold another position's move; making such a
// move would corrupt the board.
bool TableMoveFits(const Position& pos, Move m) {
  const int kind = MoveKindOf(m), from = MoveFrom(m), to = MoveTo(m);
  if (IsCastleKind(kind)) {
    switch (m) {
      case WhiteShortCastle:
        return pos.SideToMove == White && (pos.CastleRights & CastleWhiteShort) && pos.Board[E1] == WhiteKing &&
               pos.Board[H1] == WhiteRook && !pos.Board[F1] && !pos.Board[G1];
      case WhiteLongCastle:
        return pos.SideToMove == White && (pos.CastleRights & CastleWhiteLong) && pos.Board[E1] == WhiteKing &&
               pos.Board[A1] == WhiteRook && !pos.Board[B1] && !pos.Board[C1] && !pos.Board[D1];
      case BlackShortCastle:
        return pos.SideToMove == Black && (pos.CastleRights & CastleBlackShort) && pos.Board[E8] == BlackKing &&
               pos.Board[H8] == BlackRook && !pos.Board[F8] && !pos.Board[G8];
      case BlackLongCastle:
        return pos.SideToMove == Black && (pos.CastleRights & CastleBlackLong) && pos.Board[E8] == BlackKing &&
               pos.Board[A8] == BlackRook && !pos.Board[B8] && !pos.Board[C8] && !pos.Board[D8];
      default:
        return false;
    }
  }
  if (!IsMovePseudoLegal(pos, m)) return false;
  // A pawn that reaches the last rank must promote (the validity test accepts the plain word).
  const bool lastRank = RowOf(to) == RowOf(A8) || RowOf(to) == RowOf(A1);
  if (pos.Board[from] <= BlackPawn && lastRank && !IsPromotionKind(kind)) return false;
  return true;
}

bool InfoWanted() { return ReportSearchInfo && SearchInfoWanted.load(std::memory_order_relaxed); }

// Appends text, never past end (which keeps room for the terminator).
char* Append(char* buffer, char* end, const char* text) {
  while (*text && buffer + 1 < end) *buffer++ = *text++;
  if (buffer < end) *buffer = 0;
  return buffer;
}

}  // namespace

// Whether the running search must stop now. The first iteration always completes unless the
// stop is one at once.
bool SearchThread::StopRequested() {
  if (NodeCount >= Limits.Nodes || NodeCount >= NodeCap) StopFlag.store(StopAtOnce, std::memory_order_relaxed);
  const uint8_t stop = StopFlag.load(std::memory_order_relaxed);
  return stop == StopAtOnce || (stop != NoStop && IterationDepth > FirstIterationDepth);
}

bool SearchThread::IsAllowedRootMove(Move move) const {
  if (Limits.RootMoveCount == 0) return true;
  for (int i = 0; i < Limits.RootMoveCount; ++i)
    if (Limits.RootMoves[i] == move) return true;
  return false;
}

// The table's entry for the root when the search may use it: one naming a move outside the
// allowed root moves says nothing about the moves the search may choose from.
const TTSlot* SearchThread::ProbeRootEntry() {
  const TTSlot* slot = ProbeTT(Pos);
  return slot && IsAllowedRootMove(SlotMove(*slot)) ? slot : nullptr;
}

// Drops the generated root moves that are not allowed; returns the new end of the list.
ScoredMove* SearchThread::KeepAllowedRootMoves(ScoredMove* list, ScoredMove* end) const {
  ScoredMove* kept = list;
  for (ScoredMove* p = list; p < end; ++p)
    if (IsAllowedRootMove(MoveOf(*p))) *kept++ = *p;
  return kept;
}

// Root probe: like the node probe, but a mate score found in the table never ends the
// iteration (the root must produce its move), and the window is left alone while a failed
// iteration is searched again. Returns true with score when the iteration ends at once.
bool SearchThread::ProbeRoot(PlyRecord& r, int depth, int& alpha, int& beta, int& score) {
  const TTSlot* slot = ProbeRootEntry();
  if (!slot) {
    r.TTDepth = 0;
    r.HashMove = 0;
    return false;
  }
  const int slotDepth = SlotDepth(*slot);
  r.TTDepth = uint8_t(slotDepth);
  if (slotDepth >= depth && SlotGeneration(*slot) != 0) {
    const int t = SlotScore(*slot);
    r.TTScore = int16_t(t);
    const uint32_t bound = SlotBound(*slot);
    if (bound == BoundExact || (bound == BoundLower && t >= beta) || (bound == BoundUpper && t <= alpha)) {
      if (t < MateThreshold) {
        score = t;
        return true;
      }
      return false;  // keep the hash move of the previous iteration
    }
    const bool settled = RootFailState.load(std::memory_order_relaxed) == 0;
    if (bound == BoundLower) {
      if (t > alpha && settled) alpha = t;
    } else if (t < beta && settled) {
      beta = t;
    }
  }
  r.HashMove = SlotMove(*slot);
  return false;
}

// Hands a report to the layers above and keeps the start of its line.
void SearchThread::Report(SearchInfo& info) {
  info.RootKey = Pos.HashKey;
  LastLine_[0] = info.PvLength > 0 ? info.Pv[0] : 0;
  LastLine_[1] = info.PvLength > 1 ? info.Pv[1] : 0;
  ReportSearchInfo(info);
}

// Tells the layers above about a new best root move: its line is the move and, after it, the
// table's line. The board and the table come back unchanged.
void SearchThread::ReportNewBest(PlyRecord& r, Move m, int score) {
  SearchInfo info;
  info.Depth = int(IterationDepth);
  info.Score = score;
  info.Nodes = NodeCount;
  info.Pv[0] = m;
  info.PvLength = 1;
  if (Current + 1 < Plies + PlyRecordCount) {
    SaveUndoState(Pos, r.Undo);
    MakeMove(Pos, m, r.Undo);
    Current = &r + 1;
    info.PvLength += CollectPrincipalVariation(info.Pv + 1, MaxPvLength - 1);
    Current = &r;
    UnmakeMove(Pos, m, r.Undo);
  }
  Report(info);
}

// After an iteration: the table's line from the root.
void SearchThread::ReportIteration(int score) {
  SearchInfo info;
  info.Depth = int(IterationDepth);
  info.Score = score;
  info.Nodes = NodeCount;
  info.PvLength = CollectPrincipalVariation(info.Pv, MaxPvLength);
  Report(info);
}

int SearchThread::RootSearch(int alpha, int beta) {
  PlyRecord& r = Plies[0];
  PlyRecord& child = Plies[1];
  const int depth = int(IterationDepth);
  const int s = Pos.SideToMove;
  int score;
  if (ProbeRoot(r, depth, alpha, beta, score)) return score;

  int best = NoScore;
  uint32_t bound = BoundUpper;
  ScoredMove* bestEntry = nullptr;
  const bool inCheck = r.Check.Checkers != 0;
  if (!r.ListEnd) {
    r.ListEnd = MoveGenTable[(inCheck ? GenEvasions : GenAll) + s](Pos, RootList(), r.Check);
    if (Limits.RootMoveCount) r.ListEnd = KeepAllowedRootMoves(RootList(), r.ListEnd);
    SaveUndoState(Pos, r.Undo);
  }
  ScoredMove* const end = r.ListEnd;
  RescoreAlphaBeta(r, RootList(), end);
  const bool infoWanted = InfoWanted();
  Progress.Depth.store(uint32_t(depth), std::memory_order_relaxed);
  Progress.MoveCount.store(uint32_t(end - RootList()), std::memory_order_relaxed);

  TwoPhasePicker picker(RootList());
  for (r.ListCursor = RootList(); r.ListCursor < end; ++r.ListCursor) {
    picker.Pick(r, MoveHistory[s]);
    const Move m = MoveOf(*r.ListCursor);
    Progress.MovesSearched.store(uint32_t(r.ListCursor - RootList()), std::memory_order_relaxed);
    Progress.CurrentMove.store(m, std::memory_order_relaxed);
    Progress.Nodes.store(NodeCount, std::memory_order_relaxed);
    MakeMove(Pos, m, r.Undo);
    PrefetchTT(Pos);
    int v;
    if (KingLeftInCheck(Pos, m, s)) {
      v = NoScore;
    } else if (DetectDraw(Pos, 2) != 0) {
      v = 0;
    } else {
      Current = &child;
      child.ListEnd = nullptr;
      if (bound == BoundExact) {
        v = -AlphaBeta(depth - 1, 1, -alpha - 1, -alpha, true);
        if (v > alpha && v < beta) v = -AlphaBeta(depth - 1, 1, -beta, -alpha, true);
      } else {
        v = -AlphaBeta(depth - 1, 1, -beta, -alpha, true);
      }
      Current = &r;
    }
    UnmakeMove(Pos, m, r.Undo);
    if (StopRequested()) {
      // Stopped inside the first iteration: its best move so far is all there is.
      if (depth <= 2 && bestEntry) std::swap(*bestEntry, RootList()[0]);
      return best;
    }
    *r.ListCursor = MakeScored(m, v);
    if (v > best) {
      best = v;
      bestEntry = r.ListCursor;
      if (v > alpha && infoWanted && bestEntry != RootList()) ReportNewBest(r, m, v);
      if (v > alpha) {
        if (v >= beta) {
          if (IsKillerKind(m)) UpdateKillers(r, m);
          MoveHistory[s][m & HistoryIndexBits] += uint32_t(depth * depth);
          StoreTT(Pos, m, v, depth, BoundLower);
          std::swap(*bestEntry, RootList()[0]);
          return v;
        }
        alpha = v;
        bound = BoundExact;
      }
    }
  }

  if (best != NoScore) {
    StoreTT(Pos, MoveOf(*bestEntry), best, depth, bound);
    std::swap(*bestEntry, RootList()[0]);
    return best;
  }
  if (!inCheck) {
    RootList()[0] = MakeScored(ResultStalemate, 0);
    StoreTT(Pos, ResultStalemate, 0, depth, BoundExact);
    return 0;
  }
  RootList()[0] = MakeScored(ResultMate, -MateScore);
  StoreTT(Pos, ResultMate, -MateScore, depth, BoundExact);
  return -MateScore;
}

// Makes a move read from the table with r as its record, when it fits the position and does not
// leave the mover's king attacked; otherwise leaves the position as it was and returns false.
bool SearchThread::MakeTableMove(Move m, PlyRecord& r) {
  if (!TableMoveFits(Pos, m)) return false;
  const int mover = Pos.SideToMove;
  SaveUndoState(Pos, r.Undo);
  MakeMove(Pos, m, r.Undo);
  if (!KingLeftInCheck(Pos, m, mover)) return true;
  UnmakeMove(Pos, m, r.Undo);
  return false;
}

int SearchThread::CollectPrincipalVariation(Move* moves, int max) {
  PlyRecord* const first = Current;
  int n = 0;
  while (n < max && Current < Plies + PlyRecordCount - 1) {
    const TTSlot* slot = ProbeTT(Pos);
    if (!slot) break;
    const Move m = SlotMove(*slot);
    if (MoveKindOf(m) == KindResult || !MakeTableMove(m, *Current)) break;
    moves[n++] = m;
    ++Current;
  }
  for (int i = n - 1; i >= 0; --i) {
    --Current;
    UnmakeMove(Pos, moves[i], Current->Undo);
  }
  Current = first;
  return n;
}

char* SearchThread::FormatPrincipalVariation(char* buffer, char* bufferEnd, int n) {
  if (buffer >= bufferEnd) return buffer;
  *buffer = 0;
  if (n <= 0) return buffer;
  const TTSlot* slot = ProbeTT(Pos);
  if (!slot) return Append(buffer, bufferEnd, "NOE ");
  const Move m = SlotMove(*slot);
  if (MoveKindOf(m) == KindResult) {
    switch (m) {
      case ResultMate: return Append(buffer, bufferEnd, "# ");
      case ResultStalemate: return Append(buffer, bufferEnd, "1/2 - 1/2 (stalemate)");
      case ResultRepetition: return Append(buffer, bufferEnd, "1/2 - 1/2 (repetition)");
      case NullMoveMarker: return Append(buffer, bufferEnd, "NULL");
      default: return Append(buffer, bufferEnd, "ERROR");
    }
  }
  // Room for a move, its blank and the terminator; and a record for the move.
  if (bufferEnd - buffer < 7 || Current >= Plies + PlyRecordCount - 1) return buffer;
  PlyRecord& r = *Current;
  if (!MakeTableMove(m, r)) return Append(buffer, bufferEnd, "ERROR");
  buffer = MoveToText(buffer, m);
  *buffer++ = ' ';
  *buffer = 0;
  Current = &r + 1;
  buffer = FormatPrincipalVariation(buffer, bufferEnd, n - 1);
  Current = &r;
  UnmakeMove(Pos, m, r.Undo);
  return buffer;
}

Move SearchThread::Think() {
  if (Limits.Style == SearchStyle::Strong) return ThinkStrong();
  Current = Plies;
  LastLine_[0] = LastLine_[1] = 0;
  NodeCount = 0;
  Progress.Nodes.store(0, std::memory_order_relaxed);
  PlyRecord& root = Plies[0];
  if (const Move draw = DetectDraw(Pos, 2)) {
    RootList()[0] = MakeScored(draw, 0);
    return draw;
  }
  CheckCount[0] = CheckCount[1] = 0;
  RootList()[0] = MakeScored(0, ScoreOf(RootList()[0]));
  root.ListEnd = nullptr;
  IterationDepth = FirstIterationDepth;
  int alpha = -MateScore, beta = MateScore;

  // Start from what the table knows about the root: a deep exact entry lets the search begin
  // at its depth with a narrow window. Book entries carry no score and are only a first answer.
  if (const TTSlot* slot = ProbeRootEntry()) {
    const int t = SlotScore(*slot);
    if (SlotDepth(*slot) >= 2 && SlotGeneration(*slot) != 0) {
      switch (SlotBound(*slot)) {
        case BoundExact:
          alpha = t - AspirationWindow;
          beta = t + AspirationWindow;
          IterationDepth = uint32_t(SlotDepth(*slot));
          break;
        case BoundLower:
          if (t > -MateScore) alpha = t;
          break;
        default:
          if (t < MateScore) beta = t;
          break;
      }
    }
    RootList()[0] = MakeScored(SlotMove(*slot), t);
    if (MoveRepeats(Pos, SlotMove(*slot)) > 0) IterationDepth = FirstIterationDepth;
    if (alpha > MateThreshold) {
      beta = MateScore;
      IterationDepth = FirstIterationDepth;
    }
  }

  char text[1024 + 64];
  char* p = text + std::snprintf(text, 64, "-FEN:\t");
  PositionToFen(Pos, p);
  LogLine(text);
  ComputeCheckInfo(Pos, root.Check);

  char line[1024 + 64];
  // Any depth limit runs the first iteration: the search must produce its move.
  const uint32_t lastDepth = Limits.Depth > FirstIterationDepth ? Limits.Depth : FirstIterationDepth;
  while (IterationDepth <= lastDepth) {
    int v = RootSearch(alpha, beta);
    if (v <= alpha || v >= beta) {
      int low, high;
      if (v <= alpha) {
        RootFailState.store(-1, std::memory_order_relaxed);
        low = -MateScore;
        high = v + 1;
      } else {
        RootFailState.store(1, std::memory_order_relaxed);
        low = v - 1;
        high = MateScore - 1;
      }
      v = RootSearch(low, high);
      if (v <= low || v >= high) v = RootSearch(-MateScore, MateScore - 1);
      RootFailState.store(0, std::memory_order_relaxed);
    }
    if (StopRequested() || MoveOf(RootList()[0]) == ResultStalemate) break;
    if (InfoWanted()) ReportIteration(v);
    if (PonderSearch.load(std::memory_order_relaxed)) LogLine("-PONDER:");
    const int depth = int(IterationDepth);
    int len = std::snprintf(line, 64, "-E: %d:\t%d\t", depth, v);
    FormatPrincipalVariation(line + len, line + sizeof line, depth);
    LogLine(line);
    if (v <= depth - MateScore || v >= MateScore - depth) {
      LogFormat("--- MATE: %d", v);
      break;
    }
    ++IterationDepth;
    alpha = v - AspirationWindow;
    beta = v + AspirationWindow;
  }

  // The answer is the table's root entry: it holds the last iteration that stored one, also
  // when the running iteration was cut short.
  if (const TTSlot* slot = ProbeRootEntry()) {
    if (SlotMove(*slot) != MoveOf(RootList()[0])) LogLine("-E: DIFFERENT MOVE");
    RootList()[0] = MakeScored(SlotMove(*slot), SlotScore(*slot));
    LogFormat("-***HT: %d", SlotScore(*slot));
  } else {
    LogLine("**************************************************** WARNING "
            "*****************************************************************");
  }
  return MoveOf(RootList()[0]);
}
