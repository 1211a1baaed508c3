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
bool TableMoveFits(Move m) {
  const int kind = MoveKindOf(m), from = MoveFrom(m), to = MoveTo(m);
  if (IsCastleKind(kind)) {
    switch (m) {
      case WhiteShortCastle:
        return SideToMove == White && (CastleRights & CastleWhiteShort) && Board[E1] == WhiteKing &&
               Board[H1] == WhiteRook && !Board[F1] && !Board[G1];
      case WhiteLongCastle:
        return SideToMove == White && (CastleRights & CastleWhiteLong) && Board[E1] == WhiteKing &&
               Board[A1] == WhiteRook && !Board[B1] && !Board[C1] && !Board[D1];
      case BlackShortCastle:
        return SideToMove == Black && (CastleRights & CastleBlackShort) && Board[E8] == BlackKing &&
               Board[H8] == BlackRook && !Board[F8] && !Board[G8];
      case BlackLongCastle:
        return SideToMove == Black && (CastleRights & CastleBlackLong) && Board[E8] == BlackKing &&
               Board[A8] == BlackRook && !Board[B8] && !Board[C8] && !Board[D8];
      default:
        return false;
    }
  }
  if (!IsMovePseudoLegal(m)) return false;
  // A pawn that reaches the last rank must promote (the validity test accepts the plain word).
  const bool lastRank = RowOf(to) == RowOf(A8) || RowOf(to) == RowOf(A1);
  if (Board[from] <= BlackPawn && lastRank && !IsPromotionKind(kind)) return false;
  return true;
}

// The table's entry for the root when the search may use it: one naming a move outside the
// allowed root moves says nothing about the moves the search may choose from.
const TTSlot* ProbeRootEntry() {
  const TTSlot* slot = ProbeTT();
  return slot && IsAllowedRootMove(SlotMove(*slot)) ? slot : nullptr;
}

// Drops the generated root moves that are not allowed; returns the new end of the list.
ScoredMove* KeepAllowedRootMoves(ScoredMove* list, ScoredMove* end) {
  ScoredMove* kept = list;
  for (ScoredMove* p = list; p < end; ++p)
    if (IsAllowedRootMove(MoveOf(*p))) *kept++ = *p;
  return kept;
}

// Root probe: like the node probe, but a mate score found in the table never ends the
// iteration (the root must produce its move), and the window is left alone while a failed
// iteration is searched again. Returns true with score when the iteration ends at once.
bool ProbeRoot(PlyRecord& r, int depth, int& alpha, int& beta, int& score) {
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

// Tells the layers above about a new best root move: its line is the move and, after it, the
// table's line. The board and the table come back unchanged.
void ReportNewBest(PlyRecord& r, Move m, int score) {
  SearchInfo info;
  info.Depth = int(IterationDepth);
  info.Score = score;
  info.Nodes = NodeCount;
  info.Pv[0] = m;
  info.PvLength = 1;
  if (CurrentRecord + 1 < PlyRecords + PlyRecordCount) {
    SaveUndoState(r);
    MakeMove(m, r);
    CurrentRecord = &r + 1;
    info.PvLength += CollectPrincipalVariation(info.Pv + 1, MaxPvLength - 1);
    CurrentRecord = &r;
    UnmakeMove(m, r);
  }
  ReportSearchInfo(info);
}

// After an iteration: the table's line from the root.
void ReportIteration(int score) {
  SearchInfo info;
  info.Depth = int(IterationDepth);
  info.Score = score;
  info.Nodes = NodeCount;
  info.PvLength = CollectPrincipalVariation(info.Pv, MaxPvLength);
  ReportSearchInfo(info);
}

// How many of the moves from list to end are legal: the status counts only those. The board
// comes back as it was.
uint32_t CountLegalMoves(PlyRecord& r, const ScoredMove* list, const ScoredMove* end) {
  const int mover = int(SideToMove);
  uint32_t count = 0;
  for (const ScoredMove* p = list; p < end; ++p) {
    const Move m = MoveOf(*p);
    MakeMove(m, r);
    if (!KingLeftInCheck(m, mover)) ++count;
    UnmakeMove(m, r);
  }
  return count;
}

bool InfoWanted() { return ReportSearchInfo && SearchInfoWanted.load(std::memory_order_relaxed); }

// Appends text, never past end (which keeps room for the terminator).
char* Append(char* buffer, char* end, const char* text) {
  while (*text && buffer + 1 < end) *buffer++ = *text++;
  if (buffer < end) *buffer = 0;
  return buffer;
}

}  // namespace

