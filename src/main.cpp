#include "frontend/commands.h"
#include "frontend/log.h"

int main() {
  OpenLog();
  RunCommandLoop();
  CloseLog();
  return 0;
}
