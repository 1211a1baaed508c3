// Play at a chosen strength: the levels' parameters rise with the level, the choice among the
// candidate moves never gives away what a player of the level would keep, the search at a level
// is reproducible from its seed, keeps its budget, thinks alone and takes its moment on the
// clock; the engine's settings for it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/tables.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "position/setup.h"
#include "search/level.h"
#include "search/threads.h"
#include "support/test_engine.h"

namespace {

Position PositionOf(const char* fen) {
  static const bool ready = (InitTables(), true);
  (void)ready;
  Position pos;
  EXPECT_TRUE(SetupPosition(pos, fen)) << fen;
  return pos;
}

std::string Text(Move m) {
  char buffer[8];
  MoveToText(buffer, m);
  return buffer;
}

// The search thread of these tests.
Worker& Thread() { return TestWorker(); }

// The move a level plays in fen with the given seed, from fresh tables (no clock).
Move PlayAtLevel(const char* fen, int elo, uint64_t seed) {
  Worker& t = Thread();
  t.Pos = PositionOf(fen);
  t.Limits = SearchLimits{};
  t.Limits.Level.Elo = elo;
  t.Limits.Level.Seed = seed;
  TestTable().Clear();
  t.Clear();
  t.Control->Stop.store(NoStop);
  t.Control->SoftMs.store(0);
  return t.Think();
}

const char* const Middlegame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

TEST(LevelParameters, RiseWithTheLevelAndStayInRange) {
  LevelParams last = LevelFor(MinLevelElo);
  for (int elo = MinLevelElo + 25; elo <= MaxLevelElo; elo += 25) {
    const LevelParams p = LevelFor(elo);
    EXPECT_GE(p.Nodes, last.Nodes) << elo;
    EXPECT_LE(p.NoiseCp, last.NoiseCp) << elo;
    EXPECT_LE(p.MaxLossCp, last.MaxLossCp) << elo;
    EXPECT_GE(p.Lines, 1) << elo;
    EXPECT_LE(p.Lines, Worker::MaxCandidates) << elo;
    last = p;
  }
  // The strongest level is the strong style itself; outside the range, the nearest end.
  EXPECT_EQ(LevelFor(MaxLevelElo).Nodes, NoNodeLimit);
  EXPECT_EQ(LevelFor(MaxLevelElo).NoiseCp, 0);
  EXPECT_EQ(LevelFor(MaxLevelElo + 500).Nodes, NoNodeLimit);
  EXPECT_EQ(LevelFor(MinLevelElo - 500).Nodes, LevelFor(MinLevelElo).Nodes);
  EXPECT_LT(LevelFor(MaxLevelElo - 1).Nodes, NoNodeLimit);
}

TEST(LevelChoice, PlaysOnlyMovesWithinItsLossAndAlwaysAMate) {
  using C = Worker::Candidate;
  struct Case {
    const char* what;
    int elo;
    std::vector<C> candidates;
    std::set<int> allowed;  // the indices the level may play
  };
  const int loss1350 = LevelFor(1350).MaxLossCp;
  const std::vector<Case> cases = {
      {"a queen given away is never played", 2000, {{1, 0, 60}, {2, 0, 40}, {3, 0, -840}, {4, 0, -850}}, {0, 1}},
      {"the weakest level's loss is kept too", 1350,
       {{1, 0, 100}, {2, 0, 100 - loss1350}, {3, 0, 99 - loss1350}, {4, 0, -900}}, {0, 1}},
      {"a mate found is played", 1350, {{1, 0, MateScore - 5}, {2, 0, 600}, {3, 0, 590}}, {0}},
      {"no move walks into a mate while another does not", 1350, {{1, 0, -200}, {2, 0, 3 - MateScore}}, {0}},
      {"a lone move is played", 1350, {{1, 0, -50}}, {0}},
      {"full strength plays the best", MaxLevelElo, {{1, 0, 10}, {2, 0, 10}}, {0}},
  };
  for (const Case& c : cases) {
    std::set<int> played;
    for (uint64_t seed = 1; seed <= 400; ++seed)
      played.insert(ChooseCandidate(c.candidates.data(), int(c.candidates.size()), LevelFor(c.elo), seed));
    for (int i : played) EXPECT_TRUE(c.allowed.count(i)) << c.what << ": played candidate " << i;
    // Where the level may choose, it does so from game to game.
    EXPECT_EQ(played.size(), c.allowed.size()) << c.what;
  }
}

TEST(LevelChoice, SameSeedSameChoice) {
  const Worker::Candidate candidates[] = {{1, 0, 30}, {2, 0, 25}, {3, 0, 20}, {4, 0, 10}};
  for (uint64_t seed = 1; seed <= 50; ++seed)
    EXPECT_EQ(ChooseCandidate(candidates, 4, LevelFor(1500), seed), ChooseCandidate(candidates, 4, LevelFor(1500), seed));
}

// A queen attacked by a pawn and a knight must move: no level leaves it there.
TEST(LevelSearch, NeverLeavesTheQueenEnPrise) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/3Q4/8/PPP1PPPP/RNB1KBNR w KQkq - 0 3";
  for (int elo : {MinLevelElo, 1600, 2000}) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      const Move m = PlayAtLevel(fen, elo, seed);
      EXPECT_EQ(Text(m).substr(0, 2), "d4") << "level " << elo << " seed " << seed << " played " << Text(m);
    }
  }
}

