// The maintenance commands pgn2game, pgnlist2game, game2pgn and game2pos.
#include "tools/converters.h"

void Pgn2Game(const char*, const char*) {}
void PgnList2Game(const char*, const char*) {}
void Game2Pgn(const char*, const char*) {}
void Game2Pos(const char*, const char*) {}
