// "Find All Files" on the real system, cancelled while its worker hangs in a folder
// search that never comes back: the real supervisor arms its watchdog, a real timer
// ticks five seconds later, and the worker thread is terminated.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_scratch_folder.h"
#include "script/command_context.h"
#include "script/engine_context.h"
#include "script/run_state.h"
#include "services/engine_messages.h"
#include "services/startup_values.h"
#include "services/trace_log.h"
#include "support/run_wiring.h"
#include "system/find_all_files.h"

namespace qv::system {
namespace {

// The real file system, except that searching a folder named "Stuck" never comes back,
// as a search on a share that stopped answering does.
class HangingFiles final : public platform::FileSystem {
 public:
  // Holds the real file system by reference, so that object must outlive this wrapper; every call
  // except FindFiles goes straight to it.
  explicit HangingFiles(platform::FileSystem& real) : real_(real) {}
  // The atomic wait blocks while stuck_ is false and returns once FindFiles has set it and
  // notified.
  void WaitUntilStuck() { stuck_.wait(false); }

  platform::ErrorCode FindFiles(const std::string& pattern, std::vector<platform::DirEntry>& entries) override {
    // Only a pattern inside a folder named Stuck hangs, so the search of root\*.* and the one
    // below A pass through. The flag is set and notified before the endless sleep, so the waiting
    // thread wakes.
    if (pattern.find("\\Stuck\\") != std::string::npos) {
      stuck_ = true;
      stuck_.notify_all();
      // Waits holding nothing another thread needs: the watchdog terminates the thread here.
      for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return real_.FindFiles(pattern, entries);
  }
  bool FileExists(const std::string& p) override { return real_.FileExists(p); }
  bool FolderExists(const std::string& p) override { return real_.FolderExists(p); }
  platform::ErrorCode CreateFolder(const std::string& p) override { return real_.CreateFolder(p); }
  platform::ErrorCode RemoveFolder(const std::string& p) override { return real_.RemoveFolder(p); }
  platform::ErrorCode RemoveFile(const std::string& p) override { return real_.RemoveFile(p); }
  platform::ErrorCode CopyFileTo(const std::string& a, const std::string& b, bool o) override {
    return real_.CopyFileTo(a, b, o);
  }
  platform::ErrorCode MoveFileTo(const std::string& a, const std::string& b) override { return real_.MoveFileTo(a, b); }
  platform::ErrorCode MoveFileOver(const std::string& a, const std::string& b) override {
    return real_.MoveFileOver(a, b);
  }
  platform::ErrorCode Attributes(const std::string& p, uint32_t& a) override { return real_.Attributes(p, a); }
  platform::ErrorCode SetAttributes(const std::string& p, uint32_t a) override { return real_.SetAttributes(p, a); }
  platform::ErrorCode FileSize(const std::string& p, uint64_t& s) override { return real_.FileSize(p, s); }
  platform::ErrorCode ListFolder(const std::string& f, std::vector<platform::DirEntry>& e) override {
    return real_.ListFolder(f, e);
  }
  std::unique_ptr<platform::FileReader> OpenRead(const std::string& p, platform::ErrorCode& e) override {
    return real_.OpenRead(p, e);
  }
  std::unique_ptr<platform::FileWriter> OpenWrite(const std::string& p, platform::ErrorCode& e) override {
    return real_.OpenWrite(p, e);
  }
  platform::ErrorCode AppendToFile(const std::string& p, std::string_view b) override {
    return real_.AppendToFile(p, b);
  }
  // Full paths come from the real system too.
  std::string FullPath(const std::string& p) override { return real_.FullPath(p); }
  // Passed through, so the worker's scope switches redirection on the real system for its own
  // thread.
  bool DisableRedirection(uintptr_t& t) override { return real_.DisableRedirection(t); }
  void RevertRedirection(uintptr_t t) override { real_.RevertRedirection(t); }

 private:
  platform::FileSystem& real_;
  std::atomic<bool> stuck_{false};
};

// The real machine with the hanging file system.
class Machine final : public platform::Platform {
 public:
  // real_ is declared before files_, so it is built first and its Files() already exists when the
  // wrapper takes it; swapping the two members would break that.
  Machine() : files_(real_.Files()) {}
  HangingFiles& Hanging() { return files_; }
  platform::win32::Win32Platform& Real() { return real_; }
  // Only Files differs: it gives the hanging wrapper, while every other service below is the real
  // platform's.
  platform::FileSystem& Files() override { return files_; }
  platform::Registry& Reg() override { return real_.Reg(); }
  platform::OsInfo& Os() override { return real_.Os(); }
  platform::Clock& Time() override { return real_.Time(); }
  platform::Locale& Loc() override { return real_.Loc(); }
  platform::Token& User() override { return real_.User(); }
  platform::Display& Screen() override { return real_.Screen(); }
  platform::Environment& Env() override { return real_.Env(); }
  platform::SelfProcess& Self() override { return real_.Self(); }
  platform::UserInterface& Ui() override { return real_.Ui(); }
  platform::Threads& Threading() override { return real_.Threading(); }
  platform::WindowHost& Windows() override { return real_.Windows(); }
  platform::Imaging& Images() override { return real_.Images(); }
  platform::Shell& ShellOps() override { return real_.ShellOps(); }
  platform::Installer& Msi() override { return real_.Msi(); }
  platform::Processes& Procs() override { return real_.Procs(); }
  platform::UrlDownloadService& UrlDownloads() override { return real_.UrlDownloads(); }
  platform::HttpClient& Http() override { return real_.Http(); }
  platform::Restart& Reboot() override { return real_.Reboot(); }
  platform::ServiceManager& Services() override { return real_.Services(); }
  platform::OdbcInstaller& Odbc() override { return real_.Odbc(); }
  platform::AssemblyCache& Gac() override { return real_.Gac(); }
  std::unique_ptr<platform::ArchiveComponent> LoadArchiveComponent(const std::string& p,
                                                                   platform::ErrorCode& e) override {
    return real_.LoadArchiveComponent(p, e);
  }
  std::unique_ptr<platform::GamesExplorerLibrary> LoadGamesExplorerLibrary(const std::string& p,
                                                                           platform::ErrorCode& e) override {
    return real_.LoadGamesExplorerLibrary(p, e);
  }
  std::string ErrorText(platform::ErrorCode code) override { return real_.ErrorText(code); }

