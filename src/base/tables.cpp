// Precomputed tables: attack sets, rotated-bitboard lookups, masks, bit scan and hash keys.
#include "base/tables.h"

namespace {

// Expands F(i) for 64 consecutive indices starting at n.
#define HORVEL_R8(F, n) F(n), F(n + 1), F(n + 2), F(n + 3), F(n + 4), F(n + 5), F(n + 6), F(n + 7)
#define HORVEL_R64(F, n)                                                                     \
  HORVEL_R8(F, n), HORVEL_R8(F, n + 8), HORVEL_R8(F, n + 16), HORVEL_R8(F, n + 24),           \
      HORVEL_R8(F, n + 32), HORVEL_R8(F, n + 40), HORVEL_R8(F, n + 48), HORVEL_R8(F, n + 56)

// Hash keys: the splitmix64 sequence from a fixed seed, so every build and run has the same keys
// and both halves of each key are well mixed (the low half forms the pawn key).
constexpr uint64_t KeyAt(int index) {
  uint64_t z = 0x2545F4914F6CDD1DULL + uint64_t(index + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The folded-multiply index of a set whose lowest bit is bit i.
constexpr int FoldedIndex(Bitboard b) {
  const Bitboard x = (b & (0 - b)) - 1;
  const uint32_t fold = uint32_t(x) ^ uint32_t(x >> 32);
  return int(uint32_t(fold * 0x78291ACFu) >> 26);
}

constexpr int32_t BitScanEntry(int index) {
  for (int i = 0; i < 64; ++i)
    if (FoldedIndex(Bitboard(1) << i) == index) return 63 - i;
  return -1;
}

constexpr bool FoldedIndicesDistinct() {
  bool seen[64] = {};
  for (int i = 0; i < 64; ++i) {
    const int index = FoldedIndex(Bitboard(1) << i);
    if (seen[index]) return false;
    seen[index] = true;
  }
  return true;
}
static_assert(FoldedIndicesDistinct(), "the folded bit scan needs 64 distinct indices");

constexpr bool OnBoard(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }
constexpr Bitboard Bit(int row, int file) { return SquareBit(SquareOf(file, row)); }

// Squares reached from s by the given single steps (no wrap across the edges).
Bitboard StepTargets(int s, const int (*steps)[2], int count) {
  Bitboard b = 0;
  for (int i = 0; i < count; ++i) {
    const int r = RowOf(s) + steps[i][0], f = FileOf(s) + steps[i][1];
    if (OnBoard(r, f)) b |= Bit(r, f);
  }
  return b;
}

// Slides from s in direction (dr, df), adding each square; stops after the first square whose
// line bit is set in occupancy (lineBit gives that bit for a square of the line).
template <typename LineBit>
Bitboard Slide(int s, int dr, int df, int occupancy, LineBit lineBit) {
  Bitboard b = 0;
  int r = RowOf(s) + dr, f = FileOf(s) + df;
  while (OnBoard(r, f)) {
    b |= Bit(r, f);
    if (occupancy & (1 << lineBit(r, f))) break;
    r += dr;
    f += df;
  }
  return b;
}

Bitboard RotateBy(Bitboard b, int (*bitOf)(int)) {
  Bitboard out = 0;
  for (int s = 0; s < 64; ++s)
    if (b & (Bitboard(1) << (63 - s))) out |= Bitboard(1) << bitOf(s);
  return out;
}

// Squares of the given files on rows strictly between row and the far edge in direction dr.
Bitboard AheadOn(int s, int dr, bool adjacentToo) {
  Bitboard b = 0;
  for (int r = RowOf(s) + dr; r >= 0 && r < 8; r += dr)
    for (int f = FileOf(s) - adjacentToo; f <= FileOf(s) + adjacentToo; ++f)
      if (OnBoard(r, f)) b |= Bit(r, f);
  return b;
}

}  // namespace

#define HORVEL_A1H8_SHIFT(s) uint8_t(DiagA1H8ShiftOf(s))
#define HORVEL_A8H1_SHIFT(s) uint8_t(DiagA8H1ShiftOf(s))
#define HORVEL_A1H8_MASK(s) uint8_t(DiagA1H8LenMaskOf(s))
#define HORVEL_A8H1_MASK(s) uint8_t(DiagA8H1LenMaskOf(s))
const uint8_t DiagA1H8Shift[64] = {HORVEL_R64(HORVEL_A1H8_SHIFT, 0)};
const uint8_t DiagA8H1Shift[64] = {HORVEL_R64(HORVEL_A8H1_SHIFT, 0)};
const uint8_t DiagA1H8LenMask[64] = {HORVEL_R64(HORVEL_A1H8_MASK, 0)};
const uint8_t DiagA8H1LenMask[64] = {HORVEL_R64(HORVEL_A8H1_MASK, 0)};
const int32_t BitScanTable[64] = {HORVEL_R64(BitScanEntry, 0)};
const uint64_t ZobristKeys[13][64] = {
    HORVEL_R64(KeyAt, 0),   HORVEL_R64(KeyAt, 64),  HORVEL_R64(KeyAt, 128), HORVEL_R64(KeyAt, 192),
    HORVEL_R64(KeyAt, 256), HORVEL_R64(KeyAt, 320), HORVEL_R64(KeyAt, 384), HORVEL_R64(KeyAt, 448),
    HORVEL_R64(KeyAt, 512), HORVEL_R64(KeyAt, 576), HORVEL_R64(KeyAt, 640), HORVEL_R64(KeyAt, 704),
    HORVEL_R64(KeyAt, 768)};

int BitScanFolded(Bitboard b) { return BitScanTable[FoldedIndex(b)]; }

Bitboard Rotate90(Bitboard b) { return RotateBy(b, [](int s) { return Rot90Bit(s); }); }
Bitboard RotateA1H8(Bitboard b) { return RotateBy(b, [](int s) { return RotA1H8Bit(s); }); }
Bitboard RotateA8H1(Bitboard b) { return RotateBy(b, [](int s) { return RotA8H1Bit(s); }); }

void InitTables() {
  static const int kingSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                      {0, 1},   {1, -1}, {1, 0},  {1, 1}};
  static const int knightSteps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                        {1, -2},  {1, 2},  {2, -1},  {2, 1}};
  static const int whitePawnSteps[2][2] = {{-1, -1}, {-1, 1}};
  static const int blackPawnSteps[2][2] = {{1, -1}, {1, 1}};

