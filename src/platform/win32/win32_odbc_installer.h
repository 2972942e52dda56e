#pragma once
// The ODBC installer of the real system: odbccp32.dll, loaded from the system folder for
// each call, so that the engine starts where it is missing.
#include "platform/odbc_installer.h"

namespace qv::platform::win32 {

class Win32OdbcInstaller final : public OdbcInstaller {
 public:
  bool ConfigureDataSource(uint16_t request, const std::string& driver, const std::string& attributes) override;
};

}  // namespace qv::platform::win32
