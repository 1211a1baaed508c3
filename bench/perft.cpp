// perft, divide, perft-suite, moves and captures: move generation checked and timed through the
// same path the search takes (check info, full or evasion generator, make, legality test,
// unmake). Every leaf is made and taken back: no bulk counting, no hashing.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "position/notation.h"
#include "search/search.h"

namespace {

// The deepest perft the records allow.
constexpr int MaxPerftPly = PlyRecordCount;

// What each ply of a perft walk keeps: its check information, undo state and move list.
struct PerftPly {
  CheckInfo Check;
  UndoRecord Undo;
  ScoredMove List[MaxMoves];
};
PerftPly PerftPlies[MaxPerftPly];
// The walk's own position, at a fixed address: the recursion keeps no pointer to it in a register.
Position PerftPosition;

// Moves of the side to move as the search would generate them at this ply.
ScoredMove* GenerateForSearch(const Position& pos, PerftPly& p) {
  ComputeCheckInfo(pos, p.Check);
  const int kind = p.Check.Checkers ? GenEvasions : GenAll;
  return MoveGenTable[kind + pos.SideToMove](pos, p.List, p.Check);
}

uint64_t Perft(int depth, int ply) {
  Position& pos = PerftPosition;
  PerftPly& p = PerftPlies[ply];
  const ScoredMove* const end = GenerateForSearch(pos, p);
  const int mover = int(pos.SideToMove);
  uint64_t leaves = 0;
  // The saved state is this node's position, the same before every move: UnmakeMove restores
  // it and MakeMove writes only the record's other fields, so one save serves all the moves.
  SaveUndoState(pos, p.Undo);
  for (const ScoredMove* e = p.List; e != end; ++e) {
    const Move move = MoveOf(*e);
    MakeMove(pos, move, p.Undo);
    if (!KingLeftInCheck(pos, move, mover)) leaves += depth > 1 ? Perft(depth - 1, ply + 1) : 1;
    UnmakeMove(pos, move, p.Undo);
  }
  return leaves;
}

uint64_t CountLeaves(int depth) {
  PerftPosition = BenchPosition();
  return depth <= 0 ? 1 : Perft(depth, 0);
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Depth argument in 0 .. the plies the records allow; false (with a message) otherwise.
bool ReadDepth(const char* text, int& depth) {
  char* rest = nullptr;
  const long d = std::strtol(text, &rest, 10);
  if (rest == text || *rest || d < 0 || d >= MaxPerftPly) {
    std::fprintf(stderr, "bad depth: %s (0 to %d)\n", text, MaxPerftPly - 1);
    return false;
  }
  depth = int(d);
  return true;
}

// Prints the count, then the rate by the wall clock and by the process's CPU time (the two
// differ when other programs share the processor).
int RunPerft(int depth) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  const uint64_t leaves = CountLeaves(depth);
  const double s = Seconds(start);
  const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  std::printf("%llu leaves in %.3f s: %.0f leaves/s (cpu %.3f s: %.0f leaves/s)\n", (unsigned long long)leaves, s,
              s > 0 ? leaves / s : 0.0, cpu, cpu > 0 ? leaves / cpu : 0.0);
  return 0;
}

int RunDivide(int depth) {
  PerftPosition = BenchPosition();
  Position& pos = PerftPosition;
  PerftPly& p = PerftPlies[0];
  const ScoredMove* const end = GenerateForSearch(pos, p);
  uint64_t total = 0;
  SaveUndoState(pos, p.Undo);
  for (const ScoredMove* e = p.List; e != end; ++e) {
    const Move move = MoveOf(*e);
    MakeMove(pos, move, p.Undo);
    if (!KingLeftInCheck(pos, move, pos.SideToMove ^ 1)) {
      const uint64_t n = depth > 1 ? Perft(depth - 1, 1) : 1;
      char text[8];
      MoveToText(text, move);
      std::printf("%s: %llu\n", text, (unsigned long long)n);
      total += n;
    }
    UnmakeMove(pos, move, p.Undo);
  }
  std::printf("total %llu\n", (unsigned long long)total);
  return 0;
}

void PrintList(const ScoredMove* list, const ScoredMove* end) {
  for (const ScoredMove* e = list; e != end; ++e) {
    char text[8];
    MoveToText(text, MoveOf(*e));
    std::printf("%s %d %d\n", text, MoveKindOf(MoveOf(*e)), ScoreOf(*e));
  }
}

// The most depths one suite line may give.
constexpr int MaxSuiteDepths = 64;

// One suite line: "FEN;DEPTH;NODES", or the EPD form "FEN ;D1 20 ;D2 400 ..." whose depths
// above maxDepth are skipped. Adds to passed/failed and prints each mismatch.
void RunSuiteLine(const std::string& line, int lineNo, int maxDepth, int& passed, int& failed) {
  const size_t semi = line.find(';');
  if (semi == std::string::npos) {
    std::printf("line %d: no ';' in \"%s\"\n", lineNo, line.c_str());
    ++failed;
    return;
  }
  std::string fen = line.substr(0, semi);
  while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\t')) fen.pop_back();

  // Collect (depth, nodes) pairs.
  int depths[MaxSuiteDepths];
  unsigned long long counts[MaxSuiteDepths];
  int pairs = 0;
  const char* p = line.c_str() + semi + 1;
  while (*p == ' ') ++p;
  bool ok = true;
  if (*p == 'D' || *p == 'd') {
    while (*p && pairs < MaxSuiteDepths) {
      while (*p == ' ' || *p == ';') ++p;
      if (!*p) break;
      int d = 0;
      unsigned long long n = 0;
      int used = 0;
      if (std::sscanf(p, "%*[Dd]%d %llu%n", &d, &n, &used) != 2) { ok = false; break; }
      if (d <= maxDepth) depths[pairs] = d, counts[pairs++] = n;
      p += used;
    }
  } else {
    int d = 0;
    unsigned long long n = 0;
    char extra = 0;
    if (std::sscanf(p, "%d ;%llu %c", &d, &n, &extra) != 2) ok = false;
    else if (d <= maxDepth) depths[pairs] = d, counts[pairs++] = n;
  }
  if (!ok) {
    std::printf("line %d: cannot read depths and counts in \"%s\"\n", lineNo, line.c_str());
    ++failed;
    return;
  }
  if (pairs == 0) return;
  if (!BenchSetup(fen.c_str())) {
    std::printf("line %d: position rejected: %s\n", lineNo, fen.c_str());
    ++failed;
    return;
  }
  for (int i = 0; i < pairs; ++i) {
    if (depths[i] < 0 || depths[i] >= MaxPerftPly) {
      std::printf("line %d: bad depth %d\n", lineNo, depths[i]);
      ++failed;
      continue;
    }
    const uint64_t got = CountLeaves(depths[i]);
    if (got == counts[i]) {
      ++passed;
    } else {
      std::printf("MISMATCH line %d: %s depth %d: expected %llu, got %llu\n", lineNo, fen.c_str(), depths[i],
                  counts[i], (unsigned long long)got);
      ++failed;
    }
  }
}

int RunSuite(const char* path, int maxDepth) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 2;
  }
  int passed = 0, failed = 0, lineNo = 0;
  const auto start = std::chrono::steady_clock::now();
  std::string line;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    RunSuiteLine(line.substr(first), lineNo, maxDepth, passed, failed);
  }
  std::printf("time %.2f s\n", Seconds(start));
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed ? 1 : 0;
}

}  // namespace

