// Board mechanics: attack tables and rotated lookups against naive sliders, make/unmake
// restoring the whole position, incremental keys, and the check and legality tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/tables.h"
#include "base/pst.h"
#include "position/notation.h"
#include "base/position.h"
#include "board/invariants.h"
#include "position/setup.h"
#include "support/naive_rules.h"

namespace {

// Square 0 maps to the top bit and square 63 to bit 0, so Sq(0) is the highest bit and Sq(63) the
// lowest. The other tables here follow this order: a8 is square 0 and h1 is 63.
constexpr Bitboard Sq(int s) { return Bitboard(1) << (63 - s); }

// Letters give the file from 0 and digits give the row counted down from rank 8. For example, "a1"
// passes file 0 and row 7, the square the edge-case test names as 56.
int SquareNamed(const char* name) { return SquareOf(name[0] - 'a', '8' - name[1]); }

// Builds the union of the named squares. An empty list gives 0.
Bitboard SquaresNamed(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* n : names) b |= Sq(SquareNamed(n));
  return b;
}

// Squares a slider on s reaches in direction (dr, df) on occupancy occ, blocker included.
Bitboard NaiveRay(int s, int dr, int df, Bitboard occ) {
  // Starts on the neighbour of s, so whether s itself is occupied never matters. It walks until it
  // leaves the board.
  Bitboard b = 0;
  for (int r = RowOf(s) + dr, f = FileOf(s) + df; r >= 0 && r < 8 && f >= 0 && f < 8;
       r += dr, f += df) {
    // The square is added before the occupancy test, so a blocker counts as reached; this matches
    // attacks that include a capturable piece.
    b |= Sq(SquareOf(f, r));
    if (occ & Sq(SquareOf(f, r))) break;
  }
  return b;
}

// A (0, ±1) step moves along the rank and a (±1, 0) step moves along the file.
Bitboard NaiveRook(int s, Bitboard occ) {
  return NaiveRay(s, 0, 1, occ) | NaiveRay(s, 0, -1, occ) | NaiveRay(s, 1, 0, occ) |
         NaiveRay(s, -1, 0, occ);
}
Bitboard NaiveBishop(int s, Bitboard occ) {
  return NaiveRay(s, 1, 1, occ) | NaiveRay(s, 1, -1, occ) | NaiveRay(s, -1, 1, occ) |
         NaiveRay(s, -1, -1, occ);
}

// The position every test of this file works on, and undo records for the plies it plays.
Position pos;
// Indexed by ply. The deepest users are the 120-ply random games and a depth-4 perft, both within
// 128.
UndoRecord undo[128];

// Only the four occupancy boards change, so the sliding lookups see one occupancy whichever board
// they read. Pieces and keys are left from earlier tests.
void SetOccupancy(Bitboard occ) {
  pos.Occupied = occ;
  pos.OccupiedRot90 = Rotate90(occ);
  pos.OccupiedA1H8 = RotateA1H8(occ);
  pos.OccupiedA8H1 = RotateA8H1(occ);
}

// Reads against the shared position, so it must follow the Setup of the position the move belongs
// to.
Move Parse(const char* text) { return ParseCoordinateMove(pos, text); }

class BoardTest : public ::testing::Test {
 protected:
  // Fills the tables once, before the first test of the suite runs.
  static void SetUpTestSuite() { InitTables(); }
  static void Setup(const char* fen) { ASSERT_TRUE(SetupPosition(pos, fen)) << fen; }
};

// --- Tables -------------------------------------------------------------------------------------

