// Transposition table: slot layout, probing and the replacement rule.
#include <gtest/gtest.h>
#include "support/test_engine.h"

#include "search/classic_ordering.h"
#include "search/tt.h"

namespace {

// Keys that share a bucket (same low 18 bits) but differ in the compared bits.
constexpr uint64_t KeyA = 0x1111222233345678ull;
constexpr uint64_t KeyB = 0x4444555566645678ull;
constexpr uint64_t KeyC = 0x7777888899945678ull;
constexpr uint64_t KeyD = 0xaaaabbbbccc45678ull;

// Only the key and the side to move of a position matter to the table.
Position pos;

class TTTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestTable().Clear();
    pos.SideToMove = White;
  }
  static void At(uint64_t key) { pos.HashKey = key; }
  static const TTSlot* Find(uint64_t key) {
    pos.HashKey = key;
    return TestTable().Probe(pos);
  }
  static int SlotIndex(uint64_t key) {
    pos.HashKey = key;
    const TTSlot* s = TestTable().Probe(pos);
    return s ? int(s - TestTable().BucketOf(pos).Slot) : -1;
  }
};

TEST_F(TTTest, EmptyTableFindsNothingAndFirstStoreTakesSlotZero) {
  At(KeyA);
  EXPECT_EQ(TestTable().Probe(pos), nullptr);
  TestTable().Store(pos, 0x0d24, 17, 3, BoundLower);
  const TTSlot* s = Find(KeyA);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SlotIndex(KeyA), 0);
  EXPECT_EQ(SlotMove(*s), 0x0d24);
  EXPECT_EQ(SlotScore(*s), 17);
  EXPECT_EQ(SlotDepth(*s), 3);
  EXPECT_EQ(SlotBound(*s), BoundLower);
  EXPECT_EQ(SlotGeneration(*s), 1);
  EXPECT_EQ(Find(KeyB), nullptr);
}

TEST_F(TTTest, ScoresAreStoredOffsetAndReadBackUnchanged) {
  for (int score : {-8190, 8099, 0, -8097, 8193}) {
    At(KeyA);
    TestTable().Clear();
    TestTable().Store(pos, 0, score, 1, BoundExact);
    EXPECT_EQ(SlotScore(*Find(KeyA)), score);
  }
  At(KeyA);
  TestTable().Clear();
  TestTable().Store(pos, 0, -8190, 1, BoundExact);
  EXPECT_EQ(Find(KeyA)->Word[2] >> 18, 0u);
  TestTable().Clear();
  TestTable().Store(pos, 0, 8099, 1, BoundExact);
  EXPECT_EQ(Find(KeyA)->Word[2] >> 18, 16289u);
}

TEST_F(TTTest, SamePositionInSlotZeroIsReplacedOnlyByDeeperOrStrongerBound) {
  struct Case {
    int oldDepth;
    uint32_t oldBound;
    int newDepth;
    uint32_t newBound;
    bool replaced;
  };
  const Case cases[] = {
      {4, BoundLower, 4, BoundExact, true},   {4, BoundUpper, 4, BoundExact, true},
      {4, BoundUpper, 4, BoundLower, true},   {4, BoundExact, 4, BoundUpper, false},
      {4, BoundExact, 4, BoundExact, false},  {4, BoundLower, 4, BoundLower, false},
      {5, BoundUpper, 4, BoundExact, false},  {3, BoundExact, 4, BoundUpper, true},
  };
  for (const Case& c : cases) {
    TestTable().Clear();
    At(KeyA);
    TestTable().Store(pos, 0x0111, 10, c.oldDepth, c.oldBound);
    TestTable().Store(pos, 0x0222, 20, c.newDepth, c.newBound);
    const TTSlot& s0 = TestTable().BucketOf(pos).Slot[0];
    EXPECT_EQ(SlotMove(s0), c.replaced ? 0x0222 : 0x0111)
        << c.oldDepth << "/" << c.oldBound << " then " << c.newDepth << "/" << c.newBound;
    // Never a second copy of the position in the bucket.
    EXPECT_EQ(TestTable().BucketOf(pos).Slot[1].Word[1], 0u);
  }
}