int BenchPerft(int argc, char** argv) {
  const char* cmd = argv[1];
  const bool needsDepth = !std::strcmp(cmd, "perft") || !std::strcmp(cmd, "divide");
  if (!std::strcmp(cmd, "perft-suite")) {
    if (argc < 3 || argc > 4) {
      std::fprintf(stderr, "usage: horvel-bench perft-suite FILE [MAXDEPTH]\n");
      return 2;
    }
    int maxDepth = MaxPerftPly - 1;
    if (argc == 4 && !ReadDepth(argv[3], maxDepth)) return 2;
    return RunSuite(argv[2], maxDepth);
  }
  const int fenArg = needsDepth ? 3 : 2;
  if (argc < fenArg || argc > fenArg + 1) {
    std::fprintf(stderr, "usage: horvel-bench %s%s [FEN]\n", cmd, needsDepth ? " DEPTH" : "");
    return 2;
  }
  int depth = 0;
  if (needsDepth && !ReadDepth(argv[2], depth)) return 2;
  if (!BenchSetup(argc > fenArg ? argv[fenArg] : nullptr)) return 2;

  if (!std::strcmp(cmd, "perft")) return RunPerft(depth);
  if (!std::strcmp(cmd, "divide")) return RunDivide(depth);

  const Position& pos = BenchPosition();
  PerftPly& p = PerftPlies[0];
  CheckInfo& check = p.Check;
  ComputeCheckInfo(pos, check);
  ScoredMove* const list = p.List;
  if (!std::strcmp(cmd, "captures")) {
    if (check.Checkers) {
      std::fprintf(stderr, "the side to move is in check: the capture generator does not apply\n");
      return 2;
    }
    PrintList(list, MoveGenTable[GenCaptures + pos.SideToMove](pos, list, check));
    return 0;
  }
  const int kind = check.Checkers ? GenEvasions : GenAll;
  PrintList(list, MoveGenTable[kind + pos.SideToMove](pos, list, check));
  return 0;
}
