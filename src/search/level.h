// Play at a chosen strength, on the scale of Elo ratings the front ends' UCI_Elo option uses.
// A level plays like a weaker player, not like a strong engine with random blunders: it
// searches with the strong style on a node budget that grows with the level (it sees fewer
// plies ahead), looks at a few candidate moves, and misjudges them by a noise that shrinks with
// the level, so that it now and then prefers a plausible second-best move. A candidate much worse
// than the best is never played, and a mate it has found is always played. It thinks on one
// thread, and at fast time controls takes at least a moment before it moves.
#pragma once
#include <cstdint>

#include "base/position.h"
#include "search/worker.h"

// The range of levels: the weakest the scale is measured at, up to the strong style's own
// strength on one thread.
constexpr int MinLevelElo = 1350;
constexpr int MaxLevelElo = 2250;
constexpr int DefaultLevelElo = 1800;

// How a level searches and chooses: the node budget of each move, how many root moves it looks
// at, the spread of its misjudgement (centipawns, one standard deviation), the most a move it
// plays may be worse than the best, and the least time it takes over a move on the clock.
struct LevelParams {
  uint64_t Nodes;
  int Lines;
  int NoiseCp;
  int MaxLossCp;
  uint32_t FloorMs;
};
// The parameters of a level (clamped to the range), between the measured anchors.
LevelParams LevelFor(int elo);

// Which of the candidates (best first, scores from the mover's view) the level plays: each
// score is misjudged by a draw from seed; the best of them wins among those within MaxLossCp of
// the best. A mate found is always played.
int ChooseCandidate(const Worker::Candidate* candidates, int count, const LevelParams& params, uint64_t seed);

// The worker's search at its limits' level: the answer in RootList()[0] as for any search.
Move ThinkAtLevel(Worker& worker);
