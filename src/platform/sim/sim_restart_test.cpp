/*
 * Tests the simulated restart on three profiles: NT, where pending operations are kept in the
 * Session Manager's registry value; a standard user of Windows 7, who may not schedule operations
 * but may request a restart; and Windows 98, where they go to wininit.ini with short names. Each
 * test builds a SimPlatform in a temporary folder, schedules operations through the Restart
 * interface, and then calls RestartMachine to check the files and the store left behind.
 */
#include "platform/sim/sim_restart.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

// The registry key read directly to check the raw value that scheduling wrote.
constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// Returns "<missing>" when the file cannot be read, so a vanished file compares as a plain string.
std::string Read(SimPlatform& sim, const std::string& path) {
  std::string bytes;
  return sim.Files().ReadWholeFile(path, bytes) == kSuccess ? bytes : "<missing>";
}

TEST(SimRestart, NtKeepsPendingOperationsInTheSessionManagerAndCarriesThemOutAtTheRestart) {
  testing::TempRoot root;
  SimPlatform sim(root.Path());
  FileSystem& files = sim.Files();
  files.CreateFolderTree("C:\\App");
  files.CreateFolderTree("C:\\Cache");
  files.WriteWholeFile("C:\\App\\lib.dll", "old, locked");
  files.WriteWholeFile("C:\\App\\lib.dll.0", "renamed aside");
  files.WriteWholeFile("C:\\Cache\\move.0", "new");

  Restart& restart = sim.Reboot();
  ASSERT_EQ(restart.DeleteAtRestart("C:\\App\\lib.dll.0"), kSuccess);
  ASSERT_EQ(restart.MoveAtRestart("C:\\Cache\\move.0", "C:\\App\\lib.dll"), kSuccess);

  RegValue value;
  ASSERT_EQ(sim.Reg().ReadValue(RegRoot::LocalMachine, kSessionManager, "PendingFileRenameOperations", value,
                                RegView::Default),
            kSuccess);
  EXPECT_EQ(value.type, regtype::kMultiSz);
  const char kExpected[] = "\\??\\C:\\App\\lib.dll.0\0\0\\??\\C:\\Cache\\move.0\0!\\??\\C:\\App\\lib.dll\0";
  EXPECT_EQ(value.data, std::string(kExpected, sizeof kExpected));
  std::vector<PendingFileOperation> pending;
  ASSERT_EQ(restart.PendingOperations(pending), kSuccess);
  // Read back as plain full paths, with the prefixes removed.
  EXPECT_EQ(pending, (std::vector<PendingFileOperation>{{"C:\\App\\lib.dll.0", "", false},
                                                        {"C:\\Cache\\move.0", "C:\\App\\lib.dll", true}}));

  // A file that is gone by then is skipped.
  ASSERT_EQ(restart.DeleteAtRestart("C:\\App\\none.dll"), kSuccess);
  // Only the delete of the missing file fails, and it is the single entry returned.
  EXPECT_EQ(sim.SimReboot().RestartMachine(), (std::vector<PendingFileOperation>{{"C:\\App\\none.dll", "", false}}));
  // The move replaced the existing lib.dll because moves are scheduled with replace set.
  EXPECT_EQ(Read(sim, "C:\\App\\lib.dll"), "new");
  EXPECT_FALSE(files.FileExists("C:\\App\\lib.dll.0"));
  EXPECT_FALSE(files.FileExists("C:\\Cache\\move.0"));
  EXPECT_EQ(restart.PendingOperations(pending), kSuccess);
  EXPECT_TRUE(pending.empty());
}

TEST(SimRestart, OnlyAnElevatedAdministratorMaySchedule) {
  testing::TempRoot root;
  // A standard user on 64-bit Windows 7 SP1.
  SimPlatform sim(root.Path(), profiles::Windows7Sp1(Bits::k64, Account::kStandardUser));
  sim.Files().WriteWholeFile(sim.Env().TempFolder() + "x.tmp", "x");
  // The user cannot write the machine's registry, so scheduling is refused with access denied.
  EXPECT_EQ(sim.Reboot().DeleteAtRestart(sim.Env().TempFolder() + "x.tmp"), kErrorAccessDenied);
  // A workstation user may still ask for the restart.
  EXPECT_EQ(sim.Reboot().RequestRestart(), kSuccess);
  EXPECT_EQ(sim.SimReboot().RestartRequests(), 1u);
}

TEST(SimRestart, Windows9xWritesShortNamesToWininitAndRenamesItAfterTheRestart) {
  testing::TempRoot root;
  SimPlatform sim(root.Path(), profiles::Windows98());
  FileSystem& files = sim.Files();
  files.CreateFolderTree("C:\\Program Files\\My Application");
  files.WriteWholeFile("C:\\Program Files\\My Application\\library.dll", "old");
  files.WriteWholeFile("C:\\WINDOWS\\TEMP\\move.0", "new");
  files.WriteWholeFile("C:\\WINDOWS\\TEMP\\junk.tmp", "junk");
  // An INI file with another section already present, which must be kept when the [rename] section
  // is added.
  files.WriteWholeFile("C:\\WINDOWS\\WININIT.INI", "[Other]\r\nA=1\r\n");

  ASSERT_EQ(sim.Reboot().MoveAtRestart("C:\\WINDOWS\\TEMP\\move.0", "C:\\Program Files\\My Application\\library.dll"),
            kSuccess);
  ASSERT_EQ(sim.Reboot().DeleteAtRestart("C:\\WINDOWS\\TEMP\\junk.tmp"), kSuccess);
  // Each line is target=source with the folder names shortened; a delete uses NUL as its target.
  EXPECT_EQ(Read(sim, "C:\\WINDOWS\\WININIT.INI"),
            "[Other]\r\nA=1\r\n[rename]\r\nC:\\PROGRA~1\\MYAPPL~1\\library.dll=C:\\WINDOWS\\TEMP\\move.0\r\n"
            "NUL=C:\\WINDOWS\\TEMP\\junk.tmp\r\n");

  sim.SimReboot().RestartMachine();
  EXPECT_EQ(Read(sim, "C:\\Program Files\\My Application\\library.dll"), "new");
  EXPECT_FALSE(files.FileExists("C:\\WINDOWS\\TEMP\\junk.tmp"));
  // After the restart wininit.ini is gone and its contents survive only as WININIT.BAK.
  EXPECT_FALSE(files.FileExists("C:\\WINDOWS\\WININIT.INI"));
  EXPECT_TRUE(files.FileExists("C:\\WINDOWS\\WININIT.BAK"));
}

// A source that is there but whose short name the system cannot give is refused: a line
// without its source would rename nothing at the restart.
TEST(SimRestart, Windows9xRefusesASourceWithoutItsShortName) {
  testing::TempRoot root;
  SimPlatform sim(root.Path(), profiles::Windows98());
  sim.Files().WriteWholeFile("C:\\WINDOWS\\TEMP\\move.0", "new");
  // The existence check passes; the short-name look-up after it fails.
  sim.Faults().Add(FaultRule::On(FaultOp::Query, "C:\\WINDOWS\\TEMP\\move.0", kErrorAccessDenied).Skip(1).Times(1));
  EXPECT_EQ(sim.Reboot().DeleteAtRestart("C:\\WINDOWS\\TEMP\\move.0"), kErrorFileNotFound);
  // The refused operation leaves no INI file behind.
  EXPECT_EQ(Read(sim, "C:\\WINDOWS\\WININIT.INI"), "<missing>");
}

}  // namespace
}  // namespace qv::platform::sim
