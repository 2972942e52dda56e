/*
 * Loads an archive library from a path and exposes its exports through the ArchiveComponent
 * interface. LoadArchiveLibrary resolves four required exports and one optional one into a
 * Functions table. If a required export is missing, it frees the library and reports
 * kErrorProcNotFound. The returned object owns the module handle, forwards each call unchanged,
 * and frees the library when destroyed, so it must outlive every call made through it.
 */
#include "platform/win32/win32_archive_component.h"

#include <windows.h>

#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_proc_address.h"

namespace qv::platform::win32 {
namespace {

class LoadedArchiveComponent final : public ArchiveComponent {
 public:
  // Filled only by LoadArchiveLibrary, which rejects a null in any of the first four, so the
  // forwarding methods call them without checks.
  struct Functions {
    ZelOpenListArchiveFn openList = nullptr;
    ZelCloseListArchiveFn closeList = nullptr;
    ZelExtractArchiveFn extract = nullptr;
    ZelGetLastArchiveErrorFn lastError = nullptr;
    ZelGetLastArchiveErrorTextFn lastErrorText = nullptr;  // optional
  };

  LoadedArchiveComponent(HMODULE library, const Functions& functions) : library_(library), fn_(functions) {}
  // A copy would be a second owner calling FreeLibrary on the same handle.
  LoadedArchiveComponent(const LoadedArchiveComponent&) = delete;
  LoadedArchiveComponent& operator=(const LoadedArchiveComponent&) = delete;
  ~LoadedArchiveComponent() override { FreeLibrary(library_); }

  void* OpenListArchive(const char* archive, int32_t reserved1, ZelPasswordCallback passwordCallback,
                        int32_t reserved2, int32_t reserved3, int32_t reserved4, const char* password,
                        ZelEntry** entries, int32_t* count) override {
    return fn_.openList(archive, reserved1, passwordCallback, reserved2, reserved3, reserved4, password, entries,
                        count);
  }

  void CloseListArchive(void* handle) override { fn_.closeList(handle); }

  int32_t ExtractArchive(const char* archive, int32_t reserved1, const char* destination,
                         const TSZW_TARGETFILES* targets, int32_t overwriteExisting, const char* password,
                         ZelPasswordCallback passwordCallback, ZelProgressCallback progressCallback,
                         ZelContinueCallback continueCallback, ZelOverwriteCallback overwriteCallback) override {
    return fn_.extract(archive, reserved1, destination, targets, overwriteExisting, password, passwordCallback,
                       progressCallback, continueCallback, overwriteCallback);
  }

  int32_t GetLastArchiveError(int32_t reserved) override { return fn_.lastError(reserved); }

  std::string GetLastArchiveErrorText() override {
    // The export may be absent and its result may be null; either gives an empty string.
    const char* text = fn_.lastErrorText ? fn_.lastErrorText(0) : nullptr;
    return text ? std::string(text) : std::string();
  }

 private:
  HMODULE library_;
  Functions fn_;
};

}  // namespace

std::unique_ptr<ArchiveComponent> LoadArchiveLibrary(const std::string& libraryPath, ErrorCode& error) {
  HMODULE library = LoadLibraryByFullPath(libraryPath, error);
  if (!library) return nullptr;
  LoadedArchiveComponent::Functions fn;
  fn.openList = ProcAddress<ZelOpenListArchiveFn>(library, "OpenListArchive");
  fn.closeList = ProcAddress<ZelCloseListArchiveFn>(library, "CloseListArchive");
  fn.extract = ProcAddress<ZelExtractArchiveFn>(library, "ExtractArchive");
  fn.lastError = ProcAddress<ZelGetLastArchiveErrorFn>(library, "GetLastArchiveError");
  // Optional, so it is left out of the check below.
  fn.lastErrorText = ProcAddress<ZelGetLastArchiveErrorTextFn>(library, "GetLastArchiveErrorText");
  if (!fn.openList || !fn.closeList || !fn.extract || !fn.lastError) {
    FreeLibrary(library);
    error = kErrorProcNotFound;
    return nullptr;
  }
  error = kSuccess;
  return std::make_unique<LoadedArchiveComponent>(library, fn);
}

HMODULE LoadLibraryByFullPath(const std::string& libraryPath, ErrorCode& error) {
  // The loader takes a C string, which an embedded zero would cut short, so such a path is
  // rejected as an invalid name.
  if (HasEmbeddedZero(libraryPath)) {
    error = kErrorInvalidName;
    return nullptr;
  }
  std::string path = FullPathName(libraryPath);
  if (path.empty()) {
    error = kErrorModNotFound;
    return nullptr;
  }
  // With a full path, this flag makes the loader look for the library's own dependencies in its
  // directory.
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) {
    DWORD e = GetLastError();
    // A failed load that leaves the last error at 0 still reports a failure, as module not found.
    error = e == ERROR_SUCCESS ? kErrorModNotFound : ErrorCode(e);
    return nullptr;
  }
  error = kSuccess;
  return library;
}

}  // namespace qv::platform::win32
