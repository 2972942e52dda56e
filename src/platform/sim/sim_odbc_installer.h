#pragma once
// The simulated ODBC installer. Data sources live where the real one keeps them: a
// user's under HKCU\Software\ODBC\ODBC.INI, the machine's under HKLM\SOFTWARE\ODBC\ODBC.INI
// (a key per source with its attributes and the driver's file as "Driver", and the name
// listed in "ODBC Data Sources" beside its driver). A driver must be installed
// (HKLM\SOFTWARE\ODBC\ODBCINST.INI\<driver>).
#include "platform/odbc_installer.h"
#include "platform/sim/sim_registry.h"

namespace qv::platform::sim {

class SimOdbcInstaller : public OdbcInstaller {
 public:
  explicit SimOdbcInstaller(SimRegistry& registry) : registry_(registry) {}
  // Adding replaces a source of the same name; configuring and removing need it to exist.
  bool ConfigureDataSource(uint16_t request, const std::string& driver, const std::string& attributes) override;

 private:
  SimRegistry& registry_;
};

}  // namespace qv::platform::sim
