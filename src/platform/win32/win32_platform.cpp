/*
 * Defines the Win32Platform members that need system headers: the constructor switches the
 * process's file APIs to the ANSI code page, and the library loads and error text are forwarded
 * unchanged to LoadArchiveLibrary, LoadGamesExplorer and SystemErrorText.
 */
#include "platform/win32/win32_platform.h"

#include <windows.h>

#include "platform/win32/win32_archive_component.h"
#include "platform/win32/win32_error_text.h"
#include "platform/win32/win32_games_explorer.h"

namespace qv::platform::win32 {

Win32Platform::Win32Platform() { SetFileApisToANSI(); }

std::unique_ptr<ArchiveComponent> Win32Platform::LoadArchiveComponent(const std::string& libraryPath,
                                                                      ErrorCode& error) {
  return LoadArchiveLibrary(libraryPath, error);
}

std::unique_ptr<GamesExplorerLibrary> Win32Platform::LoadGamesExplorerLibrary(const std::string& libraryPath,
                                                                              ErrorCode& error) {
  return LoadGamesExplorer(libraryPath, error);
}

std::string Win32Platform::ErrorText(ErrorCode code) { return SystemErrorText(code); }

}  // namespace qv::platform::win32
