// The strong style's evaluation: material and piece-square tables, mobility, pawn structure,
// passed pawns, rooks on open files, outposts, threats and king safety (attacks on the king's
// zone, safe checks, pawn shelter and storm), blended between middlegame and endgame weights.
#include "eval/strong_eval.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "base/tables.h"

namespace {

constexpr Bitboard FileA = FileBits(0), FileH = FileBits(7);

// Phase weight of each piece kind: 24 with every piece on the board.
constexpr int PhaseWeight[EvalPieceCount] = {0, 1, 1, 2, 4, 0};

// Endings with opposite-coloured bishops and nothing else but pawns are drawish; so is an
// ending where the side ahead has no pawns and at most a minor piece more.
constexpr int OppositeBishopsScale = 64;
constexpr int NoPawnsSmallEdgeScale = 16;

// The rank of s counted from colour c's own side (0 = its first rank).
inline int RelativeRank(int c, int s) { return c == White ? 7 - RowOf(s) : RowOf(s); }
// The square from White's side for the piece-square tables.
inline int RelativeSquare(int c, int s) { return c == White ? s : s ^ 56; }

inline Bitboard PawnAttacksOf(int c, Bitboard pawns) {
  return c == White ? ((pawns & ~FileA) << 9) | ((pawns & ~FileH) << 7)
                    : ((pawns & ~FileA) >> 7) | ((pawns & ~FileH) >> 9);
}
inline int Forward(int c) { return c == White ? -8 : 8; }

// The accumulated score of one evaluation, and its trace when Trace.
template <bool Trace>
struct Accumulator {
  int Mg = 0, Eg = 0;
  StrongTrace* T = nullptr;
  void Add(const EvalPair& w, int c, int n = 1) {
    const int v = c == White ? n : -n;
    Mg += v * w.Mg;
    Eg += v * w.Eg;
    if constexpr (Trace) T->Count[&w - WeightArray(StrongParams)][c] += int8_t(n);
  }
};

// What the second pass needs of each side: its attacks by piece kind, squares it attacks twice,
// its king zone and the king attackers it has.
struct SideInfo {
  Bitboard Attacks[EvalPieceCount];
  Bitboard All;
  Bitboard Twice;
  Bitboard KingZone;
  int KingAttackers;
  int KingZoneHits[EvalPieceCount];
};

inline void NoteAttacks(SideInfo& si, int kind, Bitboard a) {
  si.Twice |= si.All & a;
  si.All |= a;
  si.Attacks[kind] |= a;
}

// Colour c's pawn terms (see StrongPawnEntry); returns its passed pawns.
template <bool Trace>
Bitboard EvaluatePawns(const Position& pos, int c, Accumulator<Trace>& acc) {
  const StrongWeights& W = StrongParams;
  const Bitboard own = pos.PieceBB[PawnOf(c)], enemy = pos.PieceBB[PawnOf(c ^ 1)];
  const Bitboard* frontFile = c == White ? WhiteFrontFile : BlackFrontFile;
  const Bitboard* passedMask = c == White ? WhitePassedMask : BlackPassedMask;
  const Bitboard* defenders = c == White ? BlackPawnAttacks : WhitePawnAttacks;  // from where own pawns defend s
  const Bitboard enemyAttacks = PawnAttacksOf(c ^ 1, enemy);
  Bitboard passed = 0;
  for (Bitboard b = own; b; b &= b - 1) {
    const int s = BitScan(b);
    const int r = RelativeRank(c, s);
    acc.Add(W.Material[EvalPawn], c);
    acc.Add(W.Pst[EvalPawn][RelativeSquare(c, s)], c);
    const bool doubled = frontFile[s] & own;
    if (doubled) acc.Add(W.DoubledPawn, c);
    const bool isolated = !(AdjacentFiles[s] & own);
    if (isolated) acc.Add(W.IsolatedPawn, c);
    if (AdjacentFiles[s] & RowBits(RowOf(s)) & own) acc.Add(W.PawnPhalanx[r], c);
    if (defenders[s] & own) acc.Add(W.PawnSupported[r], c);
    const int stop = s + Forward(c);
    if (!isolated && !(own & AdjacentFiles[s] & ~passedMask[s]) && (enemyAttacks & SquareMask[stop]))
      acc.Add(W.BackwardPawn, c);
    if (!(passedMask[s] & enemy) && !doubled) {
      passed |= SquareMask[s];
      acc.Add(W.PassedPawn[r], c);
    }
  }
  return passed;
}

// Both sides' pawn terms into entry.
void ComputePawnEntry(const Position& pos, StrongPawnEntry& entry) {
  Accumulator<false> acc;
  entry.Pawns[White] = pos.PieceBB[WhitePawn];
  entry.Pawns[Black] = pos.PieceBB[BlackPawn];
  entry.Passed = EvaluatePawns(pos, Black, acc) | EvaluatePawns(pos, White, acc);
  entry.Mg = acc.Mg;
  entry.Eg = acc.Eg;
}

// The passed pawns' terms that depend on the pieces: a safe push, and both kings' distances to
// the square ahead.
template <bool Trace>
void EvaluatePassed(const Position& pos, int c, Bitboard passed, const SideInfo* si, Accumulator<Trace>& acc) {
  const StrongWeights& W = StrongParams;
  for (Bitboard b = passed & pos.PieceBB[PawnOf(c)]; b; b &= b - 1) {
    const int s = BitScan(b);
    const int r = RelativeRank(c, s);
    const int stop = s + Forward(c);
    if (!(pos.Occupied & SquareMask[stop]) && !(si[c ^ 1].All & SquareMask[stop])) acc.Add(W.PassedSafePush[r], c);
    acc.Add(W.PassedOwnKingDistance[SquareDistance(pos.KingSquare[c], stop)], c);
    acc.Add(W.PassedEnemyKingDistance[SquareDistance(pos.KingSquare[c ^ 1], stop)], c);
  }
}

template <bool Trace>
void EvaluatePieces(const Position& pos, int c, SideInfo* si, Accumulator<Trace>& acc) {
  const StrongWeights& W = StrongParams;
  const int them = c ^ 1;
  const Bitboard ownPawns = pos.PieceBB[PawnOf(c)], enemyPawns = pos.PieceBB[PawnOf(them)];
  const Bitboard enemyPawnAttacks = si[them].Attacks[EvalPawn];
  const Bitboard mobilityArea = ~(ownPawns | SquareMask[pos.KingSquare[c]] | enemyPawnAttacks);
  const Bitboard* passedMask = c == White ? WhitePassedMask : BlackPassedMask;
  const Bitboard* defenders = c == White ? BlackPawnAttacks : WhitePawnAttacks;
  const Bitboard enemyZone = si[them].KingZone;
  SideInfo& mine = si[c];

  // What every piece other than pawns and king scores: material, square, mobility, and its
  // attacks (noted for threats, counted against the enemy king's zone).
  auto pieceTerms = [&](int kind, int s, Bitboard a, const EvalPair& mobility) {
    NoteAttacks(mine, kind, a);
    acc.Add(W.Material[kind], c);
    acc.Add(W.Pst[kind][RelativeSquare(c, s)], c);
    acc.Add(mobility, c);
    const Bitboard hits = a & enemyZone;
    if (hits) {
      ++mine.KingAttackers;
      mine.KingZoneHits[kind] += PopCount(hits);
    }
  };
  // An outpost: in the enemy half, defended by a pawn, out of reach of every enemy pawn.
  auto outpost = [&](int s) {
    const int r = RelativeRank(c, s);
    return r >= 3 && r <= 5 && (defenders[s] & ownPawns) && !(passedMask[s] & AdjacentFiles[s] & enemyPawns);
  };
  // A minor piece with a pawn just in front of it (none in front of the last rank).
  auto behindPawn = [&](int s) {
    const int ahead = s + Forward(c);
    return ahead >= 0 && ahead < SquareCount && ((ownPawns | enemyPawns) & SquareMask[ahead]);
  };

  for (Bitboard b = pos.PieceBB[CodeOf(WhiteKnight, c)]; b; b &= b - 1) {
    const int s = BitScan(b);
    const Bitboard a = KnightAttacks[s];
    pieceTerms(EvalKnight, s, a, W.KnightMobility[PopCount(a & mobilityArea)]);
    if (outpost(s)) acc.Add(W.KnightOutpost, c);
    if (behindPawn(s)) acc.Add(W.MinorBehindPawn, c);
  }
  const Bitboard bishops = pos.PieceBB[CodeOf(WhiteBishop, c)];
  if ((bishops & DarkSquares) && (bishops & ~DarkSquares)) acc.Add(W.BishopPair, c);
  for (Bitboard b = bishops; b; b &= b - 1) {
    const int s = BitScan(b);
    const Bitboard a = BishopAttacksOf(pos, s);
    pieceTerms(EvalBishop, s, a, W.BishopMobility[PopCount(a & mobilityArea)]);
    if (outpost(s)) acc.Add(W.BishopOutpost, c);
    if (behindPawn(s)) acc.Add(W.MinorBehindPawn, c);
  }
  for (Bitboard b = pos.PieceBB[CodeOf(WhiteRook, c)]; b; b &= b - 1) {
    const int s = BitScan(b);
    const Bitboard a = RookAttacksOf(pos, s);
    pieceTerms(EvalRook, s, a, W.RookMobility[PopCount(a & mobilityArea)]);
    const Bitboard file = FileBits(FileOf(s));
    if (!(file & ownPawns)) acc.Add((file & enemyPawns) ? W.RookHalfOpenFile : W.RookOpenFile, c);
    if (RelativeRank(c, s) == 6 && RelativeRank(c, pos.KingSquare[them]) >= 6) acc.Add(W.RookOnSeventh, c);
  }
  for (Bitboard b = pos.PieceBB[CodeOf(WhiteQueen, c)]; b; b &= b - 1) {
    const int s = BitScan(b);
    const Bitboard a = QueenAttacksOf(pos, s);
    pieceTerms(EvalQueen, s, a, W.QueenMobility[PopCount(a & mobilityArea)]);
  }
  const int k = pos.KingSquare[c];
  acc.Add(W.Pst[EvalKing][RelativeSquare(c, k)], c);
}

// The nearest pawn of pawns on file f in front of a king on rank row, by its rank counted from
// colour c's side (0 = none).
inline int NearestPawnRank(int c, Bitboard pawns, int f, int kingRow) {
  int best = 0;
  // Only the pawns level with the king or ahead of it count.
  for (Bitboard b = pawns & FileBits(f); b; b &= b - 1) {
    const int s = BitScan(b);
    const bool ahead = c == White ? RowOf(s) <= kingRow : RowOf(s) >= kingRow;
    if (!ahead) continue;
    const int r = RelativeRank(c, s);
    if (best == 0 || r < best) best = r;
  }
  return best;
}

template <bool Trace>
void EvaluateKing(const Position& pos, int c, const SideInfo* si, Accumulator<Trace>& acc) {
  const StrongWeights& W = StrongParams;
  const int them = c ^ 1;
  const int k = pos.KingSquare[c];
  const int kf = FileOf(k);
  const Bitboard ownPawns = pos.PieceBB[PawnOf(c)], enemyPawns = pos.PieceBB[PawnOf(them)];
  for (int f = kf > 0 ? kf - 1 : 0; f <= (kf < 7 ? kf + 1 : 7); ++f) {
    const int onKingFile = f == kf;
    acc.Add(W.KingShelter[onKingFile][NearestPawnRank(c, ownPawns, f, RowOf(k))], c);
    acc.Add(W.KingStorm[onKingFile][NearestPawnRank(c, enemyPawns, f, RowOf(k))], c);
  }

  // The enemy's attack on this king: scored for the enemy.
  const SideInfo& attacker = si[them];
  if (attacker.KingAttackers >= 2 || (attacker.KingAttackers >= 1 && pos.PieceBB[CodeOf(WhiteQueen, them)])) {
    for (int kind = EvalKnight; kind <= EvalQueen; ++kind)
      if (attacker.KingZoneHits[kind]) acc.Add(W.KingZoneAttack[kind], them, attacker.KingZoneHits[kind]);
  }
  const Bitboard safe = ~si[c].All & ~pos.ColorBB[them];
  const Bitboard knightChecks = KnightAttacks[k] & attacker.Attacks[EvalKnight] & safe;
  const Bitboard bishopLines = BishopAttacksOf(pos, k), rookLines = RookAttacksOf(pos, k);
  const Bitboard bishopChecks = bishopLines & attacker.Attacks[EvalBishop] & safe;
  const Bitboard rookChecks = rookLines & attacker.Attacks[EvalRook] & safe;
  const Bitboard queenChecks = (bishopLines | rookLines) & attacker.Attacks[EvalQueen] & safe;
  if (knightChecks) acc.Add(W.SafeCheck[EvalKnight], them, PopCount(knightChecks));
  if (bishopChecks) acc.Add(W.SafeCheck[EvalBishop], them, PopCount(bishopChecks));
  if (rookChecks) acc.Add(W.SafeCheck[EvalRook], them, PopCount(rookChecks));
  if (queenChecks) acc.Add(W.SafeCheck[EvalQueen], them, PopCount(queenChecks));
}

template <bool Trace>
void EvaluateThreats(const Position& pos, int c, const SideInfo* si, Accumulator<Trace>& acc) {
  const StrongWeights& W = StrongParams;
  const int them = c ^ 1;
  const Bitboard enemyPieces = pos.ColorBB[them] & ~pos.PieceBB[PawnOf(them)] & ~SquareMask[pos.KingSquare[them]];
  const Bitboard byPawns = si[c].Attacks[EvalPawn] & enemyPieces;
  if (byPawns) acc.Add(W.ThreatByPawn, c, PopCount(byPawns));
  const Bitboard targets = pos.ColorBB[them] & ~SquareMask[pos.KingSquare[them]];
  const Bitboard minor = si[c].Attacks[EvalKnight] | si[c].Attacks[EvalBishop];
  for (int kind = EvalPawn; kind <= EvalQueen; ++kind) {
    const Bitboard victims = pos.PieceBB[CodeOf(PieceCode(WhitePawn + 2 * kind), them)] & targets;
    if (!victims) continue;
    if (const Bitboard m = victims & minor) acc.Add(W.ThreatByMinor[kind], c, PopCount(m));
    if (const Bitboard r = victims & si[c].Attacks[EvalRook]) acc.Add(W.ThreatByRook[kind], c, PopCount(r));
  }
  const Bitboard hanging = targets & si[c].All & ~si[them].All;
  if (hanging) acc.Add(W.Hanging, c, PopCount(hanging));
}

// The endgame scale: drawish material lowers the endgame part.
int EndgameScale(const Position& pos, int egScore) {
  const int strong = egScore > 0 ? White : Black;
  const int weak = strong ^ 1;
  if (!pos.PawnCount[strong] && pos.PieceMaterial[strong] <= pos.PieceMaterial[weak] + 3) return NoPawnsSmallEdgeScale;
  const Bitboard wb = pos.PieceBB[WhiteBishop], bb = pos.PieceBB[BlackBishop];
  if (pos.PieceMaterial[White] == 3 && pos.PieceMaterial[Black] == 3 && wb && bb && !(wb & (wb - 1)) &&
      !(bb & (bb - 1)) && bool(wb & DarkSquares) != bool(bb & DarkSquares))
    return OppositeBishopsScale;
  return ScaleNormal;
}

// The evaluation from White's side. The traced one counts every pawn term itself; the others
// take them from cache, or without one compute them afresh.
template <bool Trace>
int Evaluate(const Position& pos, StrongTrace* trace, StrongPawnCache* cache) {
  Accumulator<Trace> acc;
  acc.T = trace;
  SideInfo si[2] = {};
  int phase = 0;
  for (int c = Black; c <= White; ++c) {
    const Bitboard pawnAttacks = PawnAttacksOf(c, pos.PieceBB[PawnOf(c)]);
    si[c].Attacks[EvalPawn] = pawnAttacks;
    si[c].All = pawnAttacks;
    const int k = pos.KingSquare[c];
    si[c].KingZone = KingAttacks[k] | SquareMask[k];
    phase += PhaseWeight[EvalKnight] * PopCount(pos.PieceBB[CodeOf(WhiteKnight, c)]) +
             PhaseWeight[EvalBishop] * PopCount(pos.PieceBB[CodeOf(WhiteBishop, c)]) +
             PhaseWeight[EvalRook] * PopCount(pos.PieceBB[CodeOf(WhiteRook, c)]) +
             PhaseWeight[EvalQueen] * PopCount(pos.PieceBB[CodeOf(WhiteQueen, c)]);
  }
  if (phase > PhaseFull) phase = PhaseFull;
  Bitboard passed;
  if constexpr (Trace) {
    passed = EvaluatePawns(pos, Black, acc) | EvaluatePawns(pos, White, acc);
  } else {
    StrongPawnEntry fresh;
    StrongPawnEntry* entry = &fresh;
    if (cache) {
      entry = &cache->Entries[pos.PawnHashKey & ((1u << StrongPawnCacheBits) - 1)];
      if (entry->Pawns[White] != pos.PieceBB[WhitePawn] || entry->Pawns[Black] != pos.PieceBB[BlackPawn])
        ComputePawnEntry(pos, *entry);
    } else {
      ComputePawnEntry(pos, fresh);
    }
    acc.Mg += entry->Mg;
    acc.Eg += entry->Eg;
    passed = entry->Passed;
  }
  for (int c = Black; c <= White; ++c) EvaluatePieces(pos, c, si, acc);
  for (int c = Black; c <= White; ++c) {
    const Bitboard ka = KingAttacks[pos.KingSquare[c]];
    si[c].Twice |= si[c].All & ka;
    si[c].All |= ka;
    si[c].Attacks[EvalKing] = ka;
  }
  for (int c = Black; c <= White; ++c) {
    EvaluatePassed(pos, c, passed, si, acc);
    EvaluateKing(pos, c, si, acc);
    EvaluateThreats(pos, c, si, acc);
  }
  acc.Add(StrongParams.Tempo, int(pos.SideToMove));
  const int scale = EndgameScale(pos, acc.Eg);
  if constexpr (Trace) {
    trace->Phase = phase;
    trace->Scale = scale;
  }
  return (acc.Mg * phase + acc.Eg * (PhaseFull - phase) * scale / ScaleNormal) / PhaseFull;
}

}  // namespace

