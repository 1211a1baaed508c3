// The strong style's search: iterative deepening with aspiration windows over a principal-variation
// search and a quiescence search. Its answer, reports and stops follow the classic search's
// conventions: the best move and score end in RootList()[0], reports go through Report(), and the
// first iteration always completes unless the stop is one at once.
#include "search/strong_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "base/tables.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "eval/strong_eval.h"
#include "movegen/movegen.h"
#include "movegen/scores.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/tt.h"

using namespace strong;

namespace {

// ---------------------------------------------------------------------------------------------
// Sliding attacks under any occupancy (the exchange needs pieces taken off the board).

// Directions as (row step, file step): the first four are a rook's, the last four a bishop's.
constexpr int Directions[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
// Whether the direction runs towards higher bits (square s is bit 63 - s).
constexpr bool TowardsHighBits(int d) { return 8 * Directions[d][0] + Directions[d][1] < 0; }
// The squares from each square to the board's edge in each direction.
struct RayTable {
  Bitboard Of[8][64];
  constexpr RayTable() : Of{} {
    for (int d = 0; d < 8; ++d)
      for (int s = 0; s < 64; ++s)
        for (int r = RowOf(s) + Directions[d][0], f = FileOf(s) + Directions[d][1]; r >= 0 && r < 8 && f >= 0 && f < 8;
             r += Directions[d][0], f += Directions[d][1])
          Of[d][s] |= SquareBit(SquareOf(f, r));
  }
};
constexpr RayTable Rays;

int LmrTable[64][64];
int LmrCaptureTable[64][64];
std::once_flag TablesOnce;

void InitStrongTables() {
  for (int depth = 1; depth < 64; ++depth)
    for (int moves = 1; moves < 64; ++moves) {
      const double l = std::log(double(depth)) * std::log(double(moves));
      LmrTable[depth][moves] = int(LmrBase / 100.0 + l * 100.0 / LmrDivisor);
      LmrCaptureTable[depth][moves] = int(LmrCaptureBase / 100.0 + l * 100.0 / LmrCaptureDivisor);
    }
}

inline Bitboard RayAttacks(int d, int s, Bitboard occupied) {
  const Bitboard ray = Rays.Of[d][s];
  const Bitboard blockers = ray & occupied;
  if (!blockers) return ray;
  const int bit = TowardsHighBits(d) ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
  return ray ^ Rays.Of[d][63 - bit];
}
inline Bitboard RookAttacksWith(int s, Bitboard occupied) {
  return RayAttacks(0, s, occupied) | RayAttacks(1, s, occupied) | RayAttacks(2, s, occupied) |
         RayAttacks(3, s, occupied);
}
inline Bitboard BishopAttacksWith(int s, Bitboard occupied) {
  return RayAttacks(4, s, occupied) | RayAttacks(5, s, occupied) | RayAttacks(6, s, occupied) |
         RayAttacks(7, s, occupied);
}

// ---------------------------------------------------------------------------------------------
// Move classes.

inline bool IsCaptureMove(Move m) {
  const int kind = MoveKindOf(m);
  return kind == KindCapture || kind == KindEnPassant || (kind >= KindCapturePromoQueen && kind <= KindCapturePromoBishop);
}
inline bool IsQuietMove(Move m) { return !IsCaptureMove(m) && !IsPromotionKind(MoveKindOf(m)); }
inline bool IsUnderPromotion(Move m) {
  const int kind = MoveKindOf(m);
  return IsPromotionKind(kind) && kind != KindPromoQueen && kind != KindCapturePromoQueen;
}
// The piece a move captures (en passant: a pawn of the other colour).
inline PieceCode CapturedPiece(const Position& pos, Move m) {
  if (MoveKindOf(m) == KindEnPassant) return PawnOf(pos.SideToMove ^ 1);
  return pos.Board[MoveTo(m)];
}
inline PieceCode PromotedPiece(int side, Move m) {
  static constexpr PieceCode byKind[4] = {WhiteQueen, WhiteKnight, WhiteRook, WhiteBishop};
  const int kind = MoveKindOf(m);
  return CodeOf(byKind[(kind - KindPromoQueen) & 3], side);
}

// The squares attacking s under occupied, both colours, kings included.
inline Bitboard AttackersTo(const Position& pos, int s, Bitboard occupied) {
  const Bitboard diagonal = pos.PieceBB[WhiteBishop] | pos.PieceBB[BlackBishop] | pos.PieceBB[WhiteQueen] |
                            pos.PieceBB[BlackQueen];
  const Bitboard straight = pos.PieceBB[WhiteRook] | pos.PieceBB[BlackRook] | pos.PieceBB[WhiteQueen] |
                            pos.PieceBB[BlackQueen];
  const Bitboard kings = SquareMask[pos.KingSquare[White]] | SquareMask[pos.KingSquare[Black]];
  return (BlackPawnAttacks[s] & pos.PieceBB[WhitePawn]) | (WhitePawnAttacks[s] & pos.PieceBB[BlackPawn]) |
         (KnightAttacks[s] & (pos.PieceBB[WhiteKnight] | pos.PieceBB[BlackKnight])) | (KingAttacks[s] & kings) |
         (BishopAttacksWith(s, occupied) & diagonal) | (RookAttacksWith(s, occupied) & straight);
}

inline int HistoryBonus(int depth) {
  const int b = HistoryBonusScale * depth * depth + HistoryBonusLinear * depth;
  return b < HistoryBonusMax ? b : HistoryBonusMax;
}
// Gravity: the counter moves towards HistoryMax (or -HistoryMax) the less room it has left.
inline void UpdateHistory(int16_t& entry, int bonus) {
  const int v = entry + bonus - entry * (bonus < 0 ? -bonus : bonus) / HistoryMax;
  entry = int16_t(v);
}

// Mate scores are stored relative to the node, not the root.
inline int ScoreToTable(int v, int ply) { return v >= MateBound ? v + ply : v <= -MateBound ? v - ply : v; }
inline int ScoreFromTable(int v, int ply) { return v >= MateBound ? v - ply : v <= -MateBound ? v + ply : v; }

inline bool IsBookSlot(const TTSlot& s) { return SlotGeneration(s) == 0; }

// Stores a result in the shared table with the same slot layout as the classic search: the
// position's own slot is refreshed; otherwise the slot least worth keeping (shallow, old) goes.
// A book entry (generation 0 with a move) of another position is never replaced.
void StoreStrong(const Position& pos, Move move, int score, int depth, uint32_t bound) {
  TTBucket& b = BucketOfPosition(pos);
  const uint32_t low = uint32_t(pos.HashKey), high = uint32_t(pos.HashKey >> 32);
  const int generation = SearchGeneration & TTGenerationBits;
  TTSlot* target = nullptr;
  for (TTSlot& s : b.Slot)
    if (((LoadWord(s.Word[0]) ^ low) & TTKeyBits) == 0 && LoadWord(s.Word[1]) == high) {
      target = &s;
      break;
    }
  if (target) {
    // Keep a deeper result of this search unless the new one is exact.
    if (bound != BoundExact && SlotGeneration(*target) == generation && SlotDepth(*target) > depth + 2) return;
    if (move == 0) move = SlotMove(*target);
  } else {
    int worst = 1 << 30;
    for (TTSlot& s : b.Slot) {
      if (IsBookSlot(s) && SlotMove(s) != 0) continue;
      const int age = (generation - SlotGeneration(s)) & TTGenerationBits;
      const int value = (LoadWord(s.Word[0]) == 0 && LoadWord(s.Word[1]) == 0) ? -1000 : SlotDepth(s) - 8 * age;
      if (value < worst) {
        worst = value;
        target = &s;
      }
    }
    if (!target) return;
  }
  MarkDirty();
  WriteWords(*target, (low & TTKeyBits) | move, high,
             (uint32_t(score + ScoreOffset) << TTScoreShift) | (uint32_t(generation) << TTGenerationShift) | bound |
                 uint32_t(depth & TTDepthBits));
}

}  // namespace

bool StrongSeeAtLeast(const Position& pos, Move move, int threshold) {
  const int kind = MoveKindOf(move);
  if (IsCastleKind(kind)) return threshold <= 0;
  const int from = MoveFrom(move), to = MoveTo(move);
  const int side = pos.SideToMove;
  int nextVictim = pos.Board[from];
  int balance = (IsCaptureMove(move) ? SeeValue[CapturedPiece(pos, move)] : 0) - threshold;
  if (IsPromotionKind(kind)) {
    nextVictim = PromotedPiece(side, move);
    balance += SeeValue[nextVictim] - SeeValue[WhitePawn];
  }
  if (balance < 0) return false;
  balance -= nextVictim >= WhiteKing ? 0 : SeeValue[nextVictim];
  if (balance >= 0) return true;

  Bitboard occupied = (pos.Occupied ^ SquareMask[from]) | SquareMask[to];
  if (kind == KindEnPassant) occupied ^= SquareMask[to + (side == White ? 8 : -8)];
  const Bitboard diagonal = pos.PieceBB[WhiteBishop] | pos.PieceBB[BlackBishop] | pos.PieceBB[WhiteQueen] |
                            pos.PieceBB[BlackQueen];
  const Bitboard straight = pos.PieceBB[WhiteRook] | pos.PieceBB[BlackRook] | pos.PieceBB[WhiteQueen] |
                            pos.PieceBB[BlackQueen];
  Bitboard attackers = AttackersTo(pos, to, occupied) & occupied;
  int colour = side ^ 1;
  for (;;) {
    const Bitboard mine = attackers & pos.ColorBB[colour];
    if (!mine) break;
    // The least valuable attacker: pawn, knight, bishop, rook, queen, then the king.
    int victim = CodeOf(WhiteKing, colour);
    Bitboard from_ = SquareMask[pos.KingSquare[colour]];
    for (int code = CodeOf(WhitePawn, colour); code <= WhiteQueen + 1; code += 2) {
      const Bitboard b = mine & pos.PieceBB[code];
      if (b) {
        victim = code;
        from_ = b & (0 - b);
        break;
      }
    }
    occupied ^= from_;
    if (victim <= BlackPawn || victim == WhiteBishop || victim == BlackBishop || victim == WhiteQueen || victim == BlackQueen)
      attackers |= BishopAttacksWith(to, occupied) & diagonal;
    if (victim == WhiteRook || victim == BlackRook || victim == WhiteQueen || victim == BlackQueen)
      attackers |= RookAttacksWith(to, occupied) & straight;
    attackers &= occupied;
    colour ^= 1;
    balance = -balance - 1 - SeeValue[victim];
    if (balance >= 0) {
      if (victim >= WhiteKing && (attackers & pos.ColorBB[colour])) colour ^= 1;
      break;
    }
  }
  return side != colour;
}

bool StrongGivesCheck(const Position& pos, Move move) {
  const int side = pos.SideToMove;
  const Bitboard king = SquareMask[pos.KingSquare[side ^ 1]];
  const int from = MoveFrom(move), to = MoveTo(move), kind = MoveKindOf(move);
  Bitboard occupied = (pos.Occupied ^ SquareMask[from]) | SquareMask[to];
  if (IsCastleKind(kind)) {
    // Only the rook can check, from its square beside the king.
    const int rookFrom = to > from ? to + 1 : to - 2, rookTo = to > from ? to - 1 : to + 1;
    occupied = (occupied ^ SquareMask[rookFrom]) | SquareMask[rookTo];
    return RookAttacksWith(rookTo, occupied) & king;
  }
  if (kind == KindEnPassant) occupied ^= SquareMask[to + (side == White ? 8 : -8)];
  const PieceCode piece = IsPromotionKind(kind) ? PromotedPiece(side, move) : pos.Board[from];
  Bitboard attacks = 0;
  switch (piece) {
    case WhitePawn: attacks = WhitePawnAttacks[to]; break;
    case BlackPawn: attacks = BlackPawnAttacks[to]; break;
    case WhiteKnight: case BlackKnight: attacks = KnightAttacks[to]; break;
    case WhiteBishop: case BlackBishop: attacks = BishopAttacksWith(to, occupied); break;
    case WhiteRook: case BlackRook: attacks = RookAttacksWith(to, occupied); break;
    case WhiteQueen: case BlackQueen: attacks = BishopAttacksWith(to, occupied) | RookAttacksWith(to, occupied); break;
    default: break;
  }
  if (attacks & king) return true;
  // A discovered check: an own slider behind the moving piece now sees the king.
  const int k = pos.KingSquare[side ^ 1];
  const Bitboard queens = pos.PieceBB[CodeOf(WhiteQueen, side)];
  const Bitboard diagonal = (pos.PieceBB[CodeOf(WhiteBishop, side)] | queens) & ~SquareMask[from];
  const Bitboard straight = (pos.PieceBB[CodeOf(WhiteRook, side)] | queens) & ~SquareMask[from];
  if (!((BishopRays[k] & diagonal) | (RookRays[k] & straight))) return false;
  return (BishopAttacksWith(k, occupied) & diagonal) || (RookAttacksWith(k, occupied) & straight);
}

void StrongState::Clear() {
  std::memset(History, 0, sizeof History);
  std::memset(CaptureHistory, 0, sizeof CaptureHistory);
  std::memset(Continuation, 0, sizeof Continuation);
  std::memset(CounterMove, 0, sizeof CounterMove);
  std::memset(Stack, 0, sizeof Stack);
  std::memset(EvalCache, 0, sizeof EvalCache);
}

void StrongStateDeleter::operator()(StrongState* state) {
  state->~StrongState();
  if (Memory.Address) ReleaseZeroed(Memory);
  else ::operator delete(state);
}

// ---------------------------------------------------------------------------------------------
// The search.

// A node's move list from begin to end: the lists of the nodes below it start at end, and the
// node's own start is free again when it returns.
struct ListGuard {
  ScoredMove*& Top;
  ScoredMove* Begin;
  ListGuard(ScoredMove*& top, ScoredMove* begin, ScoredMove* end) : Top(top), Begin(begin) { Top = end; }
  ~ListGuard() { Top = Begin; }
  ListGuard(const ListGuard&) = delete;
  ListGuard& operator=(const ListGuard&) = delete;
};

class StrongSearch {
 public:
  StrongSearch(SearchThread& thread, StrongState& state) : T(thread), S(state), Pos(thread.Pos) {}
  Move Run();

