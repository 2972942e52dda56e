/*
 * Wraps the POSIX calls the simulated file system makes on host paths and turns their results into
 * Windows terms: times as FILETIME ticks, errno values as Windows error codes, and names through
 * the machine's code page.
 */
#include "platform/sim/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "common/text.h"

namespace qv::platform::sim::host {
namespace {

// Seconds between 1601-01-01 (FILETIME) and 1970-01-01 (Unix).
constexpr uint64_t kEpochDelta = 11644473600ull;

uint64_t ToFileTime(const timespec& t) {
  if (t.tv_sec < 0) return 0;
  // FILETIME counts 100 ns ticks from 1601, so tv_sec 0 gives 11644473600 × 10^7 =
  // 116444736000000000. Times before 1970 read as 0.
  return (uint64_t(t.tv_sec) + kEpochDelta) * 10000000ull + uint64_t(t.tv_nsec) / 100;
}

}  // namespace

Stat StatOf(const std::string& hostPath) {
  Stat s;
  struct stat st;
  // A failed stat gives exists false, with the other fields zero.
  if (::stat(hostPath.c_str(), &st) != 0) return s;
  s.exists = true;
  s.isDir = S_ISDIR(st.st_mode);
  s.size = s.isDir ? 0 : uint64_t(st.st_size);
  s.lastWrite = ToFileTime(st.st_mtim);
  return s;
}

std::vector<std::string> EntryNames(const std::string& hostFolder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(hostFolder.c_str());
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  // Sorted by host bytes, so listings do not depend on the order readdir returns.
  std::sort(names.begin(), names.end());
  return names;
}

std::string FindEntry(const std::string& hostFolder, std::string_view ansiName, const SimCodePage& names) {
  std::string exact = names.ToUtf8(ansiName);
  struct stat st;
  // lstat finds a symbolic link by its name even when its target is missing.
  if (::lstat((hostFolder + "/" + exact).c_str(), &st) == 0) return exact;
  // The case-blind fallback takes the first match in sorted order.
  for (const auto& name : EntryNames(hostFolder))
    if (text::EqualsNoCase(names.FromUtf8(name), ansiName)) return name;
  return {};
}

ErrorCode WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      // A write interrupted by a signal is retried, and partial writes continue where they
      // stopped.
      if (errno == EINTR) continue;
      // Bytes written before a failure stay in the file.
      return errno == ENOSPC ? kErrorDiskFull : kErrorWriteFault;
    }
    data += n;
    count -= size_t(n);
  }
  return kSuccess;
}

void SetLastWrite(const std::string& hostPath, uint64_t fileTime) {
  // Times before 1970 are ignored rather than wrapped below zero.
  if (fileTime < kEpochDelta * 10000000ull) return;
  uint64_t unix100ns = fileTime - kEpochDelta * 10000000ull;
  timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(unix100ns / 10000000ull);
  times[1].tv_nsec = long(unix100ns % 10000000ull) * 100;
  ::utimensat(AT_FDCWD, hostPath.c_str(), times, 0);
}

ErrorCode FromErrno(int e) {
  switch (e) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorAccessDenied;
    case ENOSPC: return kErrorDiskFull;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    case EXDEV: return 17;  // not the same device
    // Any other errno becomes kErrorInvalidFunction.
    default: return kErrorInvalidFunction;
  }
}

}  // namespace qv::platform::sim::host