void StrongPawnCache::Clear() { std::memset(Entries, 0, sizeof Entries); }

int StrongEvaluate(const Position& pos) {
  const int v = Evaluate<false>(pos, nullptr, nullptr);
  return pos.SideToMove == White ? v : -v;
}

int StrongEvaluate(const Position& pos, StrongPawnCache& cache) {
  const int v = Evaluate<false>(pos, nullptr, &cache);
  return pos.SideToMove == White ? v : -v;
}

int StrongEvaluateTraced(const Position& pos, StrongTrace& trace) {
  std::memset(&trace, 0, sizeof trace);
  return Evaluate<true>(pos, &trace, nullptr);
}

// The number of weight pairs in a member of StrongWeights: one for a single pair, else the
// array's elements (of every dimension).
template <class Member>
constexpr int PairsIn() {
  if constexpr (std::is_array_v<Member>) {
    return int(std::extent_v<Member>) * PairsIn<std::remove_extent_t<Member>>();
  } else {
    static_assert(std::is_same_v<Member, EvalPair>);
    return 1;
  }
}

#define HORVEL_WEIGHT_GROUP(member)                                                       \
  WeightGroup {                                                                           \
    #member, int(offsetof(StrongWeights, member) / sizeof(EvalPair)),                     \
        PairsIn<decltype(StrongWeights::member)>()                                        \
  }
