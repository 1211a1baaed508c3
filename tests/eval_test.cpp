// Static evaluation: hand-computed scores of small positions, one feature at a time,
// and the pawn-structure cache.
#include <gtest/gtest.h>
#include "support/test_engine.h"

#include <memory>

#include "base/tables.h"
#include "eval/classic_eval.h"
#include "base/position.h"
#include "position/setup.h"

namespace {

// The pawn cache of these tests (2 MB: on the heap).
const std::unique_ptr<PawnCache> Cache = [] {
  auto cache = std::make_unique<PawnCache>();
  cache->Clear();
  return cache;
}();

int16_t Evaluate() { return Evaluate(TestEngine().GamePosition(), *Cache); }

class EvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  static int16_t EvalOf(const char* fen) {
    EXPECT_NE(TestEngine().SetupGame(fen, false), SetupOutcome::Rejected) << fen;
    return Evaluate();
  }
};

struct Case {
  const char* fen;
  int expected;
  const char* why;
};

TEST_F(EvalTest, HandComputedScores) {
  const Case cases[] = {
      {StartFen, 0, "start position, White to move"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 0, "start position, Black to move"},
      {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 0, "castled kings behind f/g/h pawns"},
      {"6k1/5ppp/8/8/8/8/5PPP/6K1 b - -", 0, "the same, Black to move"},
      // K4/P4: pawn 100 - 9, passed on rank 2 +16, isolated -18 with no pawn ahead -6.
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", 83, "lone pawn on e2"},
      {"4k3/8/8/8/8/8/4P3/4K3 b - -", -83, "lone pawn on e2, Black to move"},
      // R2 -8, open file +20, imbalance +100 (one more major, no minors, no queens).
      {"4k3/8/8/8/8/8/8/R3K3 w - -", 612, "rook on an open file"},
      // Pawn 100 + 16 - 24; rook 492 + 20 for the passed pawn ahead of it; imbalance +100.
      {"4k3/8/8/8/8/8/P7/R3K3 w - -", 704, "rook behind its passed pawn"},
      // The same from Black's side: exercises the 63 - s reflection of pawn and rook tables.
      {"r3k3/p7/8/8/8/8/8/4K3 b - -", 704, "black rook behind its passed pawn"},
      // Rooks 511 + 20 and 512 + 20, seventh rank 24 + 36, imbalance +100.
      {"6k1/2R1R3/8/8/8/8/8/6K1 w - -", 1223, "two rooks on the seventh, king on rank 8"},
      // Kings K4 g1 -19, g7 -15; seventh rank 24 + 12 (Black to move, in check).
      {"8/2R1R1k1/8/8/8/8/8/6K1 b - -", -1195, "two rooks on the seventh, king on rank 7"},
      // Kings g1 -19, g6 -6; seventh rank 24 only.
      {"8/2R1R3/6k1/8/8/8/8/6K1 w - -", 1174, "two rooks on the seventh, king further off"},
      // d4 attacked by e5, defended by c3 (-8); e5 mirrors it (+8); c3 and f6 passed.
      {"4k3/8/5p2/4p3/3P4/2P5/8/4K3 w - -", 0, "centrally symmetric pawns"},
      // e3: 104 - 8 doubled + 32 passed - 24 isolated; e2: 91 - 8 - 24, not passed (e3 ahead).
      {"4k3/8/8/8/8/4P3/4P3/4K3 w - -", 163, "doubled isolated pawns"},
      // Knight 310 - 14 + 4 pawns; bishop 315 - 10 - 4 pawns; the pawns cancel.
      {"4k3/pp6/8/8/8/8/PP6/1N2K3 w - -", 300, "knight gains with pawns on the board"},
      {"4k3/pp6/8/8/8/8/PP6/1B2K3 w - -", 301, "bishop loses with pawns on the board"},
      // Pawn b6: -(103 + 32 - 24); bishop 315 - 10 - 1; trapped -220.
      {"4k3/B7/1p6/8/8/8/8/4K3 w - -", -27, "bishop trapped on a7"},
      // Bishops 306 + 306, pair +32, imbalance +100.
      {"4k3/8/8/8/8/8/8/2B1KB2 w - -", 744, "bishop pair"},
      // c1 and d2 are both dark: no pair bonus (306 + 317 + 100).
      {"4k3/8/8/8/8/8/3B4/2B1K3 w - -", 723, "two bishops on dark squares"},
      // Rook 492 + 20 against knight c8 302 (N2 f1 -8); +60 for a rook against one minor.
      {"2n1k3/8/8/8/8/8/8/R3K3 w - -", 270, "rook against knight"},
      // Knight 296 and bishop 306 against rook 512; +100 for two minors against a rook.
      {"r3k3/8/8/8/8/8/8/1N2KB2 w - -", 190, "two minors against rook"},
      // The mirror image of the bishop trapped on a7.
      {"4k3/8/8/8/8/6P1/7b/4K3 b - -", -27, "bishop trapped on h2"},
      // A rook in front of its passed pawn earns nothing for it; one rook on the seventh +12.
      {"4k3/R7/8/8/8/8/P7/4K3 w - -", 711, "rook ahead of its passed pawn"},
      {"4k3/p7/8/8/8/8/r7/4K3 b - -", 711, "black rook ahead of its passed pawn"},
      // Tropism sum 9 (knight e6 5, bishop e5 2, rook c6 1, queen d3 1): weight 35.
      {"6k1/8/2R1N3/4B3/8/3Q4/8/6K1 w - -", 2159, "several pieces near the king"},
      // M = 28: no shelter weakness; queen h5 is 3 from g8: weight 10 with factor 1.
      {"r2q2k1/8/8/7Q/8/8/8/R5K1 w - -", 10, "queen near the king, light material"},
      // M = 38: both kings fully open (weakness 15, factor 4): 4 x 10 each way.
      {"rr1q2k1/8/8/7Q/8/8/8/RR4K1 w - -", 40, "queen near an unsheltered king"},
      {"rr4k1/8/8/8/7q/8/8/RR1Q2K1 w - -", -40, "black queen near an unsheltered king"},
      // Queens h5 and h4 each three squares from the enemy king (weight 10). Pawn g7 -92,
      // its shelter -18. Weakness of g1: 2, h-file 4 then 6, f-file 9 then 11, queen 12
      // (factor 4); of g8: 1, 3, 4, 7, 9, queen 10 (factor 3).
      {"rr4k1/6p1/8/7Q/7q/8/8/RR4K1 w - -", -120, "shelter weakness, one pawn"},
      // With h2 added both weaknesses are 8 (factor 3), the shelters and pawns cancel.
      {"rr4k1/6p1/8/7Q/7q/8/7P/RR4K1 w - -", 0, "shelter weakness, two pawns"},
      // King on the h-file: only the g-file beside it counts (4, 7, queen 8: factor 3);
      // K3 h1 is 2 worse than g1.
      {"rr4k1/6p1/8/7Q/7q/8/8/RR5K w - -", -112, "shelter weakness of a corner king"},
      // M = 35: no shelter terms, factor 1 both ways. Pawns -184; rooks a1 500, b1 514,
      // a8 -512 (passed pawn ahead); imbalance +100.
      {"r5k1/p5p1/8/7Q/7q/8/8/RR4K1 w - -", 418, "shelter off at 35 points of material"},
      // M = 14: queen d6 956 (d5 957), rook 492 + 20, kings K4 10; the queen stands three
      // squares from the king: tropism +10. Queens unbalanced, so no imbalance term.
      {"6k1/8/3Q4/8/8/8/8/R3K3 w - -", 1488, "queen and rook, tropism without shelter"},
      {"6k1/8/8/3Q4/8/8/8/R3K3 b - -", -1489, "the same from Black's side"},
      // M = 43, queens on: White's f2 g2 h2 shelter 3 x 12 + 6, Black's f7 g7 2 x 12 + 6;
      // White's extra pawn makes the structure 100.
      {"r2q1rk1/5pp1/8/8/8/8/5PPP/R2Q1RK1 w - -", 112, "pawn shelter of castled kings"},
      // A rook on h1 cancels White's shelter (-42); R2 h1 is 8 worse than f1.
      {"r2q1rk1/5pp1/8/8/8/8/5PPP/R2Q2KR w - -", 62, "rook in the corner, no shelter"},
  };
  for (const Case& c : cases) EXPECT_EQ(EvalOf(c.fen), c.expected) << c.why << ": " << c.fen;
}

