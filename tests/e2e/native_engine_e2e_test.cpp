// The native engine on a real system: a setup queues its changes and carries them out at
// Apply Changes, leaving the uninstall log in the engine cache folder; a second run with
// the uninstall switch replays that log and the machine is as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.h"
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
    fs::create_directories(folder_ + "/incoming");
    WriteHostFile(folder_ + "/source/readme.txt", "read me");
    WriteHostFile(folder_ + "/source/sub/notes.txt", "notes");
    WriteHostFile(folder_ + "/source/skip.dat", "not copied");
    WriteHostFile(folder_ + "/incoming/photo.dat", "moved");
    // The INI file is the user's: the setup adds a key to it and takes only that away.
    WriteHostFile(folder_ + "/app.ini", "[Other]\r\nKeep=1\r\n");
    CleanRegistry();
    for (const std::string& log : LogFiles()) fs::remove(log);
  }
  void TearDown() override { CleanRegistry(); }

  static ProcessResult Reg(const std::vector<std::string>& args) {
    return Wine::Get().Run(Wine::Get().HostPath("C:\\windows\\system32\\reg.exe"), args);
  }
  // A Win32 target writes in the 32-bit view, where wine (as Windows before 7) keeps its
  // own file types.
  static bool ValueExists(const std::string& key, const std::string& name, const char* view = "/reg:32") {
    std::vector<std::string> args = {"query", key, view};
    if (name.empty())
      args.push_back("/ve");
    else
      args.insert(args.end(), {"/v", name});
    return Reg(args).exitCode == 0;
  }
  static std::string Query(const std::string& key, const std::string& name, const char* view = "/reg:32") {
    return Reg({"query", key, "/v", name, view}).output;
  }
  static void CleanRegistry() {
    for (const char* view : {"/reg:32", "/reg:64"}) {
      Reg({"delete", "HKCU\\Software\\QuorvaneNative", "/f", view});
      Reg({"delete", "HKLM\\Software\\QuorvaneNative", "/f", view});
      Reg({"delete", "HKCR\\.qvnative", "/f", view});
      Reg({"delete", "HKCR\\QvNative.Document", "/f", view});
    }
    Reg({"delete", "HKCU\\Environment", "/v", "QV_NATIVE_E2E", "/f"});
    Reg({"delete", kSystemEnvironment, "/v", "QV_NATIVE_E2E_SYSTEM", "/f"});
  }
  static constexpr const char* kSystemEnvironment =
      "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment";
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
  // What the machine holds of the test: every file and folder below the test folder with
  // its contents (the result file left out), and the environment of the user and of
  // the system as reg.exe exports them.
  std::string Snapshot() {
    std::string all;
    for (auto it = fs::recursive_directory_iterator(folder_); it != fs::recursive_directory_iterator(); ++it) {
      const std::string relative = fs::relative(it->path(), folder_).string();
      if (relative == "result.txt") continue;
      std::string contents = it->is_directory() ? std::string() : ReadHostFile(it->path().string());
      // Taking the last key out of a section leaves the section's empty header behind,
      // as the system's INI writer does.
      if (relative == "app.ini") contents = text::ReplaceAll(contents, "[General]\r\n", "");
      all += relative + (it->is_directory() ? "/\n" : " = " + contents + "\n");
    }
    for (const char* key : {"HKCU\\Environment", kSystemEnvironment}) all += Reg({"query", key}).output;
    return all;
  }
  std::string Result() { return ReadHostFile(folder_ + "/result.txt"); }
  ProcessResult RunSetup(SetupFixture& setup, const std::vector<std::string>& extra) {
    fs::remove(folder_ + "/result.txt");
    std::vector<std::string> args = {"/s", SetupFixture::kTraceArg};
    args.insert(args.end(), extra.begin(), extra.end());
    return setup.Run(args, 120);
  }

  std::string folder_;
};

