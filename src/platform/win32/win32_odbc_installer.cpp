/*
 * Adds, changes or removes an ODBC data source by loading odbccp32.dll for each call, looking up
 * SQLConfigDataSource in it and freeing the library again before returning, so nothing stays
 * loaded between calls.
 */
#include "platform/win32/win32_odbc_installer.h"

#include <windows.h>

#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_system_library.h"

namespace qv::platform::win32 {

bool Win32OdbcInstaller::ConfigureDataSource(uint16_t request, const std::string& driver,
                                             const std::string& attributes) {
  using ConfigDataSourceFn = BOOL(WINAPI*)(HWND, WORD, LPCSTR, LPCSTR);
  HMODULE library = LoadSystemLibrary("odbccp32.dll");
  auto configure = ProcAddress<ConfigDataSourceFn>(library, "SQLConfigDataSource");
  // The block must end in two NULs whatever the caller gave.
  std::string block = attributes;
  block.append(2, '\0');
  // A missing library or export leaves configure null, so the call is skipped and false returned;
  // the null owner window keeps the driver from showing dialogs.
  BOOL done = configure && configure(nullptr, request, driver.c_str(), block.c_str());
  if (library) FreeLibrary(library);
  return done;
}

}  // namespace qv::platform::win32
