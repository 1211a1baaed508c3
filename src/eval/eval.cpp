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

constexpr int16_t KnightTropism[8] = {4, 5, 5, 2, 1, 0, 0, 0};
constexpr int16_t BishopTropism[8] = {5, 5, 4, 2, 1, 0, 0, 0};
constexpr int16_t RookTropism[8] = {6, 5, 4, 2, 1, 0, 0, 0};
constexpr int16_t QueenTropism[8] = {9, 9, 8, 4, 2, 1, 0, 0};
constexpr int16_t ShelterFactor[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};

// Weight of the tropism sum; the dip back to 165 at 48 is intended.
constexpr int16_t KingAttackWeight[128] = {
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
  for (int s = 0; s < 64; ++s)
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
  int w = 0;
  if (!(own & FileExceptSquare[k])) w = 2;
  if (!(enemy & FileExceptSquare[k])) w += w ? 2 : 1;
  auto side = [&](int n) {
    if (!(own & FileExceptSquare[n])) w += w < 4 ? 2 : 3;
    if (!(enemy & FileExceptSquare[n])) w += w < 4 ? 1 : 2;
  };
  if (FileOf(k) != 7) side(k + 1);
  if (FileOf(k) != 0) side(k - 1);
  return w;
}

int PawnStructure(const int16_t* pt, Bitboard wp, Bitboard bp) {
  int ps = 0;
  for (Bitboard b = wp; b; b &= b - 1) {
    const int s = BitScan(b);
    ps += 100 + pt[s];
    bool passed = !(bp & WhitePassedMask[s]);
    if (wp & FileExceptSquare[s]) ps -= 8;
    if (wp & WhiteFrontFile[s]) passed = false;
    if (passed) ps += 16 * (7 - RowOf(s));
    if (!(wp & AdjacentFiles[s])) {
      ps -= 18;
      if (!(bp & WhiteFrontFile[s])) ps -= 6;
    } else if (!passed && s >= 16) {
      const int attackers = CountUpToTwo(bp & WhitePawnAttacks[s]);
      if (attackers) ps -= 8 * (attackers + 1 - CountUpToTwo(wp & BlackPawnAttacks[s]));
    }
  }
  for (Bitboard b = bp; b; b &= b - 1) {
    const int s = BitScan(b);
    ps -= 100 + pt[63 - s];
    bool passed = !(wp & BlackPassedMask[s]);
    if (bp & FileExceptSquare[s]) ps += 8;
    if (bp & BlackFrontFile[s]) passed = false;
    if (passed) ps -= 16 * RowOf(s);
    if (!(bp & AdjacentFiles[s])) {
      ps += 18;
      if (!(wp & BlackFrontFile[s])) ps += 6;
    } else if (!passed && s < 48) {
      const int attackers = CountUpToTwo(wp & BlackPawnAttacks[s]);
      if (attackers) ps += 8 * (attackers + 1 - CountUpToTwo(bp & WhitePawnAttacks[s]));
    }
  }
  return ps;
}

}  // namespace

void ClearPawnHash() { std::memset(PawnHashTable, 0, sizeof(PawnHashTable)); }