 private:
  int Search(int alpha, int beta, int depth, int ply, bool cutNode);
  int Quiesce(int alpha, int beta, int ply);
  bool Stopped();
  int Evaluate() {
    // The key leaves out the side to move: it is mixed in here.
    const uint64_t key = Pos.HashKey ^ (Pos.SideToMove == White ? 0 : 0x9E3779B97F4A7C15ULL);
    StrongState::CachedEval& entry = S.EvalCache[key & ((1u << EvalCacheBits) - 1)];
    const uint32_t check = uint32_t(key >> 32);
    if (entry.Key == check && check != 0) return entry.Score;
    int e = StrongEvaluate(Pos);
    e = e > EvalLimit ? EvalLimit : e < -EvalLimit ? -EvalLimit : e;
    entry.Key = check;
    entry.Score = e;
    return e;
  }
  void ScoreMoves(ScoredMove* begin, ScoredMove* end, int32_t* keys, int ply, Move hashMove, bool quiesce);
  static void PickBest(ScoredMove* cursor, ScoredMove* end, int32_t* keys);
  int16_t* ContinuationRow(PieceCode piece, int to) { return S.Continuation[piece * 64 + to]; }
  void UpdateQuietStats(int ply, Move best, int depth, const Move* quiets, int quietCount);
  void UpdatePv(int ply, Move m);
  int AspirationSearch(int depth, int lastScore);
  void KeepLine(StrongState::Line& line, int score) const;
  void ReportLine(int depth, const StrongState::Line& line, int number);
  bool IsRootMoveAllowed(Move m) const;
  bool MakeIfLegal(StrongPly& ss, Move m, PieceCode piece, int side);

