/*
 * Implements the archive code's Io interface with the Win32 ANSI file calls. Every failure goes
 * through Failed, which fills the IoError and returns false, so most calls read `return call ||
 * Failed(error)`. Win32Input keeps the handle and the size read once at open time. Win32Output
 * writes in chunks and closes its handle exactly once, whether by Close or by its destructor.
 * Times cross the interface as raw FILETIME ticks, split and joined by FileTime and Ticks.
 */
#include "zel/win32_io.h"

#include <windows.h>

namespace zel {
namespace {

// The default GetLastError() is evaluated at each call, so Failed must be called before any other
// system call can overwrite the code; callers that make further calls first pass the code in. It
// always returns false.
bool Failed(IoError& error, DWORD code = GetLastError()) {
  error.notFound = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // n is the message length in chars; if FormatMessage finds no text, the numeric code is reported
  // instead.
  error.reason = n && text ? std::string(text, n) : "System error " + std::to_string(code);
  if (text) LocalFree(text);
  // Trims the trailing line break and full stop the system text carries, e.g. "Access is
  // denied.\r\n" becomes "Access is denied".
  while (!error.reason.empty() && (error.reason.back() == '\n' || error.reason.back() == '\r' ||
                                   error.reason.back() == '.' || error.reason.back() == ' '))
    error.reason.pop_back();
  return false;
}

// Joins the two 32-bit halves: high 1, low 5 gives 0x100000005.
uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
FILETIME FileTime(uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

class Win32Input final : public InputFile {
 public:
  Win32Input(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  ~Win32Input() override { CloseHandle(handle_); }
  bool Read(void* buffer, size_t count, size_t& got, IoError& error) override {
    DWORD n = 0;
    // Caps one read at 1 GiB so the count fits a DWORD; got can be less than count, and ReadFile
    // reports 0 bytes at end of file, which is the end signal InputFile promises.
    DWORD want = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    if (!ReadFile(handle_, buffer, want, &n, nullptr)) return Failed(error);
    got = n;
    return true;
  }
  bool Seek(uint64_t position, IoError& error) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) || Failed(error);
  }
  // The size is read once in OpenRead and is not refreshed if the file changes later.
  uint64_t Size() override { return size_; }

 private:
  HANDLE handle_;
  uint64_t size_;
};

class Win32Output final : public OutputFile {
 public:
  explicit Win32Output(HANDLE handle) : handle_(handle) {}
  ~Win32Output() override {
    // Close leaves INVALID_HANDLE_VALUE here, so a closed file is not closed a second time.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool Write(const void* data, size_t count, IoError& error) override {
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
      DWORD n = 0;
      DWORD want = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
      if (!WriteFile(handle_, p, want, &n, nullptr)) return Failed(error);
      // A successful write of 0 bytes would otherwise loop forever; it is reported as a write
      // fault.
      if (n == 0) return Failed(error, ERROR_WRITE_FAULT);
      p += n;
      count -= n;
    }
    return true;
  }
  bool SetLastWrite(uint64_t fileTime) override {
    const FILETIME t = FileTime(fileTime);
    // Only the last-write time changes; the null creation and access times are left as they are.
    return SetFileTime(handle_, nullptr, nullptr, &t) != 0;
  }
  bool Close(IoError& error) override {
    HANDLE handle = handle_;
    // The handle is cleared before CloseHandle, so even a failed close is not retried by the
    // destructor.
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) || Failed(error);
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<InputFile> Win32Io::OpenRead(const std::string& path, IoError& error) {
  // Others may still read the file, but not write or delete it while it is open.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // The comma expression records the error, then returns null.
  if (h == INVALID_HANDLE_VALUE) return Failed(error), nullptr;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    Failed(error);
    // No Win32Input owns the handle yet, so it is closed here.
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<Win32Input>(h, static_cast<uint64_t>(size.QuadPart));
}

std::unique_ptr<OutputFile> Win32Io::OpenWrite(const std::string& path, IoError& error) {
  // No sharing; CREATE_ALWAYS truncates an existing file, as Io::OpenWrite requires.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(error), nullptr;
  return std::make_unique<Win32Output>(h);
}

bool Win32Io::CreateFolder(const std::string& path, IoError& error) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  // The code is saved first because GetFileAttributesA on the next line may overwrite it.
  DWORD code = GetLastError();
  DWORD attributes = GetFileAttributesA(path.c_str());
  // ERROR_ALREADY_EXISTS is also returned when a file has that name; only an existing folder
  // counts as success, and a file yields the original error.
  if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return true;
  return Failed(error, code);
}

bool Win32Io::Stat(const std::string& path, FileInfo& info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Folders report size 0 whatever the system says.
  info.size = info.folder ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.lastWrite = Ticks(data.ftLastWriteTime);
  info.attributes = data.dwFileAttributes;
  return true;
}

bool Win32Io::RemoveFile(const std::string& path, IoError& error) {
  return DeleteFileA(path.c_str()) || Failed(error);
}

bool Win32Io::SetAttributes(const std::string& path, uint32_t attributes, IoError& error) {
  return SetFileAttributesA(path.c_str(), attributes) || Failed(error);
}

bool Win32Io::SetLastWrite(const std::string& path, uint64_t fileTime, IoError& error) {
  // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened too, so their times can be set;
  // FILE_WRITE_ATTRIBUTES is all SetFileTime needs.
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed(error);
  FILETIME t = FileTime(fileTime);
  bool ok = SetFileTime(h, nullptr, nullptr, &t) != 0;
  // Failed runs before CloseHandle, so the error recorded is the one from SetFileTime.
  if (!ok) Failed(error);
  CloseHandle(h);
  return ok;
}

uint64_t Win32Io::LocalToUtc(uint64_t localTicks) {
  FILETIME local = FileTime(localTicks), utc;
  // If conversion fails, the local ticks are returned unchanged.
  return LocalFileTimeToFileTime(&local, &utc) ? Ticks(utc) : localTicks;
}

// Converts through UTF-16, because Windows converts between code pages only by way of wide text.
// If either step fails, the UTF-8 bytes are returned unchanged.
std::string Win32Io::Utf8ToAnsi(std::string_view utf8) {
  if (utf8.empty()) return {};
  int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (wide <= 0) return std::string(utf8);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), wide);
  // n counts output bytes, so double-byte characters are sized correctly.
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string(utf8);
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), wide, ansi.data(), n, nullptr, nullptr);
  return ansi;
}

}  // namespace zel
