// The assembly cache tool the engine carries for Remove Assemblies, written from the
// resources and run on a real system.
#include <gtest/gtest.h>

#include "common/win_path.h"
#include "engine/dotnet_tools.h"
#include "platform/win32/win32_platform.h"

namespace qv::engine {
namespace {

TEST(RemoveAssembliesWindows, TheCarriedToolRunsAndAnswersWithItsExitCode) {
  platform::win32::Win32Platform machine;
  const std::string folder = machine.Env().TempFolder() + "qv-gac-tool\\";
  machine.Files().CreateFolderTree(folder);
  for (const auto& [name, resource] : {std::pair{"mgacy.exe", "MGACY"}, std::pair{"gacutlrc.dll", "MGACEZ"},
                                       std::pair{"mgacy.exe.config", "MGACEY"}}) {
    std::optional<std::string> bytes = machine.Self().DataResource(resource);
    ASSERT_TRUE(bytes && !bytes->empty()) << resource;
    ASSERT_EQ(machine.Files().WriteWholeFile(folder + name, *bytes), platform::kSuccess);
  }
  const std::string tool = folder + "mgacy.exe";
  // A wrong call is the tool's own error; a removal is 0, 1 (the cache refused) or 2
  // (no framework: wine runs without one here), never a tool that did not start.
  EXPECT_EQ(RunToolHidden(machine, tool, "/x Alpha", folder), 3);
  const int removal = RunToolHidden(machine, tool, "/u Quorvane.NotInstalled,Version=1.0.0.0", folder);
  EXPECT_TRUE(removal == 0 || removal == 1 || removal == 2) << removal;
  machine.Files().DeleteTree(winpath::ExcludeTrailingBackslash(folder), true);
}

}  // namespace
}  // namespace qv::engine
