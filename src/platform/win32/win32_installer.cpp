/*
 * Reaches the Windows Installer through functions looked up by name in msi.dll on first use, and
 * each call checks that its pointer was found before using it. ProductState and ProductInfo pass
 * product codes to the Installer after refusing texts with an embedded zero, and ProductInfo grows
 * its buffer when the Installer asks for more room. QueryPackage opens a package read-only, runs
 * one SQL view and copies each fetched record into a row of strings, while Handle closes every
 * database, view and record handle as it leaves scope.
 */
#include "platform/win32/win32_installer.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_system_library.h"

namespace qv::platform::win32 {
namespace {

using MsiQueryProductStateAFn = int(WINAPI*)(LPCSTR);
using MsiGetProductInfoAFn = UINT(WINAPI*)(LPCSTR, LPCSTR, LPSTR, LPDWORD);
using MsiHandle = unsigned long;  // MSIHANDLE
using MsiOpenDatabaseAFn = UINT(WINAPI*)(LPCSTR, LPCSTR, MsiHandle*);
using MsiDatabaseOpenViewAFn = UINT(WINAPI*)(MsiHandle, LPCSTR, MsiHandle*);
using MsiViewExecuteFn = UINT(WINAPI*)(MsiHandle, MsiHandle);
using MsiViewFetchFn = UINT(WINAPI*)(MsiHandle, MsiHandle*);
using MsiRecordGetFieldCountFn = UINT(WINAPI*)(MsiHandle);
using MsiRecordGetStringAFn = UINT(WINAPI*)(MsiHandle, UINT, LPSTR, LPDWORD);
using MsiCloseHandleFn = UINT(WINAPI*)(MsiHandle);

// A null member means msi.dll lacks that function; each caller checks the pointers it needs and
// answers with unknown, false or kErrorModNotFound.
struct MsiFunctions {
  MsiQueryProductStateAFn queryProductState = nullptr;
  MsiGetProductInfoAFn getProductInfo = nullptr;
  MsiOpenDatabaseAFn openDatabase = nullptr;
  MsiDatabaseOpenViewAFn openView = nullptr;
  MsiViewExecuteFn execute = nullptr;
  MsiViewFetchFn fetch = nullptr;
  MsiRecordGetFieldCountFn fieldCount = nullptr;
  MsiRecordGetStringAFn getString = nullptr;
  MsiCloseHandleFn close = nullptr;
};

// Loaded once and kept for the process: the install engine goes on using the library.
const MsiFunctions& Msi() {
  // A function-local static is initialised once even when several threads call first, so msi.dll
  // is loaded and searched only on the first call.
  static const MsiFunctions functions = [] {
    MsiFunctions f;
    HMODULE msi = LoadSystemLibrary("msi.dll");
    f.queryProductState = ProcAddress<MsiQueryProductStateAFn>(msi, "MsiQueryProductStateA");
    f.getProductInfo = ProcAddress<MsiGetProductInfoAFn>(msi, "MsiGetProductInfoA");
    f.openDatabase = ProcAddress<MsiOpenDatabaseAFn>(msi, "MsiOpenDatabaseA");
    f.openView = ProcAddress<MsiDatabaseOpenViewAFn>(msi, "MsiDatabaseOpenViewA");
    f.execute = ProcAddress<MsiViewExecuteFn>(msi, "MsiViewExecute");
    f.fetch = ProcAddress<MsiViewFetchFn>(msi, "MsiViewFetch");
    f.fieldCount = ProcAddress<MsiRecordGetFieldCountFn>(msi, "MsiRecordGetFieldCount");
    f.getString = ProcAddress<MsiRecordGetStringAFn>(msi, "MsiRecordGetStringA");
    f.close = ProcAddress<MsiCloseHandleFn>(msi, "MsiCloseHandle");
    return f;
  }();
  return functions;
}

// Closes an Installer handle when it goes.
class Handle {
 public:
  Handle() = default;
  // Closes only a nonzero handle, and only when MsiCloseHandle was found; 0 is what an unopened
  // Handle holds.
  ~Handle() {
    if (h_ && Msi().close) Msi().close(h_);
  }
  // Copying is deleted so that each handle has one owner and is closed once.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // The Installer writes the new handle here; use it on an empty Handle, since a value already
  // held would be overwritten without being closed.
  MsiHandle* Out() { return &h_; }
  MsiHandle Get() const { return h_; }

