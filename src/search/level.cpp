// Play at a chosen strength: the anchors of the levels, the choice among the candidate moves
// and the search that finds them.
#include "search/level.h"

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "base/log.h"
#include "search/strong_search.h"

namespace {

// The anchors, weakest first, fitted to games against a reference opponent at the same
// nominal rating at 10 s + 0.1 s (bench/levels/calibrate.py writes the measurements; the table
// in the README is its last run). Between two anchors the node budget grows geometrically and
// the rest linearly. The strongest plays the strong style unweakened, on one thread.
//
// How the table was fitted. The first table had, from 1350 up, {300, 4, 120, 300},
// {1000, 4, 80, 200}, {4000, 4, 50, 120}, {20000, 4, 30, 80}, {150000, 3, 15, 40}; at 2 s + 0.02 s
// its 1800 and 2200 scored 50 % and its 1400 played at about 1270
// (bench/levels/results-first-table.json), so the low anchors moved up to {500, 4, 100, 256} and
// {1400, 4, 73, 180}. At 10 s + 0.1 s the reference plays stronger than at 2 s + 0.02 s while a
// node budget does not: that second table's parameters of 1400 (about 600 nodes), 1800 (4000)
// and 2200 (150000) played at about 1100, 1500 and 2150 (bench/levels/results-second-table.json).
// The anchors below are those three measured points, interpolated as above, read at the levels.
struct Anchor {
  int Elo;
  LevelParams Params;
};
constexpr uint32_t FloorMs = 1000;
constexpr Anchor Anchors[] = {
    {1350, {2000, 4, 67, 165, FloorMs}},
    {1600, {7000, 4, 45, 108, FloorMs}},
    {1800, {21000, 4, 34, 83, FloorMs}},
    {2000, {65000, 3, 23, 58, FloorMs}},
    {2150, {150000, 3, 15, 40, FloorMs}},
    {2200, {220000, 2, 10, 30, FloorMs}},
    {MaxLevelElo, {NoNodeLimit, 1, 0, 0, FloorMs}},
};
constexpr int AnchorCount = int(sizeof(Anchors) / sizeof(Anchors[0]));
static_assert(Anchors[0].Elo == MinLevelElo && Anchors[AnchorCount - 1].Elo == MaxLevelElo);

// Waits, while the search has not been told to stop, until the move has had its least time on
// the clock. While it ponders it waits for the opponent's move; a move without a clock (a node
// or depth limit, analysis) is not held back.
void HoldUntilFloor(const Worker& worker, uint32_t floorMs) {
  const SearchControl& control = *worker.Control;
  while (control.Stop.load(std::memory_order_relaxed) == NoStop) {
    if (!control.Pondering.load(std::memory_order_relaxed)) {
      const uint32_t soft = control.SoftMs.load(std::memory_order_relaxed);
      const uint32_t least = soft < floorMs ? soft : floorMs;
      if (ElapsedMs() - control.SoftStartMs.load(std::memory_order_relaxed) >= least) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

LevelParams LevelFor(int elo) {
  if (elo <= Anchors[0].Elo) return Anchors[0].Params;
  if (elo >= MaxLevelElo) return Anchors[AnchorCount - 1].Params;
  int i = 1;
  while (Anchors[i].Elo < elo) ++i;
  const Anchor& lo = Anchors[i - 1];
  const Anchor& hi = Anchors[i];
  if (hi.Params.Nodes == NoNodeLimit) return elo == hi.Elo ? hi.Params : lo.Params;
  const double t = double(elo - lo.Elo) / double(hi.Elo - lo.Elo);
  auto between = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
  LevelParams p;
  p.Nodes = uint64_t(std::llround(double(lo.Params.Nodes) * std::pow(double(hi.Params.Nodes) / double(lo.Params.Nodes), t)));
  p.Lines = between(lo.Params.Lines, hi.Params.Lines);
  p.NoiseCp = between(lo.Params.NoiseCp, hi.Params.NoiseCp);
  p.MaxLossCp = between(lo.Params.MaxLossCp, hi.Params.MaxLossCp);
  p.FloorMs = lo.Params.FloorMs;
  return p;
}

int ChooseCandidate(const Worker::Candidate* candidates, int count, const LevelParams& params, uint64_t seed) {
  if (count <= 1 || params.NoiseCp <= 0) return 0;
  const int best = candidates[0].Score;
  if (best >= MateThreshold) return 0;
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, double(params.NoiseCp));
  int chosen = 0;
  double chosenValue = -1e9;
  for (int i = 0; i < count; ++i) {
    const int score = candidates[i].Score;
    const double misjudged = double(score) + noise(random);
    if (score < best - params.MaxLossCp || score <= -MateThreshold) continue;
    if (misjudged > chosenValue) chosen = i, chosenValue = misjudged;
  }
  return chosen;
}

Move ThinkAtLevel(Worker& worker) {
  const SearchLimits asked = worker.Limits;
  const LevelParams params = LevelFor(asked.Level.Elo);
  SearchLimits& limits = worker.Limits;
  limits.Style = SearchStyle::Strong;
  if (params.Nodes < limits.Nodes) limits.Nodes = params.Nodes;
  limits.Level.ShownLines = asked.MultiPv;
  if (limits.MultiPv < params.Lines) limits.MultiPv = params.Lines;
  worker.CandidateCount = 0;
  worker.LevelBudgetSpent = false;
  Move answer = ThinkStrong(worker);
  // The choice is among the lines of the last completed iteration; when it is the best of them,
  // the search's own answer stands (it may come from a deeper iteration cut short).
  if (worker.IsMain() && worker.CandidateCount > 0) {
    const int pick = ChooseCandidate(worker.Candidates, worker.CandidateCount, params, asked.Level.Seed);
    if (pick > 0) {
      const Worker::Candidate& c = worker.Candidates[pick];
      LogFormat("-M: level %d plays candidate %d (score %d, best %d)", asked.Level.Elo, pick + 1, c.Score,
                worker.Candidates[0].Score);
      worker.RootList()[0] = MakeScored(c.First, c.Score);
      worker.SetLastLine(c.First, c.Reply);
      answer = c.First;
    }
  }
  if (worker.IsMain()) HoldUntilFloor(worker, params.FloorMs);
  worker.Limits = asked;
  return answer;
}
