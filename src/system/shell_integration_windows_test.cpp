// The shell integration on the real system: the Games Explorer library the test program
// carries as the engine does, written out, loaded and called (wine has no Games Explorer
// of Windows' kind: whatever the system answers, the call comes back with its status);
// the Media Center's keys; shell32's verb texts as the system's own loader reads them;
// and pin requests on a real shortcut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/pe_image.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_scratch_folder.h"
#include "platform/win32/win32_test_calls.h"
#include "script/command_context.h"
#include "script/engine_context.h"
#include "script/run_state.h"
#include "script/system_command_scope.h"
#include "services/engine_messages.h"
#include "services/pin_sync.h"
#include "services/shell_pinning.h"
#include "services/startup_values.h"
#include "services/trace_log.h"
#include "support/run_wiring.h"
#include "support/script_builder.h"
#include "system/integration_commands.h"
#include "system/shell_integration_commands.h"

namespace qv::system {
namespace {

using platform::RegRoot;
using platform::win32::ScratchFolder;
using platform::win32::testing::CurrentProcessId;
using platform::win32::testing::UserInterfaceLanguage;

// Lines of a script run through their handlers on the real machine.
class RealCommands {
 public:
  explicit RealCommands(const std::vector<testing::ScriptLine>& lines)
      : script(testing::BuildScript(lines)), engine{machine, store, script, trace, messages, values} {
    RegisterIntegrationCommands(table);
    run.registryView = script::ViewBetweenCommands(machine);
  }
  void RunLine(size_t line) {
    run.nextIndex = line + 1;
    script::CommandContext context(engine, run, line);
    table.HandlerOf(script.CommandName(line))(context);
  }

  platform::win32::Win32Platform machine;
  script::VariableStore store;
  script::Script script;
  services::TraceLog trace{machine};
  services::EngineMessages messages;
  services::StartupValues values;
  script::EngineContext engine;
  testing::RunWiring subsystems{engine};
  script::CommandTable table;
  script::RunState run;
};

TEST(ShellIntegrationWindows, TheGamesExplorerLibraryIsCarriedWrittenAndCalled) {
  platform::win32::Win32Platform machine;
  std::optional<std::string> image = machine.Self().DataResource("GAMEUX");
  ASSERT_TRUE(image.has_value());
  pe::Image headers;
  ASSERT_TRUE(pe::ParseHeaders(*image, headers));
  EXPECT_EQ(headers.pe32Plus, sizeof(void*) == 8);  // the engine's own bitness
  std::vector<std::string> exports = pe::ExportNames(*image, headers);
  std::sort(exports.begin(), exports.end());
  EXPECT_EQ(exports, (std::vector<std::string>{"GameExplorerInstallA", "GameExplorerUninstallA"}));
  EXPECT_FALSE(machine.Self().DataResource("NO SUCH RESOURCE").has_value());

  ScratchFolder scratch(machine);
  platform::ErrorCode error = platform::kSuccess;
  EXPECT_EQ(machine.LoadGamesExplorerLibrary(scratch.Path() + "\\missing.dll", error), nullptr);
  EXPECT_EQ(error, platform::kErrorModNotFound);

  // The command writes the library into SUPPORTDIR and calls it on its worker.
  const std::string definition = scratch.Path() + "\\game.exe";
  machine.Files().CopyFileTo(machine.Self().ExecutablePath(), definition, true);  // no game definition in it
  RealCommands commands(
      {{"Create Games Explorer", {definition, scratch.Path()}}, {"Delete Games Explorer", {definition}}});
  commands.store.Set("SUPPORTDIR", scratch.Path() + "\\");
  commands.store.Set("ALLUSERS", "TRUE");
  commands.RunLine(0);
  commands.RunLine(1);
  std::string written;
  ASSERT_EQ(machine.Files().ReadWholeFile(scratch.Path() + "\\gameux.dll", written), platform::kSuccess);
  EXPECT_EQ(written, *image);

  // The library itself, under another name: wine puts its own gameux.dll in the place of
  // a library of that name. It answers with a status from the system's Games Explorer
  // (or from its absence), never with the engine's "unavailable".
  const std::string copy = scratch.Path() + "\\qv_gameux_check.dll";
  ASSERT_EQ(machine.Files().WriteWholeFile(copy, *image), platform::kSuccess);
  auto library = machine.LoadGamesExplorerLibrary(copy, error);
  ASSERT_NE(library, nullptr) << error;
  for (int32_t scope : {2, 3}) {
    std::optional<uint32_t> status = library->Install(definition, scratch.Path(), scope);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, kGamesExplorerUnavailable);
    // A file without a game definition is no game.
    EXPECT_NE(*status, 0u) << std::hex << *status;
    std::printf("GameExplorerInstallA, scope %d: 0x%08X\n", int(scope), unsigned(*status));
  }
  EXPECT_EQ(library->Install(definition, scratch.Path(), 7), std::optional<uint32_t>(0x80070057u));
  std::optional<uint32_t> status = library->Uninstall(definition);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, kGamesExplorerUnavailable);
  std::printf("GameExplorerUninstallA: 0x%08X\n", unsigned(*status));
  library.reset();
}