int RootSearch(int alpha, int beta) {
  PlyRecord& r = PlyRecords[0];
  PlyRecord& child = PlyRecords[1];
  const int depth = int(IterationDepth);
  const int s = SideToMove;
  int score;
  if (ProbeRoot(r, depth, alpha, beta, score)) return score;

  int best = NoScore;
  uint32_t bound = BoundUpper;
  ScoredMove* bestEntry = nullptr;
  const bool inCheck = r.Check.Checkers != 0;
  if (!r.ListEnd) {
    r.ListEnd = MoveGenTable[(inCheck ? GenEvasions : GenAll) + s](RootList, r.Check);
    if (AllowedRootMoveCount) r.ListEnd = KeepAllowedRootMoves(RootList, r.ListEnd);
    SaveUndoState(r);
    Progress.MoveCount.store(CountLegalMoves(r, RootList, r.ListEnd), std::memory_order_relaxed);
  }
  ScoredMove* const end = r.ListEnd;
  RescoreAlphaBeta(r, RootList, end);
  const bool infoWanted = InfoWanted();
  Progress.Depth.store(uint32_t(depth), std::memory_order_relaxed);
  uint32_t searched = 0;  // legal moves begun before the current one

  TwoPhasePicker picker(RootList);
  for (r.ListCursor = RootList; r.ListCursor < end; ++r.ListCursor) {
    picker.Pick(r);
    const Move m = MoveOf(*r.ListCursor);
    Progress.Nodes.store(NodeCount, std::memory_order_relaxed);
    MakeMove(m, r);
    PrefetchTT();
    const bool legal = !KingLeftInCheck(m, s);
    if (legal) {
      Progress.MovesSearched.store(searched++, std::memory_order_relaxed);
      Progress.CurrentMove.store(m, std::memory_order_relaxed);
    }
    int v;
    if (!legal) {
      v = NoScore;
    } else if (DetectDraw(2) != 0) {
      v = 0;
    } else {
      CurrentRecord = &child;
      child.ListEnd = nullptr;
      if (bound == BoundExact) {
        v = -AlphaBeta(depth - 1, 1, -alpha - 1, -alpha, true);
        if (v > alpha && v < beta) v = -AlphaBeta(depth - 1, 1, -beta, -alpha, true);
      } else {
        v = -AlphaBeta(depth - 1, 1, -beta, -alpha, true);
      }
      CurrentRecord = &r;
    }
    UnmakeMove(m, r);
    if (StopRequested()) {
      // Stopped inside the first iteration: its best move so far is all there is.
      if (depth <= 2 && bestEntry) std::swap(*bestEntry, RootList[0]);
      return best;
    }
    *r.ListCursor = MakeScored(m, v);
    if (v > best) {
      best = v;
      bestEntry = r.ListCursor;
      if (v > alpha && infoWanted && bestEntry != RootList) ReportNewBest(r, m, v);
      if (v > alpha) {
        if (v >= beta) {
          if (IsKillerKind(m)) UpdateKillers(r, m);
          MoveHistory[s][m & HistoryIndexBits] += uint32_t(depth * depth);
          StoreTT(m, v, depth, BoundLower);
          std::swap(*bestEntry, RootList[0]);
          return v;
        }
        alpha = v;
        bound = BoundExact;
      }
    }
  }

  if (best != NoScore) {
    StoreTT(MoveOf(*bestEntry), best, depth, bound);
    std::swap(*bestEntry, RootList[0]);
    return best;
  }
  if (!inCheck) {
    RootList[0] = MakeScored(ResultStalemate, 0);
    StoreTT(ResultStalemate, 0, depth, BoundExact);
    return 0;
  }
  RootList[0] = MakeScored(ResultMate, -MateScore);
  StoreTT(ResultMate, -MateScore, depth, BoundExact);
  return -MateScore;
}

bool IsAllowedRootMove(Move move) {
  if (AllowedRootMoveCount == 0) return true;
  for (int i = 0; i < AllowedRootMoveCount; ++i)
    if (AllowedRootMoves[i] == move) return true;
  return false;
}

