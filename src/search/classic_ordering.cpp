// Clearing of the ordering tables; the per-node ordering itself is inline in ordering.h.
#include "search/classic_ordering.h"

#include <cstring>

#include "search/classic_search.h"

void ClassicSearch::ClearMoveHistory() { std::memset(MoveHistory, 0, sizeof MoveHistory); }

void ClassicSearch::Clear() {
  ClearMoveHistory();
  for (PlyRecord& r : Plies) r.Killer1 = r.Killer2 = 0;
}
