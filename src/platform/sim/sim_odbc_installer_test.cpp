/*
 * Tests SimOdbcInstaller through a SimPlatform on a temporary host folder. The test installs a
 * driver key by hand and checks that a missing driver or a missing source is refused. It then adds
 * a user and a system source from the same block, reads their values back from both hives, and
 * removes only the user one.
 */
#include "platform/sim/sim_odbc_installer.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

class SimOdbcInstallerTest : public ::testing::Test {
 protected:
  testing::TempRoot root_;
  // Members are built in order, so root_ exists before sim_ takes its path.
  SimPlatform sim_{root_.Path()};
};

// Data sources go where the ODBC installer keeps them, for the user or the machine.
TEST_F(SimOdbcInstallerTest, OdbcDataSourcesLiveInOdbcIni) {
  auto& reg = sim_.Reg();
  const std::string driver = "SOFTWARE\\ODBC\\ODBCINST.INI\\Quorvane Text";
  ASSERT_EQ(reg.CreateKey(RegRoot::LocalMachine, driver, RegView::Default), kSuccess);
  ASSERT_EQ(reg.WriteValue(RegRoot::LocalMachine, driver, "Driver", RegValue::String("C:\\Windows\\qvtext.dll"),
                           RegView::Default),
            kSuccess);
  OdbcInstaller& odbc = sim_.Odbc();
  // The explicit length keeps the embedded NULs; built from the bare literal, the string would end
  // after "DSN=Sales".
  const std::string block("DSN=Sales\0DefaultDir=C:\\Data\0\0", 31);
  // No key under ODBCINST.INI names this driver, so the add fails.
  EXPECT_FALSE(odbc.ConfigureDataSource(odbc_request::kAddDsn, "Missing Driver", block));
  EXPECT_FALSE(odbc.ConfigureDataSource(odbc_request::kRemoveDsn, "Quorvane Text", block));
  ASSERT_TRUE(odbc.ConfigureDataSource(odbc_request::kAddDsn, "Quorvane Text", block));
  ASSERT_TRUE(odbc.ConfigureDataSource(odbc_request::kAddSystemDsn, "Quorvane Text", block));
  for (auto [root, base] : {std::pair{RegRoot::CurrentUser, "Software\\ODBC\\ODBC.INI"},
                            std::pair{RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBC.INI"}}) {
    RegValue v;
    EXPECT_EQ(reg.ReadValue(root, std::string(base) + "\\Sales", "DefaultDir", v, RegView::Default), kSuccess);
    EXPECT_EQ(v.AsString(), "C:\\Data");
    EXPECT_EQ(reg.ReadValue(root, std::string(base) + "\\Sales", "Driver", v, RegView::Default), kSuccess);
    EXPECT_EQ(v.AsString(), "C:\\Windows\\qvtext.dll");
    EXPECT_EQ(reg.ReadValue(root, std::string(base) + "\\ODBC Data Sources", "Sales", v, RegView::Default), kSuccess);
    EXPECT_EQ(v.AsString(), "Quorvane Text");
  }
  // Removal ignores the driver argument, so an empty one works, and kRemoveDsn touches only the
  // user hive.
  EXPECT_TRUE(odbc.ConfigureDataSource(odbc_request::kRemoveDsn, "", std::string("DSN=Sales\0\0", 11)));
  EXPECT_FALSE(reg.KeyExists(RegRoot::CurrentUser, "Software\\ODBC\\ODBC.INI\\Sales", RegView::Default));
  EXPECT_TRUE(reg.KeyExists(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBC.INI\\Sales", RegView::Default));
}

}  // namespace
}  // namespace qv::platform::sim
