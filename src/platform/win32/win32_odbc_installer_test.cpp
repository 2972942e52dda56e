#include "platform/win32/win32_odbc_installer.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace qv::platform::win32 {
namespace {

// The ODBC installer refuses a driver that is not installed.
TEST(Win32OdbcInstallerTest, RefusesADriverThatIsNotInstalled) {
  Win32OdbcInstaller odbc;
  EXPECT_FALSE(odbc.ConfigureDataSource(odbc_request::kAddDsn, "Quorvane No Such Driver",
                                        std::string("DSN=QvNone\0\0", 12)));
}

}  // namespace
}  // namespace qv::platform::win32
