// Static evaluation: material and piece-square tables, pawn structure (cached by pawn key),
// rook files and the seventh rank, trapped bishops and the bishop pair, material imbalance,
// and king safety from a pawn-shelter weakness and the enemy pieces' nearness to the king.
// Everything is summed from White's side and negated for Black to move.
#include "eval/classic_eval.h"

#include <cstring>

#include "base/tables.h"
#include "base/position.h"
#include "base/pst.h"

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

// The colour-dependent geometry of one side. Its pawns and pieces read the tables at their
// square for White, reflected through the centre (H1 - s) for Black; its shelter and the
// bishop traps are White's squares mirrored to the other side of the board for Black.
template <int C>
struct Side {
  static constexpr int Them = C ^ 1;
  static constexpr PieceCode Pawn = CodeOf(WhitePawn, C), Knight = CodeOf(WhiteKnight, C);
  static constexpr PieceCode Bishop = CodeOf(WhiteBishop, C), Rook = CodeOf(WhiteRook, C);
  static constexpr PieceCode Queen = CodeOf(WhiteQueen, C);
  // The table square of a piece on s.
  static constexpr int TableSquare(int s) { return C == White ? s : H1 - s; }
  // White's square s as seen from this side: the same file, the mirrored rank.
  static constexpr int Mirror(int s) { return C == White ? s : s ^ (SquareOf(0, RowOf(A1)) - SquareOf(0, RowOf(A8))); }
  static constexpr Bitboard MirrorBits(Bitboard b) {
    Bitboard m = 0;
    for (int s = 0; s < SquareCount; ++s)
      if (b & SquareBit(s)) m |= SquareBit(Mirror(s));
    return m;
  }
  static constexpr Bitboard ShortShelter = MirrorBits(WhiteShortShelter);
  static constexpr Bitboard ShortCorner = MirrorBits(WhiteShortCorner);
  static constexpr Bitboard LongShelter = MirrorBits(WhiteLongShelter);
  static constexpr Bitboard LongCorner = MirrorBits(WhiteLongCorner);
  // Rows from the side's own back rank (0) towards the enemy's.
  static constexpr int RowsForward(int s) { return C == White ? RowOf(A1) - RowOf(s) : RowOf(s) - RowOf(A8); }
  static const Bitboard* PassedMask() { return C == White ? WhitePassedMask : BlackPassedMask; }
  static const Bitboard* FrontFile() { return C == White ? WhiteFrontFile : BlackFrontFile; }
  // Squares a pawn of this side on s attacks, and those an enemy pawn on s attacks.
  static const Bitboard* PawnAttacks() { return C == White ? WhitePawnAttacks : BlackPawnAttacks; }
  static const Bitboard* EnemyPawnAttacks() { return C == White ? BlackPawnAttacks : WhitePawnAttacks; }
  // A square on the rank ahead of the enemy's back rank / of its own.
  static constexpr int RowOfSeventh = C == White ? RowOf(A7) : RowOf(A2);
  static constexpr int RowOfEighth = C == White ? RowOf(A8) : RowOf(A1);
};

// What one side's pieces add up to beside their score: their nearness to the enemy king, and
// how many minor and major pieces there are.
struct PieceCounts {
  int Tropism = 0;
  int Minors = 0;
  int Majors = 0;
};

// One side's pawn structure (material and table included), from its own point of view.
template <int C>
int PawnStructure(const int16_t* pt, Bitboard own, Bitboard enemy) {
  using S = Side<C>;
  int ps = 0;
  for (Bitboard b = own; b; b &= b - 1) {
    const int s = BitScan(b);
    ps += PawnValue + pt[S::TableSquare(s)];
    bool passed = !(enemy & S::PassedMask()[s]);
    if (own & FileExceptSquare[s]) ps -= DoubledPawnPenalty;
    if (own & S::FrontFile()[s]) passed = false;
    if (passed) ps += PassedPawnPerRow * S::RowsForward(s);
    if (!(own & AdjacentFiles[s])) {
      ps -= IsolatedPawnPenalty;
      if (!(enemy & S::FrontFile()[s])) ps -= IsolatedOpenFilePenalty;
    } else if (!passed && S::Mirror(s) >= A6) {
      const int attackers = CountUpToTwo(enemy & S::PawnAttacks()[s]);
      if (attackers) ps -= AttackedPawnPenalty * (attackers + 1 - CountUpToTwo(own & S::EnemyPawnAttacks()[s]));
    }
  }
  return ps;
}

