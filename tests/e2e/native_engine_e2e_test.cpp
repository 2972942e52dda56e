// The native engine on a real system: a setup queues its changes and carries them out at
// Apply Changes, leaving the uninstall log in the engine cache folder; a second run with
// the uninstall switch replays that log and the machine is as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/setup_fixture.h"
#include "tools/qvbuild/source_compiler.h"

namespace qv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProductCode = "{7A3C5E9B-1D2F-4A6C-8E0B-3F5D7A9C1E2B}";

class NativeEngineE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    Wine& wine = Wine::Get();
    folder_ = wine.HostPath("C:\\qv-e2e\\native");
    fs::remove_all(folder_);
    fs::create_directories(folder_ + "/source/sub");
    WriteHostFile(folder_ + "/source/readme.txt", "read me");
    WriteHostFile(folder_ + "/source/sub/notes.txt", "notes");
    WriteHostFile(folder_ + "/source/skip.dat", "not copied");
    CleanRegistry();
  }
  void TearDown() override { CleanRegistry(); }

  static ProcessResult Reg(const std::vector<std::string>& args) {
    return Wine::Get().Run(Wine::Get().HostPath("C:\\windows\\system32\\reg.exe"), args);
  }
  // A Win32 target writes in the 32-bit view, where wine (as Windows before 7) keeps its
  // own file types.
  static bool ValueExists(const std::string& key, const std::string& name) {
    std::vector<std::string> args = {"query", key, "/reg:32"};
    if (name.empty())
      args.push_back("/ve");
    else
      args.insert(args.end(), {"/v", name});
    return Reg(args).exitCode == 0;
  }
  static void CleanRegistry() {
    Reg({"delete", "HKCU\\Software\\QuorvaneNative", "/f"});
    Reg({"delete", "HKCU\\Environment", "/v", "QV_NATIVE_E2E", "/f"});
    Reg({"delete", "HKCR\\.qvnative", "/f", "/reg:32"});
    Reg({"delete", "HKCR\\QvNative.Document", "/f", "/reg:32"});
  }
  // The uninstall log's files, wherever the engine cache lies in the prefix.
  static std::vector<std::string> LogFiles() {
    std::vector<std::string> found;
    const fs::path drive = Wine::Get().HostPath("C:\\");
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(drive, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      const std::string name = it->path().filename().string();
      if (name.rfind(kProductCode, 0) == 0 && name.find(".native.") != std::string::npos)
        found.push_back(it->path().string());
    }
    return found;
  }
  std::string Result() { return ReadHostFile(folder_ + "/result.txt"); }

  std::string folder_;
};

TEST_F(NativeEngineE2E, InstallsAndTakesEverythingBack) {
  authoring::DiskSourceReader disk;
  auto built = authoring::CompileSource(std::string(QV_SOURCE_DIR) + "/tests/e2e/setups/native_changes.qvs", disk);
  ASSERT_TRUE(built.Ok());
  SetupFixture setup;
  setup.Build(built.sections, std::vector<std::pair<std::string, std::string>>{{"readme.txt", "support file"}});

  ProcessResult install = setup.Run({"/s", SetupFixture::kTraceArg}, 120);
  ASSERT_FALSE(install.timedOut) << install.output;
  EXPECT_EQ(Result(), "COMPLETE\r\n");
  const std::string app = folder_ + "/App";
  EXPECT_TRUE(fs::is_directory(app + "/Data/Logs"));
  EXPECT_EQ(ReadHostFile(app + "/readme.txt"), "read me");
  EXPECT_EQ(ReadHostFile(app + "/sub/notes.txt"), "notes");
  EXPECT_FALSE(fs::exists(app + "/skip.dat"));
  EXPECT_TRUE(fs::exists(folder_ + "/Menu/Read Me.lnk"));
  EXPECT_NE(ReadHostFile(folder_ + "/app.ini").find("Name=Native Changes"), std::string::npos);
  EXPECT_TRUE(ValueExists("HKCU\\Software\\QuorvaneNative\\Settings", "Folder"));
  EXPECT_TRUE(ValueExists("HKCU\\Software\\QuorvaneNative\\Settings", "Runs"));
  EXPECT_TRUE(ValueExists("HKCU\\Environment", "QV_NATIVE_E2E"));
  EXPECT_TRUE(ValueExists("HKCR\\.qvnative", ""));
  EXPECT_EQ(LogFiles().size(), 4u);

  fs::remove(folder_ + "/result.txt");
  ProcessResult uninstall = setup.Run({"/s", "UNINSTALL=TRUE", SetupFixture::kTraceArg}, 120);
  ASSERT_FALSE(uninstall.timedOut) << uninstall.output;
  EXPECT_EQ(Result(), "COMPLETE\r\n");
  EXPECT_FALSE(fs::exists(app)) << "the application folder is left";
  EXPECT_FALSE(fs::exists(folder_ + "/Menu"));
  EXPECT_TRUE(fs::exists(folder_ + "/source/readme.txt"));
  EXPECT_EQ(ReadHostFile(folder_ + "/app.ini").find("Name="), std::string::npos);
  EXPECT_FALSE(ValueExists("HKCU\\Software\\QuorvaneNative\\Settings", "Folder"));
  EXPECT_NE(Reg({"query", "HKCU\\Software\\QuorvaneNative", "/reg:32"}).exitCode, 0) << "the keys it made are left";
  EXPECT_FALSE(ValueExists("HKCU\\Environment", "QV_NATIVE_E2E"));
  EXPECT_FALSE(ValueExists("HKCR\\.qvnative", ""));
  EXPECT_FALSE(ValueExists("HKCR\\QvNative.Document", ""));
}

}  // namespace
}  // namespace qv::e2e
