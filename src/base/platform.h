// The few operating-system calls the engine needs to find its installed files (Linux).
#pragma once
#include <string>

// The directory of the running program, symbolic links resolved (from /proc/self/exe); empty
// when it cannot be read, in which case callers fall back to the working directory alone.
std::string ExecutableDirectory();

// Where to read a data file such as the opening book: the first readable regular file among
//   1. name in the working directory (a front end's -fd directory, or a book of the player's own),
//   2. <program directory>/../share/games/horvel/name (the installed data directory),
//   3. <program directory>/name (the build tree).
// Empty when none of them is readable.
std::string FindBookFile(const char* name);

// The same search with the program directory given; an empty programDirectory leaves only the
// working directory.
std::string FindBookFile(const char* name, const std::string& programDirectory);
