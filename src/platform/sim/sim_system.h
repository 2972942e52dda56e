#pragma once
// The operating system's own answers on a simulated machine: from the OS profile, the
// simulated clock and the simulated file system (the running executable is a file there).
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/os_profiles.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_code_page.h"
#include "platform/sim/sim_file_system.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/locale.h"
#include "platform/os_info.h"
#include "platform/self_process.h"
#include "platform/token.h"

namespace qv::platform::sim {

// One object serves every concern of the system: they share the process and its state.
class SimSystem : public OsInfo,
                  public Clock,
                  public Locale,
                  public Token,
                  public Display,
                  public Environment,
                  public SelfProcess {
 public:
  SimSystem(OsProfile profile, SimFileSystem& files);

  OsVersion Version() override;
  std::string TempFolder() override;
  std::string ExecutablePath() override;
  // The first 4096 bytes of the executable's file (the page the loader maps the headers
  // into), fewer when the file is shorter, empty when it is missing.
  std::string ImageHeaders() override;
  // As set; without one, the executable's path in quotes, as Explorer starts a program.
  std::string CommandLine() override;
  // The clock's uptime, wrapped to 32 bits like GetTickCount.
  uint64_t TickCount() override;
  uint32_t AnsiCodePage() override;
  std::u16string AnsiToUtf16(std::string_view text) override;
  std::string Utf16ToAnsi(std::u16string_view text) override;
  void AnsiCaseTables(unsigned char upper[256], unsigned char lower[256]) override;
  void AnsiLeadBytes(bool lead[256]) override;
  uint16_t UserDefaultLanguage() override;
  bool Is64BitWindows() override;
  // The profile's rights: an administrator before Vista, an elevated one from Vista on,
  // anyone on 9x.
  bool RunsAsAdministrator() override;
  // ShellFolderOf(profile).
  std::string ShellFolder(int csidl) override;
  // The clock's wall time in the formats of the profile's user locale (LocaleFormatsOf).
  std::string CurrentDateText() override;
  std::string CurrentTimeText() override;
  std::string FileTimeText(uint64_t fileTime) override;
  void Sleep(uint32_t ms) override;
  bool DesktopCompositionEnabled() override;
  bool VisualThemesActive() override;

  // The profile's groups (none on 9x, which has no tokens), elevation, account and
  // machine.
  bool HasBuiltinGroup(uint32_t rid) override;
  bool Elevated() override;
  AccountName CurrentAccount() override;
  // Empty for a name longer than 15 characters, which the call's buffer cannot hold.
  std::string ComputerName() override;
  std::string WindowsFolder() override;
  std::string SystemFolder() override;
  std::string SystemWow64Folder() override;
  // The version resource in the file's bytes, read through the simulated file system
  // (so with its redirection and faults).
  bool ReadFileVersionInfo(const std::string& path, FileVersionInfo& info) override;
  // From the string table in the file's bytes (a PE image), likewise.
  bool ReadStringResource(const std::string& modulePath, uint32_t id, std::string& text) override;
  // The data resources the executable was given (SetDataResource).
  std::optional<std::string> DataResource(const std::string& name) override;
  // The names of the languages the machine knows; "Language Neutral" for the others.
  std::string LanguageName(uint16_t language) override;
  std::string EnglishLanguageName(uint16_t language) override;
  // From the simulated file system's drive table; kNoRootFolder for a letter without
  // a drive.
  uint32_t DriveType(const std::string& root) override;
  MemoryStatus Memory() override;
  int SystemMetric(int index) override;
  int BitsPerPixel() override;
  int ScreenDpi() override;
  int NativeProcessorArchitecture() override;
  bool VmwareBackdoorAnswers() override;
  bool VirtualPcBackdoorAnswers() override;
  // The rules of ExpandEnvironmentStrings: names without regard to letter case; a
  // reference to an undefined name keeps its first "%" and the name, and the scan goes
  // on at its closing "%".
  std::string Expand(std::string_view text) override;
  std::vector<std::string> Block() override;
  // Numbers from the clock's low 16 bits on, as the system starts from its tick count;
  // kErrorDirectory when the folder does not exist.
  ErrorCode CreateTempFile(const std::string& folder, const std::string& prefix, std::string& path) override;
  // Counted, for tests.
  void BroadcastEnvironmentChange() override;
  int EnvironmentChangeNotices() const;

  OsProfile Profile() const;
  // The tables of the profile's ANSI code page.
  const SimCodePage& CodePage() const;
  // Another Windows: the process environment starts again from the profile's.
  void SetProfile(OsProfile profile);
  // Changes the process environment (SetEnvironmentVariable); no value removes the name.
  void SetEnvironmentVariable(const std::string& name, std::optional<std::string> value);
  void SetExecutablePath(std::string path);
  void SetCommandLine(std::string commandLine);
  // Gives the executable a data resource (names compared without regard to letter
  // case, as resource names are); no bytes take it away.
  void SetDataResource(const std::string& name, std::optional<std::string> bytes);
  SimClock& SimTime() { return clock_; }

 private:
  mutable std::mutex mutex_;
  OsProfile profile_;
  SimFileSystem& files_;
  SimClock clock_;
  std::string executable_;
  std::string commandLine_;
  std::vector<std::pair<std::string, std::string>> dataResources_;
  std::vector<std::string> environment_;
  int environmentNotices_ = 0;
};

}  // namespace qv::platform::sim
