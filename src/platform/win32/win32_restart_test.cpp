/*
 * Exercises Win32Restart against the real registry: it schedules a deletion and a move in a
 * scratch folder, then reads back the session manager's pending-rename value both raw and through
 * PendingOperations. The fixture saves the value beforehand and writes it back afterwards, or
 * deletes it if it was absent, so the scheduled operations are undone.
 */
#include "platform/win32/win32_restart.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "common/text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_scratch_folder.h"

namespace qv::platform::win32 {
namespace {

// Key under HKEY_LOCAL_MACHINE whose value holds the operations scheduled for restart.
constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPendingValue = "PendingFileRenameOperations";

// The real value, put back as it was when the test ends (nothing restarts here).
class Win32RestartTest : public ::testing::Test {
 protected:
  // had_ is true only if the value could be read; a failed read is treated as absent.
  Win32RestartTest() {
    had_ = platform_.Reg().ReadValue(RegRoot::LocalMachine, kSessionManager, kPendingValue, saved_, RegView::Default) ==
           kSuccess;
  }
  ~Win32RestartTest() override {
    // Runs even when an assertion failed, because the fixture is destroyed after every test.
    if (had_)
      platform_.Reg().WriteValue(RegRoot::LocalMachine, kSessionManager, kPendingValue, saved_, RegView::Default);
    else
      platform_.Reg().DeleteValue(RegRoot::LocalMachine, kSessionManager, kPendingValue, RegView::Default);
  }

  // platform_ must come before scratch_, since members are built in declaration order and scratch_
  // is built from platform_.
  Win32Platform platform_;
  ScratchFolder scratch_{platform_};
  RegValue saved_;
  bool had_ = false;
};

TEST_F(Win32RestartTest, SchedulesMovesAndDeletesInTheSessionManagersValue) {
  const std::string locked = scratch_ / "lib.dll", aside = scratch_ / "lib.dll.0", fresh = scratch_ / "move.0";
  // All three files exist, so every scheduled operation names a real file.
  for (const auto& f : {locked, aside, fresh}) platform_.Files().WriteWholeFile(f, "x");
  Restart& restart = platform_.Reboot();
  ASSERT_EQ(restart.DeleteAtRestart(aside), kSuccess);
  ASSERT_EQ(restart.MoveAtRestart(fresh, locked), kSuccess);

  RegValue value;
  ASSERT_EQ(platform_.Reg().ReadValue(RegRoot::LocalMachine, kSessionManager, kPendingValue, value, RegView::Default),
            kSuccess);
  // The value is a multi-string of paired source and target names.
  EXPECT_EQ(value.type, regtype::kMultiSz);
  std::vector<PendingFileOperation> pending;
  ASSERT_EQ(restart.PendingOperations(pending), kSuccess);
  // Other software may already have operations scheduled, so only a lower bound on the count is
  // checked.
  ASSERT_GE(pending.size(), 2u);
  // Ours are the last two, in the order they were asked for; the files stay until then.
  const PendingFileOperation& del = pending[pending.size() - 2];
  const PendingFileOperation& move = pending.back();
  EXPECT_TRUE(text::EqualsNoCase(del.from, aside)) << del.from;
  EXPECT_TRUE(del.to.empty());
  EXPECT_TRUE(text::EqualsNoCase(move.from, fresh)) << move.from;
  EXPECT_TRUE(text::EqualsNoCase(move.to, locked)) << move.to;
  EXPECT_TRUE(move.replace);
  EXPECT_TRUE(platform_.Files().FileExists(aside));
  // The system looks for the file only when it restarts.
  EXPECT_EQ(restart.DeleteAtRestart(scratch_ / "missing.tmp"), kSuccess);
}

}  // namespace
}  // namespace qv::platform::win32
