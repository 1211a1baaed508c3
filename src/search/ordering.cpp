// Move ordering: killers, history and the node probe.
#include <cstring>

#include "search/search.h"

void ClearMoveHistory() { std::memset(MoveHistory, 0, sizeof MoveHistory); }

void ClearKillers() {
  for (PlyRecord& r : PlyRecords) r.Killer1 = r.Killer2 = 0;
}
