// The setup's own payload on a real system: setups written in the source language, built
// by the builder with their payload laid out beside them, installed by the engine under
// wine64 and taken away again by the uninstall run.
//  - Files beside the setup (data\): attributes, a shared count under SharedDlls, a library
//    that registers itself with regsvr32.
//  - A web media block: an encrypted archive downloaded from a test server over its
//    mirrors (the first one breaking off mid-transfer), extracted with its password into the installation
//    cache and installed; a second run finds the block cached and asks the server nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/setup_fixture.h"
#include "support/test_http_server.h"

namespace qv::e2e {
namespace {

namespace fs = std::filesystem;

std::string Qvbuild() { return HostBin() + "/qvbuild"; }

ProcessResult Reg(const std::vector<std::string>& args) {
  return Wine::Get().Run(Wine::Get().HostPath("C:\\windows\\system32\\reg.exe"), args);
}

// Copies a folder of the source tree into a scratch folder.
void CopyTree(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Every file below a folder with its contents, one line each.
std::string Listing(const std::string& folder) {
  std::string all;
  if (!fs::exists(folder)) return all;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), folder).string();
    all += relative + (it->is_directory() ? "/\n" : " = " + ReadHostFile(it->path().string()) + "\n");
  }
  return all;
}

// The file's attributes as the system's attrib command shows them ("A  R  H ...").
std::string Attrib(const std::string& windowsPath) {
  return Wine::Get().Run(Wine::Get().HostPath("C:\\windows\\system32\\attrib.exe"), {windowsPath}).output;
}

class PayloadE2E : public ::testing::Test {
 protected:
  static constexpr const char* kFolder = "C:\\qv-e2e\\payload";
  static constexpr const char* kService = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\QvPayloadTest";
  static constexpr const char* kShared = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";

  void SetUp() override {
    folder_ = Wine::Get().HostPath(kFolder);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    CleanRegistry();
  }
  void TearDown() override { CleanRegistry(); }
  static void CleanRegistry() {
    for (const char* view : {"/reg:32", "/reg:64"}) {
      Reg({"delete", "HKLM\\Software\\QuorvanePayload", "/f", view});
      Reg({"delete", kShared, "/v", "C:\\qv-e2e\\payload\\App\\Shared\\common.dat", "/f", view});
    }
    Wine::Get().Run(Wine::Get().HostPath("C:\\windows\\system32\\sc.exe"), {"delete", "QvPayloadTest"});
  }
  // The setup's sources with the self-registering library in its payload, built into
  // the test folder as out\setup.exe with its payload beside it.
  void Build(const std::string& setup) {
    const std::string sources = scratch_ / "sources";
    CopyTree(std::string(QV_SOURCE_DIR) + "/tests/e2e/setups/payload", sources + "/payload");
    fs::copy_file(std::string(QV_SOURCE_DIR) + "/tests/e2e/setups/" + setup, sources + "/setup.qvs");
    // The engine starts from its support archive (setup.res), made of the support folder.
    fs::create_directories(sources + "/support");
    WriteHostFile(sources + "/support/readme.txt", "support file");
    fs::create_directories(sources + "/payload/server");
    fs::copy_file(Win64Bin() + "/qv_self_registering.dll", sources + "/payload/server/selfreg.dll");
    fs::create_directories(sources + "/payload/service");
    fs::copy_file(Win64Bin() + "/qv_exit_code_runner.exe", sources + "/payload/service/qvservice.exe");
    ProcessResult built = RunProcess({Qvbuild(), "build", sources + "/setup.qvs", "--engine", Win64Bin() + "/quorvane.exe",
                                      "--zel", Win64Bin() + "/zel.lib", "--out", folder_ + "/out/setup"},
                                     scratch_.Path(), 120);
    ASSERT_EQ(built.exitCode, 0) << built.output;
  }
  ProcessResult RunSetup(const std::vector<std::string>& extra) {
    fs::remove(folder_ + "/result.txt");
    std::vector<std::string> args = {"/s", SetupFixture::kTraceArg};
    args.insert(args.end(), extra.begin(), extra.end());
    ProcessResult r = Wine::Get().Run(folder_ + "/out/setup.exe", args, 180);
    EXPECT_FALSE(r.timedOut) << r.output;
    return r;
  }
  std::string Result() { return ReadHostFile(folder_ + "/result.txt"); }
  static bool SelfRegistered() {
    return Reg({"query", "HKLM\\Software\\QuorvanePayload", "/v", "SelfRegistered", "/reg:64"}).exitCode == 0;
  }
  static std::string SharedCount() {
    return Reg({"query", kShared, "/v", "C:\\qv-e2e\\payload\\App\\Shared\\common.dat", "/reg:32"}).output;
  }

