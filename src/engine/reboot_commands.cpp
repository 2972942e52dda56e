// Reboot Computer, Reboot and Resume and Reboot and Login: Windows is asked to restart and
// the run ends; the last two register the setup to start again after the restart (once,
// or at every logon until a run of the setup removes the entry).
#include "common/win_path.h"
#include "engine/change_handlers.h"
#include "script/variable_store.h"

namespace qv::engine::handlers {

namespace {

void Restart(CommandContext& c) {
  // A refused request is not reported: the script ends either way.
  c.Machine().Reboot().RequestRestart();
  c.Run().leaveLoop = true;
}

void RegisterResume(CommandContext& c, const char* key) {
  auto& store = c.Store();
  const std::string name = ResumeValueName(c.Engine().script.Sections().productCode);
  const auto& commandLine = c.Engine().startup.commandLine;
  // A self-extracting file that started the setup starts it again, with its files.
  std::string data = commandLine.sfxPath.empty() ? c.Engine().startup.exePath : commandLine.sfxPath;
  const std::string tail = store.Get("CMDLINE");
  if (!tail.empty()) data += " " + tail;
  const auto root = script::IsTrue(store.Get("ALLUSERS")) ? platform::RegRoot::LocalMachine
                                                          : platform::RegRoot::CurrentUser;
  auto& reg = c.Machine().Reg();
  reg.CreateKey(root, key, platform::RegView::Default);
  reg.WriteValue(root, key, name, platform::RegValue::String(data), platform::RegView::Default);
}

}  // namespace

std::string ResumeValueName(const std::string& productCode) {
  return productCode.size() >= 9 ? productCode.substr(1, 8) : std::string();
}

void RebootComputer(CommandContext& c) { Restart(c); }

void RebootAndResume(CommandContext& c) {
  RegisterResume(c, kRunOnceKey);
  Restart(c);
}

void RebootAndLogin(CommandContext& c) {
  RegisterResume(c, kRunKey);
  Restart(c);
}

}  // namespace qv::engine::handlers
