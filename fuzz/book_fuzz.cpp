// Book files: any bytes loaded as the book of the standard start, then each book move the table
// offers played as the engine would play it, checking the position after each.
#include "book/book.h"
#include "position/setup.h"
#include "base/types.h"
#include "support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PrepareFuzzProcess(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return -1;
  // The real route: setting up the standard start loads "Horvel.book" from the working directory.
  WriteFile("Horvel.book", data, size);
  const SetupOutcome outcome = FuzzEngine().SetupGame(StartFen, true);
  if (outcome == SetupOutcome::Rejected) FuzzFailure("the standard start is rejected");
  CheckPosition(FuzzEngine().GamePosition(), "after loading the book");
  // A refused book is not played: none of its lines may stay in the table.
  if (outcome == SetupOutcome::BookMissing && FuzzEngine().PlayBookMove(false) != 0) FuzzFailure("a refused book left a book move");
  // A book line is at most 64 moves; a few more plies show a cycle would not be a problem.
  for (int ply = 0; ply < 80 && FuzzEngine().PlayBookMove(true) != 0; ++ply) CheckPosition(FuzzEngine().GamePosition(), "after a book move");
  CheckMoveTree(FuzzEngine().GamePosition(), 1);
  return 0;
}
