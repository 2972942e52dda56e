/*
 * Tests the sandbox runner end to end. PutSetup writes a setup image with its script, a support
 * archive and an archive component into a temporary host folder. One test runs that setup on two
 * simulated Windows versions and checks the reported changes, restart requests, trace and JSON.
 * The other runs a whole install-and-remove cycle and checks the residue, with and without a stray
 * file.
 */
#include "tools/sandbox_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/sim/sim_test_root.h"
#include "support/pe_fixture.h"
#include "support/script_builder.h"
#include "zel/zip_writer.h"

namespace qv::sandbox {
namespace {

namespace fs = std::filesystem;
using testing::ScriptLine;

void WriteHost(const fs::path& path, const std::string& bytes) {
  // Binary mode writes the bytes exactly, and the temporary stream flushes and closes at the end
  // of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A setup as the builder leaves it: the engine image with the script, the support
// archive and the archive component beside it.
std::string PutSetup(const fs::path& folder, const std::vector<ScriptLine>& lines) {
  const std::string script = script::WriteScript(testing::BuildScript(lines, "Sandbox Test"));
  // The script is appended after the image's bytes. The archive is written as setup.res to match
  // the stem of setup.exe, which is how SandboxMachine finds it.
  WriteHost(folder / "setup.exe", testing::MakePeImage({{".text", 0x400}, {".rsrc", 0x200}}) + script);
  std::string archive;
  zel::ZipWriter writer(zel::MakeMemorySink(archive), {});
  writer.AddBytes("readme.txt", "support");
  writer.Finish();
  WriteHost(folder / "setup.res", archive);
  // zel.lib goes beside the setup under the fixed name that SandboxMachine copies.
  WriteHost(folder / "zel.lib", testing::MakePeImage({{".text", 0x200}}, false, 2, true));
  return (folder / "setup.exe").string();
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Sandbox, ReportsWhatASetupChangesOnEachSimulatedWindows) {
  platform::sim::testing::TempRoot host;
  Options o;
  // $NAME$ is filled from the NAME=Given property, so the folder appears as C:\APP\GIVEN in the
  // snapshot's upper-case lines, and its parent C:\APP appears too.
  o.setup = PutSetup(host.Path(), {{"Set Variable", {"NATIVE_ENGINE", "TRUE"}},
                                   {"Create Folder", {"C:\\App\\$NAME$"}},
                                   {"Reboot Computer"}});
  o.properties = {"NAME=Given"};
  // The same options run on two profiles; each Run builds a fresh machine, so the expectations are
  // the same for both.
  for (const char* os : {"xp", "7"}) {
    o.os = os;
    const Report r = sandbox::Run(o, *ProfileOf(o));
    EXPECT_EQ(r.exitCode, 0) << os;
    EXPECT_TRUE(Has(r.changes, "+ folder C:\\APP (folder)")) << os;
    EXPECT_TRUE(Has(r.changes, "+ folder C:\\APP\\GIVEN (folder)")) << os;
    // The single Reboot Computer line is counted as exactly one restart request.
    EXPECT_EQ(r.restartsRequested, 1u) << os;
    ASSERT_FALSE(r.trace.empty()) << os;
    EXPECT_EQ(r.trace.front(), "<Quorvane>") << os;
    EXPECT_EQ(r.trace.back(), "</Quorvane>") << os;
    const std::string json = ReportJson(o, r);
    EXPECT_NE(json.find("\"exitCode\": 0"), std::string::npos) << json;
    // Backslashes are doubled once by the JSON escaping and again in the C++ literal.
    EXPECT_NE(json.find("\"+ folder C:\\\\APP\\\\GIVEN (folder)\""), std::string::npos) << json;
  }
  o.os = "2000";
  // An unknown OS gives an empty optional rather than a profile.
  EXPECT_FALSE(ProfileOf(o)) << "a Windows the sandbox does not know";
}

TEST(Sandbox, ACycleFindsWhatTheRemovalLeaves) {
  // A native product that removes itself when the installed-programs list asks; with
  // LEFTOVER it writes a file no uninstall log knows.
  auto product = [](bool leftover) {
    // When REMOVE is TRUE, as the uninstall command sets it, the script applies changes and stops;
    // otherwise it creates C:\Product\Data and applies changes with the other arguments.
    std::vector<ScriptLine> lines = {{"Set Variable", {"NATIVE_ENGINE", "TRUE"}},
                                     {"Set Variable", {"DELAYUNTIL_APPLYCHANGES", "TRUE"}},
                                     {"If", {"REMOVE", "0", "TRUE", "FALSE"}},
                                     {"Apply Changes", {"", "RESULT", "FALSE", "TRUE"}},
                                     {"Terminate Install"},
                                     {"End"},
                                     {"Create Folder", {"C:\\Product\\Data"}},
                                     {"Apply Changes", {"", "RESULT", "TRUE", "FALSE"}}};
    if (leftover) lines.push_back({"Write to Text File", {"C:\\leftover.txt", "written outside the log", "FALSE"}});
    return lines;
  };
  for (bool leftover : {false, true}) {
    platform::sim::testing::TempRoot host;
    Options o;
    o.setup = PutSetup(host.Path(), product(leftover));
    const CycleReport c = RunCycle(o, *ProfileOf(o));
    EXPECT_EQ(c.install.exitCode, 0);
    ASSERT_TRUE(c.removed) << "the install recorded no installed-programs entry";
    // The recorded command must carry REMOVE=TRUE, which UninstallCommand relies on to pick the
    // entry.
    EXPECT_NE(c.uninstallCommand.find("REMOVE=TRUE MODIFY=FALSE"), std::string::npos) << c.uninstallCommand;
    EXPECT_TRUE(Has(c.removal.changes, "- folder C:\\PRODUCT\\DATA (folder)"));
    if (leftover)
      EXPECT_EQ(c.residue, (std::vector<std::string>{"+ file C:\\LEFTOVER.TXT (attributes 32, 25 bytes)"}));
    else
      EXPECT_EQ(c.residue, std::vector<std::string>{}) << CycleText(o, c);
  }
}

}  // namespace
}  // namespace qv::sandbox