  std::string folder_;
  ScratchFolder scratch_;
};

TEST_F(PayloadE2E, InstallsThePayloadBesideTheSetupAndTakesItAway) {
  Build("payload.qvs");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists(folder_ + "/out/data")) << Listing(folder_ + "/out");
  Reg({"add", kShared, "/v", "C:\\qv-e2e\\payload\\App\\Shared\\common.dat", "/t", "REG_DWORD", "/d", "3", "/f",
       "/reg:32"});

  RunSetup({});
  EXPECT_EQ(Result(), "COMPLETE\r\n");
  const std::string app = folder_ + "/App";
  EXPECT_EQ(ReadHostFile(app + "/readme.txt"), "The product's read-me.\n");
  EXPECT_EQ(ReadHostFile(app + "/docs/guide.txt"), "The product's guide.\n");
  const std::string attributes = Attrib("C:\\qv-e2e\\payload\\App\\readme.txt");
  EXPECT_NE(attributes.find('R'), std::string::npos) << attributes;
  EXPECT_NE(attributes.find('H'), std::string::npos) << attributes;
  EXPECT_EQ(ReadHostFile(app + "/Shared/common.dat"), "shared component\n");
  EXPECT_NE(SharedCount().find("0x4"), std::string::npos) << SharedCount();
  EXPECT_TRUE(fs::exists(app + "/Server/selfreg.dll"));
  EXPECT_TRUE(SelfRegistered()) << "regsvr32 did not run the library's registration";
  const std::string service = Reg({"query", kService, "/v", "ImagePath"}).output;
  EXPECT_NE(service.find("\"C:\\qv-e2e\\payload\\App\\Service\\qvservice.exe\""), std::string::npos) << service;
  EXPECT_NE(Reg({"query", kService, "/v", "Description"}).output.find("A service of the payload test"),
            std::string::npos);

  // Files the setup did not make stay; everything it made goes.
  RunSetup({"UNINSTALL=TRUE"});
  EXPECT_EQ(Result(), "COMPLETE\r\n");
  EXPECT_FALSE(fs::exists(app + "/readme.txt"));
  EXPECT_FALSE(fs::exists(app + "/docs"));
  EXPECT_FALSE(fs::exists(app + "/Server/selfreg.dll"));
  EXPECT_FALSE(SelfRegistered());
  EXPECT_NE(Reg({"query", kService}).exitCode, 0) << "the service is left";
  EXPECT_FALSE(fs::exists(app + "/Service"));
  // The shared file counted down to what other products hold; it stays.
  EXPECT_NE(SharedCount().find("0x3"), std::string::npos) << SharedCount();
  EXPECT_TRUE(fs::exists(app + "/Shared/common.dat"));
}

TEST_F(PayloadE2E, DownloadsAnEncryptedWebBlockOverItsMirrorsAndCachesIt) {
  Build("web_media.qvs");
  if (HasFatalFailure()) return;
  const std::string archive = folder_ + "/out/Docs.7zip";
  ASSERT_TRUE(fs::exists(archive)) << Listing(folder_ + "/out");
  // The archive is downloaded, not found beside the setup.
  const std::string body = ReadHostFile(archive);
  fs::remove(archive);

  test::TestHttpServer server;
  server.Serve("/mirror1/Docs.7zip", body);
  server.CutAfter("/mirror1/Docs.7zip", body.size() / 2, 100);
  server.Serve("/mirror2/Docs.7zip", body);
  const std::string urls = server.Url("/mirror1/Docs.7zip") + "$NEWLINE$" + server.Url("/mirror2/Docs.7zip");

  RunSetup({"URLS=" + urls});
  EXPECT_EQ(Result(), "COMPLETE\r\n");
  const std::string app = folder_ + "/App";
  EXPECT_EQ(ReadHostFile(app + "/manual.txt"), "The product's manual.\n");
  EXPECT_EQ(ReadHostFile(app + "/chapters/one.txt"), "Chapter one.\n");
  bool secondMirror = false;
  for (const auto& seen : server.Requests()) secondMirror = secondMirror || seen.path == "/mirror2/Docs.7zip";
  EXPECT_TRUE(secondMirror);

  // The block is in the installation cache with its marker: a second run asks nothing.
  const size_t requests = server.Requests().size();
  fs::remove_all(app);
  RunSetup({"URLS=" + urls});
  EXPECT_EQ(Result(), "COMPLETE\r\n");
  EXPECT_EQ(ReadHostFile(app + "/manual.txt"), "The product's manual.\n");
  EXPECT_EQ(server.Requests().size(), requests);
}

}  // namespace
}  // namespace qv::e2e
