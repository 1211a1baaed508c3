// horvel-bench search, eval, think and zobrist: the search's yardstick and signature.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "bench.h"
#include "base/tables.h"
#include "eval/classic_eval.h"
#include "base/log.h"
#include "position/notation.h"
#include "search/search.h"
#include "search/bench_suite.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

// Depths are read as 1 .. the deepest iteration the engine searches.
constexpr int MaxBenchDepth = MaxPly;

// Depths are clamped to the allowed range. For example, "0" or non-numeric text (atoi gives 0)
// becomes 1, and 1000 becomes MaxBenchDepth.
int ReadDepth(const char* text) {
  const int depth = std::atoi(text);
  return depth < 1 ? 1 : depth > MaxBenchDepth ? MaxBenchDepth : depth;
}

// The limits of a search to depth.
SearchLimits DepthLimits(int depth, SearchStyle style) {
  // Only the depth and the style are set; every other limit keeps its default-constructed value.
  SearchLimits limits;
  limits.Depth = uint32_t(depth);
  limits.Style = style;
  return limits;
}

// The table of "think".
TranspositionTable& BenchTable() {
  static TranspositionTable table;
  return table;
}

// Runs the shared bench suite, which prints its per-position lines to stdout. If the result is not
// Done, it reports the thread count and returns 2.
int SearchSuite(int depth, SearchStyle style, int threads) {
  const BenchResult result = RunSearchBench(depth, style, threads, stdout);
  if (!result.Done) {
    std::fprintf(stderr, "the bench could not run with %d threads\n", threads);
    return 2;
  }
  std::printf("total nodes %" PRIu64 "\n", result.Nodes);
  // Processor time counts every thread's: with helpers, elapsed time tells the speed.
  std::printf("nodes/second %.0f (%.3f s processor time, %.3f s elapsed)\n",
              result.CpuSeconds > 0 ? double(result.Nodes) / result.CpuSeconds : 0.0, result.CpuSeconds,
              result.WallSeconds);
  // The elapsed-time rate is printed only when helper threads ran, since with one thread the
  // processor-time rate already tells the speed.
  if (threads > 1)
    std::printf("nodes/second elapsed %.0f with %d threads\n",
                result.WallSeconds > 0 ? double(result.Nodes) / result.WallSeconds : 0.0, threads);
  return 0;
}

}  // namespace

// main routes only search, eval, think and zobrist here, so any other command reaching the end is
// zobrist.
int BenchSearch(int argc, char** argv) {
  const std::string_view cmd = argv[1];
  if (cmd == "search") {
    // search [--style classic|strong] [DEPTH] [--threads N]
    SearchStyle style = SearchStyle::Classic;
    int depth = -1, threads = 1;
    // Options may come in any order, and any other word is read as the depth, the last one
    // winning. A trailing "--threads" with no value is therefore taken as a depth and clamped to
    // 1.
    for (int i = 2; i < argc; ++i) {
      const std::string_view word = argv[i];
      if (word == "--threads" && i + 1 < argc) {
        // A non-numeric count becomes 0 through atoi and is rejected below.
        threads = std::atoi(argv[++i]);
        if (threads < 1) {
          std::fprintf(stderr, "bad thread count: %s\n", argv[i]);
          return 2;
        }
      } else if (word == "--style" && i + 1 < argc) {
        const std::string_view name = argv[++i];
        if (name != "classic" && name != "strong") {
          std::fprintf(stderr, "unknown style %s: classic or strong\n", argv[i]);
          return 2;
        }
        style = name == "strong" ? SearchStyle::Strong : SearchStyle::Classic;
      } else {
        depth = ReadDepth(argv[i]);
      }
    }
    // A depth of -1 means none was given, so the style's default depth is used.
    if (depth < 0) depth = style == SearchStyle::Strong ? StrongBenchDepth : ClassicBenchDepth;
    return SearchSuite(depth, style, threads);
  }
  if (cmd == "eval") {
    if (!BenchSetup(argc > 2 ? argv[2] : nullptr)) return 2;
    // The pawn cache is cleared so the printed score does not depend on entries stored earlier.
    static PawnCache pawns;
    pawns.Clear();
    std::printf("%d\n", int(Evaluate(BenchPosition(), pawns)));
    return 0;
  }
  if (cmd == "think") {
    if (argc < 3) {
      std::fprintf(stderr, "usage: horvel-bench think DEPTH [FEN]\n");
      return 2;
    }
    if (!BenchSetup(argc > 3 ? argv[3] : nullptr)) return 2;
    // The calls run in this order: the table is cleared and attached before search.Clear, then the
    // position and limits are set, and only then does Think run. The log is open for the whole
    // search.
    OpenLog();
    BenchTable().Clear();
    static Worker search;
    search.TT = &BenchTable();
    search.Clear();
    search.Pos = BenchPosition();
    search.Limits = DepthLimits(ReadDepth(argv[2]), SearchStyle::Classic);
    const Move best = search.Think();
    char text[8];
    // The score shown is that of the first root list entry after Think returns.
    std::printf("bestmove %s score %d nodes %" PRIu64 "\n", BenchMoveName(best, text), ScoreOf(search.RootList()[0]),
                search.Nodes());
    CloseLog();
    return 0;
  }
  // zobrist: the key table, one line per piece code.
  for (int piece = NoPiece; piece <= BlackKing; ++piece)
    for (int s = 0; s < SquareCount; ++s)
      std::printf("%016" PRIx64 "%c", ZobristKeys[piece][s], s == H1 ? '\n' : ' ');
  return 0;
}
