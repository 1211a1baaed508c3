// Maintenance commands: PGN <-> GAME file, GAME file -> position list, GAME file -> book.
#pragma once

void Pgn2Game(const char* pgnFile, const char* gameFile);
void PgnList2Game(const char* listFile, const char* gameFile);
void Game2Pgn(const char* gameFile, const char* pgnFile);
void Game2Pos(const char* gameFile, const char* dbFile);
void Game2Book(const char* gameFile, const char* bookFile);
// Book lines of the first plies moves of each game (1 to 64).
constexpr int BookDefaultPlies = 20;
void Game2Book(const char* gameFile, const char* bookFile, int plies);