// The pawn shelter in front of the side's castled king; shelterWeight counts more while the
// enemy has a queen.
template <int C>
int Shelter(const Position& pos, int king, Bitboard pawns, int shelterWeight) {
  using S = Side<C>;
  int score = 0;
  if ((king == S::Mirror(F1) || king == S::Mirror(G1) || king == S::Mirror(H1)) &&
      pos.Board[S::Mirror(G1)] != S::Rook && pos.Board[S::Mirror(H1)] != S::Rook) {
    score += (shelterWeight + ShortSideShelterExtra) * PopCount(pawns & S::ShortShelter);
    if (pawns & S::ShortCorner) score += (shelterWeight + ShortSideShelterExtra) / 2;
  }
  if ((king == S::Mirror(A1) || king == S::Mirror(B1) || king == S::Mirror(C1)) &&
      pos.Board[S::Mirror(A1)] != S::Rook && pos.Board[S::Mirror(B1)] != S::Rook) {
    score += (shelterWeight - LongSideShelterCut) * PopCount(pawns & S::LongShelter);
    if (pawns & S::LongCorner) score += (shelterWeight - LongSideShelterCut) / 2;
  }
  return score;
}

// Knights gain with every pawn on the board.
template <int C>
int Knights(const Position& pos, const int16_t* nt, int enemyKing, int pawns, PieceCounts& counts) {
  using S = Side<C>;
  int score = 0;
  for (Bitboard b = pos.PieceBB[S::Knight]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += KnightValue + nt[S::TableSquare(s)] + pawns;
    counts.Tropism += KnightTropism[SquareDistance(s, enemyKing)];
    ++counts.Minors;
  }
  return score;
}

// Bishops lose with every pawn on the board; a bishop that took a rook's pawn and is shut in
// by the neighbouring pawn is trapped; two bishops on both colours earn the pair.
template <int C>
int Bishops(const Position& pos, const int16_t* bt, int enemyKing, int pawns, Bitboard enemyPawns, PieceCounts& counts) {
  using S = Side<C>;
  const Bitboard bishops = pos.PieceBB[S::Bishop];
  if (!bishops) return 0;
  int score = 0;
  for (Bitboard b = bishops; b; b &= b - 1) {
    const int s = BitScan(b);
    score += BishopValue + bt[S::TableSquare(s)] - pawns;
    counts.Tropism += BishopTropism[SquareDistance(s, enemyKing)];
    ++counts.Minors;
  }
  const auto trapped = [&](int bishop, int pawn) {
    return (bishops & SquareBit(S::Mirror(bishop))) && (enemyPawns & SquareBit(S::Mirror(pawn)));
  };
  if (trapped(A7, B6) || trapped(B8, C7) || trapped(G8, F7) || trapped(H7, G6)) score -= TrappedBishopPenalty;
  if ((bishops & DarkSquares) && (bishops & ~DarkSquares)) score += BishopPairBonus;
  return score;
}

// Rooks: open and half-open files, a passed pawn ahead of the rook, the seventh rank (more for
// two rooks, and more again when the enemy king stands on its first or second rank).
template <int C>
int Rooks(const Position& pos, const int16_t* rt, int enemyKing, Bitboard own, Bitboard enemy, PieceCounts& counts) {
  using S = Side<C>;
  int score = 0;
  for (Bitboard b = pos.PieceBB[S::Rook]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += RookValue + rt[S::TableSquare(s)];
    counts.Tropism += RookTropism[SquareDistance(s, enemyKing)];
    ++counts.Majors;
    const Bitboard file = FileExceptSquare[s];
    if (!(own & file)) {
      score += (enemy & file) ? RookHalfOpenFileBonus : RookOpenFileBonus;
    } else {
      // The pawn found first on the file (the lowest bit): ahead of the rook and passed.
      const int p = BitScan(own & file);
      const bool ahead = C == White ? p < s : p > s;
      if (!(enemy & S::PassedMask()[p]) && ahead) score += RookBehindPassedPawnBonus;
    }
  }
  if (const int onSeventh = CountUpToTwo(pos.PieceBB[S::Rook] & RowBits(S::RowOfSeventh))) {
    if (onSeventh == 1) {
      score += RookOnSeventhBonus;
    } else {
      score += RooksOnSeventhBonus;
      if (RowOf(enemyKing) == S::RowOfEighth) score += RooksOnSeventhKingOnEighthBonus;
      else if (RowOf(enemyKing) == S::RowOfSeventh) score += RooksOnSeventhKingOnSeventhBonus;
    }
  }
  return score;
}

template <int C>
int Queens(const Position& pos, const int16_t* qt, int enemyKing, PieceCounts& counts) {
  using S = Side<C>;
  int score = 0;
  for (Bitboard b = pos.PieceBB[S::Queen]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += QueenValue + qt[S::TableSquare(s)];
    counts.Tropism += QueenTropism[SquareDistance(s, enemyKing)];
    ++counts.Majors;
  }
  return score;
}