TEST_F(BoardTest, SlidingLookupsMatchNaiveSliderForEverySquareAndOccupancy) {
  // A fixed seed keeps the sampled occupancies the same from run to run.
  std::mt19937_64 rng(7);
  // The four fixed samples are the empty board, the full board, ranks 2 and 7 only (bits 8-15 and
  // 48-55 are squares 48-55 and 8-15), and an alternating checker pattern.
  std::vector<Bitboard> samples = {0, ~Bitboard(0), 0x00FF00000000FF00ULL, 0xAA55AA55AA55AA55ULL};
  for (int i = 0; i < 400; ++i) {
    // Dense and sparse samples: AND/OR of random words.
    const Bitboard a = rng(), b = rng(), c = rng();
    // Each bit is set with chance about 1/8 for a&b&c, 1/4 for a&b and 5/8 for a|(b&c), so sparse,
    // middle and dense boards all appear.
    samples.push_back(i % 3 == 0 ? a & b & c : i % 3 == 1 ? a & b : a | (b & c));
  }
  for (Bitboard occ : samples) {
    SetOccupancy(occ);
    for (int s = 0; s < 64; ++s) {
      // ASSERT stops at the first failing square, so one table error does not print 25,600
      // messages.
      ASSERT_EQ(RookAttacksOf(pos, s), NaiveRook(s, occ)) << "square " << s << " occ " << std::hex << occ;
      ASSERT_EQ(BishopAttacksOf(pos, s), NaiveBishop(s, occ)) << "square " << s << " occ " << std::hex << occ;
    }
  }
  // Every line occupancy of every square's own lines, exhaustively.
  for (int s = 0; s < 64; ++s)
    for (int o = 0; o < 256; ++o) {
      // Byte o is spread onto s's own rank and file. Bit 7 - i of o stands for file i (rank case)
      // or row i (file case), so the byte's top bit is file a or row 0.
      Bitboard rankOcc = 0, fileOcc = 0;
      for (int i = 0; i < 8; ++i)
        if (o & (1 << (7 - i))) {
          rankOcc |= Sq(SquareOf(i, RowOf(s)));
          fileOcc |= Sq(SquareOf(FileOf(s), i));
        }
      // s's own bit in o may be set or clear; the naive ray ignores it either way, so both entries
      // must give the same squares.
      ASSERT_EQ(RankAttacks[s][o], NaiveRay(s, 0, 1, rankOcc) | NaiveRay(s, 0, -1, rankOcc));
      ASSERT_EQ(FileAttacks[s][o], NaiveRay(s, 1, 0, fileOcc) | NaiveRay(s, -1, 0, fileOcc));
    }
}

TEST_F(BoardTest, AttackTableEdgeCases) {
  struct Case {
    const char* what;
    Bitboard actual, expected;
  };
  // These are the square numbers of the four corners in this layout.
  const int a8 = 0, h8 = 7, a1 = 56, h1 = 63;
  const Case cases[] = {
      {"knight a8", KnightAttacks[a8], SquaresNamed({"b6", "c7"})},
      {"knight h1", KnightAttacks[h1], SquaresNamed({"g3", "f2"})},
      {"king h1", KingAttacks[h1], SquaresNamed({"g1", "g2", "h2"})},
      {"king a8", KingAttacks[a8], SquaresNamed({"b8", "a7", "b7"})},
      {"white pawn a2", WhitePawnAttacks[SquareNamed("a2")], SquaresNamed({"b3"})},
      {"black pawn h7", BlackPawnAttacks[SquareNamed("h7")], SquaresNamed({"g6"})},
      {"white pawn h8", WhitePawnAttacks[h8], 0},
      {"black pawn a1", BlackPawnAttacks[a1], 0},
      {"rank e4 empty", RankAttacks[SquareNamed("e4")][0],
       SquaresNamed({"a4", "b4", "c4", "d4", "f4", "g4", "h4"})},
      {"rank e4 full", RankAttacks[SquareNamed("e4")][255], SquaresNamed({"d4", "f4"})},
      {"rank a4 full", RankAttacks[SquareNamed("a4")][255], SquaresNamed({"b4"})},
      {"a1-h8 diagonal of a8", DiagA1H8Attacks[a8][0], 0},
      {"a1-h8 diagonal of h1", DiagA1H8Attacks[h1][0], 0},
      {"a8-h1 diagonal of h8", DiagA8H1Attacks[h8][0], 0},
      {"a8-h1 diagonal of a1", DiagA8H1Attacks[a1][0], 0},
      {"a8-h1 diagonal of a8", DiagA8H1Attacks[a8][0],
       SquaresNamed({"b7", "c6", "d5", "e4", "f3", "g2", "h1"})},
      {"entries above the diagonal mask", DiagA1H8Attacks[SquareNamed("d8")][16], 0},
      {"white passed e8", WhitePassedMask[SquareNamed("e8")], 0},
      {"black passed e1", BlackPassedMask[SquareNamed("e1")], 0},
      {"white front e8", WhiteFrontFile[SquareNamed("e8")], 0},
      {"black front e1", BlackFrontFile[SquareNamed("e1")], 0},
      {"white passed a6", WhitePassedMask[SquareNamed("a6")], SquaresNamed({"a7", "a8", "b7", "b8"})},
      {"black front h3", BlackFrontFile[SquareNamed("h3")], SquaresNamed({"h2", "h1"})},
      {"adjacent files a5", AdjacentFiles[SquareNamed("a5")], 0x4040404040404040ULL},
      {"file except c3", FileExceptSquare[SquareNamed("c3")], 0x2020202020202020ULL & ~Sq(SquareNamed("c3"))},
      {"rook rays a1", RookRays[a1], 0x80808080808080FFULL & ~Sq(a1)},
      {"bishop rays d4", BishopRays[SquareNamed("d4")],
       NaiveBishop(SquareNamed("d4"), 0)},
      {"ep mask e6 (90)", EpRotMask90[SquareNamed("e6")], RotMask90[SquareNamed("e6")] | RotMask90[SquareNamed("e5")]},
      {"ep mask d3 (a8-h1)", EpRotMaskA8H1[SquareNamed("d3")],
       RotMaskA8H1[SquareNamed("d3")] | RotMaskA8H1[SquareNamed("d4")]},
      {"ep mask outside ranks 3/6", EpRotMaskA1H8[30], 0},
  };
  // EXPECT rather than ASSERT, so every wrong entry is reported with its label.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  // Checks each of the 64 squares, not only the sampled ones.
  for (int s = 0; s < 64; ++s) EXPECT_EQ(QueenRays[s], RookRays[s] | BishopRays[s]);
}

