// Clearing of the ordering tables; the per-node ordering itself is inline in ordering.h.
#include "search/ordering.h"

#include <cstring>

void ClearMoveHistory() { std::memset(MoveHistory, 0, sizeof MoveHistory); }

void ClearKillers() {
  for (PlyRecord& r : PlyRecords) r.Killer1 = r.Killer2 = 0;
}

void ResetSearch() {
  ClearTT();
  ClearMoveHistory();
  ClearKillers();
  SearchGeneration = 1;
}