TEST_F(EvalTest, BareMaterialIsDrawn) {
  const char* fens[] = {
      "8/8/3k4/8/8/8/8/K7 w - -",
      "8/8/3k4/8/8/8/8/K7 b - -",
      "8/8/3k4/8/8/4N3/8/K7 w - -",
      "8/8/3k4/8/8/8/8/K5b1 w - -",
      "7B/8/8/8/8/8/8/k6K b - -",
  };
  for (const char* fen : fens) EXPECT_EQ(EvalOf(fen), 0) << fen;
}

TEST_F(EvalTest, PawnCacheHoldsTheStructureScore) {
  const char* fen = "4k3/pp3p2/8/3p4/3P4/8/PP3P2/4K3 w - -";
  const int16_t first = EvalOf(fen);
  const uint32_t pawnKey = TestEngine().GamePosition().PawnHashKey;
  const uint32_t index = pawnKey & 0x7ffff;
  uint32_t* const PawnHashTable = Cache->Entries;
  EXPECT_EQ(&Cache->EntryOf(pawnKey), &PawnHashTable[index]);
  const uint32_t stored = PawnHashTable[index];
  ASSERT_NE(stored & 0xffff, 0u);
  EXPECT_EQ(stored & 0xfff80000u, pawnKey & 0xfff80000u);
  EXPECT_EQ(stored & 0x70000u, 0u);
  EXPECT_EQ(Evaluate(), first);

  // A hit is used as it stands: a doctored entry shifts the score by the same amount.
  PawnHashTable[index] = stored + 50;
  EXPECT_EQ(Evaluate(), first + 50);

  // Different check bits are a miss: the structure is scored afresh and stored again.
  PawnHashTable[index] = (stored + 50) ^ 0x80000000u;
  EXPECT_EQ(Evaluate(), first);
  EXPECT_EQ(PawnHashTable[index], stored);

  Cache->Clear();
  EXPECT_EQ(PawnHashTable[index], 0u);
  EXPECT_EQ(Evaluate(), first);
}

}  // namespace