TEST_F(TTTest, OtherPositionsOfTheBucketAreRankedByDepthAndBound) {
  At(KeyA);
  TestTable().Store(pos, 0x0111, 1, 4, BoundExact);
  // Deeper: takes slot 0 and pushes A down to slot 1.
  At(KeyB);
  TestTable().Store(pos, 0x0222, 2, 6, BoundExact);
  EXPECT_EQ(SlotIndex(KeyB), 0);
  EXPECT_EQ(SlotIndex(KeyA), 1);
  // Shallower than slot 0 but deeper than slot 1: replaces slot 1, A is lost.
  At(KeyC);
  TestTable().Store(pos, 0x0333, 3, 5, BoundExact);
  EXPECT_EQ(SlotIndex(KeyC), 1);
  EXPECT_EQ(Find(KeyA), nullptr);
  // Shallower than both: the always-replace slot 2.
  At(KeyD);
  TestTable().Store(pos, 0x0444, 4, 2, BoundExact);
  EXPECT_EQ(SlotIndex(KeyD), 2);
  // Equal depth to slot 0 with a stronger bound wins slot 0 only when slot 0's bound is weaker.
  TestTable().Clear();
  At(KeyA);
  TestTable().Store(pos, 0x0111, 1, 4, BoundUpper);
  At(KeyB);
  TestTable().Store(pos, 0x0222, 2, 4, BoundLower);
  EXPECT_EQ(SlotIndex(KeyB), 0);
  EXPECT_EQ(SlotIndex(KeyA), 1);
  At(KeyC);
  TestTable().Store(pos, 0x0333, 3, 4, BoundUpper);
  EXPECT_EQ(SlotIndex(KeyC), 2);
}

TEST_F(TTTest, BookEntryIsPushedToSlotOneAndStillFound) {
  At(KeyA);
  TestTable().StoreBookMove(pos, 0x0d24);
  ASSERT_EQ(SlotIndex(KeyA), 0);
  EXPECT_EQ(SlotGeneration(*Find(KeyA)), 0);
  At(KeyB);
  TestTable().Store(pos, 0x0222, 0, 1, BoundUpper);
  EXPECT_EQ(SlotIndex(KeyB), 0);
  ASSERT_EQ(SlotIndex(KeyA), 1);
  EXPECT_EQ(SlotMove(*Find(KeyA)), 0x0d24);
  EXPECT_EQ(SlotGeneration(*Find(KeyA)), 0);
}

TEST_F(TTTest, SideToMoveSelectsTheHalfOfTheTable) {
  At(KeyA);
  pos.SideToMove = White;
  TestTable().Store(pos, 0x0111, 5, 3, BoundExact);
  pos.SideToMove = Black;
  EXPECT_EQ(TestTable().Probe(pos), nullptr);
  TestTable().Store(pos, 0x0222, 6, 3, BoundExact);
  EXPECT_EQ(SlotMove(*TestTable().Probe(pos)), 0x0222);
  pos.SideToMove = White;
  EXPECT_EQ(SlotMove(*TestTable().Probe(pos)), 0x0111);
}

// The node probe: results of searches cut the node off or narrow its window; a book entry
// (generation 0, whose depth, bound and score fields are leftovers) only gives the hash move.
TEST_F(TTTest, NodeProbeUsesSearchEntriesAndOnlyTheMoveOfBookEntries) {
  PlyRecord r{};
  struct Case {
    uint32_t bound;
    int score, slotDepth, depth, alpha, beta;
    bool cut;
    int newAlpha, newBeta;
  };
  const Case cases[] = {
      {BoundExact, 40, 3, 3, -100, 100, true, -100, 100},
      {BoundExact, 40, 2, 3, -100, 100, false, -100, 100},  // too shallow
      {BoundLower, 150, 3, 3, -100, 100, true, -100, 100},
      {BoundLower, 40, 3, 3, -100, 100, false, 40, 100},
      {BoundUpper, -150, 3, 3, -100, 100, true, -100, 100},
      {BoundUpper, 40, 3, 3, -100, 100, false, -100, 40},
      {BoundExact, -20, 0, -5, -100, 100, true, -100, 100},  // quiescence depths pass
  };
  for (const Case& c : cases) {
    TestTable().Clear();
    At(KeyA);
    TestTable().Store(pos, 0x0111, c.score, c.slotDepth, c.bound);
    int alpha = c.alpha, beta = c.beta, score = 0;
    r.HashMove = 0;
    const bool cut = ProbeNode<false>(r, TestTable().Probe(pos), c.depth, alpha, beta, score);
    EXPECT_EQ(cut, c.cut) << c.bound << " " << c.score;
    if (cut) {
      EXPECT_EQ(score, c.score);
    } else {
      EXPECT_EQ(alpha, c.newAlpha);
      EXPECT_EQ(beta, c.newBeta);
      EXPECT_EQ(r.HashMove, 0x0111);
    }
    EXPECT_EQ(r.TTDepth, c.slotDepth);
  }
  // A book entry over an exact leftover never ends the node, at any depth.
  TestTable().Clear();
  At(KeyA);
  TestTable().StoreBookMove(pos, 0x0d24);
  int alpha = -100, beta = 100, score = 0;
  EXPECT_FALSE(ProbeNode<false>(r, TestTable().Probe(pos), -3, alpha, beta, score));
  EXPECT_EQ(r.HashMove, 0x0d24);
  EXPECT_EQ(alpha, -100);
  EXPECT_EQ(beta, 100);
}

}  // namespace
