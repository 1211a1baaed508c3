// The game layer: takebacks rebuild the earlier position exactly, a change of side starts the
// repetition history afresh, and the game survives a maintenance command that used the board.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/position.h"
#include "base/tables.h"
#include "game/game.h"
#include "game/state.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/search.h"
#include "support/naive_rules.h"

namespace {

class GameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }

  // Plays coordinate words as game moves; each must be legal.
  static void Play(const std::vector<const char*>& words) {
    for (const char* w : words) {
      const Move m = ParseCoordinateMove(w);
      ASSERT_TRUE(IsLegalGameMove(m)) << w;
      ASSERT_TRUE(PlayMove(m)) << w;
    }
  }

  static void ExpectSameGame(const PositionSnapshot& before, const GameSnapshot& gameBefore) {
    const PositionSnapshot now = PositionSnapshot::TakeWithHistory();
    const char* difference = SnapshotDifference(before, now);
    EXPECT_EQ(difference, nullptr) << difference;
    EXPECT_EQ(std::memcmp(&GamePosition, &gameBefore, sizeof GamePosition), 0);
    EXPECT_EQ(std::memcmp(GamePosition.Board, Board, sizeof Board), 0);
    EXPECT_TRUE(PositionInvariantsHold());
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
    ASSERT_NE(SetupGame(setups[g], false), SetupOutcome::Rejected);
    std::vector<PositionSnapshot> positions{PositionSnapshot::TakeWithHistory()};
    std::vector<GameSnapshot> gamePositions{GamePosition};
    for (const char* w : games[g]) {
      Play({w});
      positions.push_back(PositionSnapshot::TakeWithHistory());
      gamePositions.push_back(GamePosition);
    }
    // One back, two back, then all the way.
    int count = int(games[g].size());
    for (int plies : {1, 2, 3}) {
      ASSERT_TRUE(TakeBackMoves(plies));
      count -= plies;
      ExpectSameGame(positions[count], gamePositions[count]);
    }
    ASSERT_TRUE(TakeBackMoves(count));
    ExpectSameGame(positions[0], gamePositions[0]);
    // More than the game holds: refused, nothing changes.
    EXPECT_FALSE(TakeBackMoves(1));
    ExpectSameGame(positions[0], gamePositions[0]);
    // The game goes on from there as if nothing had happened.
    Play({games[g][0]});
    ExpectSameGame(positions[1], gamePositions[1]);
  }
}

TEST_F(GameTest, ChangingTheSideStartsTheRepetitionHistoryAfresh) {
  ASSERT_NE(SetupGame(StartFen, false), SetupOutcome::Rejected);
  Play({"g1f3", "g8f6", "f3g1", "f6g8"});
  ASSERT_TRUE(SetSideToMove(Black));
  Play({"g8f6", "g1f3", "f6g8", "f3g1"});
  // The start position with Black to move has occurred twice: no draw claim yet.
  EXPECT_EQ(DetectDraw(2), 0);
  EXPECT_TRUE(PositionInvariantsHold());
  // And a takeback stays within the new history.
  ASSERT_TRUE(TakeBackMoves(4));
  EXPECT_EQ(SideToMove, uint32_t(Black));
  EXPECT_FALSE(TakeBackMoves(1));
}

TEST_F(GameTest, MateAndStalemateComeBeforeTheFiftyMoveRule) {
  // 99 reversible half-moves: a cycle of king (and queen) moves 24 times, then a tail.
  auto shuffle = [](const std::string& cycle, const std::string& tail) {
    std::string line;
    for (int i = 0; i < 24; ++i) line += cycle + " ";
    std::istringstream in(line + tail);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  };
  const char* rook = "6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1";
  const char* queen = "k7/8/1K6/8/8/8/8/2Q5 b - - 0 1";
  const auto rookPath = shuffle("g8h8 g1h1 h8g8 h1g1", "g8h8 g1f1 h8g8");
  const auto queenPath = shuffle("a8b8 c1c2 b8a8 c2c1", "a8b8 c1c2 b8a8");
  struct Case {
    const char* fen;
    const std::vector<std::string>* path;
    const char* last;
    Move expected;
  };
  const Case cases[] = {
      {rook, &rookPath, "a1a8", 0},  // back-rank mate
      {queen, &queenPath, "c2c8", 0},
      {queen, &queenPath, "c2c7", ResultStalemate},
      {rook, &rookPath, "a1a2", ResultFiftyMoves},
      {queen, &queenPath, "c2e4", ResultFiftyMoves},  // check, but the king escapes to b8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " then " + c.last);
    ASSERT_NE(SetupGame(c.fen, false), SetupOutcome::Rejected);
    ASSERT_EQ(c.path->size(), 99u);
    for (const std::string& w : *c.path) Play({w.c_str()});
    Play({c.last});
    ASSERT_EQ(HistoryPtr->Reversible, 100);
    EXPECT_EQ(DetectDraw(2), c.expected);
    EXPECT_EQ(DetectDraw(1), c.expected);
    EXPECT_TRUE(PositionInvariantsHold());
  }
}

TEST_F(GameTest, TheGameIsRebuiltAfterTheBoardWasUsedElsewhere) {
  const char* fen = "4k3/8/8/8/8/8/8/4K2Q w - - 0 1";
  ASSERT_NE(SetupGame(fen, false), SetupOutcome::Rejected);
  Play({"h1h5", "e8d7"});
  const PositionSnapshot before = PositionSnapshot::TakeWithHistory();
  const GameSnapshot gameBefore = GamePosition;
  // A maintenance command sets up the start position for its own games.
  ASSERT_TRUE(SetupPosition(StartFen));
  ASSERT_TRUE(RebuildGame(GameSinceSetup.MoveCount));
  ExpectSameGame(before, gameBefore);
  // Without any setup there is nothing to rebuild: the position stays unusable.
  SetupGame("", false);
  ASSERT_TRUE(SetupPosition(StartFen));
  RebuildGame(GameSinceSetup.MoveCount);
  EXPECT_FALSE(GameIsSetUp());
}

}  // namespace
