// The exported functions of zel.lib. Names are undecorated (zel.def); on i686 they use
// __stdcall (ZEL_CALL), as the engine imports them.
#include <windows.h>

#include <mutex>

#include "common/code_page.h"
#include "zel/win32_code_page.h"
#include "zel/win32_io.h"
#include "zel/zel_api.h"
#include "zel/zel_component.h"

namespace {

zel::Component& TheComponent() {
  static zel::Win32Io io;
  static zel::Component component(io);
  // Listed names are matched without regard to letter case, and split into folders, in
  // the system's code page.
  static std::once_flag codePage;
  std::call_once(codePage, [] {
    unsigned char upper[256], lower[256];
    bool lead[256];
    zel::SystemCaseTables(upper, lower);
    zel::SystemLeadBytes(lead);
    qv::text::InstallAnsiCodePage(qv::text::CodePage::FromTables(GetACP(), upper, lower, lead));
  });
  return component;
}

}  // namespace

extern "C" {

void* ZEL_CALL OpenListArchive(const char* archive, int32_t, ZelPasswordCallback passwordCallback, int32_t, int32_t,
                               int32_t, const char* password, ZelEntry** entries, int32_t* count) {
  return TheComponent().OpenListArchive(archive, passwordCallback, password, entries, count);
}

void ZEL_CALL CloseListArchive(void* handle) { TheComponent().CloseListArchive(handle); }

int32_t ZEL_CALL ExtractArchive(const char* archive, int32_t, const char* destination, const TSZW_TARGETFILES* targets,
                                int32_t overwriteExisting, const char* password, ZelPasswordCallback passwordCallback,
                                ZelProgressCallback progressCallback, ZelContinueCallback continueCallback,
                                ZelOverwriteCallback overwriteCallback) {
  return TheComponent().ExtractArchive(archive, destination, targets, overwriteExisting, password, passwordCallback,
                                       progressCallback, continueCallback, overwriteCallback);
}

int32_t ZEL_CALL GetLastArchiveError(int32_t) { return zel::Component::LastError(); }

const char* ZEL_CALL GetLastArchiveErrorText(int32_t) { return zel::Component::LastErrorText(); }

}  // extern "C"
