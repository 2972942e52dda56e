/*
 * Implements the file system interface with the ANSI Win32 file calls and turns each failure into
 * the system's error number through LastError. Every entry point that takes a path first refuses
 * one with an embedded zero, since the C string handed to the system would end early and name
 * another file. FileHandle owns one handle and closes it once. Win32FileReader and Win32FileWriter
 * each hold a FileHandle and are handed out as unique pointers by the Open calls. Calls that older
 * systems lack are looked up at run time, and where the result is kept in a static the lookup
 * happens only once.
 */
#include "platform/win32/win32_file_system.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <utility>

#include "common/win_path.h"
#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_system_library.h"

namespace qv::platform::win32 {
namespace {

// One read or write call moves at most this much, so that the count fits a DWORD.
constexpr size_t kMaxTransfer = size_t(1) << 30;

// Must run straight after the failing call, before anything else that may reset the thread's last
// error.
ErrorCode LastError() {
  DWORD e = GetLastError();
  // A failing call that left no error number is still a failure.
  return e == ERROR_SUCCESS ? kErrorInvalidFunction : ErrorCode(e);
}

// For example, high 1 and low 5 give 4294967301.
uint64_t Join64(DWORD high, DWORD low) { return uint64_t(high) << 32 | low; }

// Holds one handle, with INVALID_HANDLE_VALUE meaning none. Copying is deleted so that two owners
// never close the same handle.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  // Gives up ownership without closing, so the handle can pass to another owner.
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  ErrorCode Close() {
    if (!IsOpen()) return kSuccess;
    HANDLE h = handle_;
    // The handle is marked closed before CloseHandle, so a failed close is not tried again by a
    // later Close or by the destructor.
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) ? kSuccess : LastError();
  }

 private:
  HANDLE handle_;
};

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Loops because each WriteFile call takes at most kMaxTransfer and may move less than asked. For
// example, 3 GiB goes out in at least three calls.
ErrorCode WriteAll(HANDLE handle, const void* data, size_t count) {
  const char* at = static_cast<const char*>(data);
  while (count > 0) {
    DWORD chunk = DWORD(std::min(count, kMaxTransfer));
    DWORD written = 0;
    if (!WriteFile(handle, at, chunk, &written, nullptr)) return LastError();
    // A write that succeeds without moving anything would loop for ever.
    if (written == 0) return kErrorWriteFault;
    at += written;
    count -= written;
  }
  return kSuccess;
}

class Win32FileReader final : public FileReader {
 public:
  explicit Win32FileReader(HANDLE handle) : file_(handle) {}

  ErrorCode Read(void* buffer, size_t count, size_t& got) override {
    // got is cleared first, so a failure reports nothing read.
    got = 0;
    DWORD read = 0;
    // A single call of at most 1 GiB, so got may be smaller than count; a synchronous read at the
    // end of the file succeeds with 0.
    if (!ReadFile(file_.Get(), buffer, DWORD(std::min(count, kMaxTransfer)), &read, nullptr)) return LastError();
    got = read;
    return kSuccess;
  }

  ErrorCode Seek(uint64_t position) override {
    // LARGE_INTEGER is signed, so a larger position would turn negative.
    if (position > uint64_t(INT64_MAX)) return kErrorInvalidParameter;
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(position);
    return SetFilePointerEx(file_.Get(), to, nullptr, FILE_BEGIN) ? kSuccess : LastError();
  }

  uint64_t Size() override {
    LARGE_INTEGER size;
    // A failure reads as size 0, the same as an empty file.
    return GetFileSizeEx(file_.Get(), &size) ? uint64_t(size.QuadPart) : 0;
  }

 private:
  FileHandle file_;
};

class Win32FileWriter final : public FileWriter {
 public:
  explicit Win32FileWriter(HANDLE handle) : file_(handle) {}

  ErrorCode Write(const void* data, size_t count) override {
    // After Close the handle is invalid, so later writes get kErrorInvalidHandle instead of
    // reaching the system.
    if (!file_.IsOpen()) return kErrorInvalidHandle;
    return WriteAll(file_.Get(), data, count);
  }

  ErrorCode Close() override { return file_.Close(); }

 private:
  FileHandle file_;
};

using Wow64DisableFn = BOOL(WINAPI*)(PVOID*);
using Wow64RevertFn = BOOL(WINAPI*)(PVOID);