  SearchThread& T;
  StrongState& S;
  Position& Pos;
  // Where the next node's move list starts: each node's list lies above its parent's.
  ScoredMove* ListTop = nullptr;
  bool Stop = false;
  int CompletedDepth = 0;
  int RootDepth = 0;
  Move RootBest = 0;
  int RootBestScore = NoScore;
  int16_t NoContinuation[13 * 64] = {};
};

// A root move the search may choose: among the front end's moves, if it named any, and not the
// move of a line already found in this iteration of a search showing several.
bool StrongSearch::IsRootMoveAllowed(Move m) const {
  return !(T.ExcludedCount && T.IsExcluded(m)) && T.IsAllowedRootMove(m);
}

// Whether the search must stop now: told to stop at once, its node budget spent, or told to stop
// once the first iteration has completed.
bool StrongSearch::Stopped() {
  if (Stop) return true;
  if (T.Nodes() >= T.NodeCheck) T.CheckNodeBudget();
  const uint8_t flag = T.Control->Stop.load(std::memory_order_relaxed);
  if (flag == StopAtOnce || (flag != NoStop && CompletedDepth >= FirstIterationDepth)) Stop = true;
  return Stop;
}

// Makes m (a move of piece by side) at this ply unless it leaves the king in check; a move made
// becomes the ply's current move and continuation row, and the child's table bucket is fetched.
bool StrongSearch::MakeIfLegal(StrongPly& ss, Move m, PieceCode piece, int side) {
  MakeMove(Pos, m, ss.Undo);
  if (KingLeftInCheck(Pos, m, side)) {
    UnmakeMove(Pos, m, ss.Undo);
    return false;
  }
  PrefetchTT(Pos);
  ss.CurrentMove = m;
  ss.Continuation = ContinuationRow(piece, MoveTo(m));
  return true;
}

void StrongSearch::ScoreMoves(ScoredMove* begin, ScoredMove* end, int32_t* keys, int ply, Move hashMove, bool quiesce) {
  const int side = Pos.SideToMove;
  const StrongPly& ss = S.Stack[ply];
  const int16_t* c1 = ply >= 1 ? S.Stack[ply - 1].Continuation : NoContinuation;
  const int16_t* c2 = ply >= 2 ? S.Stack[ply - 2].Continuation : NoContinuation;
  Move counter = 0;
  if (ply >= 1 && S.Stack[ply - 1].CurrentMove && S.Stack[ply - 1].CurrentMove != NullMoveMarker) {
    const Move prev = S.Stack[ply - 1].CurrentMove;
    counter = S.CounterMove[Pos.Board[MoveTo(prev)]][MoveTo(prev)];
  }
  for (ScoredMove* p = begin; p < end; ++p) {
    const Move m = MoveOf(*p);
    const int gen = ScoreOf(*p);
    int32_t key;
    if (m == hashMove) {
      key = 1 << 30;
    } else if (IsCaptureMove(m) || MoveKindOf(m) == KindPromoQueen) {
      const PieceCode victim = IsCaptureMove(m) ? CapturedPiece(Pos, m) : PieceCode(0);
      const int value = MoveKindOf(m) == KindPromoQueen || MoveKindOf(m) == KindCapturePromoQueen
                            ? PieceValue[victim] + PieceValue[WhiteQueen]
                            : PieceValue[victim];
      const int history = S.CaptureHistory[Pos.Board[MoveFrom(m)]][MoveTo(m)][victim];
      if (IsUnderPromotion(m))
        key = -(1 << 29) + gen;
      else
        key = (gen >= PromisingFloor ? (1 << 28) : -(1 << 28)) + 32 * value + history;
    } else if (IsUnderPromotion(m)) {
      key = -(1 << 29) + gen;
    } else if (quiesce) {
      key = gen;  // evasions in quiescence: the generator's order
    } else if (m == ss.Killers[0]) {
      key = (1 << 27) + 2;
    } else if (m == ss.Killers[1]) {
      key = (1 << 27) + 1;
    } else if (m == counter) {
      key = 1 << 27;
    } else {
      const int piece = Pos.Board[MoveFrom(m)];
      const int to = MoveTo(m);
      key = S.History[side][m & 0xfff] + c1[piece * 64 + to] + c2[piece * 64 + to];
    }
    keys[p - begin] = key;
  }
}

void StrongSearch::PickBest(ScoredMove* cursor, ScoredMove* end, int32_t* keys) {
  ScoredMove* best = cursor;
  int32_t bestKey = keys[0];
  for (ScoredMove* p = cursor + 1; p < end; ++p)
    if (keys[p - cursor] > bestKey) {
      bestKey = keys[p - cursor];
      best = p;
    }
  const long i = best - cursor;
  std::swap(*best, *cursor);
  std::swap(keys[i], keys[0]);
}

void StrongSearch::UpdatePv(int ply, Move m) {
  S.Pv[ply][ply] = m;
  const int childLength = S.PvLength[ply + 1];
  for (int i = ply + 1; i < childLength; ++i) S.Pv[ply][i] = S.Pv[ply + 1][i];
  S.PvLength[ply] = childLength > ply + 1 ? childLength : ply + 1;
}

void StrongSearch::UpdateQuietStats(int ply, Move best, int depth, const Move* quiets, int quietCount) {
  StrongPly& ss = S.Stack[ply];
  const int side = Pos.SideToMove;
  if (ss.Killers[0] != best) {
    ss.Killers[1] = ss.Killers[0];
    ss.Killers[0] = best;
  }
  if (ply >= 1) {
    const Move prev = S.Stack[ply - 1].CurrentMove;
    if (prev && prev != NullMoveMarker) S.CounterMove[Pos.Board[MoveTo(prev)]][MoveTo(prev)] = best;
  }
  const int bonus = HistoryBonus(depth);
  int16_t* c1 = ply >= 1 ? S.Stack[ply - 1].Continuation : nullptr;
  int16_t* c2 = ply >= 2 ? S.Stack[ply - 2].Continuation : nullptr;
  if (c1 == NoContinuation) c1 = nullptr;
  if (c2 == NoContinuation) c2 = nullptr;
  for (int i = 0; i < quietCount; ++i) {
    const Move m = quiets[i];
    const int b = m == best ? bonus : -bonus;
    const int index = Pos.Board[MoveFrom(m)] * 64 + MoveTo(m);
    UpdateHistory(S.History[side][m & 0xfff], b);
    if (c1) UpdateHistory(c1[index], b);
    if (c2) UpdateHistory(c2[index], b);
  }
}

int StrongSearch::Quiesce(int alpha, int beta, int ply) {
  T.CountNode();
  if (Stopped()) return 0;
  const bool pvNode = beta - alpha > 1;
  if (pvNode) S.PvLength[ply] = ply;
  StrongPly& ss = S.Stack[ply];
  ComputeCheckInfo(Pos, ss.Check);
  const bool inCheck = ss.Check.Checkers != 0;
  ss.InCheck = inCheck;
  if (ply >= StackSize - 2) return inCheck ? 0 : Evaluate();

  Move hashMove = 0;
  int ttScore = NoScore;
  uint32_t ttBound = 0;
  if (const TTSlot* slot = ProbeTT(Pos)) {
    hashMove = SlotMove(*slot);
    if (MoveKindOf(hashMove) == KindResult) hashMove = 0;
    if (!IsBookSlot(*slot)) {
      ttScore = ScoreFromTable(SlotScore(*slot), ply);
      ttBound = SlotBound(*slot);
      if (!pvNode && (ttBound == BoundExact || (ttBound == BoundLower && ttScore >= beta) ||
                      (ttBound == BoundUpper && ttScore <= alpha)))
        return ttScore;
    }
  }

  int best = NoScore, standPat = NoScore;
  if (!inCheck) {
    standPat = Evaluate();
    if (ttScore != NoScore && (ttBound == BoundExact || (ttBound == BoundLower && ttScore > standPat) ||
                               (ttBound == BoundUpper && ttScore < standPat)))
      standPat = ttScore;
    if (standPat >= beta) return standPat;
    if (standPat > alpha) alpha = standPat;
    best = standPat;
  }
  ss.StaticEval = standPat;

  ScoredMove* const begin = ListTop;
  if (begin + MaxMoves > T.MoveStack + MoveStackSize) return inCheck ? 0 : standPat;
  ScoredMove* const end = MoveGenTable[(inCheck ? GenEvasions : GenCaptures) + Pos.SideToMove](Pos, begin, ss.Check);
  const ListGuard guard(ListTop, begin, end);
  int32_t* const keys = S.Keys + (begin - T.MoveStack);
  ScoreMoves(begin, end, keys, ply, hashMove, true);
  SaveUndoState(Pos, ss.Undo);
  const int side = Pos.SideToMove;
  Move bestMove = 0;
  int legal = 0;
  for (ScoredMove* p = begin; p < end; ++p) {
    PickBest(p, end, keys + (p - begin));
    const Move m = MoveOf(*p);
    if (!inCheck) {
      // Futility of a capture that cannot reach alpha, and of one that loses material.
      if (!IsPromotionKind(MoveKindOf(m)) && standPat + DeltaMargin + SeeValue[CapturedPiece(Pos, m)] <= alpha) continue;
      if (!StrongSeeAtLeast(Pos, m, 0)) continue;
    }
    if (!MakeIfLegal(ss, m, Pos.Board[MoveFrom(m)], side)) continue;
    ++legal;
    const int v = Pos.NoMatingMaterial() ? 0 : -Quiesce(-beta, -alpha, ply + 1);
    UnmakeMove(Pos, m, ss.Undo);
    if (Stop) return 0;
    if (v > best) {
      best = v;
      if (v > alpha) {
        bestMove = m;
        if (pvNode) UpdatePv(ply, m);
        if (v >= beta) break;
        alpha = v;
      }
    }
  }
  if (inCheck && legal == 0) return ply - MateScore;
  const uint32_t bound = best >= beta ? BoundLower : (pvNode && bestMove) ? BoundExact : BoundUpper;
  StoreStrong(Pos, bestMove, ScoreToTable(best, ply), 0, bound);
  return best;
}

int StrongSearch::Search(int alpha, int beta, int depth, int ply, bool cutNode) {
  const bool root = ply == 0;
  const bool pvNode = beta - alpha > 1;
  if (depth <= 0) return Quiesce(alpha, beta, ply);
  T.CountNode();
  if (Stopped()) return 0;
  S.PvLength[ply] = ply;
  StrongPly& ss = S.Stack[ply];
  ComputeCheckInfo(Pos, ss.Check);
  const bool inCheck = ss.Check.Checkers != 0;
  ss.InCheck = inCheck;
  const Move excluded = ss.Excluded;

  if (!root) {
    if (DetectDraw(Pos, 1) != 0) return 0;
    if (ply >= MaxPly - 1) return inCheck ? 0 : Evaluate();
    // Mate-distance pruning: no line from here beats a mate found nearer the root.
    const int lo = ply - MateScore, hi = MateScore - ply - 1;
    if (alpha < lo) alpha = lo;
    if (beta > hi) beta = hi;
    if (alpha >= beta) return alpha;
  }

  // The table.
  Move hashMove = 0;
  int ttScore = NoScore, ttDepth = -1;
  uint32_t ttBound = 0;
  if (!excluded) {
    if (const TTSlot* slot = ProbeTT(Pos)) {
      hashMove = SlotMove(*slot);
      if (MoveKindOf(hashMove) == KindResult) hashMove = 0;
      if (root && hashMove && !IsRootMoveAllowed(hashMove)) hashMove = 0;
      if (!IsBookSlot(*slot)) {
        ttScore = ScoreFromTable(SlotScore(*slot), ply);
        ttBound = SlotBound(*slot);
        ttDepth = SlotDepth(*slot);
        if (!pvNode && ttDepth >= depth &&
            (ttBound == BoundExact || (ttBound == BoundLower && ttScore >= beta) ||
             (ttBound == BoundUpper && ttScore <= alpha)))
          return ttScore;
      }
    }
  }
  if (root && RootBest) hashMove = RootBest;

  // The static evaluation, improved by the table's bound when it is on the right side.
  int eval;
  if (inCheck) {
    eval = ss.StaticEval = NoScore;
  } else if (excluded) {
    eval = ss.StaticEval;
  } else {
    eval = ss.StaticEval = Evaluate();
    if (ttScore != NoScore && (ttBound == BoundExact || (ttBound == BoundLower && ttScore > eval) ||
                               (ttBound == BoundUpper && ttScore < eval)))
      eval = ttScore;
  }
  // Improving: the side to move stands better than two plies ago.
  bool improving = false;
  if (!inCheck && ply >= 2) {
    if (S.Stack[ply - 2].StaticEval != NoScore)
      improving = ss.StaticEval > S.Stack[ply - 2].StaticEval;
    else if (ply >= 4 && S.Stack[ply - 4].StaticEval != NoScore)
      improving = ss.StaticEval > S.Stack[ply - 4].StaticEval;
    else
      improving = true;
  }
  S.Stack[ply + 1].Killers[0] = S.Stack[ply + 1].Killers[1] = 0;
  S.Stack[ply + 1].Excluded = 0;
  S.Stack[ply + 1].DoubleExtensions = ss.DoubleExtensions;

  const int side = Pos.SideToMove;
  if (!pvNode && !inCheck && !excluded) {
    // Reverse futility: far enough above beta that nothing will bring it back.
    if (depth <= RfpDepth && eval - (improving ? RfpImprovingMargin : RfpMargin) * depth >= beta && eval < MateBound)
      return eval;
    // Razoring.
    if (depth <= RazorDepth && eval + RazorMargin * depth <= alpha) {
      const int v = Quiesce(alpha, alpha + 1, ply);
      if (Stop) return 0;
      if (v <= alpha) return v;
    }
    // Null move: passing still holds beta, so a real move surely does.
    const Move prev = ply >= 1 ? S.Stack[ply - 1].CurrentMove : Move(0);
    if (depth >= NullMinDepth && eval >= beta && ss.StaticEval >= beta && prev != NullMoveMarker &&
        Pos.PieceMaterial[side] != 0 && beta > -MateBound) {
      int evalReduction = (eval - beta) / NullEvalDivisor;
      if (evalReduction > NullEvalMaxReduction) evalReduction = NullEvalMaxReduction;
      const int r = NullBaseReduction + depth / NullDepthDivisor + evalReduction;
      MakeNullMove(Pos, ss.Undo);
      ss.CurrentMove = NullMoveMarker;
      ss.Continuation = NoContinuation;
      const int v = -Search(-beta, -beta + 1, depth - r, ply + 1, !cutNode);
      UnmakeNullMove(Pos, ss.Undo);
      if (Stop) return 0;
      if (v >= beta) return v >= MateBound ? beta : v;
    }
  }

  // Internal iterative reduction: without a table move this node is probably not critical.
  if ((pvNode || cutNode) && depth >= IirDepth && !hashMove) --depth;

  ScoredMove* const begin = ListTop;
  if (begin + MaxMoves > T.MoveStack + MoveStackSize) return inCheck ? 0 : Evaluate();
  ScoredMove* end = begin;
  ListGuard guard(ListTop, begin, begin);
  int32_t* const keys = S.Keys + (begin - T.MoveStack);
  SaveUndoState(Pos, ss.Undo);

  // The table's move goes first, before any generation: it often ends the node at once.
  const bool hashFirst = hashMove && hashMove != excluded && !inCheck && !IsCastleKind(MoveKindOf(hashMove)) &&
                         (!root || IsRootMoveAllowed(hashMove)) && IsGeneratedMove(Pos, hashMove, ss.Check);
  int stage = hashFirst ? 0 : 1;
  ScoredMove* cursor = begin;
  auto nextMove = [&](Move& m, int32_t& key) {
    if (stage == 0) {
      stage = 1;
      m = hashMove;
      key = 1 << 30;
      return true;
    }
    if (stage == 1) {
      end = MoveGenTable[(inCheck ? GenEvasions : GenAll) + side](Pos, begin, ss.Check);
      if (root && (T.Limits.RootMoveCount || T.ExcludedCount)) {
        ScoredMove* kept = begin;
        for (ScoredMove* q = begin; q < end; ++q)
          if (IsRootMoveAllowed(MoveOf(*q))) *kept++ = *q;
        end = kept;
      }
      ListTop = end;
      ScoreMoves(begin, end, keys, ply, hashMove, false);
      stage = 2;
    }
    while (cursor < end) {
      PickBest(cursor, end, keys + (cursor - begin));
      m = MoveOf(*cursor);
      key = keys[cursor - begin];
      ++cursor;
      if (!(hashFirst && m == hashMove)) return true;
    }
    return false;
  };

  Move quiets[64];
  int quietCount = 0;
  Move captures[32];
  int captureCount = 0;
  int best = NoScore, legal = 0;
  Move bestMove = 0;
  const int alphaAtStart = alpha;
  bool skipQuiets = false;
  const int16_t* c1 = ply >= 1 ? S.Stack[ply - 1].Continuation : NoContinuation;
  const int16_t* c2 = ply >= 2 ? S.Stack[ply - 2].Continuation : NoContinuation;

  Move m;
  int32_t key;
  while (nextMove(m, key)) {
    if (m == excluded) continue;
    const bool quiet = IsQuietMove(m);
    const PieceCode piece = Pos.Board[MoveFrom(m)];
    const int to = MoveTo(m);
    const int history = quiet ? S.History[side][m & 0xfff] + c1[piece * 64 + to] + c2[piece * 64 + to] : 0;
    const bool killerOrCounter = key >= (1 << 27) && key < (1 << 27) + 3;
    const bool givesCheck = StrongGivesCheck(Pos, m);

    if (!root && best > -MateBound) {
      if (quiet && !givesCheck) {
        if (skipQuiets) continue;
        const int moveIndex = legal < 63 ? legal + 1 : 63;
        int lmrDepth = depth - LmrTable[depth < 63 ? depth : 63][moveIndex];
        if (lmrDepth < 0) lmrDepth = 0;
        if (depth <= LmpDepth && legal >= (LmpBase + depth * depth) / (improving ? 1 : 2)) {
          skipQuiets = true;
          continue;
        }
        if (!inCheck && lmrDepth <= FutilityDepth && eval + FutilityMargin + FutilityPerDepth * lmrDepth <= alpha) {
          skipQuiets = true;
          continue;
        }
        if (depth <= HistoryPruneDepth && history < -HistoryPruneMargin * depth) continue;
        if (lmrDepth <= SeeQuietDepth && !StrongSeeAtLeast(Pos, m, -SeeQuietMargin * lmrDepth)) continue;
      } else if (quiet) {
        if (depth <= SeeQuietDepth && !StrongSeeAtLeast(Pos, m, -SeeQuietMargin * depth)) continue;
      } else if (depth <= SeeCaptureDepth && key < (1 << 28) &&
                 !StrongSeeAtLeast(Pos, m, -SeeCaptureMargin * depth * depth)) {
        continue;
      }
    }

    // Singular extension: the table move alone holds the node when every other move, searched
    // shallower against a lowered bound, fails low.
    int extension = 0;
    if (!root && m == hashMove && !excluded && depth >= SingularDepth && ttDepth >= depth - SingularDepthMargin &&
        ttBound != BoundUpper && ttScore > -MateBound && ttScore < MateBound) {
      const int singularBeta = ttScore - SingularMarginPerDepth * depth;
      ss.Excluded = m;
      const int v = Search(singularBeta - 1, singularBeta, (depth - 1) / 2, ply, cutNode);
      ss.Excluded = 0;
      if (Stop) return 0;
      if (v < singularBeta) {
        extension = 1;
        if (!pvNode && v < singularBeta - DoubleExtensionMargin && ss.DoubleExtensions < MaxDoubleExtensions) {
          extension = 2;
          S.Stack[ply + 1].DoubleExtensions = ss.DoubleExtensions + 1;
        }
      } else if (singularBeta >= beta) {
        return singularBeta;  // several moves hold beta: a multi-cut
      } else if (ttScore >= beta) {
        extension = -1;
      }
      // The singular search made its moves with this ply's undo record.
      SaveUndoState(Pos, ss.Undo);
    }

    if (!MakeIfLegal(ss, m, piece, side)) continue;
    ++legal;
    if (root) {
      if (T.HelperIndex == 0) {
        T.Control->Progress.MovesSearched.store(uint32_t(legal - 1), std::memory_order_relaxed);
        T.Control->Progress.CurrentMove.store(m, std::memory_order_relaxed);
        T.Control->Progress.Nodes.store(T.TotalNodes(), std::memory_order_relaxed);
      }
    }
    // A check extends by a ply where the singular test did not already decide.
    if (givesCheck && extension == 0) extension = 1;
    S.Stack[ply + 1].DoubleExtensions = extension == 2 ? ss.DoubleExtensions + 1 : ss.DoubleExtensions;
    const int newDepth = depth - 1 + extension;

    int v;
    if (depth >= LmrMinDepth && legal > 1 + (pvNode ? 1 : 0) + (root ? 1 : 0) && (quiet || key < (1 << 28))) {
      const int d = depth < 63 ? depth : 63, n = legal < 63 ? legal : 63;
      int r = quiet ? LmrTable[d][n] : LmrCaptureTable[d][n];
      if (quiet) {
        if (!pvNode) ++r;
        if (!improving) ++r;
        if (cutNode) ++r;
        if (killerOrCounter) --r;
        if (givesCheck) --r;
        r -= history / LmrHistoryDivisor;
      }
      if (r < 0) r = 0;
      if (r > newDepth - 1) r = newDepth - 1 > 0 ? newDepth - 1 : 0;
      v = -Search(-alpha - 1, -alpha, newDepth - r, ply + 1, true);
      if (v > alpha && r > 0) v = -Search(-alpha - 1, -alpha, newDepth, ply + 1, !cutNode);
    } else if (!pvNode || legal > 1) {
      v = -Search(-alpha - 1, -alpha, newDepth, ply + 1, !cutNode);
    } else {
      v = alpha + 1;  // the first move of a PV node: a full window below
    }
    if (pvNode && (legal == 1 || (v > alpha && (root || v < beta))))
      v = -Search(-beta, -alpha, newDepth, ply + 1, false);
    UnmakeMove(Pos, m, ss.Undo);
    if (Stop) return 0;

    if (v > best) {
      best = v;
      if (root && (legal == 1 || v > alpha)) {
        RootBest = m;
        RootBestScore = v;
      }
      if (v > alpha) {
        bestMove = m;
        if (pvNode) UpdatePv(ply, m);
        if (v >= beta) break;
        alpha = v;
      }
    }
    if (quiet && quietCount < 64) quiets[quietCount++] = m;
    else if (!quiet && captureCount < 32) captures[captureCount++] = m;
  }

  if (legal == 0) {
    if (excluded) return alpha;
    return inCheck ? ply - MateScore : 0;
  }

  if (best >= beta) {
    const int bonus = HistoryBonus(depth);
    if (IsQuietMove(bestMove)) {
      if (quietCount < 64) quiets[quietCount++] = bestMove;
      UpdateQuietStats(ply, bestMove, depth, quiets, quietCount);
    } else {
      const PieceCode victim = IsCaptureMove(bestMove) ? CapturedPiece(Pos, bestMove) : PieceCode(0);
      UpdateHistory(S.CaptureHistory[Pos.Board[MoveFrom(bestMove)]][MoveTo(bestMove)][victim], bonus);
    }
    for (int i = 0; i < captureCount; ++i) {
      const Move c = captures[i];
      const PieceCode victim = IsCaptureMove(c) ? CapturedPiece(Pos, c) : PieceCode(0);
      UpdateHistory(S.CaptureHistory[Pos.Board[MoveFrom(c)]][MoveTo(c)][victim], -bonus);
    }
  }

  // A root searched without the moves of the lines found before is no answer for the table.
  if (!excluded && !(root && T.ExcludedCount)) {
    const uint32_t bound = best >= beta ? BoundLower : best > alphaAtStart ? BoundExact : BoundUpper;
    StoreStrong(Pos, bestMove, ScoreToTable(best, ply), depth, bound);
  }
  return best;
}

// Keeps the root's line just searched: its principal variation, or the best move alone when the
// search had no line to give (cut short before one was found).
void StrongSearch::KeepLine(StrongState::Line& line, int score) const {
  int n = S.PvLength[0];
  if (n > MaxPvLength) n = MaxPvLength;
  for (int i = 0; i < n; ++i) line.Pv[i] = S.Pv[0][i];
  line.PvLength = n;
  if ((n == 0 || line.Pv[0] != RootBest) && RootBest) {
    line.Pv[0] = RootBest;
    line.PvLength = 1;
  }
  line.Score = score;
}

void StrongSearch::ReportLine(int depth, const StrongState::Line& line, int number) {
  if (T.HelperIndex != 0 || !T.Control->Reporting()) return;
  SearchInfo info;
  info.Depth = depth;
  info.Score = line.Score;
  info.Nodes = T.TotalNodes();
  for (int i = 0; i < line.PvLength; ++i) info.Pv[i] = line.Pv[i];
  info.PvLength = line.PvLength;
  T.Report(info, number);
}

int StrongSearch::AspirationSearch(int depth, int lastScore) {
  const bool main = T.HelperIndex == 0;
  int alpha = -MateScore, beta = MateScore;
  int delta = AspirationDelta;
  if (depth >= AspirationDepth) {
    alpha = lastScore - delta > -MateScore ? lastScore - delta : -MateScore;
    beta = lastScore + delta < MateScore ? lastScore + delta : MateScore;
  }
  int score;
  for (;;) {
    S.Stack[0].Excluded = 0;
    S.Stack[0].DoubleExtensions = 0;
    score = Search(alpha, beta, depth, 0, false);
    if (Stop) break;
    if (score <= alpha) {
      if (main) T.Control->RootFail.store(-1, std::memory_order_relaxed);
      beta = (alpha + beta) / 2;
      alpha = score - delta > -MateScore ? score - delta : -MateScore;
    } else if (score >= beta) {
      if (main) T.Control->RootFail.store(1, std::memory_order_relaxed);
      beta = score + delta < MateScore ? score + delta : MateScore;
    } else {
      break;
    }
    delta = delta * AspirationWidenPercent / 100;
  }
  if (main) T.Control->RootFail.store(0, std::memory_order_relaxed);
  return score;
}

Move StrongSearch::Run() {
  // The legal root moves the search may choose from: none ends the game here.
  Move legal[MaxMoves];
  int legalCount = 0;
  for (int i = 0, n = LegalMoves(Pos, legal); i < n; ++i)
    if (IsRootMoveAllowed(legal[i])) legal[legalCount++] = legal[i];
  const Move firstLegal = legalCount ? legal[0] : Move(0);
  if (legalCount == 0) {
    if (S.Stack[0].Check.Checkers) {
      T.RootList()[0] = MakeScored(ResultMate, -MateScore);
      return ResultMate;
    }
    T.RootList()[0] = MakeScored(ResultStalemate, 0);
    return ResultStalemate;
  }
  const bool main = T.HelperIndex == 0;
  if (main) T.Control->Progress.MoveCount.store(uint32_t(legalCount), std::memory_order_relaxed);

  // Several lines: each iteration searches the root once per line, leaving out the moves of the
  // lines found before; the lines are then shown best first and the best is the answer.
  const int lines = T.Limits.MultiPv < legalCount ? T.Limits.MultiPv : legalCount;
  for (int k = 0; k < lines; ++k) S.Lines[k].Score = 0;
  RootBest = 0;
  ListTop = T.MoveStack;
  Move answer = firstLegal;
  int answerScore = 0;
  const int lastDepth = int(T.Limits.Depth) < MaxPly - 1 ? int(T.Limits.Depth) : MaxPly - 1;
  // Soft time: how often the best move has stayed the same.
  int stableIterations = 0;
  Move previousBest = 0;
  for (int depth = 1; depth <= (lastDepth > 1 ? lastDepth : 1); ++depth) {
    RootDepth = depth;
    T.IterationDepth = uint32_t(depth);
    if (main) T.Control->Progress.Depth.store(uint32_t(depth), std::memory_order_relaxed);
    for (int k = 0; k < lines; ++k) {
      StrongState::Line& line = S.Lines[k];
      T.ExcludedCount = k;
      // The line's move of the last iteration goes first, unless an earlier line took it.
      if (lines > 1) RootBest = depth > 1 && IsRootMoveAllowed(line.Pv[0]) ? line.Pv[0] : 0;
      const int score = AspirationSearch(depth, line.Score);
      if (k == 0 && RootBest) {
        answer = RootBest;
        answerScore = Stop ? RootBestScore : score;
      }
      if (Stop) break;
      KeepLine(line, score);
      T.Excluded[k] = line.Pv[0];
    }
    T.ExcludedCount = 0;
    if (Stop) break;
    CompletedDepth = depth;
    if (lines > 1) {
      std::stable_sort(S.Lines, S.Lines + lines,
                       [](const StrongState::Line& a, const StrongState::Line& b) { return a.Score > b.Score; });
      answer = S.Lines[0].Pv[0];
      answerScore = S.Lines[0].Score;
    }
    for (int k = 0; k < lines; ++k) ReportLine(depth, S.Lines[k], k + 1);
    const StrongState::Line& best = S.Lines[0];
    char text[256];
    int len = std::snprintf(text, sizeof text, "-S: %d:\t%d\t", depth, best.Score);
    for (int i = 0; i < best.PvLength && len < int(sizeof text) - 8; ++i) {
      MoveToText(text + len, best.Pv[i]);
      len += int(std::strlen(text + len));
      text[len++] = ' ';
      text[len] = 0;
    }
    if (main) LogLine(text);
    if (best.Score >= MateScore - depth || best.Score <= depth - MateScore) break;

    // Time: no new iteration once the soft limit, stretched while the best move keeps
    // changing and shrunk while it stays, has passed.
    stableIterations = answer == previousBest ? stableIterations + 1 : 0;
    previousBest = answer;
    const uint32_t soft = T.Control->SoftMs.load(std::memory_order_relaxed);
    if (soft && depth >= FirstIterationDepth && !T.Control->Pondering.load(std::memory_order_relaxed)) {
      const int percent = StabilityPercent[stableIterations < StabilitySteps - 1 ? stableIterations : StabilitySteps - 1];
      const uint32_t spent = ElapsedMs() - T.Control->SoftStartMs.load(std::memory_order_relaxed);
      if (uint64_t(spent) * 100 >= uint64_t(soft) * uint64_t(percent)) break;
    }
  }
  T.RootList()[0] = MakeScored(answer, answerScore);
  return answer;
}

Move SearchThread::ThinkStrong() {
  std::call_once(TablesOnce, InitStrongTables);
  if (!Strong_) {
    StrongStateDeleter owner{AllocateZeroed(sizeof(StrongState))};
    void* place = owner.Memory.Address ? owner.Memory.Address : ::operator new(sizeof(StrongState));
    Strong_ = std::unique_ptr<StrongState, StrongStateDeleter>(new (place) StrongState(), owner);
    Strong_->Clear();
  }
  Current = Plies;
  LastLine_[0] = LastLine_[1] = 0;
  ExcludedCount = 0;
  const bool main = HelperIndex == 0;
  NodeCount.store(0, std::memory_order_relaxed);
  StartNodeBudget();
  if (main) Control->Progress.Nodes.store(0, std::memory_order_relaxed);
  if (const Move draw = DetectDraw(Pos, 2)) {
    RootList()[0] = MakeScored(draw, 0);
    return draw;
  }
  // A new generation for every search (the main thread's); 0 marks book entries, so it is
  // skipped.
  if (main) {
    do ++SearchGeneration;
    while ((SearchGeneration & TTGenerationBits) == 0);
  }
  StrongState& state = *Strong_;
  ComputeCheckInfo(Pos, state.Stack[0].Check);
  for (StrongPly& p : state.Stack) {
    p.Excluded = 0;
    p.CurrentMove = 0;
    p.Continuation = nullptr;
    p.StaticEval = NoScore;
    p.DoubleExtensions = 0;
  }
  if (main) {
    char text[1024 + 64];
    char* p = text + std::snprintf(text, 64, "-FEN:\t");
    PositionToFen(Pos, p);
    LogLine(text);
  }
  StrongSearch search(*this, state);
  const Move best = search.Run();
  if (main) Control->Progress.Nodes.store(TotalNodes(), std::memory_order_relaxed);
  return best;
}