  for (int s = 0; s < 64; ++s) {
    KingAttacks[s] = StepTargets(s, kingSteps, 8);
    WhitePawnAttacks[s] = StepTargets(s, whitePawnSteps, 2);
    BlackPawnAttacks[s] = StepTargets(s, blackPawnSteps, 2);
    KnightAttacks[s] = StepTargets(s, knightSteps, 8);
  }

  // Line bits: rank by file (file a high), file by row (rank 8 high), diagonals by file
  // counted down from the diagonal's highest file.
  const auto rankBit = [](int, int f) { return 7 - f; };
  const auto fileBit = [](int r, int) { return 7 - r; };
  for (int s = 0; s < 64; ++s) {
    const int r = RowOf(s), f = FileOf(s);
    const int fmaxA1H8 = r + f < 7 ? r + f : 7;
    const int fmaxA8H1 = 7 + f - r < 7 ? 7 + f - r : 7;
    const auto a1h8Bit = [fmaxA1H8](int, int ff) { return fmaxA1H8 - ff; };
    const auto a8h1Bit = [fmaxA8H1](int, int ff) { return fmaxA8H1 - ff; };
    for (int o = 0; o < 256; ++o) {
      RankAttacks[s][o] = Slide(s, 0, -1, o, rankBit) | Slide(s, 0, 1, o, rankBit);
      FileAttacks[s][o] = Slide(s, -1, 0, o, fileBit) | Slide(s, 1, 0, o, fileBit);
      DiagA1H8Attacks[s][o] = o <= DiagA1H8LenMaskOf(s)
                                  ? Slide(s, -1, 1, o, a1h8Bit) | Slide(s, 1, -1, o, a1h8Bit)
                                  : 0;
      DiagA8H1Attacks[s][o] = o <= DiagA8H1LenMaskOf(s)
                                  ? Slide(s, 1, 1, o, a8h1Bit) | Slide(s, -1, -1, o, a8h1Bit)
                                  : 0;
    }
  }

  for (int s = 0; s < 64; ++s) {
    const int f = FileOf(s);
    SquareMask[s] = Bitboard(1) << (63 - s);
    RotMask90[s] = Rotate90(SquareMask[s]);
    RotMaskA1H8[s] = RotateA1H8(SquareMask[s]);
    RotMaskA8H1[s] = RotateA8H1(SquareMask[s]);
    FileExceptSquare[s] = FileBits(f) & ~SquareMask[s];
    AdjacentFiles[s] = (f > 0 ? FileBits(f - 1) : 0) | (f < 7 ? FileBits(f + 1) : 0);
    WhitePassedMask[s] = AheadOn(s, -1, true);
    BlackPassedMask[s] = AheadOn(s, 1, true);
    WhiteFrontFile[s] = AheadOn(s, -1, false);
    BlackFrontFile[s] = AheadOn(s, 1, false);
  }

  for (int s = 0; s < 64; ++s) {
    const Bitboard rank = RankAttacks[s][(SquareMask[s] >> (56 - 8 * RowOf(s))) & 255];
    const Bitboard file = FileAttacks[s][(RotMask90[s] >> (8 * FileOf(s))) & 255];
    const Bitboard a1h8 =
        DiagA1H8Attacks[s][(RotMaskA1H8[s] >> DiagA1H8Shift[s]) & DiagA1H8LenMask[s]];
    const Bitboard a8h1 =
        DiagA8H1Attacks[s][(RotMaskA8H1[s] >> DiagA8H1Shift[s]) & DiagA8H1LenMask[s]];
    RookRays[s] = rank | file;
    BishopRays[s] = a1h8 | a8h1;
    QueenRays[s] = RookRays[s] | BishopRays[s];
  }

  for (int t = 0; t < 48; ++t) {
    const bool rank6 = t >= 16 && t <= 23, rank3 = t >= 40 && t <= 47;
    if (!rank6 && !rank3) continue;
    const int c = rank6 ? t + 8 : t - 8;  // square of the pawn taken en passant
    EpRotMask90[t] = RotMask90[t] | RotMask90[c];
    EpRotMaskA1H8[t] = RotMaskA1H8[t] | RotMaskA1H8[c];
    EpRotMaskA8H1[t] = RotMaskA8H1[t] | RotMaskA8H1[c];
  }

  // Castling-rights keys: column of the square the king lands on.
  for (int rights = 0; rights < 32; ++rights) {
    uint64_t key = 0;
    if (rights & CastleWhiteShort) key ^= ZobristKeys[0][62];
    if (rights & CastleWhiteLong) key ^= ZobristKeys[0][58];
    if (rights & CastleBlackShort) key ^= ZobristKeys[0][6];
    if (rights & CastleBlackLong) key ^= ZobristKeys[0][2];
    CastleRightsKey[rights] = key;
  }
}