// A path call of the form "the answer is the length when it fits, else the size needed
// with the zero" (GetFullPathNameA, GetShortPathNameA), with a growing buffer.
template <typename Call>
std::string GrowingPath(Call call) {
  std::string buffer(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    // On success the call returns the length without the zero; when the buffer is too small it
    // returns the size needed with the zero. Worked example: a 260-byte buffer, the call returns
    // 300, the buffer grows to 301, the next call returns 299, and the text is cut to 299.
    DWORD n = call(buffer.data(), DWORD(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(size_t(n) + 1, '\0');
  }
  // Four rounds allow for a path that keeps growing between calls; after them the result is empty.
  return {};
}

// On an embedded zero the result is false and attributes is left untouched.
bool GetAttributes(const std::string& path, DWORD& attributes) {
  if (HasEmbeddedZero(path)) return false;
  attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

// The entries of a folder search (FindFirstFileA / FindNextFileA) without "." and "..".
ErrorCode Search(const std::string& pattern, std::vector<DirEntry>& entries) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return LastError();
  do {
    std::string name = found.cFileName;
    // continue in a do-while jumps to the FindNextFileA condition, so skipping "." and ".." still
    // moves the search on.
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = std::move(name);
    entry.attributes = found.dwFileAttributes;
    entry.size = Join64(found.nFileSizeHigh, found.nFileSizeLow);
    entry.lastWrite = Join64(found.ftLastWriteTime.dwHighDateTime, found.ftLastWriteTime.dwLowDateTime);
    entries.push_back(std::move(entry));
  } while (FindNextFileA(search, &found));
  // Read before FindClose, which may change the thread's last error.
  DWORD e = GetLastError();
  FindClose(search);
  if (e == ERROR_NO_MORE_FILES) return kSuccess;
  return e == ERROR_SUCCESS ? kErrorInvalidFunction : ErrorCode(e);
}

}  // namespace

bool Win32FileSystem::FileExists(const std::string& path) {
  DWORD a;
  // Any failure to read attributes, such as a missing entry or denied access, counts as not
  // existing.
  return GetAttributes(path, a) && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::FolderExists(const std::string& path) {
  DWORD a;
  return GetAttributes(path, a) && (a & FILE_ATTRIBUTE_DIRECTORY);
}

ErrorCode Win32FileSystem::CreateFolder(const std::string& path) {
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  return CreateDirectoryA(path.c_str(), nullptr) ? kSuccess : LastError();
}

ErrorCode Win32FileSystem::RemoveFolder(const std::string& path) {
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  return RemoveDirectoryA(path.c_str()) ? kSuccess : LastError();
}

ErrorCode Win32FileSystem::RemoveFile(const std::string& path) {
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  return DeleteFileA(path.c_str()) ? kSuccess : LastError();
}

ErrorCode Win32FileSystem::CopyFileTo(const std::string& from, const std::string& to, bool overwrite) {
  if (HasEmbeddedZero(from) || HasEmbeddedZero(to)) return kErrorInvalidName;
  // CopyFileA's third argument is "fail if it exists", hence the inversion.
  return CopyFileA(from.c_str(), to.c_str(), overwrite ? FALSE : TRUE) ? kSuccess : LastError();
}

ErrorCode Win32FileSystem::MoveFileTo(const std::string& from, const std::string& to) {
  if (HasEmbeddedZero(from) || HasEmbeddedZero(to)) return kErrorInvalidName;
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) ? kSuccess : LastError();
}

namespace {

// CopyFileEx's and MoveFileWithProgress's callback, which hands the counts on.
DWORD CALLBACK ProgressRoutine(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                               DWORD, HANDLE, HANDLE, LPVOID data) {
  const auto& progress = *static_cast<const CopyProgress*>(data);
  // An empty callback lets the copy run to the end.
  if (!progress) return PROGRESS_CONTINUE;
  // PROGRESS_CANCEL stops the operation, and the copy or move call then fails.
  return progress(uint64_t(transferred.QuadPart), uint64_t(total.QuadPart)) ? PROGRESS_CONTINUE : PROGRESS_CANCEL;
}

using CopyFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPPROGRESS_ROUTINE, LPVOID, LPBOOL, DWORD);
using MoveWithProgressFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPPROGRESS_ROUTINE, LPVOID, DWORD);

}  // namespace

