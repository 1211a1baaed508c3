// Linux implementations of the platform calls.
#include "base/platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Relative to the program's directory: where an install puts the data files. The binary goes
// to <prefix>/games and the data to <prefix>/share/games/horvel, whatever the prefix.
constexpr const char* InstalledDataDirectory = "/../share/games/horvel/";

// A regular file that this process can open for reading. Opening it is the only true test: a
// permission check says yes to root for any file, and a directory opens too.
bool IsReadableFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return regular;
}

// Transparent huge pages are this size on x86-64 (and the common arm64 kernels); a mapping
// aligned to it can be backed by them from its first byte.
constexpr size_t HugePageBytes = size_t(2) << 20;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// An anonymous mapping of at least bytes; mapped gets its length. From one huge page up it is
// a whole number of huge pages, aligned to one and marked for them (a hint: where the system
// refuses it, small pages serve): the mapping is made one huge page larger and trimmed at both
// ends.
void* MapZeroed(size_t bytes, size_t& mapped) {
  if (bytes < HugePageBytes) {
    mapped = bytes;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  mapped = RoundUp(bytes, HugePageBytes);
  const size_t padded = mapped + HugePageBytes;
  if (mapped < bytes || padded < mapped) return nullptr;  // the size wraps round
  void* p = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = uintptr_t(p), end = start + padded;
  const uintptr_t aligned = RoundUp(start, HugePageBytes);
  if (aligned > start) munmap(p, aligned - start);
  if (aligned + mapped < end) munmap(reinterpret_cast<void*>(aligned + mapped), end - aligned - mapped);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

ZeroedMemory AllocateZeroed(size_t bytes) {
  ZeroedMemory memory;
  if (bytes == 0) return memory;
  size_t mapped = 0;
  if (void* p = MapZeroed(bytes, mapped)) {
    memory.Address = p;
    memory.MappedBytes = mapped;
  } else if (void* q = std::calloc(bytes, 1)) {
    memory.Address = q;
  } else {
    return memory;
  }
  memory.Bytes = bytes;
  return memory;
}

void ReleaseZeroed(ZeroedMemory& memory) {
  if (memory.MappedBytes)
    munmap(memory.Address, memory.MappedBytes);
  else
    std::free(memory.Address);
  memory = ZeroedMemory{};
}

void ZeroAgain(ZeroedMemory& memory, bool dropPages) {
  if (!memory.Address) return;
  // The dropped pages of a private anonymous mapping read as zero again.
  if (dropPages && memory.MappedBytes && madvise(memory.Address, memory.MappedBytes, MADV_DONTNEED) == 0) return;
  std::memset(memory.Address, 0, memory.Bytes);
}

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageBytes = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageBytes > 0 ? uint64_t(pages) * uint64_t(pageBytes) : 0;
}

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || length >= ssize_t(sizeof path)) return "";  // failed or cut short
  std::string directory(path, size_t(length));
  const size_t slash = directory.rfind('/');
  if (slash == std::string::npos) return "";
  // The program in the root directory keeps "/" as its directory.
  directory.resize(slash == 0 ? 1 : slash);
  return directory;
}

std::string FindBookFile(const char* name) { return FindBookFile(name, ExecutableDirectory()); }

std::string FindBookFile(const char* name, const std::string& programDirectory) {
  if (IsReadableFile(name)) return name;
  if (programDirectory.empty()) return "";
  for (const std::string& path : {programDirectory + InstalledDataDirectory + name,
                                  programDirectory + "/" + name}) {
    if (IsReadableFile(path)) return path;
  }
  return "";
}
