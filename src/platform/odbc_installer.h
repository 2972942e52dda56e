#pragma once
// The ODBC installer's configuration of data sources (SQLConfigDataSource of
// odbccp32.dll), which adds and removes a user's or the machine's data sources.
#include <cstdint>
#include <string>

namespace qv::platform {

// The request numbers of SQLConfigDataSource.
namespace odbc_request {
inline constexpr uint16_t kAddDsn = 1;
inline constexpr uint16_t kConfigDsn = 2;
inline constexpr uint16_t kRemoveDsn = 3;
inline constexpr uint16_t kAddSystemDsn = 4;
inline constexpr uint16_t kConfigSystemDsn = 5;
inline constexpr uint16_t kRemoveSystemDsn = 6;
}  // namespace odbc_request

class OdbcInstaller {
 public:
  virtual ~OdbcInstaller() = default;
  // `attributes` is the system's block: "name=value" entries, each ending in NUL, the
  // block in a second NUL ("DSN=Sales\0Database=s.mdb\0\0"). False when the installer
  // library is missing or the driver refused the request.
  virtual bool ConfigureDataSource(uint16_t request, const std::string& driver, const std::string& attributes) = 0;
};

}  // namespace qv::platform
