#include "media/media_fetch.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "support/command_fixture.h"
#include "zel/zip_writer.h"

namespace qv::media {
namespace {

using platform::attr::kCompressed;

// The revision code names both the marker file in each block and the last folder of the cache
// root.
constexpr const char* kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
constexpr const char* kCopyFailed = "Unable to copy installation data to local folders";
constexpr const char* kDownloadFailed = "Unable to download installation data from the web";
constexpr const char* kExtractFailed = "Unable to extract installation data downloaded from the web";

// A setup in media mode 2 on the simulated machine, started from C:\Setup\ with its
// offline media beside it.
class MediaFetchTest : public ::testing::Test {
 protected:
  MediaFetchTest() {
    SetScript({}, {});
    f.store.SetVariable("EXEDIR", "C:\\Setup\\", "test");
    f.store.SetVariable("ALLUSERS", "TRUE", "test");
    f.store.SetVariable("KORV_COMPRESS_INSTALLER_CACHE", "FALSE", "test");
    Put("C:\\Setup\\zel.lib", "component");
    Put("C:\\Setup\\offline\\H1\\F1\\app.exe", "app");
    Put("C:\\Setup\\offline\\H1\\F2\\readme.txt", "readme");
    Put("C:\\Setup\\mergemod\\H9\\crt.msm", "crt");
  }

  // Each call replaces the whole script. The extraction map is a flat list of triples: archive
  // name, path inside the archive, and destination relative to the cache root.
  void SetScript(std::vector<std::string> extractionMap, std::vector<std::string> compilerVariables) {
    script::ScriptSections s = testing::BuildScript({{"Install Files"}});
    s.mediaMode = 2;
    s.extractionMap = std::move(extractionMap);
    s.compilerVariables = std::move(compilerVariables);
    f.script = script::Script(std::move(s));
  }

  // The web block "Web1" as Web Media Block leaves it, its archive beside the setup.
  void PutWebBlock(const std::vector<std::pair<std::string, std::string>>& entries,
                   const std::string& where = "C:\\Setup\\Web1.7zip") {
    // The archive is written with the zip writer's deterministic option and placed beside the
    // setup by default.
    std::string bytes;
    zel::ZipWriterOptions options;
    options.deterministic = true;
    zel::ZipWriter writer(zel::MakeMemorySink(bytes), options);
    for (const auto& [name, data] : entries) writer.AddBytes(name, data);
    writer.Finish();
    Put(where, bytes);
    WebContext();
  }
  void WebContext() {
    // archivePath points into the cache root, where no file exists. FetchWeb uses only its file
    // name and finds the archive beside the setup through EXEDIR.
    auto& web = MediaStateOf(f.run).web;
    web.blockName = "Web1";
    web.urls = {"http://example.test/Web1.7zip"};
    web.archivePath = Root() + "Web1.7zip";
  }

  std::string Fetch(const std::string& media, script::RunState* run = nullptr) {
    // Without an explicit run the fixture's own run is used, so its rejected copies and previous
    // cache root carry over between calls.
    return f.subsystems.media.FetchMedia(run ? *run : f.run, media);
  }
  std::string Root() { return AllUsersRoot(); }
  static std::string AllUsersRoot() { return std::string("C:\\ProgramData\\") + kRevision + "\\"; }

  void Put(const std::string& path, const std::string& bytes) {
    Files().CreateFolderTree(path.substr(0, path.rfind('\\')));
    ASSERT_EQ(Files().WriteWholeFile(path, bytes), platform::kSuccess) << path;
  }
  std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_EQ(Files().ReadWholeFile(path, bytes), platform::kSuccess) << path;
    return bytes;
  }
  bool Compressed(const std::string& path) {
    uint32_t a = 0;
    return Files().Attributes(path, a) == platform::kSuccess && (a & kCompressed);
  }
  platform::FileSystem& Files() { return f.Machine().Files(); }