// Material imbalance: which trades of minors for majors favour whom (White's view; minors and
// majors count White's less Black's).
int Imbalance(int minors, int majors, bool whiteQueen, bool blackQueen) {
  const bool queensBalanced = whiteQueen == blackQueen;
  if (minors == 0) {
    if (majors == 0) {
      if (whiteQueen && !blackQueen) return QueenForRookBonus;
      if (blackQueen && !whiteQueen) return -QueenForRookBonus;
      return 0;
    }
    return queensBalanced ? (majors > 0 ? ExtraPieceBonus : -ExtraPieceBonus) : 0;
  }
  switch (majors) {
    case 0:
      return queensBalanced ? (minors > 0 ? ExtraPieceBonus : -ExtraPieceBonus) : 0;
    case 1:
      if (minors <= -2) return -TwoMinorsForMajorBonus;
      return minors == -1 ? MajorForMinorBonus : 0;
    case -1:
      if (minors >= 2) return TwoMinorsForMajorBonus;
      return minors == 1 ? -MajorForMinorBonus : 0;
    case 2:
      return minors <= -3 ? -ThreeMinorsForTwoMajorsBonus : 0;
    case -2:
      return minors >= 3 ? ThreeMinorsForTwoMajorsBonus : 0;
    default:
      return 0;
  }
}

}  // namespace

void PawnCache::Clear() { std::memset(Entries, 0, sizeof Entries); }

// Every term is summed from White's side (White's terms less Black's) and negated for Black to
// move; the sums wrap as 16-bit scores do.
int16_t Evaluate(const Position& pos, PawnCache& cache) {
  const Bitboard wp = pos.PieceBB[WhitePawn], bp = pos.PieceBB[BlackPawn];
  const int pawns = pos.PawnCount[White] + pos.PawnCount[Black];
  if (pos.NoMatingMaterial()) return 0;

  const int phase = pos.PhaseIndex();
  const int wk = pos.KingSquare[White], bk = pos.KingSquare[Black];
  const bool whiteQueen = pos.PieceBB[WhiteQueen] != 0, blackQueen = pos.PieceBB[BlackQueen] != 0;

  // Kings read their table unreflected.
  const int16_t* kt = KingPstByPhase[phase];
  int score = kt[wk] - kt[bk];

  // Pawn shelter in front of a castled king, while there is enough material to attack it.
  int weakWhite = 0, weakBlack = 0;
  if (pos.MaterialPhase > ShelterMaterialAbove) {
    score += Shelter<White>(pos, wk, wp, blackQueen ? ShelterWeightQueen : ShelterWeight);
    score -= Shelter<Black>(pos, bk, bp, whiteQueen ? ShelterWeightQueen : ShelterWeight);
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
      const int16_t* pt = PawnPstByPhase[phase];
      ps = PawnStructure<White>(pt, wp, bp) - PawnStructure<Black>(pt, bp, wp);
      entry = (uint32_t(ps + ScoreOffset) & PawnScoreBits) | (pos.PawnHashKey & ~PawnHashMask);
    }
    score += int16_t(ps);
  }

  PieceCounts white, black;
  score += Knights<White>(pos, KnightPstByPhase[phase], bk, pawns, white);
  score -= Knights<Black>(pos, KnightPstByPhase[phase], wk, pawns, black);
  score += Bishops<White>(pos, BishopPstByPhase[phase], bk, pawns, bp, white);
  score -= Bishops<Black>(pos, BishopPstByPhase[phase], wk, pawns, wp, black);
  score += Rooks<White>(pos, RookPstByPhase[phase], bk, wp, bp, white);
  score -= Rooks<Black>(pos, RookPstByPhase[phase], wk, bp, wp, black);
  score += Queens<White>(pos, QueenPstByPhase[phase], bk, white);
  score -= Queens<Black>(pos, QueenPstByPhase[phase], wk, black);

  if (pos.PieceMaterial[White] >= ImbalanceMaterialFrom || pos.PieceMaterial[Black] >= ImbalanceMaterialFrom)
    score += Imbalance(white.Minors - black.Minors, white.Majors - black.Majors, whiteQueen, blackQueen);

  // King safety: the attackers' nearness, scaled by how open the king's shelter is.
  // Legal positions keep the tropism sums below 128; set-up piles of queens are capped.
  const int tropWhite = white.Tropism > MaxTropism ? MaxTropism : white.Tropism;
  const int tropBlack = black.Tropism > MaxTropism ? MaxTropism : black.Tropism;
  if (pos.PieceMaterial[Black] > KingAttackMaterialAbove) score -= ShelterFactor[weakWhite] * KingAttackWeight[tropBlack];
  if (pos.PieceMaterial[White] > KingAttackMaterialAbove) score += ShelterFactor[weakBlack] * KingAttackWeight[tropWhite];

  return int16_t(pos.SideToMove == White ? score : -score);
}
