// Input and output files of the maintenance commands.
#include "tools/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Output is gathered into blocks of this size before it is written.
constexpr std::size_t WriteBlockSize = 1 << 16;

}  // namespace

// Two equal strings count as one file even when no file has that name yet, because the filesystem
// test fails for missing names. Any error from equivalent only makes the answer false.
bool SameFile(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

bool OpenInput(std::ifstream& in, const char* name, std::ios::openmode mode) {
  std::error_code error;
  // A directory is refused before opening. An error in this test, such as a missing name, falls
  // through to open, which then fails.
  if (std::filesystem::is_directory(name, error)) return false;
  in.open(name, mode);
  return bool(in);
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendFile::Open(const char* name) {
  name_ = name;
  // O_APPEND puts every write at the current end and no truncation is asked for, so earlier
  // content stays.
  fd_ = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  struct stat status;
  if (::fstat(fd_, &status) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // CutBack truncates back to this size.
  sizeAtOpen_ = status.st_size;
  buffer_.reserve(WriteBlockSize);
  return true;
}

void AppendFile::Fail(const char* doing, int error) {
  throw WriteError(std::string("cannot ") + doing + " " + kind_ + " output file: '" + name_ +
                   "' (" + std::strerror(error) + ")");
}

void AppendFile::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      // An interrupted write is retried. Any other error throws through Fail, which never returns,
      // so a negative count never moves data or size.
      if (errno == EINTR) continue;
      Fail("write", errno);
    }
    data += written;
    size -= std::size_t(written);
  }
}

void AppendFile::Write(std::string_view bytes) {
  // The buffer is flushed before it would pass one block. For example, 60000 buffered plus 10000
  // new makes 70000, which is over 65536, so the buffer goes out first and the 10000 are then
  // appended.
  if (buffer_.size() + bytes.size() > WriteBlockSize) Flush();
  // A piece of a whole block or more goes straight to the file after the flush, so the byte order
  // holds.
  if (bytes.size() >= WriteBlockSize) {
    WriteOut(bytes.data(), bytes.size());
  } else {
    buffer_.append(bytes);
  }
}

void AppendFile::Flush() {
  // Taken out of the buffer first: what a failed write left is not tried again later.
  std::string pending;
  pending.swap(buffer_);
  WriteOut(pending.data(), pending.size());
  pending.clear();
  // The emptied string keeps its reserved capacity for the next block.
  buffer_.swap(pending);
}

void AppendFile::Close() {
  Flush();
  const int fd = fd_;
  // fd_ is cleared before close, so a failing close is not retried by the destructor.
  fd_ = -1;
  if (::close(fd) != 0) Fail("close", errno);
}

void AppendFile::CutBack() {
  buffer_.clear();
  int fd = fd_;
  fd_ = -1;
  // O_NONBLOCK keeps this open from waiting on a FIFO.
  if (fd < 0) fd = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // a failed close
  if (fd < 0) return;
  struct stat status;
  // Only a regular file whose size changed is truncated.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size != sizeAtOpen_ &&
      ::ftruncate(fd, off_t(sizeAtOpen_)) != 0) {
    std::printf("ERROR: cannot cut %s output file back to %lld bytes: '%s' (%s)\n", kind_,
                sizeAtOpen_, name_.c_str(), std::strerror(errno));
  }
  ::close(fd);
}

void ReportWriteFailure(AppendFile& out, const WriteError& error) {
  std::printf("ERROR: %s\n", error.what());
  out.CutBack();
}
