// Iterative deepening at the root.
#include "search/search.h"

Move Think() { return 0; }
int RootSearch(int alpha, int) { return alpha; }
int MoveRepeats(Move) { return 0; }
char* FormatPrincipalVariation(char* buffer, char* bufferEnd, int) {
  if (buffer < bufferEnd) *buffer = 0;
  return buffer;
}