 private:
  MsiHandle h_ = 0;
};

// The read-only mode of MsiOpenDatabase (MSIDBOPEN_READONLY).
const char* const kReadOnly = reinterpret_cast<const char*>(0);

}  // namespace

int Win32Installer::ProductState(const std::string& productCode) {
  // A zero inside would make the C string shorter than the std::string, so such input is refused
  // before the Installer sees it.
  if (HasEmbeddedZero(productCode)) return installstate::kInvalidArg;
  auto query = Msi().queryProductState;
  return query ? query(productCode.c_str()) : installstate::kUnknown;
}

bool Win32Installer::ProductInfo(const std::string& productCode, const std::string& property, std::string& value) {
  // Cleared first, so every false return leaves the value empty.
  value.clear();
  if (HasEmbeddedZero(productCode) || HasEmbeddedZero(property)) return false;
  auto get = Msi().getProductInfo;
  if (!get) return false;
  std::string buffer(MAX_PATH, '\0');
  // The count is in characters without the zero, on the way in and on the way out.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The first offer is MAX_PATH, 260 characters, so 259 go in as the count.
    DWORD count = DWORD(buffer.size() - 1);
    UINT result = get(productCode.c_str(), property.c_str(), buffer.data(), &count);
    if (result == ERROR_SUCCESS) {
      // The min keeps the resize inside the buffer should the returned count exceed what was
      // offered.
      buffer.resize(std::min<size_t>(count, buffer.size() - 1));
      value = std::move(buffer);
      return true;
    }
    if (result != ERROR_MORE_DATA) return false;
    // On ERROR_MORE_DATA the count holds the value's full length: for 300 characters the buffer
    // becomes 302 and the next call offers 301, which fits.
    buffer.assign(size_t(count) + 2, '\0');
  }
  // After four attempts that each asked for more room, the call gives up.
  return false;
}

ErrorCode Win32Installer::QueryPackage(const std::string& package, const std::string& query,
                                       std::vector<std::vector<std::string>>& rows) {
  // An error while fetching keeps the rows already read.
  rows.clear();
  const MsiFunctions& m = Msi();
  // All seven functions, MsiCloseHandle among them, must be bound before any handle is opened.
  if (!m.openDatabase || !m.openView || !m.execute || !m.fetch || !m.fieldCount || !m.getString || !m.close)
    return kErrorModNotFound;
  if (HasEmbeddedZero(package) || HasEmbeddedZero(query)) return kErrorInvalidParameter;
  // database is declared before view, so the view is closed first when the function returns.
  Handle database, view;
  // Each Installer call returns zero on success; any other code is handed back unchanged.
  if (UINT e = m.openDatabase(package.c_str(), kReadOnly, database.Out())) return e;
  if (UINT e = m.openView(database.Get(), query.c_str(), view.Out())) return e;
  if (UINT e = m.execute(view.Get(), 0)) return e;
  for (;;) {
    // A new Handle per row closes each record before the next fetch.
    Handle record;
    UINT e = m.fetch(view.Get(), record.Out());
    if (e == ERROR_NO_MORE_ITEMS) return kSuccess;
    if (e) return e;
    std::vector<std::string> fields;
    const UINT count = m.fieldCount(record.Get());
    // Record fields are numbered from 1 to the field count.
    for (UINT field = 1; field <= count; ++field) {
      std::string text(256, '\0');
      DWORD size = DWORD(text.size() - 1);
      // Each field first gets 255 characters plus the zero; on ERROR_MORE_DATA size holds the
      // field's length and one retry offers exactly that plus one.
      UINT got = m.getString(record.Get(), field, text.data(), &size);
      if (got == ERROR_MORE_DATA) {
        text.assign(size_t(size) + 2, '\0');
        size = DWORD(text.size() - 1);
        got = m.getString(record.Get(), field, text.data(), &size);
      }
      // A field that still cannot be read is stored empty, so each row keeps one entry per field.
      text.resize(got == ERROR_SUCCESS ? size : 0);
      fields.push_back(std::move(text));
    }
    rows.push_back(std::move(fields));
  }
}

}  // namespace qv::platform::win32
