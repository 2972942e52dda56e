/*
 * Tests drive the native engine's worker through the fixture's Run, which takes a change kind by
 * name and its record fields (and, for DELAYEDINSTALL, a spool and its weight), then check what
 * the simulated machine, the variable store, the trace and the uninstall log hold afterwards.
 * Fault rules on the simulated platform and queued message box answers stand in for failing
 * writes, locked files and the user's choices. Table-driven tests reset what a case leaves behind
 * (a value, the trace file, the cancel flag, the target files) so that each case starts from the
 * same state. The rollback and uninstall tests first run ordinary changes so that ROLLBACK and
 * UNINSTALL have logged entries to replay.
 */
#include "engine/native_thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "common/comma_text.h"
#include "engine/native_runner.h"
#include "engine/reverse_actions.h"
#include "script/progress_protocol.h"
#include "services/registry_access.h"
#include "engine/native_thread_test_support.h"
#include "support/command_fixture.h"
#include "support/run_trace.h"

namespace qv::engine {
namespace {

using platform::RegRoot;
using platform::sim::FaultOp;
using platform::sim::FaultRule;

// Root "2" writes under HKEY_LOCAL_MACHINE, as Value reads it back there, while root "1" in the
// later tests lands in HKEY_CURRENT_USER.
TEST_F(NativeThreadTest, WritesEachTypeOfRegistryValue) {
  struct Case {
    const char* type;
    const char* data;
    // String types are stored with their terminating NUL, so "hello" becomes six bytes.
    std::string stored;  // raw bytes, or a DWORD as decimal
  };
  // INTEGER "-1" is stored as the 32-bit pattern read unsigned, 4294967295. BINARY takes hex
  // pairs, so "00ff10" gives three bytes. APPEND to a value that is not there yet gives a
  // one-string list: "one", its NUL, and the list's closing NUL.
  const Case cases[] = {
      {"STRING", "hello", std::string("hello\0", 6)},
      {"EXPANDSTRING", "%TEMP%", std::string("%TEMP%\0", 7)},
      {"INTEGER", "42", "42"},
      {"INTEGER", "-1", "4294967295"},
      {"BINARY", "00ff10", std::string("\0\xff\x10", 3)},
      {"APPEND", "one", std::string("one\0\0", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.data);
    EXPECT_EQ(Run("Write Registry", {"FALSE", "2", "SOFTWARE\\Test", "V", c.data, c.type}).Result(), 1);
    EXPECT_EQ(Value(RegRoot::LocalMachine, "SOFTWARE\\Test", "V"), c.stored);
    // Deleting the value after each case means APPEND finds no earlier data under the same name.
    f.Machine().Reg().DeleteValue(RegRoot::LocalMachine, "SOFTWARE\\Test", "V", platform::RegView::Default);
  }
}

// The new string goes at the end or the front of the list and the list stays whole.
TEST_F(NativeThreadTest, AppendAndPrependKeepEveryString) {
  Run("Write Registry", {"FALSE", "1", "K", "L", "b", "APPEND"});
  Run("Write Registry", {"FALSE", "1", "K", "L", "c", "APPEND"});
  Run("Write Registry", {"FALSE", "1", "K", "L", "a", "PREPEND"});
  // Each string keeps its own NUL and the list ends with one more, so three strings take 7 bytes.
  // PREPEND put "a" ahead of the two appended strings.
  EXPECT_EQ(Value(RegRoot::CurrentUser, "K", "L"), std::string("a\0b\0c\0\0", 7));
}

TEST_F(NativeThreadTest, AChangeIsFramedInTheTrace) {
  Run("Write Registry", {"FALSE", "1", "Software\\A", "Name", "Data", "STRING"});
  // The run's frame is indented six spaces and the change's frame eight. The record line joins the
  // key path and the name with a backslash but puts the data right after the name, with no
  // separator.
  EXPECT_NE(Trace().find("      <NATIVE INSTALL>\r\n        <Write Registry>\r\n"
                         "        < HKEY_CURRENT_USER\\Software\\A\\NameData >\r\n"
                         "        </Write Registry>\r\n      </NATIVE INSTALL>\r\n"),
            std::string::npos)
      << Trace();
  EXPECT_EQ(f.store.Get("NATIVE_PROGRESS"), "512");
  // The progress text, unlike the trace line, also puts a backslash between the name and the data.
  EXPECT_EQ(f.store.Get("KORV_thProgressText"), "HKEY_CURRENT_USER\\Software\\A\\Name\\Data");
}

// Under IGNORE the failed change still gets its closing line, the run reports 1 and the cancel
// flag is not touched. Under ABORT the closing line is left out, the run reports 0 and
// KORV_IsCancelled becomes TRUE.
TEST_F(NativeThreadTest, ErrorsFollowNativeError) {
  struct Case {
    const char* mode;
    int result;
    bool closingLine;
    const char* cancelled;
  };
  const Case cases[] = {
      {"IGNORE", 1, true, ""},
      {"ABORT", 0, false, "TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    f.store.SetVariable("NATIVE_ERROR", c.mode, "test");
    // Clearing the cancel flag and the trace file keeps one case's outcome from showing in the
    // next case's checks.
    f.store.SetVariable("KORV_IsCancelled", "", "test");
    f.Machine().Files().RemoveFile("C:\\trace.log");
    // Not a decimal number.
    EXPECT_EQ(Run("Write Registry", {"FALSE", "1", "K", "N", "12a", "INTEGER"}).Result(), c.result);
    const std::string trace = Trace();
    EXPECT_NE(trace.find("        <NATIVE ERROR>\r\n          < " + f.Machine().ErrorText(1700)), std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("</Write Registry>") != std::string::npos, c.closingLine) << trace;
    EXPECT_EQ(f.store.Get("KORV_IsCancelled"), c.cancelled);
    // In both modes the bad INTEGER is never written.
    EXPECT_EQ(Value(RegRoot::CurrentUser, "K", "N"), "<none>");
  }
}

TEST_F(NativeThreadTest, TheUserAnswersAnError) {
  // With silent off, the error is put to the user as a question instead of being settled by
  // NATIVE_ERROR alone.
  silent = false;
  // Times(1) fails only the first write, so the retry that the Yes answer asks for succeeds.
  f.Machine().Faults().Add(FaultRule::On(FaultOp::RegWrite, "HKCU\\Locked*", platform::kErrorAccessDenied).Times(1));
  // Yes retries (and the second try works).
  f.Machine().SimUi().AnswerMessageBox(platform::mb::kIdYes);
  EXPECT_EQ(Run("Write Registry", {"FALSE", "1", "Locked", "N", "x", "STRING"}).Result(), 1);
  EXPECT_EQ(Value(RegRoot::CurrentUser, "Locked", "N"), std::string("x\0", 2));
  // Cancel aborts.
  f.Machine().Faults().Add(FaultRule::On(FaultOp::RegWrite, "HKCU\\Locked*", platform::kErrorAccessDenied).Times(1));
  f.Machine().SimUi().AnswerMessageBox(platform::mb::kIdCancel);
  // Cancel ends the change as aborted: result 0 and the run marked as cancelled.
  EXPECT_EQ(Run("Write Registry", {"FALSE", "1", "Locked", "M", "x", "STRING"}).Result(), 0);
  EXPECT_EQ(f.store.Get("KORV_IsCancelled"), "TRUE");
}

TEST_F(NativeThreadTest, AnUnknownValueTypeIsNamed) {
  // IGNORE lets the run go on after the unknown type, so the message naming it can be read from
  // the trace.
  f.store.SetVariable("NATIVE_ERROR", "IGNORE", "test");
  Run("Write Registry", {"FALSE", "1", "K", "N", "x", "QWORD"});
  EXPECT_NE(Trace().find("The registry value type \"QWORD\" is unknown."), std::string::npos) << Trace();
}

TEST_F(NativeThreadTest, CopiesAndMovesMatchingFilesWithTheirFolders) {
  PutFile("C:\\Src\\a.txt", "A");
  PutFile("C:\\Src\\b.dat", "B");
  f.Machine().Files().CreateFolder("C:\\Src\\Sub");
  PutFile("C:\\Src\\Sub\\c.txt", "C");
  // This run copies: the sources stay, and the matching file in Sub is placed in a Sub folder
  // under the target. The mask leaves b.dat out.
  EXPECT_EQ(Run("Copy/Move Local Files", {"C:\\Src", "*.txt", "C:\\Dst", "TRUE", "TRUE", ""}).Result(), 1);
  EXPECT_EQ(ReadFile("C:\\Dst\\a.txt"), "A");
  EXPECT_EQ(ReadFile("C:\\Dst\\Sub\\c.txt"), "C");
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\Dst\\b.dat"));
  EXPECT_TRUE(f.Machine().Files().FileExists("C:\\Src\\a.txt"));
  // A move with a new name (a mask with wildcards keeps the names).
  EXPECT_EQ(Run("Copy/Move Local Files", {"C:\\Src", "b.dat", "C:\\Dst", "FALSE", "FALSE", "renamed.dat"}).Result(), 1);
  // The second run moves: the source is gone, and the trace line shows the source and the new
  // name.
  EXPECT_EQ(ReadFile("C:\\Dst\\renamed.dat"), "B");
  EXPECT_FALSE(f.Machine().Files().FileExists("C:\\Src\\b.dat"));
  EXPECT_NE(Trace().find("        < C:\\Src\\b.dat -> C:\\Dst\\renamed.dat >"), std::string::npos) << Trace();
}

TEST_F(NativeThreadTest, TheOverwriteDecision) {
  struct Case {
    const char* mode;
    const char* older;
    // A sourceAge of 1 makes the source newer than the target and 20 makes it older.
    int sourceAge;  // hours; the target is 10 hours old
    bool replaced;
  };
  // ALWAYS still skips an older source unless NATIVE_OVERWRITE_OLDER is TRUE. NEVER keeps the
  // target even against a newer source. PROMPT asks only when the source is newer.
  const Case cases[] = {
      {"ALWAYS", "", 1, true},      // newer source
      {"ALWAYS", "", 20, false},    // older source, older not allowed: skipped without asking
      {"ALWAYS", "TRUE", 20, true},
      {"NEVER", "TRUE", 1, false},
      {"PROMPT", "", 20, false},    // the target is newer: skipped without asking
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.older + " " + std::to_string(c.sourceAge));
    // Both files are written again in every case, so a replacement made by one case does not carry
    // into the next.
    PutFile("C:\\Src\\f.txt", "new");
    PutFile("C:\\Dst\\f.txt", "old");
    SetAge("C:\\Src\\f.txt", c.sourceAge);
    SetAge("C:\\Dst\\f.txt", 10);
    f.store.SetVariable("NATIVE_OVERWRITE", c.mode, "test");
    f.store.SetVariable("NATIVE_OVERWRITE_OLDER", c.older, "test");
    EXPECT_EQ(Run("Copy/Move Local Files", {"C:\\Src", "f.txt", "C:\\Dst", "TRUE", "FALSE", ""}).Result(), 1);
    EXPECT_EQ(ReadFile("C:\\Dst\\f.txt"), c.replaced ? "new" : "old");
    EXPECT_EQ(f.Machine().SimUi().PendingAnswers(), 0u);
  }
}

// The targets of one copy are known from one reading of each target folder; a file that
// is there under another spelling, or in a subfolder, is still found and kept.
TEST_F(NativeThreadTest, ACopyIntoAFolderWithFilesKeepsTheOnesThere) {
  PutFile("C:\\Src\\a.txt", "new a");
  PutFile("C:\\Src\\b.txt", "new b");
  PutFile("C:\\Src\\Sub\\c.txt", "new c");
  PutFile("C:\\Src\\Sub\\d.txt", "new d");
  // B.TXT is matched to b.txt regardless of case, so NEVER keeps it instead of adding a second
  // file.
  PutFile("C:\\Dst\\B.TXT", "old b");
  PutFile("C:\\Dst\\Sub\\c.txt", "old c");
  f.store.SetVariable("NATIVE_OVERWRITE", "NEVER", "test");
  EXPECT_EQ(Run("Copy/Move Local Files", {"C:\\Src", "*.txt", "C:\\Dst", "TRUE", "TRUE", ""}).Result(), 1);
  EXPECT_EQ(ReadFile("C:\\Dst\\a.txt"), "new a");
  EXPECT_EQ(ReadFile("C:\\Dst\\B.TXT"), "old b");
  EXPECT_EQ(ReadFile("C:\\Dst\\Sub\\c.txt"), "old c");
  EXPECT_EQ(ReadFile("C:\\Dst\\Sub\\d.txt"), "new d");
  // Only the files placed have an uninstall entry.
  EXPECT_EQ(log.Pending().size(), 2u);
}

TEST_F(NativeThreadTest, ANewerSourceIsAskedAboutWithBothVersionsAndDates) {
  PutFile("C:\\Src\\f.txt", "new");
  PutFile("C:\\Dst\\f.txt", "old");
  SetAge("C:\\Dst\\f.txt", 10);
  f.store.SetVariable("NATIVE_OVERWRITE", "PROMPT", "test");
  // No to all: skipped, and later conflicts are not asked about.
  f.Machine().SimUi().AnswerMessageBox(int(platform::PromptAnswer::NoToAll));
  Run("Copy/Move Local Files", {"C:\\Src", "f.txt", "C:\\Dst", "TRUE", "FALSE", ""});
  EXPECT_EQ(ReadFile("C:\\Dst\\f.txt"), "old");
  EXPECT_EQ(f.store.Get("NATIVE_OVERWRITE"), "NEVER");
  const auto asked = f.Machine().SimUi().Log();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().caption, "Overwrite");
  // The question names the target and then its version and date. A file without version data shows
  // the placeholder text.
  EXPECT_NE(asked.back().text.find("C:\\Dst\\f.txt\r\n\r\nOld file version: <no version information>\r\nOld file date: "),
            std::string::npos)
      << asked.back().text;
  EXPECT_NE(asked.back().text.find("Would you like to overwrite this file?"), std::string::npos);
}

TEST_F(NativeThreadTest, ALockedTargetWaitsForTheRestart) {
  PutFile("C:\\Src\\f.dll", "new");
  PutFile("C:\\Dst\\f.dll", "old");
  SetAge("C:\\Dst\\f.dll", 10);
  f.store.SetVariable("NATIVE_OVERWRITE", "ALWAYS", "test");
  // The lock makes the direct copy impossible, yet the run still reports 1 instead of a failure.
  f.Machine().Faults().Add(FaultRule::LockedFile("C:\\Dst\\f.dll*"));
  EXPECT_EQ(Run("Copy/Move Local Files", {"C:\\Src", "f.dll", "C:\\Dst", "TRUE", "FALSE", ""}).Result(), 1);
  // The new version waits in the engine cache folder under the first name that is free there, and
  // a restart operation is registered from that copy to the target.
  EXPECT_EQ(ReadFile("C:\\Cache\\move.0"), "new");
  EXPECT_TRUE(shared.rebootNeeded);
  std::vector<platform::PendingFileOperation> pending;
  f.Machine().Reboot().PendingOperations(pending);
  EXPECT_NE(std::find(pending.begin(), pending.end(),
                      platform::PendingFileOperation{"C:\\Cache\\move.0", "C:\\Dst\\f.dll", true}),
            pending.end());
}

TEST_F(NativeThreadTest, SetEnvironmentJoinsOrReplaces) {
  struct Case {
    const char* position;
    const char* result;
  };
  // Position "0" puts the value in front, "1" after the old value and "2" replaces it. No
  // separator is added, so the value for "0" brings its own semicolon and "1" runs the two paths
  // together.
  const Case cases[] = {{"0", "C:\\New;C:\\Old"}, {"1", "C:\\OldC:\\New"}, {"2", "C:\\New"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    services::RegistryAccess access(f.Machine().Reg(), f.run.registryView);
    // PATH is rewritten before each case so that every case starts from the same old value.
    access.WriteExpandString(RegRoot::CurrentUser, "Environment", "PATH", "C:\\Old");
    const std::string value = c.position == std::string("0") ? "C:\\New;" : "C:\\New";
    Run("Set Environment", {"PATH", value, "0", c.position, "TRUE", "FALSE"});
    std::string now;
    EXPECT_TRUE(access.ReadExpandString(RegRoot::CurrentUser, "Environment", "PATH", now));
    EXPECT_EQ(now, c.result);
  }
}

TEST_F(NativeThreadTest, EditIniFileOperations) {
  struct Case {
    const char* operation;
    const char* old;  // nullptr: no such key
    const char* value;
    const char* result;  // nullptr: the key is gone
  };
  // Operation 0 writes, 1 writes only when the key is absent, 2 deletes the key, and 3 puts the
  // value at the front of the comma list. Operation 4 removes the list item only on an exact match
  // ("bb" stays), and removing the last item deletes the key.
  const Case cases[] = {
      {"0", "x", "y", "y"},
      {"1", "x", "y", "x"},
      {"1", nullptr, "y", "y"},
      {"2", "x", "", nullptr},
      {"3", "b, c", "a", "a, b, c"},
      {"3", nullptr, "a", "a"},
      {"4", "a, b, c", "b", "a, c"},
      {"4", "a, bb, c", "b", "a, bb, c"},
      {"4", "b", "b", nullptr},
  };
  auto& files = f.Machine().Files();
  files.CreateFolder("C:\\App");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + (c.old ? c.old : "-") + " " + c.value);
    files.RemoveFile("C:\\App\\app.ini");
    if (c.old) files.SetProfileString("C:\\App\\app.ini", "S", "K", c.old);
    EXPECT_EQ(Run("Edit INI File", {"C:\\App\\app.ini", "S", "K", c.value, c.operation}).Result(), 1);
    const std::string now = files.ProfileString("C:\\App\\app.ini", "S", "K", 1024);
    // A key that is gone is checked in the file's text, since reading it back cannot tell an
    // absent key from an empty one.
    if (c.result)
      EXPECT_EQ(now, c.result);
    else
      EXPECT_EQ(ReadFile("C:\\App\\app.ini").find("K="), std::string::npos);
  }
}

TEST_F(NativeThreadTest, TheSpoolRunsInOrderAgainstItsWeight) {
  // Each entry carries its change kind, the line it came from, its comma-text record and the
  // platform it was queued for, and the entries run in this order.
  std::vector<SpoolEntry> spool = {
      {&change::kCreateFolder, 3, text::ToCommaText({"C:\\App"}), "Win32"},
      {&change::kWriteRegistry, 4, text::ToCommaText({"FALSE", "1", "App", "Folder", "C:\\App", "STRING"}), "Win32"},
  };
  EXPECT_EQ(Run("DELAYEDINSTALL", {}, spool, 1536).Result(), 1);
  EXPECT_TRUE(f.Machine().Files().FolderExists("C:\\App"));
  // The spool's weight, not the shared maximum, is the wizard's maximum, and progress reaches
  // exactly that weight when the spool ends.
  EXPECT_EQ(f.store.Get("KORV_thMax"), "1536");
  EXPECT_EQ(f.store.Get("NATIVE_PROGRESS"), "1536");
  // Once the spool is done, the shared maximum reads 1000000, not the spool's weight.
  EXPECT_EQ(shared.progressMaximum, 1000000u);
  EXPECT_NE(Trace().find("      </NATIVE DELAYEDINSTALL>"), std::string::npos);
}

TEST_F(NativeThreadTest, AStopEndsTheSpoolWithoutItsClosingLine) {
  // A stop requested before the spool starts makes the run report 0 without its closing line. The
  // shared maximum is still left at 1000000.
  worker.stop = true;
  std::vector<SpoolEntry> spool = {{&change::kCreateFolder, 3, text::ToCommaText({"C:\\App"}), "Win32"}};
  EXPECT_EQ(Run("DELAYEDINSTALL", {}, spool, 1024).Result(), 0);
  EXPECT_EQ(Trace().find("</NATIVE DELAYEDINSTALL>"), std::string::npos);
  EXPECT_EQ(shared.progressMaximum, 1000000u);
}

TEST_F(NativeThreadTest, FileTypesAndShortcuts) {
  // The fields give the file type's name, its description, the icon file and the icon index, the
  // extensions as a comma list, and the verbs as comma text of each verb's name and parameters.
  EXPECT_EQ(Run("Create File Type",
                {"Qv.Photo", "C:\\App\\viewer.exe", "Photo", "C:\\App\\viewer.exe", "1", ".qvp,.qvq",
                 text::ToCommaText({text::ToCommaText({"open", "\"%1\""})})})
                .Result(),
            1);
  EXPECT_EQ(Value(RegRoot::ClassesRoot, "Qv.Photo", ""), std::string("Photo\0", 6));
  // The icon is stored as the file, a comma and the index.
  EXPECT_EQ(Value(RegRoot::ClassesRoot, "Qv.Photo\\DefaultIcon", ""), std::string("C:\\App\\viewer.exe,1\0", 20));
  EXPECT_EQ(Value(RegRoot::ClassesRoot, ".qvq", ""), std::string("Qv.Photo\0", 9));
  // The command quotes the program path and then appends the verb's parameters.
  EXPECT_EQ(Value(RegRoot::ClassesRoot, "Qv.Photo\\Shell\\open\\Command", ""),
            std::string("\"C:\\App\\viewer.exe\" \"%1\"\0", 25));

  EXPECT_EQ(Run("Create Shortcut", {"Viewer", "Views photos", "C:\\Menu\\Photo", "C:\\App\\viewer.exe", "-x", "C:\\App",
                                    "", "", "1"})
                .Result(),
            1);
  platform::ShellLink link;
  ASSERT_EQ(f.Machine().ShellOps().LoadShortcut("C:\\Menu\\Photo\\Viewer.lnk", link), platform::kSuccess);
  EXPECT_EQ(link.target, "C:\\App\\viewer.exe");
  // The working folder is given a trailing backslash, and a show field of "1" gives a maximized
  // window.
  EXPECT_EQ(link.workingFolder, "C:\\App\\");
  EXPECT_EQ(link.showCommand, platform::show_command::kMaximized);
}

// What a change that was aborted, or that completed, leaves is taken back by the rollback
// of the run: also a change that failed halfway (keys or folders made before the write
// that failed, a shortcut file the failed save left), a list entry replayed from memory,
// a new INI file, a new environment variable a change appended to, a data source the
// ODBC installer left half made, and a moved file.
TEST_F(NativeThreadTest, ARollbackLeavesTheMachineAsItWas) {
  struct Case {
    const char* name;
    std::string kind;
    std::vector<std::string> record;
    std::optional<FaultRule> fault;
    std::function<bool()> restored;
  };
  auto& files = f.Machine().Files();
  services::RegistryAccess reg(f.Machine().Reg(), platform::RegView::Default);
  PutFile("C:\\Src\\mine.dat", "the user's");
  PutFile("C:\\Src\\list.ini", "[S]\r\nK=a, b\r\n");
  // The ODBC driver "Text" and the ODBC.INI key already exist, so the rollback of the data source
  // case must leave them in place and take back only "Half".
  f.Machine().Reg().CreateKey(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\Text", platform::RegView::Default);
  reg.WriteString(RegRoot::LocalMachine, "SOFTWARE\\ODBC\\ODBCINST.INI\\Text", "Driver", "C:\\text.dll");
  f.Machine().Reg().CreateKey(RegRoot::CurrentUser, "Software\\ODBC\\ODBC.INI", platform::RegView::Default);
  const Case cases[] = {
      {"a value write that fails after its keys were made", "Write Registry",
       {"FALSE", "1", "Software\\New\\Deep", "N", "x", "STRING"},
       FaultRule::On(FaultOp::RegWrite, "HKCU\\Software\\New\\Deep\\N", platform::kErrorAccessDenied),
       [&] { return !reg.KeyExists(RegRoot::CurrentUser, "Software\\New"); }},
      {"a folder tree that fails halfway", "Create Folder", {"C:\\Tree\\A\\B"},
       FaultRule::On(FaultOp::CreateFolder, "C:\\Tree\\A\\B", platform::kErrorAccessDenied),
       [&] { return !files.FolderExists("C:\\Tree"); }},
      {"a shortcut whose save fails", "Create Shortcut",
       {"Link", "", "C:\\Src", "C:\\Src\\mine.dat", "", "", "", "", "0"},
       FaultRule::On(FaultOp::Write, "C:\\Src\\Link.lnk", platform::kErrorDiskFull),
       [&] { return !files.FileExists("C:\\Src\\Link.lnk"); }},
      {"a new variable appended to", "Set Environment", {"QV_NEW", "C:\\Tail", "0", "1", "TRUE", "FALSE"}, {},
       [&] { return !reg.ValueExists(RegRoot::CurrentUser, "Environment", "QV_NEW"); }},
      {"a value added to an INI list", "Edit INI File", {"C:\\Src\\list.ini", "S", "K", "c", "3"}, {},
       [&] { return ReadFile("C:\\Src\\list.ini") == "[S]\r\nK=a, b\r\n"; }},
      {"a new INI file", "Edit INI File", {"C:\\Src\\new.ini", "S", "K", "v", "0"}, {},
       [&] { return !files.FileExists("C:\\Src\\new.ini"); }},
      {"a data source the installer left half made", "Create ODBC DSN", {"Half", "Text", "FALSE", "Dir=C:\\Data"},
       FaultRule::On(FaultOp::RegWrite, "HKCU\\Software\\ODBC\\ODBC.INI\\Half\\Dir", platform::kErrorAccessDenied),
       [&] { return !reg.KeyExists(RegRoot::CurrentUser, "Software\\ODBC\\ODBC.INI\\Half"); }},
      {"a moved file", "Copy/Move Local Files", {"C:\\Src", "mine.dat", "C:\\Moved", "FALSE", "FALSE", ""}, {},
       [&] { return ReadFile("C:\\Src\\mine.dat") == "the user's" && !files.FolderExists("C:\\Moved"); }},
  };
  // ABORT makes each faulting change end aborted. The cases without a fault complete, and their
  // changes are taken back all the same.
  f.store.SetVariable("NATIVE_ERROR", "ABORT", "test");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults are cleared first so that a rule one case left unused cannot hit the next one.
    f.Machine().Faults().Clear();
    if (c.fault) f.Machine().Faults().Add(FaultRule(*c.fault).Times(1));
    Run(c.kind, c.record);
    // The cancel flag the aborted change set is cleared so that the ROLLBACK run starts without
    // it.
    f.store.SetVariable("KORV_IsCancelled", "", "test");
    EXPECT_EQ(Run("ROLLBACK", {}).Result(), 1);
    EXPECT_TRUE(c.restored()) << Trace();
    // After a rollback the uninstall log holds no entries that still wait to be replayed.
    EXPECT_TRUE(log.Pending().empty());
  }
}

// An uninstall moves a file home only while its folder is still there (a move out of a
// temporary folder that is gone by then deletes it like a copied file).
TEST_F(NativeThreadTest, AnUninstallMovesAFileBackOnlyIntoItsOwnFolder) {
  auto& files = f.Machine().Files();
  // NATIVE_LOGGING names the base of the log files, and an empty file is made for every extension
  // in kLogFileExtensions.
  f.store.SetVariable("NATIVE_LOGGING", "C:\\Logs\\app", "test");
  files.CreateFolder("C:\\Logs");
  for (const char* extension : kLogFileExtensions) PutFile(std::string("C:\\Logs\\app") + extension, "");
  PutFile("C:\\Temp1\\a.dat", "A");
  PutFile("C:\\Src\\b.dat", "B");
  Run("Copy/Move Local Files", {"C:\\Temp1", "a.dat", "C:\\App", "FALSE", "FALSE", ""});
  Run("Copy/Move Local Files", {"C:\\Src", "b.dat", "C:\\App", "FALSE", "FALSE", ""});
  // With C:\Temp1 gone, a.dat is deleted instead of moved back, and the folder is not made again.
  files.RemoveFolder("C:\\Temp1");
  EXPECT_EQ(Run("UNINSTALL", {}).Result(), 1);
  EXPECT_FALSE(files.FolderExists("C:\\Temp1"));
  EXPECT_FALSE(files.FileExists("C:\\App\\a.dat"));
  EXPECT_EQ(ReadFile("C:\\Src\\b.dat"), "B");
  // b.dat goes back into C:\Src, whose folder is still there, and C:\App, emptied by both entries,
  // is removed.
  EXPECT_FALSE(files.FolderExists("C:\\App"));
}

}  // namespace
}  // namespace qv::engine
