// Horvel: a chess engine for xboard/WinBoard front ends (protocol version 2).
#include <csignal>

#include "frontend/commands.h"
#include "base/log.h"

int main() {
  // Front ends send SIGINT to interrupt a thinking engine; this engine never needs it.
  std::signal(SIGINT, SIG_IGN);
  OpenLog();
  RunCommandLoop();
  CloseLog();
  return 0;
}
