// The command loop driven in-process through a memory stream.
#include <gtest/gtest.h>
#include "support/test_engine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/position.h"
#include "base/tables.h"
#include "frontend/report.h"
#include "frontend/xboard.h"
#include "board/invariants.h"
#include "position/setup.h"

namespace {

void RunCommands(const std::string& text) {
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(in, nullptr);
  InitTables();  // main's first step
  RunCommandLoop(TestEngine(), in);
  std::fclose(in);
}

// Black just played d7-d5; handing the move back to Black must not leave White's en-passant
// square behind, or Black's c7 pawn could "capture" towards d6 and take whatever stands on d7.
// The side change waits for the next move word, which is that capture.
TEST(CommandLoopTest, SideChangeDropsTheEnPassantSquare) {
  testing::internal::CaptureStdout();
  RunCommands("xboard\nprotover 2\nsetboard 4k3/2p5/8/3pP3/8/8/8/4K3 w - d6\nblack\nc7d6\n");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Illegal move: c7d6\n"), std::string::npos) << out;
  const Position& pos = TestEngine().GamePosition();
  EXPECT_EQ(pos.SideToMove, uint32_t(Black));
  EXPECT_EQ(pos.EpSquare, 0);
  EXPECT_EQ(pos.Board[SquareOf(2, 1)], BlackPawn);  // c7
  EXPECT_TRUE(PositionInvariantsHold(pos));
}

// White's only move is Ka2, and the engine expects the mate Ra8 in reply. That reply arrives
// while it ponders: the game is over, only the result is sent, and the game board the next move
// words are read against must still be the position after Ra8.
TEST(CommandLoopTest, PonderHitEndingTheGameKeepsTheGameBoard) {
  testing::internal::CaptureStdout();
  RunCommands("xboard\nprotover 2\nhard\nsetboard 7r/8/8/8/8/8/2k5/K7 w - - 0 1\n"
              "time 100\notim 100\ngo\nh8a8\n");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("move a1a2\n0-1 {Horvel mated 0}\n"), std::string::npos) << out;
  const Position& pos = TestEngine().GamePosition();
  EXPECT_EQ(pos.Board[0], BlackRook);
  EXPECT_EQ(pos.SideToMove, uint32_t(White));
  EXPECT_TRUE(PositionInvariantsHold(pos));
}

}  // namespace

// Mate scores are shown as mates however far the mate is (the deepest path reaches 127 plies),
// in xboard's form: 100000 + N for a mate in N moves, negative when mated.
TEST(ThinkingOutputTest, EveryMateScoreIsShownAsAMate) {
  const struct { int score, shown; } cases[] = {
      {MateScore - 1, 100001},           {MateScore - 61, 100031},  {-(MateScore - 60), -100030},
      {MateScore - 127, 100064},         {MateThreshold - 1, MateThreshold - 1},
      {-(MateThreshold - 1), -(MateThreshold - 1)}, {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(XboardScore(c.score), c.shown) << c.score;
}