const WeightGroup StrongWeightGroups[] = {
    HORVEL_WEIGHT_GROUP(Material),        HORVEL_WEIGHT_GROUP(Pst),
    HORVEL_WEIGHT_GROUP(KnightMobility),  HORVEL_WEIGHT_GROUP(BishopMobility),
    HORVEL_WEIGHT_GROUP(RookMobility),    HORVEL_WEIGHT_GROUP(QueenMobility),
    HORVEL_WEIGHT_GROUP(BishopPair),      HORVEL_WEIGHT_GROUP(DoubledPawn),
    HORVEL_WEIGHT_GROUP(IsolatedPawn),    HORVEL_WEIGHT_GROUP(BackwardPawn),
    HORVEL_WEIGHT_GROUP(PawnPhalanx),     HORVEL_WEIGHT_GROUP(PawnSupported),
    HORVEL_WEIGHT_GROUP(PassedPawn),      HORVEL_WEIGHT_GROUP(PassedSafePush),
    HORVEL_WEIGHT_GROUP(PassedOwnKingDistance), HORVEL_WEIGHT_GROUP(PassedEnemyKingDistance),
    HORVEL_WEIGHT_GROUP(RookOpenFile),    HORVEL_WEIGHT_GROUP(RookHalfOpenFile),
    HORVEL_WEIGHT_GROUP(RookOnSeventh),   HORVEL_WEIGHT_GROUP(KnightOutpost),
    HORVEL_WEIGHT_GROUP(BishopOutpost),   HORVEL_WEIGHT_GROUP(MinorBehindPawn),
    HORVEL_WEIGHT_GROUP(KingZoneAttack),  HORVEL_WEIGHT_GROUP(SafeCheck),
    HORVEL_WEIGHT_GROUP(KingShelter),     HORVEL_WEIGHT_GROUP(KingStorm),
    HORVEL_WEIGHT_GROUP(ThreatByPawn),    HORVEL_WEIGHT_GROUP(ThreatByMinor),
    HORVEL_WEIGHT_GROUP(ThreatByRook),    HORVEL_WEIGHT_GROUP(Hanging),
    HORVEL_WEIGHT_GROUP(Tempo),
};
#undef HORVEL_WEIGHT_GROUP
const int StrongWeightGroupCount = int(sizeof StrongWeightGroups / sizeof StrongWeightGroups[0]);