 private:
  platform::win32::Win32Platform real_;
  HangingFiles files_;
};

TEST(FindAllFilesWindows, AWorkerHungInASearchIsKilledByTheWatchdogAfterTheCancel) {
  Machine machine;
  // Made and removed on the real file system: a search below "Stuck" would hang.
  platform::win32::ScratchFolder scratch(machine.Real());
  const std::string& root = scratch.Path();
  // Created through the wrapper, which passes folder creation through to the real file system.
  for (const char* folder : {"A", "Stuck"}) machine.Files().CreateFolder(scratch / folder);
  machine.Files().WriteWholeFile(root + "\\A\\first.txt", "x");

  script::VariableStore store;
  script::ScriptSections sections;
  // A script of one Find All Files line: its parameter lines hold the command's id, then the path,
  // recurse, folders and result in CommandSpec order.
  sections.commandNames = {"Find All Files"};
  sections.commandIds = {"{00000000-0000-0000-0000-000000000001}"};
  sections.lineFlags = {""};
  sections.lineMediaFolders = {""};
  sections.parameterLines = {sections.commandIds[0], root + "\\*.*", "TRUE", "TRUE", "FOUND"};
  script::Script script(std::move(sections));
  services::TraceLog trace(machine);
  services::EngineMessages messages;
  services::StartupValues values;
  script::EngineContext engine{machine, store, script, trace, messages, values};
  testing::RunWiring subsystems(engine);
  script::CommandTable table;
  RegisterFindAllFiles(table);
  script::RunState run;
  store.Set("KORV_IsCancelled", "FALSE");
  store.Set("ABORTONERROR", "FALSE");
  store.Set("ABORTEDONERROR", "TRUE");  // no "Setup cancelled" box in a test
  store.Set("FOUND", "before");

  // The user cancels once the worker hangs: the dialog sets the flag and the message
  // loop wakes.
  std::thread user([&] {
    // Blocks until the worker is inside the Stuck search; Wake then lets the waiting message loop
    // see the flag.
    machine.Hanging().WaitUntilStuck();
    store.SetVariable("KORV_IsCancelled", "TRUE", "test");
    machine.Ui().Wake();
  });
  // The tick count wraps at 32 bits.
  const uint32_t start = uint32_t(machine.Time().TickCount());
  script::CommandContext context(engine, run, 0);
  // The handler runs on this thread and, as the checks below expect, returns only after the worker
  // has been killed.
  table.HandlerOf("Find All Files")(context);
  // Unsigned 32-bit subtraction keeps the span right across a wrap: a start of 0xFFFFFF00 and an
  // end of 0x00001000 give 0x1100, which is 4352 ms.
  const uint32_t waited = uint32_t(machine.Time().TickCount()) - start;
  user.join();

  // The watchdog fires about five seconds after the cancel; the lower bound allows for timer
  // resolution and the upper one for a slow machine.
  EXPECT_GE(waited, 4900u);
  EXPECT_LT(waited, 15000u);
  EXPECT_EQ(store.Get("FOUND"), "");  // lost with the killed worker
  EXPECT_EQ(store.Get("KORV_LastActiveTick"), store.Get("KORV_LastDelegateTick"));
}

}  // namespace
}  // namespace qv::system