  testing::CommandFixture f;
};

TEST_F(MediaFetchTest, TheCacheRootIsTheEngineCacheFolderOfAllUsers) {
  ASSERT_EQ(Fetch("OFFLINE\\"), "");
  EXPECT_EQ(f.store.Get("DATADIR"), AllUsersRoot());
  EXPECT_TRUE(Files().FileExists(AllUsersRoot() + "OFFLINE\\" + kRevision));
}

TEST_F(MediaFetchTest, OfflineMediaAreCopiedOrMovedIntoTheCache) {
  struct Case {
    const char* cacheSources;  // the compiler variable; empty: not defined
    const char* compress;
    bool sourcesStay;
  } cases[] = {
      {"TRUE", "FALSE", true},
      {"true", "TRUE", true},
      {"FALSE", "TRUE", false},
      {"", "FALSE", false},
  };
  // CACHESOURCES TRUE in either case keeps the sources, while FALSE or no definition moves them.
  // Compression is checked on its own. Each case clears the cache and puts the sources back,
  // because a move takes them away.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cacheSources) + " " + c.compress);
    std::vector<std::string> variables;
    if (*c.cacheSources) variables = {"CACHESOURCES", c.cacheSources};
    SetScript({}, variables);
    Files().DeleteTree(AllUsersRoot(), true);
    Put("C:\\Setup\\offline\\H1\\F1\\app.exe", "app");
    Put("C:\\Setup\\offline\\H1\\F2\\readme.txt", "readme");
    Put("C:\\Setup\\mergemod\\H9\\crt.msm", "crt");
    f.store.SetVariable("KORV_COMPRESS_INSTALLER_CACHE", c.compress, "test");
    script::RunState run;

    ASSERT_EQ(Fetch("OFFLINE\\", &run), "");
    EXPECT_EQ(Read(Root() + "offline\\H1\\F1\\app.exe"), "app");
    EXPECT_EQ(Read(Root() + "offline\\H1\\F2\\readme.txt"), "readme");
    // Merge modules land in the cache root itself.
    EXPECT_EQ(Read(Root() + "H9\\crt.msm"), "crt");
    EXPECT_TRUE(Files().FileExists(Root() + "OFFLINE\\" + kRevision));
    EXPECT_EQ(Files().FileExists("C:\\Setup\\offline\\H1\\F1\\app.exe"), c.sourcesStay);
    EXPECT_EQ(Files().FileExists("C:\\Setup\\mergemod\\H9\\crt.msm"), c.sourcesStay);
    const bool compress = script::IsTrue(c.compress);
    EXPECT_EQ(Compressed(Root() + "OFFLINE"), compress);
    EXPECT_EQ(Compressed(Root() + "offline\\H1\\F1\\app.exe"), compress);
  }
}

TEST_F(MediaFetchTest, MediaInTheParentFolderAreFoundFromASubFolderStart) {
  // The offline media sit one folder above EXEDIR and are still found.
  f.store.SetVariable("EXEDIR", "C:\\Setup\\bin\\", "test");
  Files().CreateFolderTree("C:\\Setup\\bin");
  ASSERT_EQ(Fetch("OFFLINE\\"), "");
  EXPECT_EQ(Read(Root() + "offline\\H1\\F1\\app.exe"), "app");
}

TEST_F(MediaFetchTest, AMarkedBlockIsNotFetchedAgainAlsoInALaterRun) {
  ASSERT_EQ(Fetch("OFFLINE\\"), "");
  Put("C:\\Setup\\offline\\H1\\F3\\late.txt", "late");
  // The marker stops the second fetch, and in the later run the lower-case name finds the same
  // block, so late.txt is never copied.
  EXPECT_EQ(Fetch("OFFLINE\\"), "");
  script::RunState laterRun;
  EXPECT_EQ(Fetch("offline\\", &laterRun), "");
  EXPECT_FALSE(Files().FileExists(Root() + "offline\\H1\\F3\\late.txt"));
}

TEST_F(MediaFetchTest, NothingIsFetchedDuringAnUninstall) {
  // Nothing is fetched for either the offline or the web block, and no block folder is created.
  f.store.SetVariable("REMOVE", "TRUE", "test");
  PutWebBlock({{"Web1/a/one.txt", "one"}});
  EXPECT_EQ(Fetch("OFFLINE\\"), "");
  EXPECT_EQ(Fetch("Web1\\"), "");
  EXPECT_FALSE(Files().FolderExists(Root() + "OFFLINE"));
  EXPECT_FALSE(Files().FolderExists(Root() + "Web1"));
}

TEST_F(MediaFetchTest, AnIncompleteOfflineCopyFailsAndLeavesNoEmptyBlockFolder) {
  SetScript({}, {"CACHESOURCES", "TRUE"});
  // CACHESOURCES TRUE makes the offline media go through copies, which the disk-full rule fails.
  f.Machine().Faults().Add(platform::sim::FaultRule::On(platform::sim::FaultOp::Copy, "*", platform::kErrorDiskFull));
  EXPECT_EQ(Fetch("OFFLINE\\"), kCopyFailed);
  EXPECT_FALSE(Files().FolderExists(Root() + "OFFLINE"));
  // The next try, with the disk freed, completes the block.
  f.Machine().Faults().Clear();
  EXPECT_EQ(Fetch("OFFLINE\\"), "");
  EXPECT_TRUE(Files().FileExists(Root() + "OFFLINE\\" + kRevision));
}

