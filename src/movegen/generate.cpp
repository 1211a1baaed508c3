#include "movegen/movegen.h"

namespace {
ScoredMove* NoMoves(ScoredMove* list, const CheckInfo&) { return list; }
}  // namespace

const MoveGenerator MoveGenTable[6] = {NoMoves, NoMoves, NoMoves, NoMoves, NoMoves, NoMoves};
