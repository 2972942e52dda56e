/*
 * Tests of Find All Files on a simulated machine. They cover the listing order and quoting, the
 * progress variables the worker's reports set, the file system view each target platform gets, and
 * cancels with and without ABORTONERROR or a silent setup. They also test DelimitedText alone and
 * a worker that hangs in a search. The fixture builds a small tree under C:\Data, and Find runs
 * the command into FOUND. The cancel fixture freezes simulated time, so a measured wait is only
 * what the simulated machine advances.
 */
#include "system/find_all_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/command_fixture.h"

namespace qv::system {
namespace {

class FindAllFilesTest : public ::testing::Test {
 protected:
  FindAllFilesTest() {
    RegisterFindAllFiles(f.table);
    // Of the four files, only a.txt, x.txt and y.txt match *.txt; Inner and Sub2 stay empty.
    for (const char* folder : {"C:\\Data\\Sub1\\Inner", "C:\\Data\\Sub2", "C:\\Data\\With Space"})
      Files().CreateFolderTree(folder);
    for (const char* file :
         {"C:\\Data\\a.txt", "C:\\Data\\b.log", "C:\\Data\\Sub1\\x.txt", "C:\\Data\\With Space\\y.txt"})
      Files().WriteWholeFile(file, "x");
  }

  platform::sim::SimFileSystem& Files() { return f.Machine().SimFiles(); }
  std::string Find(const std::string& pattern, const char* recurse, const char* folders) {
    f.Run("Find All Files", {pattern, recurse, folders, "FOUND"});
    return f.store.Get("FOUND");
  }