TEST_F(BoardTest, DiagonalLayoutConstantsAndRotatedBits) {
  struct Case {
    const char* square;
    int a1h8Shift, a1h8Mask, a8h1Shift, a8h1Mask;
  };
  // Each length mask is 2^length - 1 of the square's diagonal. For d8, a5-d8 has 4 squares, giving
  // 15, and d8-h4 has 5, giving 31. For f8, a3-f8 has 6 (63) and f8-h6 has 3 (7). Corners a8 and
  // h1 lie on a one-square a1-h8 diagonal (1) and the eight-square long one (255).
  const Case cases[] = {{"a8", 63, 1, 28, 255}, {"d8", 54, 15, 49, 31}, {"f8", 43, 63, 58, 7}, {"h1", 0, 1, 28, 255}};
  for (const Case& c : cases) {
    const int s = SquareNamed(c.square);
    EXPECT_EQ(DiagA1H8Shift[s], c.a1h8Shift) << c.square;
    EXPECT_EQ(DiagA1H8LenMask[s], c.a1h8Mask) << c.square;
    EXPECT_EQ(DiagA8H1Shift[s], c.a8h1Shift) << c.square;
    EXPECT_EQ(DiagA8H1LenMask[s], c.a8h1Mask) << c.square;
  }
  struct Bit {
    const char* square;
    Bitboard a1h8, a8h1;
  };
  // A zero here means that square's mask is not checked, as the two tests below show.
  const Bit bits[] = {{"a8", 1ULL << 63, 1ULL << 35}, {"a7", 1ULL << 62, 0}, {"b8", 1ULL << 61, 0},
                      {"h1", 1ULL << 0, 0}, {"h8", 0, 1ULL << 63}, {"g8", 0, 1ULL << 62},
                      {"h7", 0, 1ULL << 61}, {"a1", 0, 1ULL << 0}};
  for (const Bit& b : bits) {
    const int s = SquareNamed(b.square);
    if (b.a1h8) {
      EXPECT_EQ(RotMaskA1H8[s], b.a1h8) << b.square;
    }
    if (b.a8h1) {
      EXPECT_EQ(RotMaskA8H1[s], b.a8h1) << b.square;
    }
  }
  // Each file byte of the initial occupancy holds the two top and the two bottom bits.
  EXPECT_EQ(Rotate90(0xFFFF00000000FFFFULL), 0xC3C3C3C3C3C3C3C3ULL);
  // Rotations are permutations of the 64 bits.
  Bitboard all90 = 0, allA1H8 = 0, allA8H1 = 0;
  for (int s = 0; s < 64; ++s) all90 |= RotMask90[s], allA1H8 |= RotMaskA1H8[s], allA8H1 |= RotMaskA8H1[s];
  // The AND is all ones only if each of the three ORs is all ones, so no bit of any rotated board
  // is left unused.
  EXPECT_EQ(all90 & allA1H8 & allA8H1, ~Bitboard(0));
}

TEST_F(BoardTest, BitScanFindsHighestSquareBothWays) {
  // BitScan returns the highest square number, which is the lowest set bit: Sq(0) | Sq(63) gives
  // 63.
  EXPECT_EQ(BitScan(Sq(0) | Sq(63)), 63);
  EXPECT_EQ(BitScan(Sq(0)), 0);
  EXPECT_EQ(BitScan(Sq(36) | Sq(27)), 36);
  std::mt19937_64 rng(3);
  // A lone bit i belongs to square 63 - i, so the folded scan must give that square for each of
  // the 64 bits.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(BitScanFolded(Bitboard(1) << i), 63 - i);
  for (int i = 0; i < 2000; ++i) {
    // The shift empties a random number of top bits, so the lowest set bit lands anywhere. Setting
    // bit 63 (square 0) keeps the word nonzero.
    const Bitboard b = rng() >> (rng() % 64) | 1ULL << 63;
    ASSERT_EQ(BitScanFolded(b), BitScan(b)) << std::hex << b;
  }
}

