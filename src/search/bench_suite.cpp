/*
 * Runs the search bench over a fixed list of positions. Each position is set up, then the shared
 * transposition table and the thread pool's state are cleared, a depth-limited search is started
 * and waited on to the end. Its processor time, elapsed time and node count are added to one
 * BenchResult. The pool is built around the table, so both live for the whole run. A refused
 * thread count or a rejected position returns at once with Done still false.
 */
#include "search/bench_suite.h"

#include <chrono>
#include <cinttypes>
#include <ctime>
#include <memory>

#include "position/notation.h"
#include "position/setup.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

// Openings, middlegames, endgames, positions in check, promotions, mates and a stalemate.
constexpr const char* BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq -",
    "rnbqk1nr/pppp1ppp/8/4p3/1b1PP3/8/PPP2PPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p3/2B1P1b1/2NP1N2/PPP2PPP/R1BQ1RK1 w - -",
    "r1b2rk1/2q1bppp/p2p1n2/npp1p3/3PP3/2P2N1P/PPBN1PP1/R1BQR1K1 w - -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - -",
    "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - -",
    "2r3k1/pp2rppp/2n5/3p4/3P4/P1N2P2/1P3P1P/2R1R1K1 w - -",
    "4r1k1/p4ppp/1p6/2p5/2P5/1P3N2/P4PPP/4R1K1 w - -",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - -",
    "8/8/4k3/8/2p5/8/B2K4/8 w - -",
    "8/5pk1/6p1/8/8/6P1/5PK1/4R3 w - -",
    "6k1/5p2/6p1/8/7P/6P1/5PK1/8 w - -",
    "8/8/1p6/1P1k4/8/2K5/8/8 w - -",
    "R7/6k1/8/8/P6P/8/6K1/r7 w - -",
    "8/8/8/8/6k1/8/3QK3/7q w - -",
    "8/8/8/4k3/8/8/8/4K2Q w - -",
    "8/8/8/8/8/4k3/4P3/4K3 w - -",
    "8/P7/8/8/8/8/6k1/K7 w - -",
    "1r6/P7/8/8/8/8/6k1/K7 w - -",
    "8/1P6/8/8/8/8/5kp1/K7 w - -",
    "8/8/8/8/8/k7/6p1/4K3 b - -",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - -",
    "rnbqkbnr/ppppp2p/5p2/6pQ/4P3/8/PPPP1PPP/RNB1KBNR b KQkq -",
    "7k/5Q2/6K1/8/8/8/8/8 b - -",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -",
};

}  // namespace

// Result markers get a name instead of move text; any other value is written by MoveToText into
// buffer, so the pointer returned is either a string literal or buffer itself.
const char* BenchMoveName(Move m, char* buffer) {
  switch (m) {
    case 0: return "none";
    case ResultMate: return "mated";
    case ResultStalemate: return "stalemate";
    case ResultRepetition: return "repetition";
    case ResultFiftyMoves: return "fifty";
    case ResultNoMaterial: return "material";
    default: MoveToText(buffer, m); return buffer;
  }
}

BenchResult RunSearchBench(int depth, SearchStyle style, int threads, FILE* out) {
  BenchResult result;
  auto table = std::make_unique<TranspositionTable>();
  auto pool = std::make_unique<ThreadPool>(*table);
  // A thread count below 1 or a refused Resize returns before any position is searched.
  if (threads < 1 || !pool->Resize(threads)) return result;
  SearchLimits limits;
  limits.Depth = uint32_t(depth);
  limits.Style = style;
  int index = 0;
  for (const char* fen : BenchPositions) {
    // Counted from 1, so the first printed line is position 1.
    ++index;
    Position pos;
    // One rejected position ends the whole bench: later positions are not searched and the partial
    // totals come back with Done false.
    if (!SetupPosition(pos, fen)) {
      if (out) std::fprintf(out, "rejected position: %s\n", fen);
      return result;
    }
    // Every search starts as a new game's would: an empty table, fresh histories and caches.
    table->Clear();
    pool->Clear();
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t startCpu = std::clock();
    pool->Start(pos, limits);
    // The loop body is empty: WaitIdle is called again until it reports the pool idle.
    while (!pool->WaitIdle(NoTimeLimit)) {
    }
    Worker& search = pool->Main();
    // std::clock measures the process's processor time, so with several threads CpuSeconds may
    // exceed WallSeconds.
    result.CpuSeconds += double(std::clock() - startCpu) / CLOCKS_PER_SEC;
    result.WallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.Nodes += search.TotalNodes();
    if (out) {
      // Eight chars, the size BenchMoveName requires of its buffer.
      char text[8];
      // The first root entry supplies both the printed move and its score.
      std::fprintf(out, "%2d %-10s %6d %12" PRIu64 "  %s\n", index, BenchMoveName(MoveOf(search.RootList()[0]), text),
                   ScoreOf(search.RootList()[0]), search.TotalNodes(), fen);
    }
  }
  // Reached only after every position was searched.
  result.Done = true;
  return result;
}
