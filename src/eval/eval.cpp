// Static evaluation: material and piece-square tables, pawn structure (cached by pawn key),
// rook files and the seventh rank, trapped bishops and the bishop pair, material imbalance,
// and king safety from a pawn-shelter weakness and the enemy pieces' nearness to the king.
// Everything is summed from White's side and negated for Black to move.
#include "eval/eval.h"

#include <cstring>

#include "base/tables.h"
#include "base/position.h"
#include "eval/pst.h"

namespace {

// Material in centipawns, as the move ordering and the exchange count it.
constexpr int PawnValue = PieceValue[WhitePawn], KnightValue = PieceValue[WhiteKnight];
constexpr int BishopValue = PieceValue[WhiteBishop], RookValue = PieceValue[WhiteRook];
constexpr int QueenValue = PieceValue[WhiteQueen];

// Pawn structure. A passed pawn earns PassedPawnPerRow for each row between it and its own
// back rank. A pawn that is neither passed nor isolated but attacked by enemy pawns loses
// AttackedPawnPenalty times (attackers + 1 - defenders).
constexpr int DoubledPawnPenalty = 8;
constexpr int PassedPawnPerRow = 16;
constexpr int IsolatedPawnPenalty = 18;
constexpr int IsolatedOpenFilePenalty = 6;  // more when no enemy pawn stands ahead on the file
constexpr int AttackedPawnPenalty = 8;

// Pawn shelter of a castled king, while the material on the board (both sides, in pawn units)
// exceeds ShelterMaterialAbove: each pawn on the three squares in front of the king earns the
// shelter weight (more while the enemy has a queen), a little more on the king's side and less
// on the queen's side; a pawn on either square nearest the corner earns half a weight once more.
constexpr int ShelterMaterialAbove = 35;
constexpr int ShelterWeight = 5, ShelterWeightQueen = 11;
constexpr int ShortSideShelterExtra = 1, LongSideShelterCut = 2;
constexpr Bitboard WhiteShortShelter = SquareBit(F2) | SquareBit(G2) | SquareBit(H2);
constexpr Bitboard WhiteShortCorner = SquareBit(G2) | SquareBit(H2);
constexpr Bitboard WhiteLongShelter = SquareBit(A2) | SquareBit(B2) | SquareBit(C2);
constexpr Bitboard WhiteLongCorner = SquareBit(A2) | SquareBit(B2);
constexpr Bitboard BlackShortShelter = SquareBit(F7) | SquareBit(G7) | SquareBit(H7);
constexpr Bitboard BlackShortCorner = SquareBit(G7) | SquareBit(H7);
constexpr Bitboard BlackLongShelter = SquareBit(A7) | SquareBit(B7) | SquareBit(C7);
constexpr Bitboard BlackLongCorner = SquareBit(A7) | SquareBit(B7);

// Shelter weakness (0..14, and one more while the enemy has a queen): the king's file and its
// neighbours score when no own pawn stands on them, less when no enemy pawn does, and a point
// more when the shelter is already weak (the king's file: no own pawn on it; its neighbours:
// WeakShelterFrom points).
constexpr int NoOwnPawnPoints = 2;
constexpr int NoEnemyPawnPoints = 1;
constexpr int WeakerPoint = 1;
constexpr int WeakShelterFrom = 4;

// Minor pieces.
constexpr int TrappedBishopPenalty = 220;
constexpr int BishopPairBonus = 32;

// Rooks: open and half-open files, a passed pawn ahead of the rook, the seventh rank (more for
// two rooks, and more again when the enemy king stands on its first or second rank).
constexpr int RookOpenFileBonus = 20;
constexpr int RookHalfOpenFileBonus = 8;
constexpr int RookBehindPassedPawnBonus = 20;
constexpr int RookOnSeventhBonus = 12;
constexpr int RooksOnSeventhBonus = 24;
constexpr int RooksOnSeventhKingOnEighthBonus = 36;
constexpr int RooksOnSeventhKingOnSeventhBonus = 12;

// Material imbalance, once either side has non-pawn material of ImbalanceMaterialFrom pawn
// units: minor and major pieces counted apart (queens among the majors).
constexpr int ImbalanceMaterialFrom = 5;
constexpr int ExtraPieceBonus = 100;         // more majors or more minors, the rest even
constexpr int QueenForRookBonus = 60;        // a queen where the other side has a rook
constexpr int MajorForMinorBonus = 60;       // a major piece against a minor one
constexpr int TwoMinorsForMajorBonus = 100;  // two minor pieces against a major one
constexpr int ThreeMinorsForTwoMajorsBonus = 130;

// King safety: each piece's nearness to the enemy king by their distance (0..7), summed per
// side, capped at MaxTropism, weighted by KingAttackWeight and scaled by ShelterFactor of the
// king's shelter weakness, while the attacker has non-pawn material above
// KingAttackMaterialAbove pawn units.
constexpr int16_t KnightTropism[8] = {4, 5, 5, 2, 1, 0, 0, 0};
constexpr int16_t BishopTropism[8] = {5, 5, 4, 2, 1, 0, 0, 0};
constexpr int16_t RookTropism[8] = {6, 5, 4, 2, 1, 0, 0, 0};
constexpr int16_t QueenTropism[8] = {9, 9, 8, 4, 2, 1, 0, 0};
constexpr int16_t ShelterFactor[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
constexpr int KingAttackMaterialAbove = 13;
constexpr int MaxTropism = 127;

// Weight of the tropism sum; the dip back to 165 at 48 is intended.
constexpr int16_t KingAttackWeight[MaxTropism + 1] = {
    0,   1,   3,   8,   10,  15,  20,  25,  30,  35,  40,  45,  50,  55,  60,  65,
    70,  75,  80,  85,  90,  95,  100, 110, 115, 117, 120, 122, 125, 127, 130, 132,
    135, 137, 140, 142, 145, 147, 150, 152, 155, 157, 160, 162, 165, 167, 170, 172,
    165, 167, 170, 172, 175, 177, 190, 192, 195, 197, 200, 200, 200, 200, 200, 200,
    200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200,
    200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200,
    200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200,
    200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};

constexpr Bitboard MakeDarkSquares() {
  Bitboard b = 0;
  for (int s = 0; s < SquareCount; ++s)
    if ((RowOf(s) + FileOf(s)) & 1) b |= SquareBit(s);
  return b;
}
constexpr Bitboard DarkSquares = MakeDarkSquares();

inline int Distance(int a, int b) {
  int dr = RowOf(a) - RowOf(b), df = FileOf(a) - FileOf(b);
  if (dr < 0) dr = -dr;
  if (df < 0) df = -df;
  return dr > df ? dr : df;
}

inline int CountUpToTwo(Bitboard b) { return b == 0 ? 0 : ((b & (b - 1)) ? 2 : 1); }

// How open the king's file and its neighbours are (0..14, before the queen bonus).
int ShelterWeakness(int k, Bitboard own, Bitboard enemy) {
  constexpr int weakerNoOwnPawn = NoOwnPawnPoints + WeakerPoint;
  constexpr int weakerNoEnemyPawn = NoEnemyPawnPoints + WeakerPoint;
  int w = 0;
  if (!(own & FileExceptSquare[k])) w = NoOwnPawnPoints;
  if (!(enemy & FileExceptSquare[k])) w += w ? weakerNoEnemyPawn : NoEnemyPawnPoints;
  auto side = [&](int n) {
    if (!(own & FileExceptSquare[n])) w += w < WeakShelterFrom ? NoOwnPawnPoints : weakerNoOwnPawn;
    if (!(enemy & FileExceptSquare[n])) w += w < WeakShelterFrom ? NoEnemyPawnPoints : weakerNoEnemyPawn;
  };
  if (FileOf(k) != FileOf(H1)) side(k + 1);
  if (FileOf(k) != FileOf(A1)) side(k - 1);
  return w;
}

// Black's pawns and pieces read the tables at H1 - s, their square reflected through the centre.
int PawnStructure(const int16_t* pt, Bitboard wp, Bitboard bp) {
  int ps = 0;
  for (Bitboard b = wp; b; b &= b - 1) {
    const int s = BitScan(b);
    ps += PawnValue + pt[s];
    bool passed = !(bp & WhitePassedMask[s]);
    if (wp & FileExceptSquare[s]) ps -= DoubledPawnPenalty;
    if (wp & WhiteFrontFile[s]) passed = false;
    if (passed) ps += PassedPawnPerRow * (RowOf(A1) - RowOf(s));
    if (!(wp & AdjacentFiles[s])) {
      ps -= IsolatedPawnPenalty;
      if (!(bp & WhiteFrontFile[s])) ps -= IsolatedOpenFilePenalty;
    } else if (!passed && s >= A6) {
      const int attackers = CountUpToTwo(bp & WhitePawnAttacks[s]);
      if (attackers) ps -= AttackedPawnPenalty * (attackers + 1 - CountUpToTwo(wp & BlackPawnAttacks[s]));
    }
  }
  for (Bitboard b = bp; b; b &= b - 1) {
    const int s = BitScan(b);
    ps -= PawnValue + pt[H1 - s];
    bool passed = !(wp & BlackPassedMask[s]);
    if (bp & FileExceptSquare[s]) ps += DoubledPawnPenalty;
    if (bp & BlackFrontFile[s]) passed = false;
    if (passed) ps -= PassedPawnPerRow * (RowOf(s) - RowOf(A8));
    if (!(bp & AdjacentFiles[s])) {
      ps += IsolatedPawnPenalty;
      if (!(wp & BlackFrontFile[s])) ps += IsolatedOpenFilePenalty;
    } else if (!passed && s < A2) {
      const int attackers = CountUpToTwo(wp & BlackPawnAttacks[s]);
      if (attackers) ps += AttackedPawnPenalty * (attackers + 1 - CountUpToTwo(bp & WhitePawnAttacks[s]));
    }
  }
  return ps;
}

}  // namespace

void PawnCache::Clear() { std::memset(Entries, 0, sizeof Entries); }

int16_t Evaluate(const Position& pos, PawnCache& cache) {
  const Bitboard wp = pos.PieceBB[WhitePawn], bp = pos.PieceBB[BlackPawn];
  const int pawns = pos.PawnCount[White] + pos.PawnCount[Black];
  if (pos.NoMatingMaterial()) return 0;

  const int phase = pos.PhaseIndex();
  const int wk = pos.KingSquare[White], bk = pos.KingSquare[Black];
  const bool whiteQueen = pos.PieceBB[WhiteQueen] != 0, blackQueen = pos.PieceBB[BlackQueen] != 0;

  // Kings read their table unreflected.
  const int16_t* kt = KingPstByPhase[phase];
  int16_t score = int16_t(kt[wk] - kt[bk]);

  // Pawn shelter in front of a castled king, while there is enough material to attack it.
  int weakWhite = 0, weakBlack = 0;
  if (pos.MaterialPhase > ShelterMaterialAbove) {
    const int qb = blackQueen ? ShelterWeightQueen : ShelterWeight;
    const int qw = whiteQueen ? ShelterWeightQueen : ShelterWeight;
    if ((wk == F1 || wk == G1 || wk == H1) && pos.Board[G1] != WhiteRook && pos.Board[H1] != WhiteRook) {
      score += int16_t((qb + ShortSideShelterExtra) * PopCount(wp & WhiteShortShelter));
      if (wp & WhiteShortCorner) score += int16_t((qb + ShortSideShelterExtra) / 2);
    }
    if ((wk == A1 || wk == B1 || wk == C1) && pos.Board[A1] != WhiteRook && pos.Board[B1] != WhiteRook) {
      score += int16_t((qb - LongSideShelterCut) * PopCount(wp & WhiteLongShelter));
      if (wp & WhiteLongCorner) score += int16_t((qb - LongSideShelterCut) / 2);
    }
    if ((bk == F8 || bk == G8 || bk == H8) && pos.Board[G8] != BlackRook && pos.Board[H8] != BlackRook) {
      score -= int16_t((qw + ShortSideShelterExtra) * PopCount(bp & BlackShortShelter));
      if (bp & BlackShortCorner) score -= int16_t((qw + ShortSideShelterExtra) / 2);
    }
    if ((bk == A8 || bk == B8 || bk == C8) && pos.Board[A8] != BlackRook && pos.Board[B8] != BlackRook) {
      score -= int16_t((qw - LongSideShelterCut) * PopCount(bp & BlackLongShelter));
      if (bp & BlackLongCorner) score -= int16_t((qw - LongSideShelterCut) / 2);
    }
    weakWhite = ShelterWeakness(wk, wp, bp) + (blackQueen ? 1 : 0);
    weakBlack = ShelterWeakness(bk, bp, wp) + (whiteQueen ? 1 : 0);
  }

  // Pawn structure, from the cache when this pawn key was scored before (in any phase).
  if (pawns > 0) {
    uint32_t& entry = cache.EntryOf(pos.PawnHashKey);
    int ps;
    if (((entry ^ pos.PawnHashKey) & ~PawnHashMask) == 0 && (entry & PawnScoreBits) != 0) {
      ps = int(entry & PawnScoreBits) - ScoreOffset;
    } else {
      ps = PawnStructure(PawnPstByPhase[phase], wp, bp);
      entry = (uint32_t(ps + ScoreOffset) & PawnScoreBits) | (pos.PawnHashKey & ~PawnHashMask);
    }
    score += int16_t(ps);
  }

  int tropWhite = 0, tropBlack = 0;  // own pieces near the enemy king
  int minors = 0, majors = 0;        // white minus black

  // Knights gain and bishops lose with every pawn on the board.
  const int16_t* nt = KnightPstByPhase[phase];
  for (Bitboard b = pos.PieceBB[WhiteKnight]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += int16_t(KnightValue + nt[s] + pawns);
    tropWhite += KnightTropism[Distance(s, bk)];
    ++minors;
  }
  for (Bitboard b = pos.PieceBB[BlackKnight]; b; b &= b - 1) {
    const int s = BitScan(b);
    score -= int16_t(KnightValue + nt[H1 - s] + pawns);
    tropBlack += KnightTropism[Distance(s, wk)];
    --minors;
  }

  const int16_t* bt = BishopPstByPhase[phase];
  if (const Bitboard wb = pos.PieceBB[WhiteBishop]) {
    for (Bitboard b = wb; b; b &= b - 1) {
      const int s = BitScan(b);
      score += int16_t(BishopValue + bt[s] - pawns);
      tropWhite += BishopTropism[Distance(s, bk)];
      ++minors;
    }
    // A bishop that took a rook's pawn and is shut in by the neighbouring pawn.
    if (((wb & SquareBit(A7)) && (bp & SquareBit(B6))) || ((wb & SquareBit(B8)) && (bp & SquareBit(C7))) ||
        ((wb & SquareBit(G8)) && (bp & SquareBit(F7))) || ((wb & SquareBit(H7)) && (bp & SquareBit(G6))))
      score -= TrappedBishopPenalty;
    if ((wb & DarkSquares) && (wb & ~DarkSquares)) score += BishopPairBonus;
  }
  if (const Bitboard bb = pos.PieceBB[BlackBishop]) {
    for (Bitboard b = bb; b; b &= b - 1) {
      const int s = BitScan(b);
      score -= int16_t(BishopValue + bt[H1 - s] - pawns);
      tropBlack += BishopTropism[Distance(s, wk)];
      --minors;
    }
    if (((bb & SquareBit(A2)) && (wp & SquareBit(B3))) || ((bb & SquareBit(B1)) && (wp & SquareBit(C2))) ||
        ((bb & SquareBit(G1)) && (wp & SquareBit(F2))) || ((bb & SquareBit(H2)) && (wp & SquareBit(G3))))
      score += TrappedBishopPenalty;
    if ((bb & DarkSquares) && (bb & ~DarkSquares)) score -= BishopPairBonus;
  }

  // Rooks: open and half-open files, a passed pawn ahead of the rook, the seventh rank.
  const int16_t* rt = RookPstByPhase[phase];
  for (Bitboard b = pos.PieceBB[WhiteRook]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += int16_t(RookValue + rt[s]);
    tropWhite += RookTropism[Distance(s, bk)];
    ++majors;
    const Bitboard file = FileExceptSquare[s];
    if (!(wp & file)) {
      score += (bp & file) ? RookHalfOpenFileBonus : RookOpenFileBonus;
    } else {
      const int p = BitScan(wp & file);
      if (!(bp & WhitePassedMask[p]) && p < s) score += RookBehindPassedPawnBonus;
    }
  }
  if (const int onSeventh = CountUpToTwo(pos.PieceBB[WhiteRook] & RowBits(RowOf(A7)))) {
    if (onSeventh == 1) {
      score += RookOnSeventhBonus;
    } else {
      score += RooksOnSeventhBonus;
      if (RowOf(bk) == RowOf(A8)) score += RooksOnSeventhKingOnEighthBonus;
      else if (RowOf(bk) == RowOf(A7)) score += RooksOnSeventhKingOnSeventhBonus;
    }
  }
  for (Bitboard b = pos.PieceBB[BlackRook]; b; b &= b - 1) {
    const int s = BitScan(b);
    score -= int16_t(RookValue + rt[H1 - s]);
    tropBlack += RookTropism[Distance(s, wk)];
    --majors;
    const Bitboard file = FileExceptSquare[s];
    if (!(bp & file)) {
      score -= (wp & file) ? RookHalfOpenFileBonus : RookOpenFileBonus;
    } else {
      const int p = BitScan(bp & file);
      if (!(wp & BlackPassedMask[p]) && p > s) score -= RookBehindPassedPawnBonus;
    }
  }
  if (const int onSecond = CountUpToTwo(pos.PieceBB[BlackRook] & RowBits(RowOf(A2)))) {
    if (onSecond == 1) {
      score -= RookOnSeventhBonus;
    } else {
      score -= RooksOnSeventhBonus;
      if (RowOf(wk) == RowOf(A1)) score -= RooksOnSeventhKingOnEighthBonus;
      else if (RowOf(wk) == RowOf(A2)) score -= RooksOnSeventhKingOnSeventhBonus;
    }
  }

  const int16_t* qt = QueenPstByPhase[phase];
  for (Bitboard b = pos.PieceBB[WhiteQueen]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += int16_t(QueenValue + qt[s]);
    tropWhite += QueenTropism[Distance(s, bk)];
    ++majors;
  }
  for (Bitboard b = pos.PieceBB[BlackQueen]; b; b &= b - 1) {
    const int s = BitScan(b);
    score -= int16_t(QueenValue + qt[H1 - s]);
    tropBlack += QueenTropism[Distance(s, wk)];
    --majors;
  }

  // Material imbalance: which trades of minors for majors favour whom.
  if (pos.PieceMaterial[White] >= ImbalanceMaterialFrom || pos.PieceMaterial[Black] >= ImbalanceMaterialFrom) {
    const bool queensBalanced = whiteQueen == blackQueen;
    if (minors == 0) {
      if (majors == 0) {
        if (whiteQueen && !blackQueen) score += QueenForRookBonus;
        else if (blackQueen && !whiteQueen) score -= QueenForRookBonus;
      } else if (queensBalanced) {
        score += majors > 0 ? ExtraPieceBonus : -ExtraPieceBonus;
      }
    } else {
      switch (majors) {
        case 0:
          if (queensBalanced) score += minors > 0 ? ExtraPieceBonus : -ExtraPieceBonus;
          break;
        case 1:
          if (minors <= -2) score -= TwoMinorsForMajorBonus;
          else if (minors == -1) score += MajorForMinorBonus;
          break;
        case -1:
          if (minors >= 2) score += TwoMinorsForMajorBonus;
          else if (minors == 1) score -= MajorForMinorBonus;
          break;
        case 2:
          if (minors <= -3) score -= ThreeMinorsForTwoMajorsBonus;
          break;
        case -2:
          if (minors >= 3) score += ThreeMinorsForTwoMajorsBonus;
          break;
        default:
          break;
      }
    }
  }

  // King safety: the attackers' nearness, scaled by how open the king's shelter is.
  // Legal positions keep the tropism sums below 128; set-up piles of queens are capped.
  if (tropWhite > MaxTropism) tropWhite = MaxTropism;
  if (tropBlack > MaxTropism) tropBlack = MaxTropism;
  if (pos.PieceMaterial[Black] > KingAttackMaterialAbove)
    score -= int16_t(ShelterFactor[weakWhite] * KingAttackWeight[tropBlack]);
  if (pos.PieceMaterial[White] > KingAttackMaterialAbove)
    score += int16_t(ShelterFactor[weakBlack] * KingAttackWeight[tropWhite]);

  return pos.SideToMove == White ? score : int16_t(-score);
}