TEST_F(BoardTest, HashKeysAreDistinctIncludingTheirLowHalves) {
  std::vector<uint64_t> keys;
  std::vector<uint32_t> pawnKeys;  // pawn and en-passant keys form the 32-bit pawn key
  // Codes 1 to 12 are taken on every square. Code 0 is taken only on the squares the other tests
  // use for castling and en passant keys.
  for (int code = 1; code <= 12; ++code)
    for (int s = 0; s < 64; ++s) keys.push_back(ZobristKeys[code][s]);
  // 2, 6, 58 and 62 are c8, g8, c1 and g1, the squares whose code-0 keys change with the castling
  // rights below. 16-23 and 40-47 are ranks 6 and 3, the en passant squares.
  for (int s : {2, 6, 58, 62, 16, 17, 18, 19, 20, 21, 22, 23, 40, 41, 42, 43, 44, 45, 46, 47})
    keys.push_back(ZobristKeys[0][s]);
  for (int code = 1; code <= 2; ++code)
    for (int s = 8; s < 56; ++s) pawnKeys.push_back(uint32_t(ZobristKeys[code][s]));
  for (int s = 16; s < 48; ++s)
    if (s < 24 || s >= 40) pawnKeys.push_back(uint32_t(ZobristKeys[0][s]));
  std::sort(keys.begin(), keys.end());
  std::sort(pawnKeys.begin(), pawnKeys.end());
  // adjacent_find returns end only when no two sorted neighbours are equal, meaning no key
  // repeats.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_EQ(std::adjacent_find(pawnKeys.begin(), pawnKeys.end()), pawnKeys.end());
  // Well spread: every bit of the low half is set in roughly half of the pawn keys.
  for (int bit = 0; bit < 32; ++bit) {
    int ones = 0;
    for (uint32_t k : pawnKeys) ones += (k >> bit) & 1;
    // With 112 pawn keys, each bit must be set in more than 28 and fewer than 84 of them.
    EXPECT_GT(ones, int(pawnKeys.size()) / 4) << bit;
    EXPECT_LT(ones, int(pawnKeys.size()) * 3 / 4) << bit;
  }
}

TEST_F(BoardTest, PhaseTablesFollowTheMaterialBands) {
  struct Band {
    int phase;
    const int16_t *king, *pawn, *knight;
  };
  // Each band is checked at its two edges. The king table changes at 71/70, 47/46 and 15/14, the
  // pawn table at 71/70, 63/62 and 15/14, and the knight table only at 71/70.
  const Band bands[] = {{127, PstK1, PstP1, PstN1}, {71, PstK1, PstP1, PstN1}, {70, PstK2, PstP2, PstN2},
                        {63, PstK2, PstP2, PstN2},  {62, PstK2, PstP3, PstN2}, {47, PstK2, PstP3, PstN2},
                        {46, PstK3, PstP3, PstN2},  {15, PstK3, PstP3, PstN2}, {14, PstK4, PstP4, PstN2},
                        {0, PstK4, PstP4, PstN2}};
  for (const Band& b : bands) {
    EXPECT_EQ(KingPstByPhase[b.phase], b.king) << b.phase;
    EXPECT_EQ(PawnPstByPhase[b.phase], b.pawn) << b.phase;
    EXPECT_EQ(KnightPstByPhase[b.phase], b.knight) << b.phase;
  }
  EXPECT_EQ(QueenPstByPhase[71], PstQ1);
  EXPECT_EQ(RookPstByPhase[70], PstR2);
  EXPECT_EQ(BishopPstByPhase[0], PstB2);
}

// --- Make and unmake -----------------------------------------------------------------------------

struct MoveCase {
  const char* fen;
  const char* move;  // coordinate notation, read against the set-up position
  int kind;
};