int16_t Evaluate() {
  const Bitboard wp = PieceBB[WhitePawn], bp = PieceBB[BlackPawn];
  const int pawns = PawnCount[White] + PawnCount[Black];
  if (MaterialPhase < 4 && pawns == 0) return 0;  // bare kings or a lone minor piece

  const int phase = PhaseIndex();
  const int wk = KingSquare[White], bk = KingSquare[Black];
  const bool whiteQueen = PieceBB[WhiteQueen] != 0, blackQueen = PieceBB[BlackQueen] != 0;

  // Kings read their table unreflected.
  const int16_t* kt = KingPstByPhase[phase];
  int16_t score = int16_t(kt[wk] - kt[bk]);

  // Pawn shelter in front of a castled king, while there is enough material to attack it.
  int weakWhite = 0, weakBlack = 0;
  if (MaterialPhase > 35) {
    const int qb = blackQueen ? 11 : 5, qw = whiteQueen ? 11 : 5;
    if ((wk == F1 || wk == G1 || wk == H1) && Board[G1] != WhiteRook && Board[H1] != WhiteRook) {
      score += int16_t((qb + 1) * PopCount(wp & (SquareBit(F2) | SquareBit(G2) | SquareBit(H2))));
      if (wp & (SquareBit(G2) | SquareBit(H2))) score += int16_t((qb + 1) / 2);
    }
    if ((wk == A1 || wk == B1 || wk == C1) && Board[A1] != WhiteRook && Board[B1] != WhiteRook) {
      score += int16_t((qb - 2) * PopCount(wp & (SquareBit(A2) | SquareBit(B2) | SquareBit(C2))));
      if (wp & (SquareBit(A2) | SquareBit(B2))) score += int16_t((qb - 2) / 2);
    }
    if ((bk == F8 || bk == G8 || bk == H8) && Board[G8] != BlackRook && Board[H8] != BlackRook) {
      score -= int16_t((qw + 1) * PopCount(bp & (SquareBit(F7) | SquareBit(G7) | SquareBit(H7))));
      if (bp & (SquareBit(G7) | SquareBit(H7))) score -= int16_t((qw + 1) / 2);
    }
    if ((bk == A8 || bk == B8 || bk == C8) && Board[A8] != BlackRook && Board[B8] != BlackRook) {
      score -= int16_t((qw - 2) * PopCount(bp & (SquareBit(A7) | SquareBit(B7) | SquareBit(C7))));
      if (bp & (SquareBit(A7) | SquareBit(B7))) score -= int16_t((qw - 2) / 2);
    }
    weakWhite = ShelterWeakness(wk, wp, bp) + (blackQueen ? 1 : 0);
    weakBlack = ShelterWeakness(bk, bp, wp) + (whiteQueen ? 1 : 0);
  }

  // Pawn structure, from the cache when this pawn key was scored before (in any phase).
  if (pawns > 0) {
    uint32_t& entry = PawnHashTable[PawnHashKey & PawnHashMask];
    int ps;
    if (((entry ^ PawnHashKey) & ~PawnHashMask) == 0 && (entry & PawnScoreBits) != 0) {
      ps = int(entry & PawnScoreBits) - ScoreOffset;
    } else {
      ps = PawnStructure(PawnPstByPhase[phase], wp, bp);
      entry = (uint32_t(ps + ScoreOffset) & PawnScoreBits) | (PawnHashKey & ~PawnHashMask);
    }
    score += int16_t(ps);
  }

  int tropWhite = 0, tropBlack = 0;  // own pieces near the enemy king
  int minors = 0, majors = 0;        // white minus black

  // Knights gain and bishops lose with every pawn on the board.
  const int16_t* nt = KnightPstByPhase[phase];
  for (Bitboard b = PieceBB[WhiteKnight]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += int16_t(310 + nt[s] + pawns);
    tropWhite += KnightTropism[Distance(s, bk)];
    ++minors;
  }
  for (Bitboard b = PieceBB[BlackKnight]; b; b &= b - 1) {
    const int s = BitScan(b);
    score -= int16_t(310 + nt[63 - s] + pawns);
    tropBlack += KnightTropism[Distance(s, wk)];
    --minors;
  }

  const int16_t* bt = BishopPstByPhase[phase];
  if (const Bitboard wb = PieceBB[WhiteBishop]) {
    for (Bitboard b = wb; b; b &= b - 1) {
      const int s = BitScan(b);
      score += int16_t(315 + bt[s] - pawns);
      tropWhite += BishopTropism[Distance(s, bk)];
      ++minors;
    }
    // A bishop that took a rook's pawn and is shut in by the neighbouring pawn.
    if (((wb & SquareBit(A7)) && (bp & SquareBit(B6))) || ((wb & SquareBit(B8)) && (bp & SquareBit(C7))) ||
        ((wb & SquareBit(G8)) && (bp & SquareBit(F7))) || ((wb & SquareBit(H7)) && (bp & SquareBit(G6))))
      score -= 220;
    if ((wb & DarkSquares) && (wb & ~DarkSquares)) score += 32;
  }
  if (const Bitboard bb = PieceBB[BlackBishop]) {
    for (Bitboard b = bb; b; b &= b - 1) {
      const int s = BitScan(b);
      score -= int16_t(315 + bt[63 - s] - pawns);
      tropBlack += BishopTropism[Distance(s, wk)];
      --minors;
    }
    if (((bb & SquareBit(A2)) && (wp & SquareBit(B3))) || ((bb & SquareBit(B1)) && (wp & SquareBit(C2))) ||
        ((bb & SquareBit(G1)) && (wp & SquareBit(F2))) || ((bb & SquareBit(H2)) && (wp & SquareBit(G3))))
      score += 220;
    if ((bb & DarkSquares) && (bb & ~DarkSquares)) score -= 32;
  }

  // Rooks: open and half-open files, a passed pawn ahead of the rook, the seventh rank.
  const int16_t* rt = RookPstByPhase[phase];
  for (Bitboard b = PieceBB[WhiteRook]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += int16_t(500 + rt[s]);
    tropWhite += RookTropism[Distance(s, bk)];
    ++majors;
    const Bitboard file = FileExceptSquare[s];
    if (!(wp & file)) {
      score += (bp & file) ? 8 : 20;
    } else {
      const int p = BitScan(wp & file);
      if (!(bp & WhitePassedMask[p]) && p < s) score += 20;
    }
  }
  if (const int onSeventh = CountUpToTwo(PieceBB[WhiteRook] & RowBits(1))) {
    if (onSeventh == 1) {
      score += 12;
    } else {
      score += 24;
      if (RowOf(bk) == 0) score += 36;
      else if (RowOf(bk) == 1) score += 12;
    }
  }
  for (Bitboard b = PieceBB[BlackRook]; b; b &= b - 1) {
    const int s = BitScan(b);
    score -= int16_t(500 + rt[63 - s]);
    tropBlack += RookTropism[Distance(s, wk)];
    --majors;
    const Bitboard file = FileExceptSquare[s];
    if (!(bp & file)) {
      score -= (wp & file) ? 8 : 20;
    } else {
      const int p = BitScan(bp & file);
      if (!(wp & BlackPassedMask[p]) && p > s) score -= 20;
    }
  }
  if (const int onSecond = CountUpToTwo(PieceBB[BlackRook] & RowBits(6))) {
    if (onSecond == 1) {
      score -= 12;
    } else {
      score -= 24;
      if (RowOf(wk) == 7) score -= 36;
      else if (RowOf(wk) == 6) score -= 12;
    }
  }

  const int16_t* qt = QueenPstByPhase[phase];
  for (Bitboard b = PieceBB[WhiteQueen]; b; b &= b - 1) {
    const int s = BitScan(b);
    score += int16_t(950 + qt[s]);
    tropWhite += QueenTropism[Distance(s, bk)];
    ++majors;
  }
  for (Bitboard b = PieceBB[BlackQueen]; b; b &= b - 1) {
    const int s = BitScan(b);
    score -= int16_t(950 + qt[63 - s]);
    tropBlack += QueenTropism[Distance(s, wk)];
    --majors;
  }

  // Material imbalance: which trades of minors for majors favour whom.
  if (PieceMaterial[White] >= 5 || PieceMaterial[Black] >= 5) {
    const bool queensBalanced = whiteQueen == blackQueen;
    if (minors == 0) {
      if (majors == 0) {
        if (whiteQueen && !blackQueen) score += 60;
        else if (blackQueen && !whiteQueen) score -= 60;
      } else if (queensBalanced) {
        score += majors > 0 ? 100 : -100;
      }
    } else {
      switch (majors) {
        case 0:
          if (queensBalanced) score += minors > 0 ? 100 : -100;
          break;
        case 1:
          if (minors <= -2) score -= 100;
          else if (minors == -1) score += 60;
          break;
        case -1:
          if (minors >= 2) score += 100;
          else if (minors == 1) score -= 60;
          break;
        case 2:
          if (minors <= -3) score -= 130;
          break;
        case -2:
          if (minors >= 3) score += 130;
          break;
        default:
          break;
      }
    }
  }

  // King safety: the attackers' nearness, scaled by how open the king's shelter is.
  // Legal positions keep the tropism sums below 128; set-up piles of queens are capped.
  if (tropWhite > 127) tropWhite = 127;
  if (tropBlack > 127) tropBlack = 127;
  if (PieceMaterial[Black] > 13) score -= int16_t(ShelterFactor[weakWhite] * KingAttackWeight[tropBlack]);
  if (PieceMaterial[White] > 13) score += int16_t(ShelterFactor[weakBlack] * KingAttackWeight[tropWhite]);

  return SideToMove == White ? score : int16_t(-score);
}
