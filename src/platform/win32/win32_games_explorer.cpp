/*
 * Loads the Games Explorer library from a given full path and wraps it in a GamesExplorerLibrary.
 * Install and Uninstall look up the library's ANSI entry points by name on every call and forward
 * the arguments to them.
 */
#include "platform/win32/win32_games_explorer.h"

#include <windows.h>

#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_proc_address.h"

namespace qv::platform::win32 {
namespace {

// The library's functions (the calling convention of the system's own install helpers).
using InstallFn = DWORD(WINAPI*)(const char* definitionBinary, const char* installFolder, int scope);
using UninstallFn = DWORD(WINAPI*)(const char* definitionBinary);

class LoadedGamesExplorer final : public GamesExplorerLibrary {
 public:
  explicit LoadedGamesExplorer(HMODULE library) : library_(library) {}
  // The destructor frees the library. Copying is deleted so that only one object ever frees the
  // module handle.
  ~LoadedGamesExplorer() override { FreeLibrary(library_); }
  LoadedGamesExplorer(const LoadedGamesExplorer&) = delete;
  LoadedGamesExplorer& operator=(const LoadedGamesExplorer&) = delete;

  std::optional<uint32_t> Install(const std::string& definitionBinary, const std::string& installFolder,
                                  int32_t scope) override {
    auto install = ProcAddress<InstallFn>(library_, "GameExplorerInstallA");
    // nullopt when the entry point is missing or an argument holds a zero byte, since c_str would
    // pass a shorter string. Otherwise the result is the function's own DWORD.
    if (!install || HasEmbeddedZero(definitionBinary) || HasEmbeddedZero(installFolder)) return std::nullopt;
    return uint32_t(install(definitionBinary.c_str(), installFolder.c_str(), scope));
  }

  std::optional<uint32_t> Uninstall(const std::string& definitionBinary) override {
    auto uninstall = ProcAddress<UninstallFn>(library_, "GameExplorerUninstallA");
    if (!uninstall || HasEmbeddedZero(definitionBinary)) return std::nullopt;
    return uint32_t(uninstall(definitionBinary.c_str()));
  }

 private:
  HMODULE library_;
};

}  // namespace

std::unique_ptr<GamesExplorerLibrary> LoadGamesExplorer(const std::string& libraryPath, ErrorCode& error) {
  // A full path: a bare "gameux.dll" would be the system's own library of that name.
  HMODULE library = LoadLibraryByFullPath(libraryPath, error);
  // On failure, error keeps the value LoadLibraryByFullPath set.
  if (!library) return nullptr;
  return std::make_unique<LoadedGamesExplorer>(library);
}

}  // namespace qv::platform::win32