// One move of every kind, several with castling-right side effects.
const MoveCase KindCases[] = {
    {StartFen, "g1f3", KindQuiet},
    {StartFen, "e2e4", KindQuiet},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", KindCapture},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a2", KindQuiet},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", KindQuiet},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8a1", KindCapture},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", KindEnPassant},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", "e4d3", KindEnPassant},
    {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8q", KindPromoQueen},
    {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", KindPromoKnight},
    {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8r", KindPromoRook},
    {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8b", KindPromoBishop},
    {"1r2k2r/P7/8/8/8/8/8/4K3 w k -", "a7b8q", KindCapturePromoQueen},
    {"4k2r/6P1/8/8/8/8/8/4K3 w k -", "g7h8n", KindCapturePromoKnight},
    {"4k3/8/8/8/8/8/p7/1N2K3 b - -", "a2b1r", KindCapturePromoRook},
    {"4k3/8/8/8/8/8/1p6/R3K3 b Q -", "b2a1b", KindCapturePromoBishop},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", KindBlackShortCastle},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", KindWhiteShortCastle},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", KindBlackLongCastle},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", KindWhiteLongCastle},
};

TEST_F(BoardTest, MakeThenUnmakeRestoresEveryFieldForEachKind) {
  for (const MoveCase& c : KindCases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Setup(c.fen);
    // Start from a played position so the history holds more than one entry.
    const Move m = Parse(c.move);
    // Catches a coordinate parse that yields the wrong kind before the round trip is tested.
    ASSERT_EQ(MoveKindOf(m), c.kind);
    // The snapshot includes the game history, so unmaking must restore the history entries as well
    // as the board.
    const PositionSnapshot before = PositionSnapshot::TakeWithHistory(pos);
    UndoRecord record;
    // Every make in this file follows a SaveUndoState into the same record, and the unmake uses
    // that same record.
    SaveUndoState(pos, record);
    MakeMove(pos, m, record);
    EXPECT_TRUE(PositionInvariantsHold(pos));
    EXPECT_EQ(pos.HistoryPlies(), before.historyPlies + 1);
    EXPECT_EQ(pos.GameHistory[before.historyPlies].LastMove, m);
    // The new history entry holds the key of the position after the move.
    EXPECT_EQ(pos.HistoryPtr->Key, pos.HashKey);
    EXPECT_NE(pos.SideToMove, before.sideToMove);
    UnmakeMove(pos, m, record);
    // A null difference means every compared field matched; otherwise the name of the first
    // differing field is printed.
    EXPECT_STREQ(SnapshotDifference(before, PositionSnapshot::TakeWithHistory(pos)), nullptr);
  }
}

TEST_F(BoardTest, MoveEffectsOnKeysRightsAndCounters) {
  UndoRecord& r0 = undo[0];
  UndoRecord& r1 = undo[1];

  // 1. e4 e5: en-passant keys enter and leave both keys.
  Setup(StartFen);
  uint64_t key = pos.HashKey;
  uint32_t pawnKey = pos.PawnHashKey;
  SaveUndoState(pos, r0);
  MakeMove(pos, Parse("e2e4"), r0);
  // e2 (52) to e4 (36) moves the code-1 pawn and brings in the code-0 key of e3 (44). The pawn key
  // takes the low 32 bits of the same change.
  uint64_t diff = ZobristKeys[1][52] ^ ZobristKeys[1][36] ^ ZobristKeys[0][44];
  EXPECT_EQ(pos.EpSquare, 44);
  EXPECT_EQ(pos.HashKey, key ^ diff);
  EXPECT_EQ(pos.PawnHashKey, pawnKey ^ uint32_t(diff));
  // A pawn move resets the reversible-ply count.
  EXPECT_EQ(pos.HistoryPtr->Reversible, 0);
  key = pos.HashKey;
  SaveUndoState(pos, r1);
  // e7 (12) to e5 (28). The e3 key leaves, the e6 (20) key enters, and the code-2 pawn moves.
  MakeMove(pos, MakeMoveWord(12, 28, KindQuiet), r1);
  EXPECT_EQ(pos.EpSquare, 20);
  EXPECT_EQ(pos.HashKey, key ^ ZobristKeys[0][44] ^ ZobristKeys[0][20] ^ ZobristKeys[2][12] ^ ZobristKeys[2][28]);

  // A double step sets the square even with no pawn able to take; knight moves count up.
  Setup("4k3/8/8/8/8/8/P7/4K1N1 w - -");
  SaveUndoState(pos, r0);
  // a2 (48) to a4 (32) sets a3 even though no black pawn stands next to a4.
  MakeMove(pos, MakeMoveWord(48, 32, KindQuiet), r0);
  EXPECT_EQ(pos.EpSquare, SquareNamed("a3"));
  Setup("4k1n1/8/8/8/8/8/8/4K1N1 w - -");
  SaveUndoState(pos, r0);
  // g1 (62) to f3 (45), then g8 (6) to f6 (21). Two reversible plies give a count of 2.
  MakeMove(pos, MakeMoveWord(62, 45, KindQuiet), r0);
  SaveUndoState(pos, r1);
  MakeMove(pos, MakeMoveWord(6, 21, KindQuiet), r1);
  EXPECT_EQ(pos.HistoryPtr->Reversible, 2);

  // Captures on h8 clear the black short right and its key once only.
  Setup("r3k2r/8/6n1/8/8/8/1B6/4K3 w kq -");
  key = pos.HashKey;
  SaveUndoState(pos, r0);
  MakeMove(pos, Parse("b2h8"), r0);
  EXPECT_EQ(pos.CastleRights, CastleBlackLong);
  // The bishop moves from b2 to h8 (7), the code-8 piece on h8 is removed, and the g8 (6) castling
  // key leaves.
  EXPECT_EQ(pos.HashKey, key ^ ZobristKeys[5][SquareNamed("b2")] ^ ZobristKeys[5][7] ^ ZobristKeys[8][7] ^ ZobristKeys[0][6]);
  key = pos.HashKey;
  SaveUndoState(pos, r1);
  MakeMove(pos, MakeMoveWord(SquareNamed("g6"), 7, KindCapture), r1);
  EXPECT_EQ(pos.CastleRights, CastleBlackLong);
  // The second capture on h8 changes only the piece keys, because the right and its key are
  // already gone.
  EXPECT_EQ(pos.HashKey, key ^ ZobristKeys[4][22] ^ ZobristKeys[4][7] ^ ZobristKeys[5][7]);
  EXPECT_TRUE(PositionInvariantsHold(pos));
  // A rook leaving its corner loses that right alone; a king move loses both.
  Setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  SaveUndoState(pos, r0);
  MakeMove(pos, Parse("a1a2"), r0);
  EXPECT_EQ(pos.CastleRights, CastleWhiteShort | CastleBlackShort | CastleBlackLong);
  SaveUndoState(pos, r1);
  MakeMove(pos, Parse("e8d8"), r1);
  // a1a2 drops only white's long right, and the black king move then drops both black rights,
  // leaving white's short right.
  EXPECT_EQ(pos.CastleRights, CastleWhiteShort);
  EXPECT_TRUE(PositionInvariantsHold(pos));

  // White short castling with all four rights and with the short right alone.
  for (uint16_t rights : {27, 25}) {
    Setup(rights == 27 ? "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -" : "r3k2r/8/8/8/8/8/8/R3K2R w Kkq -");
    key = pos.HashKey;
    SaveUndoState(pos, r0);
    MakeMove(pos, WhiteShortCastle, r0);
    EXPECT_EQ(pos.CastleRights, 24);
    // The king moves from e1 (60) to g1 (62), the rook from h1 (63) to f1 (61), and the g1
    // castling key leaves. The c1 (58) key also leaves only when the long right was held.
    uint64_t expected = key ^ ZobristKeys[11][60] ^ ZobristKeys[11][62] ^ ZobristKeys[7][63] ^ ZobristKeys[7][61] ^
                        ZobristKeys[0][62];
    if (rights == 27) expected ^= ZobristKeys[0][58];
    EXPECT_EQ(pos.HashKey, expected) << rights;
    EXPECT_EQ(pos.HistoryPtr->Reversible, 0);
  }

  // Material: promotions and captures.
  struct Material {
    const char* fen;
    const char* move;
    int phaseChange, sideMaterialChange, sidePawnChange;
  };
  // The phase counts pawn 1, knight 3, rook 5 and queen 9. A queen promotion adds 9 - 1 = 8.
  // Taking a rook while promoting gives 8 - 5 = 3. En passant removes one pawn, giving -1. Piece
  // material leaves pawns out, so it rises by the new piece's value alone.
  const Material material[] = {
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8q", 8, 9, -1},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", 2, 3, -1},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8r", 4, 5, -1},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7b8q", 3, 9, -1},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", -1, 0, 0},
  };
  for (const Material& c : material) {
    Setup(c.fen);
    const uint16_t phase = pos.MaterialPhase;
    const int own = pos.PieceMaterial[White], pawns = pos.PawnCount[White], theirPawns = pos.PawnCount[Black];
    SaveUndoState(pos, r0);
    MakeMove(pos, Parse(c.move), r0);
    EXPECT_EQ(pos.MaterialPhase - phase, c.phaseChange) << c.move;
    EXPECT_EQ(pos.PieceMaterial[White] - own, c.sideMaterialChange) << c.move;
    EXPECT_EQ(pos.PawnCount[White] - pawns, c.sidePawnChange) << c.move;
    // En passant must also remove the captured black pawn from its count.
    if (MoveKindOf(Parse(c.move)) == KindEnPassant) {
      EXPECT_EQ(pos.PawnCount[Black], theirPawns - 1);
    }
    EXPECT_TRUE(PositionInvariantsHold(pos)) << c.move;
  }
}

