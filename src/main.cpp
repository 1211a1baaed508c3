// Horvel: a chess engine for xboard/WinBoard front ends (protocol version 2).
#include <csignal>
#include <cstdio>
#include <cstring>

#include "frontend/commands.h"
#include "base/log.h"

#ifndef HORVEL_VERSION
#error "HORVEL_VERSION must be defined by the build (the project's version)"
#endif

namespace {

// Exit status for a command line the program does not understand.
constexpr int UsageError = 2;

constexpr const char* Usage =
    "Usage: horvel [--help | --version]\n"
    "\n"
    "Horvel is a chess engine for graphical front ends that speak the xboard/WinBoard\n"
    "protocol, version 2. A front end starts it without arguments and plays through its\n"
    "standard input and output, for example:\n"
    "\n"
    "    xboard -fcp horvel\n"
    "\n"
    "It writes its log Horvel.log in the working directory. The manual page horvel(6)\n"
    "lists the commands it honours and the files it uses.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Front ends start the engine without arguments; the options are for people.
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
  OpenLog();
  RunCommandLoop();
  CloseLog();
  return 0;
}
