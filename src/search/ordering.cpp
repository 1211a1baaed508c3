// Clearing of the ordering tables; the per-node ordering itself is inline in ordering.h.
#include "search/ordering.h"

#include <cstring>

#include "search/strong_search.h"

void SearchThread::ClearMoveHistory() { std::memset(MoveHistory, 0, sizeof MoveHistory); }

void SearchThread::Clear() {
  ClearMoveHistory();
  for (PlyRecord& r : Plies) r.Killer1 = r.Killer2 = 0;
  Pawns.Clear();
  if (Strong_) Strong_->Clear();
}