// Counts legal leaves with the naive generator and the engine's make/unmake and legality test,
// checking at every node that each move's legality matches the naive test, that the kept
// fields match the board and that taking the move back restores everything.
uint64_t CheckedPerft(int depth, int ply) {
  if (depth == 0) return 1;
  uint64_t count = 0;
  // Each ply has its own record, so the deeper calls do not overwrite the record that this level's
  // unmake needs.
  UndoRecord& record = undo[ply];
  const PositionSnapshot before = PositionSnapshot::TakeWithHistory(pos);
  // The naive board is built once per node, before any move changes the position.
  const NaiveBoard board = NaiveBoard::FromEngine(pos);
  for (Move m : board.PseudoLegalMoves()) {
    const bool naiveLegal = board.IsLegal(m);
    // The mover is read before MakeMove flips the side to move.
    const int mover = int(pos.SideToMove);
    SaveUndoState(pos, record);
    MakeMove(pos, m, record);
    // Legality is tested after the move is made, on the resulting position, against the side that
    // moved.
    const bool illegal = KingLeftInCheck(pos, m, mover);
    EXPECT_EQ(illegal, !naiveLegal) << [&] {
      char text[6];
      MoveToText(text, m);
      return std::string(text);
    }();
    EXPECT_TRUE(PositionInvariantsHold(pos));
    // Only legal moves are counted and searched deeper; illegal ones are still made and unmade to
    // test the round trip.
    if (!illegal) count += CheckedPerft(depth - 1, ply + 1);
    UnmakeMove(pos, m, record);
    if (const char* field = SnapshotDifference(before, PositionSnapshot::TakeWithHistory(pos))) {
      ADD_FAILURE() << "unmake did not restore " << field << ", move " << std::hex << m;
      return 0;
    }
    // Stops at the first failure so that one bad move does not flood the output. The 0 then also
    // breaks the count comparison.
    if (::testing::Test::HasFailure()) return 0;
  }
  return count;
}

