// The few operating-system calls the engine needs (Linux): finding its installed files, and
// the memory of its large tables.
#pragma once
#include <cstddef>
#include <cstdint>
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

// Memory for a large table that starts as all zero bytes: an anonymous private mapping, whose
// pages the system provides already zeroed when they are first touched (so an untouched table
// costs no time); from one transparent huge page (2 MB) up, a whole number of them, aligned to
// and marked for them. Should the mapping be refused, the C allocator's calloc.
struct ZeroedMemory {
  void* Address = nullptr;  // nullptr: none
  size_t Bytes = 0;
  size_t MappedBytes = 0;  // the mapping's length; 0 when from calloc
};

// bytes of zeroed memory; Address is nullptr when the system cannot give them.
ZeroedMemory AllocateZeroed(size_t bytes);
// Gives the memory back; memory is empty after.
void ReleaseZeroed(ZeroedMemory& memory);
// Makes every byte zero again. dropPages: a mapping hands its pages back to the system, which
// gives fresh zero pages when they are touched next, instead of writing zeros over them (memory
// from calloc, or a mapping that refuses, has the zeros written).
void ZeroAgain(ZeroedMemory& memory, bool dropPages);

// The machine's physical memory in bytes; 0 when it cannot be read.
uint64_t PhysicalMemoryBytes();
