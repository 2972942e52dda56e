// Setups written in the source language and built with the builder, run by the engine
// under wine64: what the builder's validation rejects, the engine rejects too (exit
// code 314), a dialog the builder refuses ends the setup at start-up (exit code 11), and the
// examples build, run and decompile back to the same script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/setup_fixture.h"
#include "tools/qvbuild/build_check.h"
#include "tools/qvbuild/decompiler.h"
#include "tools/qvbuild/source_compiler.h"
#include "tools/qvbuild/validation_failure_cases.h"

namespace qv::e2e {
namespace {

using ::testing::HasSubstr;

// The engine's exit code for a script its own validation rejects.
constexpr int kValidationFailed = 314;
// The dialogs the validation cases name are made at start-up, before the validation:
// they are there (an empty name names ".dfm").
const std::string kPage = "object Page: TForm\n  Caption = 'Page'\n  ClientWidth = 300\n  ClientHeight = 200\nend\n";
// Each dialog is a .dfm form with a .dfm.zelf companion, left empty here; readme.txt is a plain
// support file.
const std::vector<std::pair<std::string, std::string>> kSupport = {
    {"readme.txt", "support file"}, {"welcome.dfm", kPage}, {"welcome.dfm.zelf", ""}, {".dfm", kPage},
    {".dfm.zelf", ""}};

std::string Qvbuild() { return HostBin() + "/qvbuild"; }
// QV_SOURCE_DIR is a macro that must be defined at compile time.
std::string SourceRoot() { return QV_SOURCE_DIR; }

// The whole exit code of a silent run (the host alone would see 314 as 58).
int64_t WindowsExitCode(const std::string& exe, ProcessResult& run) {
  // 314 mod 256 is 58, so only the low byte would reach a host process. The callers treat -1 as no
  // exit code obtained.
  return Wine::Get().RunForExitCode(exe, {"/s"}, run);
}

// For each validation case, the builder's verdict must match the case's expected failures, and the
// setup built from it must exit with 314 exactly when the builder rejected it.
TEST(AuthoringE2E, TheEngineRejectsWhatTheBuilderValidationRejects) {
  for (const auto& c : authoring::testdata::ValidationCases()) {
    SCOPED_TRACE(c.what);
    authoring::MemorySourceReader none;
    authoring::CompileOptions options;
    options.revisionCode = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}";
    // Every case body is appended to the same header and compiled from memory, with no source
    // files to read.
    auto built = authoring::CompileText(authoring::testdata::kValidationHeader + c.body, "setup.qvs", none, options);
    ASSERT_TRUE(built.Ok());
    // A non-empty failure list from the builder counts as a rejection.
    bool rejected = !authoring::ValidateCompilation(built).empty();
    EXPECT_EQ(rejected, !c.failures.empty());
    SetupFixture setup;
    setup.Build(built.sections, kSupport);
    ProcessResult r;
    int64_t exitCode = WindowsExitCode(setup.Exe(), r);
    ASSERT_NE(exitCode, -1) << r.output;
    if (rejected)
      EXPECT_EQ(exitCode, kValidationFailed) << r.output;
    else
      EXPECT_NE(exitCode, kValidationFailed) << r.output;
  }
}

TEST(AuthoringE2E, TheBuilderReportsAnInvalidSourceAndBuildsNothing) {
  ScratchFolder scratch;
  WriteHostFile(scratch / "setup.qvs",
                authoring::testdata::kValidationHeader + "Set Variable X 1\nGoTo Label Nowhere\nFrobnicate\n");
  ProcessResult r = RunProcess({Qvbuild(), "build", scratch / "setup.qvs", "--engine", Win64Bin() + "/quorvane.exe",
                                "--out", scratch / "out/demo"},
                               scratch.Path(), 60);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_THAT(r.output, HasSubstr("setup.qvs:7:1: unknown command \"Frobnicate\""));
  EXPECT_FALSE(HostExists(scratch / "out/demo.exe"));

  WriteHostFile(scratch / "setup.qvs", authoring::testdata::kValidationHeader + "GoTo Label Nowhere\n");
  r = RunProcess({Qvbuild(), "check", scratch / "setup.qvs"}, scratch.Path(), 60);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_THAT(r.output, HasSubstr("setup.qvs:5: LABEL undefined: Nowhere"));
}

// A dialog the engine cannot load ends the setup at start-up; the builder refuses it first.
TEST(AuthoringE2E, TheBuilderRefusesADialogTheEngineCannotLoad) {
  constexpr int kStartupError = 11;
  ScratchFolder scratch;
  WriteHostFile(scratch / "setup.qvs", authoring::testdata::kValidationHeader + "Display Dialog welcome RESULT TRUE\n");
  WriteHostFile(scratch / "support/welcome.dfm", "object Page: TForm\n  object web: TWebBrowser\n  end\nend\n");
  WriteHostFile(scratch / "support/welcome.dfm.zelf", "");
  // Every build gets the engine, the zel library and the output path; extra flags are appended
  // after them.
  auto build = [&](std::vector<std::string> more) {
    std::vector<std::string> argv = {Qvbuild(),
                                     "build",
                                     scratch / "setup.qvs",
                                     "--engine",
                                     Win64Bin() + "/quorvane.exe",
                                     "--zel",
                                     Win64Bin() + "/zel.lib",
                                     "--out",
                                     scratch / "out/demo"};
    argv.insert(argv.end(), more.begin(), more.end());
    return RunProcess(argv, scratch.Path(), 60);
  };

  ProcessResult r = build({});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_THAT(r.output, HasSubstr("support/welcome.dfm:2:3: the class TWebBrowser of web is not one a dialog may use"));
  EXPECT_FALSE(HostExists(scratch / "out"));
  r = RunProcess({Qvbuild(), "check", scratch / "setup.qvs"}, scratch.Path(), 60);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_THAT(r.output, HasSubstr("support/welcome.dfm:2:3: the class TWebBrowser"));

  // Built anyway, the setup stops where the builder said it would.
  r = build({"--no-validate"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ProcessResult run;
  EXPECT_EQ(WindowsExitCode(scratch / "out/demo.exe", run), kStartupError) << run.output;

  // A form with an allowed TButton and a non-empty .zelf script passes the builder, and the setup
  // runs to exit code 0.
  WriteHostFile(scratch / "support/welcome.dfm",
                "object Page: TForm\n  object btnNext: TButton\n    Tag = 1\n  end\nend\n");
  WriteHostFile(scratch / "support/welcome.dfm.zelf", "IF (btnNext.Tag = 1)  THEN  btnNext.Caption := Next;\n");
  r = build({});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(WindowsExitCode(scratch / "out/demo.exe", run), 0) << run.output;
}

TEST(AuthoringE2E, TheMinimalExampleBuildsRunsAndDecompilesToTheSameScript) {
  ScratchFolder scratch;
  std::string example = SourceRoot() + "/examples/minimal/setup.qvs";
  ProcessResult built = RunProcess({Qvbuild(), "build", example, "--engine", Win64Bin() + "/quorvane.exe", "--zel",
                                    Win64Bin() + "/zel.lib", "--out", scratch / "minimal"},
                                   scratch.Path(), 60);
  ASSERT_EQ(built.exitCode, 0) << built.output;
  ASSERT_TRUE(HostExists(scratch / "minimal.res"));

  ProcessResult run = Wine::Get().Run(scratch / "minimal.exe", {"/s"});
  ASSERT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;

  ProcessResult decompiled =
      RunProcess({Qvbuild(), "decompile", scratch / "minimal.exe", "-o", scratch / "again.qvs"}, scratch.Path(), 60);
  ASSERT_EQ(decompiled.exitCode, 0) << decompiled.output;
  EXPECT_EQ(decompiled.output, "");
  authoring::DiskSourceReader disk;
  auto again = authoring::CompileSource(scratch / "again.qvs", disk);
  ASSERT_TRUE(again.Ok());
  // Both sides go through WriteScript, so the comparison is between written script texts and not
  // between section objects.
  EXPECT_EQ(script::WriteScript(again.sections),
            script::WriteScript(authoring::ReadSetupScript(ReadHostFile(scratch / "minimal.exe"))));
}

TEST(AuthoringE2E, TheRealisticExamplePassesTheEngineValidation) {
  ScratchFolder scratch;
  ProcessResult built =
      RunProcess({Qvbuild(), "build", SourceRoot() + "/examples/photo-viewer/setup.qvs", "--engine",
                  Win64Bin() + "/quorvane.exe", "--zel", Win64Bin() + "/zel.lib", "--out", scratch / "photo-viewer"},
                 scratch.Path(), 60);
  ASSERT_EQ(built.exitCode, 0) << built.output;
  ProcessResult run;
  // Any exit code is accepted here except -1, where no code was obtained, and 314, a validation
  // failure.
  int64_t exitCode = WindowsExitCode(scratch / "photo-viewer.exe", run);
  ASSERT_NE(exitCode, -1) << run.output;
  EXPECT_NE(exitCode, kValidationFailed) << run.output;
  // The silent run installed the product; the prefix is shared with the other tests.
  EXPECT_EQ(Wine::Get().RunForExitCode(scratch / "photo-viewer.exe", {"/s", "REMOVE=TRUE"}, run), 0) << run.output;
}

}  // namespace
}  // namespace qv::e2e