int MoveRepeats(Move m) {
  if (MoveKindOf(m) != KindQuiet) return 0;
  const int from = MoveFrom(m), to = MoveTo(m);
  const PieceCode p = Board[from];
  if (p <= BlackPawn) return 0;  // pawn moves (and an empty square) never repeat
  const uint64_t key = HashKey ^ ZobristKeys[p][from] ^ ZobristKeys[p][to];
  const int counter = HistoryPtr->Reversible + 1;
  if (counter < 4) return 0;
  if (counter > 99) return 2;
  if (counter > 75) return 1;
  // Positions with the same side to move as after m: 1, 3, 5, ... half-moves back.
  int i = int(HistoryPtr - GameHistory) - 1;
  if (i < 0) return 0;
  int n = GameHistory[i].Reversible;
  int count = 0;
  for (;;) {
    if (GameHistory[i].Key == key && ++count == 2) return 2;
    n -= 2;
    i -= 2;
    if (n < 0 || i < 0) return count;
  }
}

namespace {

// Makes a move read from the table with r as its record, when it fits the position and does not
// leave the mover's king attacked; otherwise leaves the position as it was and returns false.
bool MakeTableMove(Move m, PlyRecord& r) {
  if (!TableMoveFits(m)) return false;
  const int mover = SideToMove;
  SaveUndoState(r);
  MakeMove(m, r);
  if (!KingLeftInCheck(m, mover)) return true;
  UnmakeMove(m, r);
  return false;
}

}  // namespace

int CollectPrincipalVariation(Move* moves, int max) {
  PlyRecord* const first = CurrentRecord;
  int n = 0;
  while (n < max && CurrentRecord < PlyRecords + PlyRecordCount - 1) {
    const TTSlot* slot = ProbeTT();
    if (!slot) break;
    const Move m = SlotMove(*slot);
    if (MoveKindOf(m) == KindResult || !MakeTableMove(m, *CurrentRecord)) break;
    moves[n++] = m;
    ++CurrentRecord;
  }
  for (int i = n - 1; i >= 0; --i) {
    --CurrentRecord;
    UnmakeMove(moves[i], *CurrentRecord);
  }
  CurrentRecord = first;
  return n;
}

char* FormatPrincipalVariation(char* buffer, char* bufferEnd, int n) {
  if (buffer >= bufferEnd) return buffer;
  *buffer = 0;
  if (n <= 0) return buffer;
  const TTSlot* slot = ProbeTT();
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
  if (bufferEnd - buffer < 7 || CurrentRecord >= PlyRecords + PlyRecordCount - 1) return buffer;
  PlyRecord& r = *CurrentRecord;
  if (!MakeTableMove(m, r)) return Append(buffer, bufferEnd, "ERROR");
  buffer = MoveToText(buffer, m);
  *buffer++ = ' ';
  *buffer = 0;
  CurrentRecord = &r + 1;
  buffer = FormatPrincipalVariation(buffer, bufferEnd, n - 1);
  CurrentRecord = &r;
  UnmakeMove(m, r);
  return buffer;
}

Move Think() {
  CurrentRecord = PlyRecords;
  NodeCount = 0;
  Progress.Nodes.store(0, std::memory_order_relaxed);
  PlyRecord& root = PlyRecords[0];
  if (const Move draw = DetectDraw(2)) {
    RootList[0] = MakeScored(draw, 0);
    return draw;
  }
  CheckCount[0] = CheckCount[1] = 0;
  RootList[0] = MakeScored(0, ScoreOf(RootList[0]));
  root.ListEnd = nullptr;
  IterationDepth = 2;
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
    RootList[0] = MakeScored(SlotMove(*slot), t);
    if (MoveRepeats(SlotMove(*slot)) > 0) IterationDepth = 2;
    if (alpha > MateThreshold) {
      beta = MateScore;
      IterationDepth = 2;
    }
  }

  char text[1024 + 64];
  char* p = text + std::snprintf(text, 64, "-FEN:\t");
  PositionToFen(p);
  LogLine(text);
  ComputeCheckInfo(root);

  char line[1024 + 64];
  // A depth limit below the first iteration still gets that iteration: the answer must come
  // from a search.
  uint32_t deepest = MaxDepth.load(std::memory_order_relaxed);
  if (deepest < 2) deepest = 2;
  while (IterationDepth <= deepest) {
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
    if (StopRequested() || MoveOf(RootList[0]) == ResultStalemate) break;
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
    if (SlotMove(*slot) != MoveOf(RootList[0])) LogLine("-E: DIFFERENT MOVE");
    RootList[0] = MakeScored(SlotMove(*slot), SlotScore(*slot));
    LogFormat("-***HT: %d", SlotScore(*slot));
  } else {
    LogLine("**************************************************** WARNING "
            "*****************************************************************");
  }
  return MoveOf(RootList[0]);
}