// Looked up, since Windows 9x lacks both calls: there they give
// kErrorCallNotImplemented and the caller copies plainly.
ErrorCode Win32FileSystem::CopyWithProgress(const std::string& from, const std::string& to,
                                                const CopyProgress& progress) {
  if (HasEmbeddedZero(from) || HasEmbeddedZero(to)) return kErrorInvalidName;
  // The static is filled once, on the first call, and C++ makes that initialisation thread-safe.
  static const auto copy = LoadedProcAddress<CopyFileExFn>("kernel32.dll", "CopyFileExA");
  if (!copy) return kErrorCallNotImplemented;
  BOOL cancel = FALSE;
  // The const_cast only fits LPVOID; ProgressRoutine reads the callback and never changes it.
  // COPY_FILE_RESTARTABLE lets an interrupted copy resume from the target.
  return copy(from.c_str(), to.c_str(), ProgressRoutine, const_cast<CopyProgress*>(&progress), &cancel,
              COPY_FILE_RESTARTABLE)
             ? kSuccess
             : LastError();
}

ErrorCode Win32FileSystem::MoveWithProgress(const std::string& from, const std::string& to,
                                                const CopyProgress& progress) {
  if (HasEmbeddedZero(from) || HasEmbeddedZero(to)) return kErrorInvalidName;
  static const auto move = LoadedProcAddress<MoveWithProgressFn>("kernel32.dll", "MoveFileWithProgressA");
  if (!move) return kErrorCallNotImplemented;
  return move(from.c_str(), to.c_str(), ProgressRoutine, const_cast<CopyProgress*>(&progress),
              MOVEFILE_COPY_ALLOWED)
             ? kSuccess
             : LastError();
}

// Sharing mode 0 makes the open fail while any other handle to the file is open. The handle is
// closed at once, so the call only tests whether the file can be had alone.
ErrorCode Win32FileSystem::OpenExclusive(const std::string& path) {
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  return kSuccess;
}

ErrorCode Win32FileSystem::MoveFileOver(const std::string& from, const std::string& to) {
  if (HasEmbeddedZero(from) || HasEmbeddedZero(to)) return kErrorInvalidName;
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails. MOVEFILE_WRITE_THROUGH returns
  // only once the move has reached the disk.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? kSuccess
                                                                                                   : LastError();
}

ErrorCode Win32FileSystem::Attributes(const std::string& path, uint32_t& attributes) {
  // Set before any check, so every failure leaves the invalid value.
  attributes = attr::kInvalid;
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return LastError();
  attributes = a;
  return kSuccess;
}

ErrorCode Win32FileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  return SetFileAttributesA(path.c_str(), attributes) ? kSuccess : LastError();
}

ErrorCode Win32FileSystem::FileSize(const std::string& path, uint64_t& size) {
  size = 0;
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  // From the folder entry, so that a file another program holds open still answers.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return LastError();
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return kErrorAccessDenied;
  size = Join64(data.nFileSizeHigh, data.nFileSizeLow);
  return kSuccess;
}

ErrorCode Win32FileSystem::ListFolder(const std::string& folder, std::vector<DirEntry>& entries) {
  entries.clear();
  if (HasEmbeddedZero(folder)) return kErrorInvalidName;
  // An empty name is no folder (and must not become the current one or a drive root).
  if (folder.empty()) return kErrorPathNotFound;
  // The last byte may be the second one of a double-byte character ("表" is 0x95 0x5C).
  ErrorCode e = Search(folder + (winpath::IsDelimiter(folder, folder.size() - 1) ? "*" : "\\*"), entries);
  // The root of an empty drive has no "." entry, so nothing at all matches there.
  return e == kErrorFileNotFound && FolderExists(folder) ? kSuccess : e;
}

std::unique_ptr<FileReader> Win32FileSystem::OpenRead(const std::string& path, ErrorCode& error) {
  if (HasEmbeddedZero(path)) {
    error = kErrorInvalidName;
    return nullptr;
  }
  HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    error = LastError();
    return nullptr;
  }
  error = kSuccess;
  return std::make_unique<Win32FileReader>(h);
}