TEST(ShellIntegrationWindows, MediaCenterKeysAreWrittenAndDeleted) {
  const std::string id = "Quorvane.Test." + std::to_string(CurrentProcessId());
  RealCommands commands({{"Create Media Center", {"C:\\Games\\\\quest.exe", "", "C:\\Games\\quest.png", id, "Quest"}},
                         {"Delete Media Center", {id}}});
  commands.RunLine(0);
  platform::Registry& reg = commands.machine.Reg();
  const platform::RegView view = commands.run.registryView;
  const std::string menu = MediaCenterStartMenuKey(id);
  std::vector<std::string> names;
  ASSERT_EQ(reg.ListValues(RegRoot::LocalMachine, menu, names, view), platform::kSuccess);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"AppId", "Title", "Run", "ImageUrl", "TimeStamp"}));
  platform::RegValue value;
  ASSERT_EQ(reg.ReadValue(RegRoot::LocalMachine, menu, "Run", value, view), platform::kSuccess);
  EXPECT_EQ(value.AsString(), "C:\\Games\\quest.exe");
  ASSERT_EQ(reg.ReadValue(RegRoot::LocalMachine, menu, "TimeStamp", value, view), platform::kSuccess);
  EXPECT_EQ(value.type, platform::regtype::kDword);
  EXPECT_EQ(value.AsDword(), 141509460u);
  ASSERT_EQ(reg.ReadValue(RegRoot::LocalMachine, MediaCenterApplicationKey(id), "Title", value, view),
            platform::kSuccess);
  EXPECT_EQ(value.AsString(), "Quest");

  commands.RunLine(1);
  EXPECT_FALSE(reg.KeyExists(RegRoot::LocalMachine, menu, view));
  EXPECT_FALSE(reg.KeyExists(RegRoot::LocalMachine, MediaCenterApplicationKey(id), view));
}

TEST(ShellIntegrationWindows, StringResourcesAreReadAsTheSystemsLoaderReadsThem) {
  platform::win32::Win32Platform machine;
  const std::string shell32 = machine.Os().SystemFolder() + "\\shell32.dll";
  std::string bytes;
  ASSERT_EQ(machine.Files().ReadWholeFile(shell32, bytes), platform::kSuccess);
  pe::Image image;
  ASSERT_TRUE(pe::ParseHeaders(bytes, image));
  // The engine's own reader (which the simulated machine uses) and the system's
  // LoadString agree on every string of the first blocks and around the pin verbs (in
  // the user's language: wine's shell32 carries them in many).
  int found = 0;
  for (uint32_t id = 0; id < 10000; id += (id < 512 || (id >= 5376 && id < 5392)) ? 1 : 97) {
    std::string text;
    bool read = machine.Os().ReadStringResource(shell32, id, text);
    std::u16string wide = pe::StringResource(bytes, image, id, UserInterfaceLanguage());
    EXPECT_EQ(read, !wide.empty()) << id;
    if (read) {
      EXPECT_EQ(text, machine.Loc().Utf16ToAnsi(wide)) << id;
    }
    found += read;
  }
  EXPECT_GT(found, 0);
  std::string text;
  EXPECT_FALSE(machine.Os().ReadStringResource(shell32 + ".missing", 5386, text));

  // Whatever the system has (wine keeps no language resource files): sorted lists.
  services::PinVerbTexts texts = services::ReadPinVerbTexts(machine);
  for (const auto* list :
       {&texts.pinToTaskbar, &texts.unpinFromTaskbar, &texts.pinToStartMenu, &texts.unpinFromStartMenu})
    EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
}

TEST(ShellIntegrationWindows, APinRequestOnARealShortcutComesBackWithItsStatus) {
  platform::win32::Win32Platform machine;
  ScratchFolder scratch(machine);
  const std::string program = machine.Self().ExecutablePath();
  const std::string shortcut = scratch.Path() + "\\Quorvane Test.lnk";
  platform::ShellLink link;
  link.target = program;
  ASSERT_EQ(machine.ShellOps().SaveShortcut(shortcut, link), platform::kSuccess);

  size_t reported = 0;
  auto report = [&](const std::string& verb, size_t position, size_t count) {
    EXPECT_FALSE(verb.empty());
    EXPECT_GE(position, 1u);
    EXPECT_LE(position, count);
    ++reported;
  };
  for (bool pin : {true, false}) {
    std::string status = services::PinShortcut(machine, shortcut, program, true, true, pin, report);
    EXPECT_TRUE(status == "" || status == "FAIL") << status;
  }
  EXPECT_EQ(services::PinShortcut(machine, scratch.Path() + "\\missing.lnk", "", true, true, true), "FILE");

  // The pass gives the shortcut its id first (kept where the shell has property stores).
  services::RunPinPass(machine, {{shortcut, "Brelmont.QuorvaneTest"}}, {{shortcut, "7X", program}},
                       services::PinPass::kUnpin);
  platform::ShellLink back;
  ASSERT_EQ(machine.ShellOps().LoadShortcut(shortcut, back), platform::kSuccess);
  EXPECT_EQ(back.target, program);
  EXPECT_TRUE(back.appUserModelId.empty() || back.appUserModelId == "Brelmont.QuorvaneTest");
  (void)reported;
}

}  // namespace
}  // namespace qv::system