TEST_F(BoardTest, PerftWithCheckedMakeUnmakeMatchesKnownCounts) {
  struct Case {
    const char* fen;
    int depth;
    uint64_t nodes;
  };
  // The depth of each case keeps the checked perft, with a naive board at every node, affordable.
  const Case cases[] = {
      {StartFen, 3, 8902},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
  };
  for (const Case& c : cases) {
    Setup(c.fen);
    EXPECT_EQ(CheckedPerft(c.depth, 0), c.nodes) << c.fen;
  }
}

TEST_F(BoardTest, RandomGamesKeepIncrementalKeysEqualToRecomputedOnes) {
  std::mt19937 rng(11);
  const char* starts[] = {StartFen, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                          "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -"};
  // Thirty games cycle through the three starts, ten games each.
  for (int game = 0; game < 30; ++game) {
    Setup(starts[game % 3]);
    const PositionSnapshot initial = PositionSnapshot::TakeWithHistory(pos);
    std::vector<Move> played;
    for (int ply = 0; ply < 120; ++ply) {
      const std::vector<Move> legal = NaiveBoard::FromEngine(pos).LegalMoves();
      // No legal move (mate or stalemate) ends the game early.
      if (legal.empty()) break;
      const Move m = legal[rng() % legal.size()];
      // Records are indexed by ply, and 120 plies fit within the 128 records.
      SaveUndoState(pos, undo[ply]);
      MakeMove(pos, m, undo[ply]);
      played.push_back(m);
      ASSERT_TRUE(PositionInvariantsHold(pos)) << "game " << game << " ply " << ply;
    }
    // Takes the moves back last first, each with the record that was saved for it.
    for (int ply = int(played.size()) - 1; ply >= 0; --ply) UnmakeMove(pos, played[ply], undo[ply]);
    EXPECT_STREQ(SnapshotDifference(initial, PositionSnapshot::TakeWithHistory(pos)), nullptr) << "game " << game;
  }
}

// --- Check information and legality -----------------------------------------------------------

