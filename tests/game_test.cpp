// The game layer: takebacks rebuild the earlier position exactly, a change of side is a pass
// kept in the game's record, and the game is untouched by a setup of another board; the search
// threads' settings.
#include <gtest/gtest.h>
#include "support/test_engine.h"

#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/position.h"
#include "base/tables.h"
#include "position/notation.h"
#include "board/invariants.h"
#include "position/setup.h"
#include "search/strong_search.h"
#include "search/search.h"
#include "support/naive_rules.h"

namespace {

class GameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }

  // Plays coordinate words as game moves; each must be legal.
  static void Play(const std::vector<const char*>& words) {
    for (const char* w : words) {
      const Move m = TestEngine().ParseGameMove(w);
      ASSERT_TRUE(TestEngine().IsLegalGameMove(m)) << w;
      ASSERT_TRUE(TestEngine().PlayMove(m)) << w;
    }
  }

  static PositionSnapshot Game() { return PositionSnapshot::TakeWithHistory(TestEngine().GamePosition()); }

  static void ExpectSameGame(const PositionSnapshot& before) {
    const char* difference = SnapshotDifference(before, Game());
    EXPECT_EQ(difference, nullptr) << difference;
    EXPECT_TRUE(PositionInvariantsHold(TestEngine().GamePosition()));
  }
};

TEST_F(GameTest, TakebacksRebuildTheEarlierPositionExactly) {
  // Castling both ways, an en-passant capture, a promotion with capture, and draw counters.
  const char* setups[] = {StartFen, "r3k2r/1P6/8/8/3p4/8/4P3/R3K2R w KQkq - 0 1"};
  const std::vector<std::vector<const char*>> games = {
      {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1", "f8c5", "d2d4", "e5d4", "e4e5", "d7d5",
       "e5d6", "e8g8", "f3e1", "f8e8"},
      {"e2e4", "d4e3", "e1c1", "e8g8", "b7a8q", "f8a8", "h1h8", "g8h8"},
  };
  for (size_t g = 0; g < games.size(); ++g) {
    SCOPED_TRACE(setups[g]);
    ASSERT_NE(TestEngine().SetupGame(setups[g], false), SetupOutcome::Rejected);
    std::vector<PositionSnapshot> positions{Game()};
    for (const char* w : games[g]) {
      Play({w});
      positions.push_back(Game());
    }
    // One back, two back, then all the way.
    int count = int(games[g].size());
    for (int plies : {1, 2, 3}) {
      ASSERT_TRUE(TestEngine().TakeBack(plies));
      count -= plies;
      ExpectSameGame(positions[count]);
    }
    ASSERT_TRUE(TestEngine().TakeBack(count));
    ExpectSameGame(positions[0]);
    // More than the game holds: refused, nothing changes.
    EXPECT_FALSE(TestEngine().TakeBack(1));
    ExpectSameGame(positions[0]);
    // The game goes on from there as if nothing had happened.
    Play({games[g][0]});
    ExpectSameGame(positions[1]);
  }
}

TEST_F(GameTest, ChangingTheSideIsAPassInTheGameRecord) {
  ASSERT_NE(TestEngine().SetupGame(StartFen, false), SetupOutcome::Rejected);
  Play({"g1f3", "g8f6", "f3g1", "f6g8"});
  const PositionSnapshot beforePass = Game();
  ASSERT_TRUE(TestEngine().SetSideToMove(Black));
  EXPECT_EQ(TestEngine().GameMoveCount(), 5);
  Play({"g8f6", "g1f3", "f6g8", "f3g1"});
  // The start position with Black to move has occurred twice: no draw claim yet.
  EXPECT_EQ(DetectDraw(TestEngine().GamePosition(), 2), 0);
  EXPECT_TRUE(PositionInvariantsHold(TestEngine().GamePosition()));
  // Takebacks go back to the pass, and past it to the position before the side change.
  ASSERT_TRUE(TestEngine().TakeBack(4));
  EXPECT_EQ(TestEngine().GamePosition().SideToMove, uint32_t(Black));
  ASSERT_TRUE(TestEngine().TakeBack(1));
  EXPECT_EQ(TestEngine().GamePosition().SideToMove, uint32_t(White));
  ExpectSameGame(beforePass);
  EXPECT_FALSE(TestEngine().TakeBack(5));
}

