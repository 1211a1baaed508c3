// SAN, long coordinate and castling words read against the current position.
#include "tools/pgn.h"

Move ParseSan(const char*) { return 0; }
Move ParseLongMove(const char*) { return 0; }
Move ResolveSanMove(const char*, int, Bitboard) { return 0; }
int PromotionKind(char) { return 0; }
int CapturePromotionKind(char) { return 0; }