std::unique_ptr<FileWriter> Win32FileSystem::OpenWrite(const std::string& path, ErrorCode& error) {
  if (HasEmbeddedZero(path)) {
    error = kErrorInvalidName;
    return nullptr;
  }
  // CREATE_ALWAYS empties an existing file or creates a new one.
  HANDLE h = Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    error = LastError();
    return nullptr;
  }
  error = kSuccess;
  return std::make_unique<Win32FileWriter>(h);
}

ErrorCode Win32FileSystem::AppendToFile(const std::string& path, std::string_view bytes) {
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  // OPEN_ALWAYS creates the file when it is missing.
  FileHandle file(Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS));
  // LastError is read before the destructor of file runs, so the close cannot overwrite the error.
  if (!file.IsOpen()) return LastError();
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(file.Get(), zero, nullptr, FILE_END)) return LastError();
  ErrorCode e = WriteAll(file.Get(), bytes.data(), bytes.size());
  // Closed explicitly so that a failing close is reported. A write error takes precedence over it.
  ErrorCode closed = file.Close();
  return e != kSuccess ? e : closed;
}

std::unique_ptr<FileWriter> Win32FileSystem::OpenWriteAt(const std::string& path, uint64_t offset,
                                                          ErrorCode& error) {
  if (HasEmbeddedZero(path)) {
    error = kErrorInvalidName;
    return nullptr;
  }
  FileHandle file(Open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS));
  LARGE_INTEGER size{}, at{}, zero{};
  at.QuadPart = LONGLONG(offset);
  // IsOpen is tested first so the other calls never get an invalid handle. A file longer than
  // offset is cut there; a shorter one is left as it is. Writing always starts at the end: for a
  // 100-byte file and offset 40 the file is cut to 40 and writing starts at byte 40; for a 10-byte
  // file it stays 10 bytes and writing starts at byte 10.
  if (!file.IsOpen() || !GetFileSizeEx(file.Get(), &size) ||
      (uint64_t(size.QuadPart) > offset &&
       (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()))) ||
      !SetFilePointerEx(file.Get(), zero, nullptr, FILE_END)) {
    // Read before file's destructor closes the handle.
    error = LastError();
    return nullptr;
  }
  error = kSuccess;
  // Release passes the handle to the writer, so file's destructor leaves it open.
  return std::make_unique<Win32FileWriter>(file.Release());
}

std::string Win32FileSystem::FullPath(const std::string& path) { return FullPathName(path); }

std::string Win32FileSystem::ShortPathName(const std::string& path) {
  // GetShortPathNameA needs the entry to exist, so a missing file also gives an empty text.
  if (path.empty() || HasEmbeddedZero(path)) return {};
  return GrowingPath([&](char* buffer, DWORD size) { return GetShortPathNameA(path.c_str(), buffer, size); });
}

bool Win32FileSystem::StoredName(const std::string& path, std::string& name) {
  name.clear();
  // "*" and "?", and the DOS forms "<", ">" and '"', would find some other entry.
  if (path.empty() || HasEmbeddedZero(path) || path.find_first_of("*?<>\"") != std::string::npos) return false;
  // For example, "C:\docs\" ends in a separator and is refused, because the search needs a last
  // name.
  if (winpath::IsDelimiter(path, path.size() - 1) || path.back() == '/') return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  // cFileName is the last name only, in its stored spelling: for "c:\docs\README.TXT" it may be
  // "ReadMe.txt".
  name = found.cFileName;
  return !name.empty();
}

// Returns false outside WOW64, where there is nothing to turn off. The redirection state belongs
// to the calling thread, so the token must go back to RevertRedirection on the same thread.
bool Win32FileSystem::DisableRedirection(uintptr_t& token) {
  if (!RunsUnderWow64()) return false;
  auto disable = LoadedProcAddress<Wow64DisableFn>("kernel32.dll", "Wow64DisableWow64FsRedirection");
  PVOID old = nullptr;
  if (!disable || !disable(&old)) return false;
  token = reinterpret_cast<uintptr_t>(old);
  return true;
}

void Win32FileSystem::RevertRedirection(uintptr_t token) {
  auto revert = LoadedProcAddress<Wow64RevertFn>("kernel32.dll", "Wow64RevertWow64FsRedirection");
  // Where the call is missing, nothing happens.
  if (revert) revert(reinterpret_cast<PVOID>(token));
}