TEST_F(NativeEngineE2E, InstallsRollsBackAndTakesEverythingBack) {
  authoring::DiskSourceReader disk;
  auto built = authoring::CompileSource(std::string(QV_SOURCE_DIR) + "/tests/e2e/setups/native_changes.qvs", disk);
  ASSERT_TRUE(built.Ok());
  SetupFixture setup;
  setup.Build(built.sections, std::vector<std::pair<std::string, std::string>>{{"readme.txt", "support file"}});
  const std::string before = Snapshot();

  // A change that fails takes back every change before it.
  ProcessResult failed = RunSetup(setup, {"FAIL=TRUE"});
  ASSERT_FALSE(failed.timedOut) << failed.output;
  EXPECT_EQ(Result(), "CANCEL\r\n");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(ValueExists("HKCU\\Software\\QuorvaneNative\\Settings", "Folder"));
  EXPECT_NE(Reg({"query", "HKCU\\Software\\QuorvaneNative", "/reg:32"}).exitCode, 0);

  ProcessResult install = RunSetup(setup, {});
  ASSERT_FALSE(install.timedOut) << install.output;
  EXPECT_EQ(Result(), "COMPLETE\r\n");
  const std::string app = folder_ + "/App";
  EXPECT_TRUE(fs::is_directory(app + "/Data/Logs"));
  EXPECT_EQ(ReadHostFile(app + "/readme.txt"), "read me");
  EXPECT_EQ(ReadHostFile(app + "/sub/notes.txt"), "notes");
  EXPECT_FALSE(fs::exists(app + "/skip.dat"));
  EXPECT_EQ(ReadHostFile(app + "/Data/photo.dat"), "moved");
  EXPECT_FALSE(fs::exists(folder_ + "/incoming/photo.dat"));
  EXPECT_TRUE(fs::exists(folder_ + "/Menu/Read Me.lnk"));
  EXPECT_NE(ReadHostFile(folder_ + "/app.ini").find("Name=Native Changes"), std::string::npos);
  const std::string settings = "HKCU\\Software\\QuorvaneNative\\Settings";
  EXPECT_NE(Query(settings, "Folder").find("REG_SZ"), std::string::npos);
  EXPECT_NE(Query(settings, "Runs").find("REG_DWORD    0x3"), std::string::npos) << Query(settings, "Runs");
  EXPECT_NE(Query(settings, "Path").find("REG_EXPAND_SZ    %SystemRoot%\\qv"), std::string::npos);
  EXPECT_NE(Query(settings, "Bytes").find("REG_BINARY    0A0B0C"), std::string::npos) << Query(settings, "Bytes");
  EXPECT_NE(Query(settings, "List").find("REG_MULTI_SZ    first\\0second"), std::string::npos) << Query(settings, "List");
  EXPECT_NE(Query("HKLM\\Software\\QuorvaneNative", "View", "/reg:32").find("32"), std::string::npos);
  EXPECT_NE(Query("HKLM\\Software\\QuorvaneNative", "View", "/reg:64").find("64"), std::string::npos);
  EXPECT_TRUE(ValueExists("HKCU\\Environment", "QV_NATIVE_E2E"));
  EXPECT_TRUE(ValueExists(kSystemEnvironment, "QV_NATIVE_E2E_SYSTEM"));
  EXPECT_TRUE(ValueExists("HKCR\\.qvnative", ""));
  EXPECT_EQ(LogFiles().size(), 4u);

  ProcessResult uninstall = RunSetup(setup, {"UNINSTALL=TRUE"});
  ASSERT_FALSE(uninstall.timedOut) << uninstall.output;
  EXPECT_EQ(Result(), "COMPLETE\r\n");
  // As before the install: the moved file is back where it came from.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_NE(Reg({"query", "HKCU\\Software\\QuorvaneNative", "/reg:32"}).exitCode, 0) << "the keys it made are left";
  for (const char* view : {"/reg:32", "/reg:64"})
    EXPECT_NE(Reg({"query", "HKLM\\Software\\QuorvaneNative", view}).exitCode, 0) << view;
  EXPECT_FALSE(ValueExists("HKCR\\.qvnative", ""));
  EXPECT_FALSE(ValueExists("HKCR\\QvNative.Document", ""));
  // The log stays, as the engine keeps it.
  EXPECT_EQ(LogFiles().size(), 4u);
}

}  // namespace
}  // namespace qv::e2e