TEST(LevelSearch, ReproducibleFromItsSeedWithinItsBudgetAndVariedAcrossSeeds) {
  // The opening position: several moves are about as good, and the level varies among them.
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  std::set<Move> moves;
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    const Move first = PlayAtLevel(start, MinLevelElo, seed);
    EXPECT_LE(Thread().Nodes(), LevelFor(MinLevelElo).Nodes + 16);  // a few counted while unwinding
    EXPECT_EQ(PlayAtLevel(start, MinLevelElo, seed), first) << "seed " << seed;
    moves.insert(first);
  }
  EXPECT_GE(moves.size(), 2u) << "the weakest level always plays the same move";
  // The limits come back as the front end gave them (the level's own lines are not kept).
  EXPECT_EQ(Thread().Limits.MultiPv, 1);
  EXPECT_EQ(Thread().Limits.Style, SearchStyle::Classic);
}

// However many threads the pool has, a level thinks alone; on the clock it takes its moment
// before it moves, and on the opponent's time it waits to be stopped.
TEST(LevelSearch, ThinksAloneAndTakesItsTime) {
  ThreadPool pool(TestTable());
  ASSERT_TRUE(pool.Resize(2));
  SearchLimits limits;
  limits.Level.Elo = MinLevelElo;
  limits.Level.Seed = 7;
  limits.Time.StartMs = ElapsedMs();
  limits.Time.SoftMs = 250;
  const uint32_t start = ElapsedMs();
  pool.Start(PositionOf(Middlegame), limits);
  ASSERT_TRUE(pool.WaitIdle(5000));
  EXPECT_GE(ElapsedMs() - start, 240u) << "the move came before its least time";
  EXPECT_EQ(pool.At(1).Nodes(), 0u) << "a helper searched";
  EXPECT_LE(pool.Main().Nodes(), LevelFor(MinLevelElo).Nodes + 16);

  limits.Ponder = true;
  pool.Start(PositionOf(Middlegame), limits);
  EXPECT_FALSE(pool.WaitIdle(400)) << "a ponder search ended before it was stopped";
  pool.Stop(StopAtOnce);
  EXPECT_NE(MoveOf(pool.Main().RootList()[0]), 0);
}

TEST(LevelSettings, OffChangesNothingOnPlaysTheStrongStyleAtItsElo) {
  Engine& e = TestEngine();
  e.ResetSettings();
  std::string error;
  EXPECT_EQ(e.DefaultLimits().Level.Elo, 0);
  EXPECT_EQ(e.DefaultLimits().Style, SearchStyle::Classic);
  ASSERT_TRUE(e.SetLevelElo(1500, error));
  EXPECT_EQ(e.DefaultLimits().Level.Elo, 0) << "an Elo alone limits nothing";
  e.SetLimitStrength(true);
  EXPECT_EQ(e.DefaultLimits().Level.Elo, 1500);
  EXPECT_EQ(e.DefaultLimits().Style, SearchStyle::Strong);
  for (int bad : {MinLevelElo - 1, MaxLevelElo + 1, -1}) {
    EXPECT_FALSE(e.SetLevelElo(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(e.DefaultLimits().Level.Elo, 1500) << "changed by " << bad;
  }
  e.ResetSettings();
  EXPECT_EQ(e.DefaultLimits().Level.Elo, 0);
}

}  // namespace
