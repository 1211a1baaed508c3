// Maintenance commands: PGN <-> GAME file, GAME file -> position list, GAME file -> book.
#pragma once

// Each prints its own messages and returns true when it did all it was asked: every file read
// in full and the output written (games skipped with a warning included).
bool Pgn2Game(const char* pgnFile, const char* gameFile);
bool PgnList2Game(const char* listFile, const char* gameFile);
bool Game2Pgn(const char* gameFile, const char* pgnFile);
bool Game2Pos(const char* gameFile, const char* dbFile);
bool Game2Book(const char* gameFile, const char* bookFile);
// Book lines of the first plies moves of each game (1 to 64).
constexpr int BookDefaultPlies = 20;
bool Game2Book(const char* gameFile, const char* bookFile, int plies);

// A maintenance command as the command loop and the command line run it: an input and an
// output file name.
using MaintenanceCommand = bool (*)(const char* input, const char* output);
// The command named name (pgn2game, pgnlist2game, game2pgn, game2pos, game2book), else nullptr.
MaintenanceCommand FindMaintenanceCommand(const char* name);