TEST_F(GameTest, TheGameIsRebuiltAfterAnotherBoardWasSetUp) {
  const char* fen = "4k3/8/8/8/8/8/8/4K2Q w - - 0 1";
  ASSERT_NE(TestEngine().SetupGame(fen, false), SetupOutcome::Rejected);
  Play({"h1h5", "e8d7"});
  const PositionSnapshot before = Game();
  // A maintenance command sets up the start position on a board of its own.
  Position other;
  ASSERT_TRUE(SetupPosition(other, StartFen));
  ExpectSameGame(before);
  ASSERT_TRUE(TestEngine().RebuildGame(TestEngine().GameMoveCount()));
  ExpectSameGame(before);
  // Without any setup there is nothing to rebuild: the position stays unusable.
  TestEngine().SetupGame("", false);
  ASSERT_TRUE(SetupPosition(other, StartFen));
  TestEngine().RebuildGame(TestEngine().GameMoveCount());
  EXPECT_FALSE(TestEngine().GameIsSetUp());
}

// The strong search's tables come with the settings, for every thread, so that no move pays for
// them on its clock (with many threads the first move came seconds late); a classic player does
// not keep them. More threads than the machine runs sensibly are refused, saying how many it
// takes, and nothing changes.
TEST(SearchThreadSettings, StrongTablesComeWithTheSettingsAndThreadsStayWithinTheMachine) {
  Engine engine;
  std::string error;
  const auto withTables = [&engine] {
    int count = 0;
    for (int i = 0; i < engine.Threads().Count(); ++i) count += engine.Threads().At(i).Strong != nullptr;
    return count;
  };
  ASSERT_TRUE(engine.SetSearchStyle(SearchStyle::Strong, error)) << error;
  EXPECT_EQ(withTables(), 1);
  ASSERT_TRUE(engine.SetSearchThreads(2, error)) << error;
  EXPECT_EQ(withTables(), 2) << "a thread added under the strong style";
  ASSERT_TRUE(engine.SetSearchStyle(SearchStyle::Classic, error)) << error;
  EXPECT_EQ(withTables(), 0);

  const unsigned hardware = std::thread::hardware_concurrency();
  const int most = MaxSearchThreads();
  if (hardware) {
    EXPECT_LE(most, int(2 * hardware));
  }
  EXPECT_GE(most, 2);
  error.clear();
  EXPECT_FALSE(engine.SetSearchThreads(most + 1, error));
  EXPECT_NE(error.find("1 to " + std::to_string(most)), std::string::npos) << error;
  EXPECT_EQ(engine.Settings().Threads, 2u);
  EXPECT_EQ(engine.Threads().Count(), 2);
}

// xboard's "memory N" is all the engine may use: the table gets what the threads' own tables
// leave, the strong search's counted too, whichever style plays when the memory is set.
TEST(SearchThreadSettings, MemoryCountsEveryThreadsTablesStrongOnesToo) {
  Engine engine;
  std::string error;
  ASSERT_TRUE(engine.SetSearchThreads(2, error)) << error;
  constexpr uint64_t GivenMB = 64;
  ASSERT_TRUE(engine.SetMemory(GivenMB, error)) << error;
  ASSERT_TRUE(engine.SetSearchStyle(SearchStyle::Strong, error)) << error;
  uint64_t bytes = uint64_t(engine.Table().SizeMB()) << 20;
  for (int i = 0; i < engine.Threads().Count(); ++i) bytes += sizeof(Worker) + StrongTablesBytes;
  EXPECT_LE(bytes, GivenMB << 20);
  EXPECT_FALSE(engine.SetMemory(2, error)) << "two threads' tables alone take more";
}

}  // namespace

// A mate score in the table is no mate on the board: the engine claims a mate only when its move
// mates. Here the table's root entry (deeper than the search goes) says White mates in one with
// e2e4 from the start, which the search answers with.
TEST(EngineMoveTest, AMateScoreFromTheTableIsNoClaim) {
  Engine& engine = TestEngine();
  ASSERT_NE(engine.SetupGame(StartFen, false), SetupOutcome::Rejected);
  const Move e4 = engine.ParseGameMove("e2e4");
  engine.Table().Store(engine.GamePosition(), e4, MateScore - 1, 30, BoundExact);
  SearchLimits limits = engine.DefaultLimits();
  limits.Depth = 2;
  engine.BeginEngineMove(limits, false);
  uint32_t wait;
  while (!engine.PollEngineMove(wait)) engine.WaitSearchStopped(wait);
  const EngineMoveResult result = engine.FinishEngineMove(false);
  EXPECT_EQ(result.Best, e4);
  EXPECT_EQ(result.Score, MateScore - 1);
  EXPECT_EQ(result.End, GameEnd::None);
}
