#include "movegen/movegen.h"

int16_t StaticExchange(int, int, int, Bitboard, Bitboard) { return -29985; }