  testing::CommandFixture f;
};

TEST_F(FindAllFilesTest, ListsEachSubfolderAfterItsContentsAndEmptySubfoldersToo) {
  // Each subfolder comes after its contents, and the top folder's own files come last. Folders are
  // listed whatever the mask, the empty Inner too; without recurse, only the top folder's
  // subfolders show. Entries with a blank are quoted.
  struct Case {
    const char* recurse;
    const char* folders;
    const char* expected;
  } cases[] = {
      {"TRUE", "TRUE",
       "C:\\Data\\Sub1\\Inner|C:\\Data\\Sub1\\x.txt|C:\\Data\\Sub1|C:\\Data\\Sub2|\"C:\\Data\\With Space\\y.txt\"|"
       "\"C:\\Data\\With Space\"|C:\\Data\\a.txt"},
      {"TRUE", "FALSE", "C:\\Data\\Sub1\\x.txt|\"C:\\Data\\With Space\\y.txt\"|C:\\Data\\a.txt"},
      {"FALSE", "TRUE", "C:\\Data\\Sub1|C:\\Data\\Sub2|\"C:\\Data\\With Space\"|C:\\Data\\a.txt"},
      {"FALSE", "FALSE", "C:\\Data\\a.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Find("C:\\Data\\*.txt", c.recurse, c.folders), c.expected) << c.recurse << " " << c.folders;
  // A missing folder and a mask that matches nothing both give an empty string.
  EXPECT_EQ(Find("C:\\Missing\\*.*", "TRUE", "TRUE"), "");
  EXPECT_EQ(Find("C:\\Data\\*.none", "FALSE", "FALSE"), "");
}

TEST_F(FindAllFilesTest, TheWorkerReportsFoldersAsPositionAndFilesAsText) {
  // Preset to 0, so the check below shows that the worker's reports moved it.
  f.store.Set("KORV_LastDelegateTick", "0");
  Find("C:\\Data\\*.txt", "TRUE", "FALSE");
  // Data, Sub1, Inner, Sub2, With Space.
  EXPECT_EQ(f.store.Get("KORV_thProgress"), "5");
  // The reports carry 100 as the maximum, and the last file found becomes the progress text.
  EXPECT_EQ(f.store.Get("KORV_thMax"), "100");
  EXPECT_EQ(f.store.Get("KORV_thProgressText"), "C:\\Data\\a.txt");
  EXPECT_NE(f.store.Get("KORV_LastDelegateTick"), "0");
}

TEST_F(FindAllFilesTest, TheWorkerSeesTheNativeSystemFolderForA64BitTarget) {
  // Redirection is off while writing, so the files land in the real System32 and SysWOW64, and the
  // earlier state is restored afterwards.
  const bool wasOn = Files().SetRedirection(false);
  Files().WriteWholeFile("C:\\Windows\\System32\\native.txt", "x");
  Files().WriteWholeFile("C:\\Windows\\SysWOW64\\wow.txt", "x");
  Files().SetRedirection(wasOn);
  // An x64 target sees native.txt, while a Win32 target sees the SysWOW64 file under the System32
  // name.
  f.run.targetPlatform = "x64";
  EXPECT_EQ(Find("C:\\Windows\\System32\\*.txt", "FALSE", "FALSE"), "C:\\Windows\\System32\\native.txt");
  f.run.targetPlatform = "Win32";
  EXPECT_EQ(Find("C:\\Windows\\System32\\*.txt", "FALSE", "FALSE"), "C:\\Windows\\System32\\wow.txt");
}

TEST_F(FindAllFilesTest, ACancelShowsSetupCancelledAndEitherAbortsOrMarksTheSetup) {
  // Already cancelled when the command starts. With ABORTONERROR false, the message shows once,
  // ABORTEDONERROR turns TRUE, the run goes on, and FOUND gets whatever was found.
  f.store.Set("KORV_IsCancelled", "TRUE");
  f.store.Set("ABORTONERROR", "FALSE");
  f.store.Set("ABORTEDONERROR", "FALSE");
  f.store.Set("FOUND", "before");
  Find("C:\\Data\\*.txt", "TRUE", "TRUE");
  EXPECT_EQ(f.store.Get("ABORTEDONERROR"), "TRUE");
  EXPECT_NE(f.store.Get("FOUND"), "before");  // what was found up to the cancel
  EXPECT_FALSE(f.run.leaveLoop);
  auto log = f.Machine().SimUi().Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Setup cancelled");
  EXPECT_EQ(log[0].style, platform::mb::kOk | platform::mb::kIconError);

  // Already marked: no second message.
  Find("C:\\Data\\*.txt", "TRUE", "TRUE");
  EXPECT_EQ(f.Machine().SimUi().Log().size(), 1u);

  // With ABORTONERROR the run ends here and the result stays as it was.
  f.store.Set("ABORTONERROR", "TRUE");
  // Reset, so the message shows a second time.
  f.store.Set("ABORTEDONERROR", "FALSE");
  f.store.Set("FOUND", "before");
  Find("C:\\Data\\*.txt", "TRUE", "TRUE");
  EXPECT_TRUE(f.run.leaveLoop);
  EXPECT_EQ(f.store.Get("FOUND"), "before");
  EXPECT_EQ(f.Machine().SimUi().Log().size(), 2u);
}

TEST_F(FindAllFilesTest, ASilentSetupShowsNoMessage) {
  // /s makes the setup silent: the cancel is still marked, but no message box appears.
  f.SetCommandLine("/s");
  f.store.Set("KORV_IsCancelled", "TRUE");
  f.store.Set("ABORTONERROR", "FALSE");
  Find("C:\\Data\\*.txt", "TRUE", "TRUE");
  EXPECT_TRUE(f.Machine().SimUi().Log().empty());
  EXPECT_EQ(f.store.Get("ABORTEDONERROR"), "TRUE");
}

TEST(DelimitedTextTest, QuotesWhatWouldBreakTheList) {
  // A lone empty entry is quoted so the list differs from an empty list, but an empty entry among
  // others stays bare; a high byte is not quoted.
  struct Case {
    std::vector<std::string> entries;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a||b"},
      {{"C:\\a b"}, "\"C:\\a b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"x|y", "tab\tz"}, "\"x|y\"|\"tab\tz\""},
      {{"caf\xE9"}, "caf\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(DelimitedText(c.entries), c.expected) << c.expected;
}

class FindAllFilesCancelTest : public FindAllFilesTest {
 protected:
  FindAllFilesCancelTest() {
    Files().CreateFolderTree("C:\\Tree\\A");
    Files().CreateFolderTree("C:\\Tree\\Stuck");
    Files().WriteWholeFile("C:\\Tree\\A\\first.txt", "x");
    Files().WriteWholeFile("C:\\Tree\\Stuck\\never.txt", "x");
    // Frozen time moves only as the simulated machine advances it, so the wait measured below is
    // the watchdog's.
    f.Machine().SimSys().SimTime().Freeze(1);
    f.store.Set("KORV_IsCancelled", "FALSE");
    f.store.Set("ABORTONERROR", "FALSE");
    f.store.Set("ABORTEDONERROR", "FALSE");
  }
  void PostCancel() {
    // Posted to the UI queue, so the flag is set by the thread that pumps messages during the
    // wait.
    f.Machine().SimUi().Post([this] { f.store.SetVariable("KORV_IsCancelled", "TRUE", "test"); });
  }
};

TEST_F(FindAllFilesCancelTest, AWorkerThatStopsByItselfKeepsWhatItFound) {
  // Cancelled before the wait: seen at once, or (when the worker is quicker) at its end.
  f.store.Set("KORV_IsCancelled", "TRUE");
  Find("C:\\Tree\\*.*", "TRUE", "TRUE");
  EXPECT_EQ(f.store.Get("ABORTEDONERROR"), "TRUE");
  // Whatever it found before it saw the stop request: a beginning of the whole list.
  const std::string whole = "C:\\Tree\\A\\first.txt|C:\\Tree\\A|C:\\Tree\\Stuck\\never.txt|C:\\Tree\\Stuck";
  // FOUND must be a prefix of the full list, anything from empty to all of it.
  EXPECT_EQ(whole.substr(0, f.store.Get("FOUND").size()), f.store.Get("FOUND"));
}

TEST_F(FindAllFilesCancelTest, AWorkerHungInASearchIsKilledAboutFiveSecondsAfterTheCancel) {
  // Listing this folder never comes back, as on a share that stopped answering.
  f.Machine().Faults().Add(platform::sim::FaultRule::Hang(platform::sim::Op(platform::sim::FaultOp::Query),
                                                          "C:\\Tree\\Stuck\\*"));
  // The Hang rule makes the query of Stuck never return; this thread waits until the worker is
  // hung, then posts the cancel.
  std::thread user([this] {
    while (f.Machine().SimThreading().Hung() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PostCancel();
  });
  const uint64_t start = f.Machine().SimSys().SimTime().NowMs();
  f.store.Set("FOUND", "before");
  Find("C:\\Tree\\*.*", "TRUE", "TRUE");
  user.join();
  const uint64_t waited = f.Machine().SimSys().SimTime().NowMs() - start;
  // Simulated time: at least the five seconds before the kill, with bounded slack above.
  EXPECT_GE(waited, 5000u);
  EXPECT_LT(waited, 5600u);
  EXPECT_EQ(f.store.Get("ABORTEDONERROR"), "TRUE");
  // The killed worker's list is lost with it.
  EXPECT_EQ(f.store.Get("FOUND"), "");
  EXPECT_EQ(f.Machine().SimUi().Log().at(0).text, "Setup cancelled");
}

}  // namespace
}  // namespace qv::system
