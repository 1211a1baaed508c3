// Linux implementations of the platform calls.
#include "base/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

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

}  // namespace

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
