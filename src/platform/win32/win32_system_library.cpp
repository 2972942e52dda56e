/*
 * Finds the folder of the process's own system libraries and loads libraries from it by full path.
 * RunsUnderWow64 chooses between SysWOW64 and the system folder, and the system folder is the
 * fallback when the WOW64 answer is empty. The two desktop-look libraries are loaded once each,
 * through function-local statics, and DesktopCompositionOn asks the loaded dwmapi.dll for its
 * answer.
 */
#include "platform/win32/win32_system_library.h"

#include <string>

#include "platform/win32/win32_proc_address.h"

namespace qv::platform::win32 {
namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
using GetSystemWow64DirectoryAFn = UINT(WINAPI*)(LPSTR, UINT);
using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);

// A result of 0 is a failure, and a result at least the buffer's size is the size the call would
// need; both give an empty text, so a truncated folder is never used.
std::string Folder(UINT (*get)(LPSTR, UINT)) {
  char buffer[MAX_PATH + 1];
  UINT n = get(buffer, sizeof buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

UINT SystemDirectory(LPSTR buffer, UINT size) { return GetSystemDirectoryA(buffer, size); }

UINT SystemWow64Directory(LPSTR buffer, UINT size) {
  auto get = LoadedProcAddress<GetSystemWow64DirectoryAFn>("kernel32.dll", "GetSystemWow64DirectoryA");
  return get ? get(buffer, size) : 0;
}

}  // namespace

bool RunsUnderWow64() {
#ifdef _WIN64
  return false;
#else
  auto isWow64Process = LoadedProcAddress<IsWow64ProcessFn>("kernel32.dll", "IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

HMODULE LoadSystemLibrary(const char* name) {
  // The folder is empty when the process is not under WOW64 or GetSystemWow64DirectoryA is
  // missing; the system folder is then used, and with no folder at all nothing is loaded.
  std::string folder = RunsUnderWow64() ? Folder(SystemWow64Directory) : std::string();
  if (folder.empty()) folder = Folder(SystemDirectory);
  if (folder.empty()) return nullptr;
  std::string path = folder + "\\" + name;
  // The library's own imports are then looked for in its folder first.
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE DwmApiLibrary() {
  static HMODULE dwmapi = LoadSystemLibrary("dwmapi.dll");
  return dwmapi;
}

HMODULE UxThemeLibrary() {
  static HMODULE uxtheme = LoadSystemLibrary("uxtheme.dll");
  return uxtheme;
}

bool DesktopCompositionOn() {
  auto enabled = ProcAddress<DwmIsCompositionEnabledFn>(DwmApiLibrary(), "DwmIsCompositionEnabled");
  BOOL on = FALSE;
  return enabled && SUCCEEDED(enabled(&on)) && on;
}

}  // namespace qv::platform::win32
