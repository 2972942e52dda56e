/*
 * Carries out an ODBC data-source request against the simulated registry. ConfigureDataSource
 * splits the NUL-separated attribute block with Attributes and picks the user or machine hive from
 * the request code. It then either deletes the source's key and its line in "ODBC Data Sources",
 * or writes the key with the driver's file and every attribute and lists the name beside its
 * driver. The driver's file always comes from the driver's key under ODBCINST.INI in the machine
 * hive, so adding or configuring fails until that key holds a "Driver" value.
 */
#include "platform/sim/sim_odbc_installer.h"

#include <utility>
#include <vector>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

constexpr RegView kView = RegView::Default;
// The trailing backslash lets kDrivers + driver name the driver's key directly.
constexpr const char* kDrivers = "SOFTWARE\\ODBC\\ODBCINST.INI\\";

// "name=value" entries of the NUL-separated block, up to the empty entry that ends it.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& block) {
  std::vector<std::pair<std::string, std::string>> entries;
  size_t at = 0;
  // Parsing stops at the first empty entry, so "DSN=Sales\0\0" gives one pair; a block with no
  // closing NUL ends at its size.
  while (at < block.size() && block[at] != '\0') {
    size_t end = block.find('\0', at);
    if (end == std::string::npos) end = block.size();
    std::string entry = block.substr(at, end - at);
    size_t equals = entry.find('=');
    // An entry with no '=' is dropped; the value keeps any later '='.
    if (equals != std::string::npos) entries.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    at = end + 1;
  }
  return entries;
}

}  // namespace

bool SimOdbcInstaller::ConfigureDataSource(uint16_t request, const std::string& driver,
                                           const std::string& attributes) {
  using namespace odbc_request;
  if (request < kAddDsn || request > kRemoveSystemDsn) return false;
  const bool system = request >= kAddSystemDsn;
  // The system codes sit three above the user ones, so kind can be compared with the user request
  // codes below.
  const uint16_t kind = system ? request - 3 : request;  // 1 add, 2 configure, 3 remove
  const RegRoot root = system ? RegRoot::LocalMachine : RegRoot::CurrentUser;
  const std::string base = system ? "SOFTWARE\\ODBC\\ODBC.INI" : "Software\\ODBC\\ODBC.INI";
  auto entries = Attributes(attributes);
  std::string dsn;
  // Matching ignores case, and the last DSN entry wins.
  for (const auto& [name, value] : entries)
    if (text::EqualsNoCase(name, "DSN")) dsn = value;
  // A backslash would make the name reach into a subkey of ODBC.INI, so such names are refused.
  if (dsn.empty() || dsn.find('\\') != std::string::npos) return false;
  const std::string key = base + "\\" + dsn;
  const bool exists = registry_.KeyExists(root, key, kView);

  if (kind == kRemoveDsn) {
    if (!exists) return false;
    std::vector<std::string> values;
    registry_.ListValues(root, key, values, kView);
    for (const auto& v : values) registry_.DeleteValue(root, key, v, kView);
    if (registry_.DeleteKey(root, key, kView) != kSuccess) return false;
    // The listing entry is removed after the key, and a failure there does not change the result.
    registry_.DeleteValue(root, base + "\\ODBC Data Sources", dsn, kView);
    return true;
  }
  if (kind == kConfigDsn && !exists) return false;
  RegValue driverFile;
  // A failed write from here on returns false with the key left partly written.
  if (registry_.ReadValue(RegRoot::LocalMachine, kDrivers + driver, "Driver", driverFile, kView) != kSuccess)
    return false;
  if (registry_.CreateKey(root, key, kView) != kSuccess) return false;
  if (registry_.WriteValue(root, key, "Driver", driverFile, kView) != kSuccess) return false;
  for (const auto& [name, value] : entries) {
    // The name is the key itself, so it is not stored as a value.
    if (text::EqualsNoCase(name, "DSN")) continue;
    if (registry_.WriteValue(root, key, name, RegValue::String(value), kView) != kSuccess) return false;
  }
  const std::string list = base + "\\ODBC Data Sources";
  // The list key is created in case it is missing, and the source maps to the driver's name, not
  // its file.
  return registry_.CreateKey(root, list, kView) == kSuccess &&
         registry_.WriteValue(root, list, dsn, RegValue::String(driver), kView) == kSuccess;
}

}  // namespace qv::platform::sim