ErrorCode Win32FileSystem::FindFiles(const std::string& pattern, std::vector<DirEntry>& entries) {
  entries.clear();
  if (HasEmbeddedZero(pattern)) return kErrorInvalidName;
  // An empty pattern is refused the same way as in ListFolder.
  if (pattern.empty()) return kErrorPathNotFound;
  return Search(pattern, entries);
}

ErrorCode Win32FileSystem::SetCompression(const std::string& path, bool compressed) {
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  // A folder opens only with backup semantics; the call needs read and write access to
  // the data, and others may go on using the entry meanwhile.
  FileHandle handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.IsOpen()) return LastError();
  // The control code takes the format as a single USHORT, passed as its input buffer.
  USHORT format = compressed ? COMPRESSION_FORMAT_DEFAULT : COMPRESSION_FORMAT_NONE;
  DWORD returned = 0;
  if (!DeviceIoControl(handle.Get(), FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &returned, nullptr))
    return LastError();
  return kSuccess;
}

ErrorCode Win32FileSystem::DiskSpace(const std::string& path, uint64_t& freeToCaller, uint64_t& total) {
  // Cleared first so that every failure leaves both at 0.
  freeToCaller = total = 0;
  if (HasEmbeddedZero(path)) return kErrorInvalidName;
  using DiskFreeSpaceExFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  static const auto diskFreeSpaceEx = LoadedProcAddress<DiskFreeSpaceExFn>("kernel32.dll", "GetDiskFreeSpaceExA");
  if (diskFreeSpaceEx) {
    ULARGE_INTEGER available, size, free;
    if (!diskFreeSpaceEx(path.c_str(), &available, &size, &free)) return LastError();
    // available is what the calling user may use, which disk quotas can make smaller than the
    // volume's free space.
    freeToCaller = available.QuadPart;
    total = size.QuadPart;
    return kSuccess;
  }
  // That system knows drive letters only; an empty path is the current drive.
  std::string root = path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "\\" : std::string();
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
  if (!GetDiskFreeSpaceA(root.empty() ? nullptr : root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &clusters))
    return LastError();
  // Counted in 64 bits, since the product overflows a DWORD on large volumes. For example, 8
  // sectors of 512 bytes make 4096-byte clusters, and 1000 free clusters give 4,096,000 bytes.
  const uint64_t cluster = uint64_t(sectorsPerCluster) * bytesPerSector;
  freeToCaller = cluster * freeClusters;
  total = cluster * clusters;
  return kSuccess;
}

std::string Win32FileSystem::ProfileString(const std::string& file, const std::string& section,
                                           const std::string& key, size_t capacity) {
  if (capacity == 0 || HasEmbeddedZero(file) || HasEmbeddedZero(section) || HasEmbeddedZero(key)) return {};
  // The cap keeps the DWORD cast below exact.
  std::string buffer(std::min<size_t>(capacity, MAXDWORD), '\0');
  // A missing key gives the default "", so the result is empty. The returned count excludes the
  // zero, and a value too long is cut: with capacity 5, "abcdefg" comes back as "abcd".
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), DWORD(buffer.size()),
                                     file.c_str());
  buffer.resize(std::min<size_t>(n, buffer.size()));
  return buffer;
}

ErrorCode Win32FileSystem::SetProfileString(const std::string& file, const std::string& section,
                                              const std::string& key, const std::string& value) {
  if (HasEmbeddedZero(file) || HasEmbeddedZero(section) || HasEmbeddedZero(key) || HasEmbeddedZero(value))
    return kErrorInvalidParameter;
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) ? kSuccess
                                                                                                : LastError();
}

ErrorCode Win32FileSystem::DeleteProfileKey(const std::string& file, const std::string& section,
                                            const std::string& key) {
  if (HasEmbeddedZero(file) || HasEmbeddedZero(section) || HasEmbeddedZero(key)) return kErrorInvalidParameter;
  // A null value removes the key from the section.
  if (WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, file.c_str())) return kSuccess;
  // Nothing to remove from a file that is not there.
  ErrorCode e = LastError();
  return e == kErrorFileNotFound ? kSuccess : e;
}

// Resolves against the current folder without checking that the path exists; an empty path gives
// an empty text without calling the system.
std::string FullPathName(const std::string& path) {
  if (path.empty() || HasEmbeddedZero(path)) return {};
  return GrowingPath([&](char* buffer, DWORD size) { return GetFullPathNameA(path.c_str(), size, buffer, nullptr); });
}

}  // namespace qv::platform::win32