TEST_F(BoardTest, CheckInfoContract) {
  CheckInfo check;
  // Prefilled into a field to show that ComputeCheckInfo clears it when a diagonal check is found.
  const Bitboard poison = 0xDEADBEEFULL;

  // Knight and bishop together: both bits.
  Setup("4k3/8/8/8/1b6/3n4/8/4K3 w - -");
  ComputeCheckInfo(pos, check);
  EXPECT_EQ(check.Checkers, SquaresNamed({"b4", "d3"}));

  // Rook behind a blocker on the king's file, no diagonal slider: no check, rank-file set kept.
  Setup("4r1k1/8/8/8/4P3/8/8/4K3 w - -");
  ComputeCheckInfo(pos, check);
  EXPECT_EQ(check.Checkers, 0u);
  // The king is on e1 (60). The e4 pawn blocks the e8 rook, so the rank-file set reaches e4 but
  // not e8.
  EXPECT_EQ(check.KingRankFileAttacks, NaiveRook(60, pos.Occupied));

  // Queen checks on a diagonal while a rook stands blocked on the file.
  Setup("4r1k1/8/8/8/4P2q/8/8/4K3 w - -");
  check.KingRankFileAttacks = poison;
  ComputeCheckInfo(pos, check);
  EXPECT_EQ(check.Checkers, SquaresNamed({"h4"}));
  // With a diagonal checker, the rank-file set is zeroed even though the field was poisoned
  // beforehand.
  EXPECT_EQ(check.KingRankFileAttacks, 0u);
  EXPECT_EQ(check.KingDiagonalAttacks, NaiveBishop(60, pos.Occupied));

  // Rook checks along the rank.
  Setup("6k1/8/8/8/8/8/8/r3K3 w - -");
  ComputeCheckInfo(pos, check);
  EXPECT_EQ(check.Checkers, SquaresNamed({"a1"}));
  EXPECT_EQ(check.KingRankFileAttacks, NaiveRook(60, pos.Occupied));
  // The checker's own square lies inside the rank-file set.
  EXPECT_TRUE(check.KingRankFileAttacks & SquaresNamed({"a1"}));

  // Rook check on the file with a blocked bishop on a king diagonal: the rank-file set stays,
  // the diagonal set is filled as well.
  Setup("4r1k1/8/8/8/1b6/2P5/8/4K3 w - -");
  ComputeCheckInfo(pos, check);
  EXPECT_EQ(check.Checkers, SquaresNamed({"e8"}));
  EXPECT_EQ(check.KingRankFileAttacks, NaiveRook(60, pos.Occupied));
  EXPECT_EQ(check.KingDiagonalAttacks, NaiveBishop(60, pos.Occupied));

  // Pawn check and black to move against a white pawn.
  Setup("4k3/3P4/8/8/8/8/8/4K3 b - -");
  ComputeCheckInfo(pos, check);
  EXPECT_EQ(check.Checkers, SquaresNamed({"d7"}));
}

TEST_F(BoardTest, LegalityCasesForPinsEnPassantAndCastling) {
  struct Case {
    const char* fen;
    const char* move;
    bool illegal;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/2b5/3B4/4K3 w - -", "d2e3", true},   // pinned bishop leaves the pin line
      {"4k3/8/8/8/8/2b5/3B4/4K3 w - -", "d2c3", false},  // ... or takes the pinner
      {"8/8/8/K2pP2r/8/8/8/7k w - d6", "e5d6", true},    // en passant opens the rank
      {"8/8/8/K2pP3/8/8/8/7k w - d6", "e5d6", false},
      {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", false},
      {"4k3/8/8/8/8/8/5r2/4K2R w K -", "e1g1", true},  // f1 attacked
      {"4k3/8/8/8/8/8/8/R3K3 w Q -", "e1c1", false},
      {"1r2k3/8/8/8/8/8/8/R3K3 w Q -", "e1c1", false},  // only b1 attacked
      {"3rk3/8/8/8/8/8/8/R3K3 w Q -", "e1c1", true},    // d1 attacked
      {"8/8/8/8/8/8/1k6/R3K3 w Q -", "e1c1", true},     // black king on b2
      {"8/8/8/8/8/8/6k1/4K2R w K -", "e1g1", true},     // black king on g2
      {"r3k2r/8/8/8/8/8/8/4RK2 b kq -", "e8g8", true},  // castling out of check
      {"r3k2r/8/8/8/8/8/8/5K2 b kq -", "e8g8", false},
      {"r3k2r/8/8/8/8/8/8/2R2K2 b kq -", "e8c8", true},  // c8 attacked (destination)
      {"r3k2r/8/8/8/8/8/8/1R3K2 b kq -", "e8c8", false}, // b8 attacked only
      {"r3k2r/8/8/8/8/8/8/3R1K2 b kq -", "e8c8", true},  // d8 attacked
      {"r3k2r/8/8/8/8/8/3K4/8 b kq -", "e8c8", false},
      {"r3k2r/2K5/8/8/8/8/8/8 b kq -", "e8c8", true},   // white king on c7
  };
  for (const Case& c : cases) {
    Setup(c.fen);
    const Move m = Parse(c.move);
    // Read before MakeMove, which flips the side to move.
    const int mover = int(pos.SideToMove);
    SaveUndoState(pos, undo[0]);
    MakeMove(pos, m, undo[0]);
    // The legality test runs on the position after the move, as in the perft above. For castling,
    // a b1 or b8 attack is allowed, but an attack on the king's start, passage or destination
    // square is not.
    EXPECT_EQ(KingLeftInCheck(pos, m, mover), c.illegal) << c.fen << " " << c.move;
    // The shared position is restored before the next case's Setup overwrites it.
    UnmakeMove(pos, m, undo[0]);
  }
}

}  // namespace