TEST_F(MediaFetchTest, ALocalArchiveIsExtractedAndPlacedByTheMap) {
  // Archive names match ignoring case, so the web1 entry also places one.txt, while the Other
  // entry belongs to another archive and is ignored.
  SetScript({"Web1", "a\\one.txt", "OFFLINE\\H1\\F1\\",  // two entries name one file
             "web1", "a\\one.txt", "OFFLINE\\H2\\F2\\",  //
             "Web1", "b\\two.txt", "Web1\\H3\\",         //
             "Other", "a\\one.txt", "OFFLINE\\H4\\"},    // another archive's
            {});
  PutWebBlock({{"Web1/a/one.txt", "one"}, {"Web1/b/two.txt", "two"}, {"Web1/rest/three.txt", "three"}});

  // The download stands in as failing: success shows the local copy was used.
  ASSERT_EQ(Fetch("Web1\\"), "");
  EXPECT_EQ(Read(Root() + "OFFLINE\\H1\\F1\\one.txt"), "one");
  EXPECT_EQ(Read(Root() + "OFFLINE\\H2\\F2\\one.txt"), "one");
  EXPECT_EQ(Read(Root() + "Web1\\H3\\two.txt"), "two");
  EXPECT_FALSE(Files().FolderExists(Root() + "OFFLINE\\H4"));
  // What the map does not name moves below the block's folder.
  EXPECT_EQ(Read(Root() + "Web1\\Web1\\rest\\three.txt"), "three");
  // The folders the map emptied are not carried along.
  EXPECT_FALSE(Files().FolderExists(Root() + "Web1\\Web1\\a"));
  EXPECT_TRUE(Files().FileExists(Root() + "Web1\\" + kRevision));
  EXPECT_TRUE(Files().FileExists("C:\\Setup\\Web1.7zip"));  // a local copy stays
  EXPECT_FALSE(Files().FolderExists(f.startupValues.tempFolder + "korv"));
  // The progress text starts with the prefix and the media name without its backslash.
  EXPECT_EQ(f.store.Get("KORV_thProgressText").rfind("Extracting Web Media: Web1\r", 0), 0u)
      << f.store.Get("KORV_thProgressText");
}

// Where the file system lets several moves run at once, every file still lands where the
// map says: a file named twice, a read-only file in the way, many files in a few folders.
TEST_F(MediaFetchTest, MovesMadeSeveralAtOnceLandWhereTheMapSays) {
  // With two copies allowed at once, for example i = 5 puts Web1/d2/f5.txt into Web1\H1\. The
  // stale read-only f1.txt in H1 must be overwritten, and f0 also lands in OFFLINE\Again.
  f.Machine().SimFiles().SetParallelCopies(2);
  std::vector<std::string> map;
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    entries.push_back({"Web1/d" + std::to_string(i % 3) + "/" + name, "file " + std::to_string(i)});
    map.insert(map.end(),
               {"Web1", "d" + std::to_string(i % 3) + "\\" + name, "Web1\\H" + std::to_string(i % 4) + "\\"});
  }
  map.insert(map.end(), {"Web1", "d0\\f0.txt", "OFFLINE\\Again\\"});  // a second place for f0
  SetScript(map, {});
  PutWebBlock(entries);
  Put(Root() + "Web1\\H1\\f1.txt", "stale");
  Files().SetAttributes(Root() + "Web1\\H1\\f1.txt", platform::attr::kReadOnly);

  f.run.silent = true;  // a failure ends the fetch with its error instead of a question
  ASSERT_EQ(Fetch("Web1\\"), "");
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(Read(Root() + "Web1\\H" + std::to_string(i % 4) + "\\f" + std::to_string(i) + ".txt"),
              "file " + std::to_string(i));
  EXPECT_EQ(Read(Root() + "OFFLINE\\Again\\f0.txt"), "file 0");

  // An extraction that fails after files went into the cache takes them out again: no
  // part of an archive passes for the block.
  Files().DeleteTree(Root() + "Web1", true);
  f.Machine().Faults().Add(platform::sim::FaultRule::On(platform::sim::FaultOp::OpenWrite, "*korv\\Web1\\d2\\f35.txt",
                                                        platform::kErrorAccessDenied));
  EXPECT_NE(Fetch("Web1\\"), "");
  for (int i = 0; i < 40; ++i)
    EXPECT_FALSE(Files().FileExists(Root() + "Web1\\H" + std::to_string(i % 4) + "\\f" + std::to_string(i) + ".txt"))
        << i;
}

