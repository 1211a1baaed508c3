// Horvel: a chess engine for xboard/WinBoard front ends (protocol version 2) and UCI front ends.
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/tables.h"
#include "frontend/xboard.h"
#include "game/engine.h"
#include "search/bench_suite.h"
#include "tools/converters.h"

#ifndef HORVEL_VERSION
#error "HORVEL_VERSION must be defined by the build (the project's version)"
#endif

namespace {

// Exit status for a command line the program does not understand.
constexpr int UsageError = 2;

// Exit status of a maintenance command that failed (its messages tell why).
constexpr int CommandFailed = 1;

constexpr const char* Usage =
    "Usage: horvel [--help | --version]\n"
    "       horvel pgn2game|pgnlist2game|game2pgn|game2pos|game2book INPUT OUTPUT\n"
    "       horvel bench [classic|strong]\n"
    "\n"
    "Horvel is a chess engine for graphical front ends that speak the xboard/WinBoard\n"
    "protocol, version 2, or UCI. A front end starts it without arguments and plays through\n"
    "its standard input and output, for example:\n"
    "\n"
    "    xboard -fcp horvel\n"
    "\n"
    "It speaks the xboard protocol unless the first word it reads is 'uci': then it speaks\n"
    "UCI until it ends, so a UCI front end or tool starts it just the same.\n"
    "\n"
    "It plays at full strength unless the front end sets the options UCI_LimitStrength\n"
    "(on) and UCI_Elo (1350 to 2250, a rating on the scale of Stockfish's UCI_Elo), in\n"
    "either protocol; with xboard, for example:\n"
    "\n"
    "    xboard -fcp horvel -firstOptions \"UCI_LimitStrength=1,UCI_Elo=1600\"\n"
    "\n"
    "It writes its log Horvel.log in the working directory. The manual page horvel(6)\n"
    "lists the commands it honours and the files it uses.\n"
    "\n"
    "With a maintenance command and its two file names it converts the files, prints its\n"
    "messages and exits with status 0, or 1 when the command failed, for example:\n"
    "\n"
    "    horvel pgn2game games.pgn games.game\n"
    "    horvel game2book games.game Horvel.book\n"
    "\n"
    "'horvel bench' searches a fixed set of positions (the strong style unless 'classic' is\n"
    "given) and ends with the total node count, the build's signature, and the speed:\n"
    "'Bench: N nodes M nps', the line testing frameworks read.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// A maintenance command named on the command line: no protocol and no log (the log of the last
// game in the working directory stays as it is), only the command's own messages.
// "horvel bench [classic|strong]": the search bench, its signature and speed on the last line.
int RunBench(int argc, char** argv) {
  SearchStyle style = SearchStyle::Strong;
  if (argc == 3 && std::strcmp(argv[2], "classic") == 0) {
    style = SearchStyle::Classic;
  } else if (argc > 3 || (argc == 3 && std::strcmp(argv[2], "strong") != 0)) {
    std::fprintf(stderr, "horvel: bench takes 'classic' or 'strong' (try 'horvel --help')\n");
    return UsageError;
  }
  InitTables();
  const int depth = style == SearchStyle::Strong ? StrongBenchDepth : ClassicBenchDepth;
  const BenchResult result = RunSearchBench(depth, style, 1, stdout);
  if (!result.Done) return CommandFailed;
  std::printf("Bench: %" PRIu64 " nodes %.0f nps\n", result.Nodes,
              result.WallSeconds > 0 ? double(result.Nodes) / result.WallSeconds : 0.0);
  return 0;
}

int RunMaintenanceCommand(MaintenanceCommand command, const char* input, const char* output) {
  // A file-size limit must turn a write into an error the command reports, not end it.
  std::signal(SIGXFSZ, SIG_IGN);
  InitTables();
  const bool done = command(input, output);
  return std::fflush(stdout) == 0 && done ? 0 : CommandFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Front ends start the engine without arguments; the options are for people.
  if (argc >= 2) {
    if (const MaintenanceCommand command = FindMaintenanceCommand(argv[1])) {
      if (argc != 4) {
        std::fprintf(stderr, "horvel: %s takes an input and an output file name (try 'horvel --help')\n",
                     argv[1]);
        return UsageError;
      }
      return RunMaintenanceCommand(command, argv[2], argv[3]);
    }
  }
  if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) return RunBench(argc, argv);
  if (argc > 2) {
    std::fprintf(stderr, "horvel: too many arguments (try 'horvel --help')\n");
    return UsageError;
  }
  if (argc == 2) {
    if (std::strcmp(argv[1], "--help") == 0) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      std::printf("Horvel %s\n", HORVEL_VERSION);
      return 0;
    }
    std::fprintf(stderr, "horvel: unknown argument '%s' (try 'horvel --help')\n",
                 PrintableText(argv[1]).c_str());
    return UsageError;
  }
  // Front ends send SIGINT to interrupt a thinking engine; this engine never needs it.
  std::signal(SIGINT, SIG_IGN);
  // A file-size limit must turn a write into an error the converters report, not end the engine.
  std::signal(SIGXFSZ, SIG_IGN);
  // The constant tables are filled before any thread starts.
  InitTables();
  OpenLog();
  // Every line must reach the front end at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  {
    Engine engine;
    RunCommandLoop(engine);
  }
  CloseLog();
  return 0;
}