TEST_F(MediaFetchTest, ARejectedLocalCopyIsNotUsedAgain) {
  PutWebBlock({{"Web1/a/one.txt", "one"}});
  // The rejected local copy forces a download, which fails on the simulated machine and returns
  // before any block folder exists.
  MediaStateOf(f.run).rejectedCopies.push_back(text::UpperCase("C:\\Setup\\Web1.7zip"));
  // Silent: the failed download asks no question.
  f.run.silent = true;
  EXPECT_EQ(Fetch("Web1\\"), kDownloadFailed);
  EXPECT_FALSE(Files().FolderExists(Root() + "Web1"));
}

TEST_F(MediaFetchTest, AnArchiveThatCannotBeExtractedCancelsTheSetup) {
  for (bool silent : {true, false}) {
    SCOPED_TRACE(silent);
    f.store.SetVariable("KORV_IsCancelled", "FALSE", "test");
    f.run.silent = silent;
    // The bytes are no archive, so extraction fails. A silent run cancels without asking, while
    // the other run answers the question with Cancel. Either way KORV_IsCancelled becomes TRUE,
    // and the local copy stays because only a fresh copy rejects it.
    Put("C:\\Setup\\Web1.7zip", "this is no archive");
    WebContext();
    // Not silent, the question is answered with Cancel.
    if (!silent) {
      platform::sim::UiAnswer cancel;
      cancel.kind = platform::sim::UiKind::Question;
      cancel.code = platform::mb::kIdCancel;
      f.Machine().SimUi().Answer(cancel);
    }
    EXPECT_EQ(Fetch("Web1\\"), kExtractFailed);
    EXPECT_EQ(f.store.Get("KORV_IsCancelled"), "TRUE");
    EXPECT_FALSE(Files().FolderExists(Root() + "Web1"));
    EXPECT_TRUE(Files().FileExists("C:\\Setup\\Web1.7zip"));
  }
}

TEST_F(MediaFetchTest, NothingExtractedLandsOutsideTheCache) {
  // The cases are a destination climbing out, an absolute destination, a path inside the archive
  // climbing out, and an archive entry name climbing out. Each must fail without a marker.
  struct Case {
    const char* inside;
    const char* destination;
    const char* entry;
  } cases[] = {
      {"a\\one.txt", "..\\..\\Evil\\", "Web1/a/one.txt"},
      {"a\\one.txt", "C:\\Evil\\", "Web1/a/one.txt"},
      {"..\\..\\..\\Evil\\one.txt", "OFFLINE\\H1\\", "Web1/a/one.txt"},
      {"a\\one.txt", "OFFLINE\\H1\\", "Web1/../../../../Evil/one.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.inside) + " " + c.destination + " " + c.entry);
    f.run.silent = true;
    SetScript({"Web1", c.inside, c.destination}, {});
    PutWebBlock({{c.entry, "evil"}});
    EXPECT_EQ(Fetch("Web1\\"), kExtractFailed);
    EXPECT_FALSE(Files().FolderExists("C:\\Evil"));
    EXPECT_FALSE(Files().FolderExists("C:\\ProgramData\\Evil"));
    EXPECT_FALSE(Files().FileExists(Root() + "Web1\\" + kRevision));
  }
  // A media folder from the script that leads out of the cache is refused as well.
  EXPECT_EQ(Fetch("..\\..\\Evil\\"), kExtractFailed);
}

TEST_F(MediaFetchTest, ChangingAllUsersMovesTheCachedBlocks) {
  // The first fetch records the all-users root. After ALLUSERS changes, the next fetch moves
  // OFFLINE under the per-user root and fetches Web1 there.
  ASSERT_EQ(Fetch("OFFLINE\\"), "");
  f.store.SetVariable("ALLUSERS", "FALSE", "test");
  PutWebBlock({{"Web1/a/one.txt", "one"}});
  ASSERT_EQ(Fetch("Web1\\"), "");
  const std::string perUser = f.store.Get("DATADIR");
  ASSERT_NE(perUser, AllUsersRoot());
  EXPECT_TRUE(text::EndsWithNoCase(perUser, std::string(kRevision) + "\\")) << perUser;
  EXPECT_EQ(Read(perUser + "offline\\H1\\F1\\app.exe"), "app");
  EXPECT_TRUE(Files().FileExists(perUser + "OFFLINE\\" + kRevision));
  EXPECT_TRUE(Files().FileExists(perUser + "Web1\\" + kRevision));
  EXPECT_FALSE(Files().FolderExists(AllUsersRoot() + "OFFLINE"));
}

}  // namespace
}  // namespace qv::media
