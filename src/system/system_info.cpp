/*
 * Answers the script engine's questions about the running system. These cover the OS version and
 * its level name, the user's group level, standard folders, the registered owner, UI language,
 * memory, screen, processor, virtual-machine probes, and Internet Explorer, web server and .NET
 * versions. Free functions turn a platform OsVersion into a VersionRecord and a level name.
 * SystemInfo queries the Platform directly or reads the registry through two RegistryAccess
 * objects: withView_ uses the caller's view, plain_ uses plainView_. DotNetFrameworkFolders keeps
 * the framework root and each folder found between calls, so one object answers repeated lookups.
 */
#include "system/system_info.h"

#include <cmath>

#include "common/win_path.h"

namespace qv::system {

using platform::RegRoot;
namespace builtin_group = platform::builtin_group;

namespace {

constexpr uint32_t kSecondEditionBuild = 0x040A08AE;  // 4.10.2222 with the version in the high word
constexpr uint8_t kWorkstation = 1;

const std::string kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const std::string kShellFoldersKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const std::string kWebServerKey = "SOFTWARE\\Microsoft\\InetStp";
const std::string kVirtualRootsKey = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots";
const std::string kInternetExplorerKey = "SOFTWARE\\Microsoft\\Internet Explorer";
const std::string kDotNetKey = "SOFTWARE\\Microsoft\\.NETFramework";

// Empty input stays empty, so callers can still see that no folder was found rather than getting a
// bare backslash.
std::string WithBackslash(const std::string& folder) {
  return folder.empty() ? folder : winpath::IncludeTrailingBackslash(folder);
}

// A virtual root's value is "path,,flags": the path is what precedes the first comma.
std::string BeforeComma(const std::string& value) { return value.substr(0, value.find(',')); }

}  // namespace

// Counting down makes "Service Pack 10" give 10 rather than matching "1" first. "Service Pack 2"
// gives 2, and text with no digit gives 0.
int ServicePackNumber(std::string_view text) {
  for (int n = 10; n >= 1; --n)
    if (text.find(std::to_string(n)) != std::string_view::npos) return n;
  return 0;
}

VersionRecord VersionRecordOf(const platform::OsVersion& v) {
  VersionRecord r;
  r.nt = v.IsNtFamily();
  r.major = int(v.major);
  r.minor = int(v.minor);
  // A non-NT 4.10 at or past that build is reported as minor 11, which OsLevelName turns into
  // "98SE".
  if (!r.nt && r.major == 4 && r.minor == 10 && v.build >= kSecondEditionBuild) r.minor = 11;
  r.servicePack = ServicePackNumber(v.servicePackText);
  return r;
}

bool IsServer(const platform::OsVersion& v) { return v.productType != kWorkstation; }

// A record of 6.1 is at least 6.0; 5.2 is not at least 6.0, since the major is compared first.
bool OsAtLeast(const VersionRecord& v, int major, int minor) {
  return v.major > major || (v.major == major && v.minor >= minor);
}

std::string OsLevelName(const VersionRecord& v, bool server) {
  // For example, 6.1 gives 601 and 4.90 gives 490.
  const int version = v.major * 100 + v.minor;
  if (v.nt) {
    switch (version) {
      case 400: return "NT4";
      case 500: return "2000";
      case 501: return "XP";
      case 502: return "2003";
      // A 6.0 server counts as "2008" only with service pack 1 or later; a 6.0 server without one
      // is reported as "VISTA".
      case 600: return v.servicePack >= 1 && server ? "2008" : "VISTA";
      case 601: return server ? "2008R2" : "SEVEN";
      default: return "UNKNOWN";
    }
  }
  switch (version) {
    case 400: return "95";
    case 410: return "98";
    case 411: return "98SE";
    case 490: return "ME";
    default: return "UNKNOWN";
  }
}

SystemInfo::SystemInfo(platform::Platform& machine, const platform::RegView& view)
    : machine_(machine), withView_(machine.Reg(), view), plain_(machine.Reg(), plainView_) {}

// A plain string is tried first, then an expandable string. Empty comes back when neither reads,
// and callers treat empty as missing.
std::string SystemInfo::ReadText(RegistryAccess& access, RegRoot root, const std::string& key,
                                 const std::string& name) {
  std::string text;
  if (access.ReadString(root, key, name, text) || access.ReadExpandString(root, key, name, text)) return text;
  return {};
}

VersionRecord SystemInfo::Version() { return VersionRecordOf(machine_.Os().Version()); }

bool SystemInfo::Server() { return IsServer(machine_.Os().Version()); }

bool SystemInfo::IsMemberOf(uint32_t rid) {
  // On non-NT systems the only group anyone belongs to is Administrators, so UserLevel gives
  // "ADMIN" there.
  if (!Version().nt) return rid == builtin_group::kAdministrators;
  return machine_.User().HasBuiltinGroup(rid);
}

bool SystemInfo::IsElevated() { return machine_.User().Elevated(); }

bool SystemInfo::Is64BitWindows() { return machine_.Os().Is64BitWindows(); }

std::string SystemInfo::UserLevel() {
  static const struct {
    uint32_t rid;
    const char* level;
  } kLevels[] = {{builtin_group::kAdministrators, "ADMIN"},
                 {builtin_group::kPowerUsers, "POWER"},
                 {builtin_group::kUsers, "USER"},
                 {builtin_group::kGuests, "GUEST"}};
  // The first group matched wins, so an administrator who is also in Users is "ADMIN". "ERROR"
  // comes back when no group matches.
  for (const auto& l : kLevels)
    if (IsMemberOf(l.rid)) return l.level;
  return "ERROR";
}

std::string SystemInfo::Folder(int csidl) {
  std::string folder;
  // Only these two folders are read from the registry in the caller's view; every other CSIDL goes
  // straight to the shell.
  if (csidl == platform::csidl::kProgramFiles)
    folder = ReadText(WithView(), RegRoot::LocalMachine, kCurrentVersionKey, "ProgramFilesDir");
  else if (csidl == platform::csidl::kProgramFilesCommon)
    folder = ReadText(WithView(), RegRoot::LocalMachine, kCurrentVersionKey, "CommonFilesDir");
  // A view without the value (a system without 32-bit support has no 32-bit entry) would
  // leave installations a relative target: the shell's folder stands in.
  if (folder.empty()) folder = machine_.Os().ShellFolder(csidl);
  return WithBackslash(folder);
}

std::string SystemInfo::WindowsFolder() { return WithBackslash(machine_.Os().WindowsFolder()); }

std::string SystemInfo::SystemFolder(bool win32Target) {
  // A Win32 target on 64-bit Windows gets the WOW64 system folder, falling back to the native one
  // when the OS reports none.
  if (win32Target && Is64BitWindows()) {
    std::string wow64 = machine_.Os().SystemWow64Folder();
    if (!wow64.empty()) return WithBackslash(wow64);
  }
  return WithBackslash(machine_.Os().SystemFolder());
}

std::string SystemInfo::BootFolder() {
  // A missing BootDir gives an empty result, since WithBackslash keeps empty as empty.
  return WithBackslash(ReadText(WithView(), RegRoot::LocalMachine, kCurrentVersionKey + "\\Setup", "BootDir"));
}

std::string SystemInfo::FirstCdRomDrive() {
  // Drive roots are tried from A to Z, so the first CD-ROM drive, such as "D:\\", is returned; the
  // result is empty when there is none.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = std::string(1, letter) + ":\\";
    if (machine_.Os().DriveType(root) == platform::drive_type::kCdRom) return root;
  }
  return {};
}

std::string SystemInfo::QuickLaunchFolder() {
  // The current user's AppData is read without the caller's view. An empty value gives an empty
  // result instead of a relative Quick Launch path.
  std::string appData = ReadText(Plain(), RegRoot::CurrentUser, kShellFoldersKey, "AppData");
  if (appData.empty()) return {};
  return winpath::IncludeTrailingBackslash(appData) + "Microsoft\\Internet Explorer\\Quick Launch\\";
}

std::string SystemInfo::WebRootFolder() {
  std::string root = ReadText(Plain(), RegRoot::LocalMachine, kWebServerKey, "PathWWWRoot");
  // The web server's root is expanded through the environment. If it is missing, the "/" virtual
  // root is tried and then "/,", keeping only the path before the comma.
  if (!root.empty()) root = machine_.Env().Expand(root);
  if (root.empty()) root = BeforeComma(ReadText(Plain(), RegRoot::LocalMachine, kVirtualRootsKey, "/"));
  if (root.empty()) root = BeforeComma(ReadText(Plain(), RegRoot::LocalMachine, kVirtualRootsKey, "/,"));
  return root;
}

std::string SystemInfo::UserName() { return machine_.User().CurrentAccount().user; }

// The domain is reported on NT only; other systems get an empty string.
std::string SystemInfo::UserDomain() { return Version().nt ? machine_.User().CurrentAccount().domain : std::string(); }

std::string SystemInfo::ComputerName() { return machine_.Os().ComputerName(); }

std::string SystemInfo::RegisteredOwner() {
  // NT systems keep these values under "Windows NT", others under "Windows".
  const std::string key = std::string("SOFTWARE\\Microsoft\\") + (Version().nt ? "Windows NT" : "Windows") +
                          "\\CurrentVersion";
  return ReadText(WithView(), RegRoot::LocalMachine, key, "RegisteredOwner");
}

std::string SystemInfo::RegisteredOrganization() {
  const std::string key = std::string("SOFTWARE\\Microsoft\\") + (Version().nt ? "Windows NT" : "Windows") +
                          "\\CurrentVersion";
  return ReadText(WithView(), RegRoot::LocalMachine, key, "RegisteredOrganization");
}

uint16_t SystemInfo::UiLanguage() {
  platform::FileVersionInfo info;
  // The language comes from winver.exe's version translation. It is 0 when the file's version info
  // cannot be read or has no translation.
  if (!machine_.Os().ReadFileVersionInfo(WithBackslash(machine_.Os().SystemFolder()) + "winver.exe", info) || !info.hasTranslation)
    return 0;
  return info.language;
}

std::string SystemInfo::LanguageName(uint16_t language) { return machine_.Loc().LanguageName(language); }

uint32_t SystemInfo::PhysicalMemory() { return machine_.Os().Memory().totalPhysical; }

int64_t SystemInfo::PhysicalMemoryMiB() {
  platform::MemoryStatus m = machine_.Os().Memory();
  // The extended count is used when present. For example, 3670016 bytes is 3.5 MiB and rounds to
  // 4, while 2.5 MiB rounds to 2.
  const double bytes = m.haveExtended ? double(m.totalPhysicalExtended) : double(m.totalPhysical);
  // nearbyint rounds in the default mode: to the nearest, ties to even.
  return int64_t(std::nearbyint(bytes / double(1 << 20)));
}

int SystemInfo::ScreenWidth() { return machine_.Screen().SystemMetric(platform::system_metric::kScreenWidth); }

int SystemInfo::ScreenHeight() { return machine_.Screen().SystemMetric(platform::system_metric::kScreenHeight); }

bool SystemInfo::ScreenAtLeast(int width, int height) {
  const int w = ScreenWidth(), h = ScreenHeight();
  // Either orientation passes: a 768 by 1024 screen satisfies ScreenAtLeast(1024, 768).
  return (w >= width && h >= height) || (h >= width && w >= height);
}

int SystemInfo::BitsPerPixel() { return machine_.Screen().BitsPerPixel(); }

int SystemInfo::ScreenDpi() { return machine_.Screen().ScreenDpi(); }

bool SystemInfo::TabletPc() { return machine_.Screen().SystemMetric(platform::system_metric::kTabletPc) != 0; }

bool SystemInfo::MediaCenter() { return machine_.Screen().SystemMetric(platform::system_metric::kMediaCenter) != 0; }

std::string SystemInfo::ProcessorArchitecture() {
  switch (machine_.Os().NativeProcessorArchitecture()) {
    case -1:  // no GetNativeSystemInfo: a system older than any 64-bit Windows
    case platform::processor_architecture::kIntel: return "X86";
    case platform::processor_architecture::kIa64: return "IA64";
    case platform::processor_architecture::kAmd64: return "AMD64";
    default: return "UNKNOWN";
  }
}

bool SystemInfo::InVmware() { return machine_.Os().VmwareBackdoorAnswers(); }

bool SystemInfo::InVirtualPc() { return machine_.Os().VirtualPcBackdoorAnswers(); }

FourPartVersion SystemInfo::InternetExplorerFileVersion() {
  platform::FileVersionInfo info;
  // All four parts are zero when shdocvw.dll's version info cannot be read.
  if (!machine_.Os().ReadFileVersionInfo(WithBackslash(machine_.Os().SystemFolder()) + "shdocvw.dll", info)) return {0, 0, 0, 0};
  return {info.major, info.minor, info.build, info.revision};
}

std::optional<FourPartVersion> SystemInfo::InternetExplorerRegistryVersion(std::string& bad) {
  FourPartVersion version{};
  // The text and bad go to ParseVersionText; when parsing fails, no version is returned.
  if (!ParseVersionText(ReadText(Plain(), RegRoot::LocalMachine, kInternetExplorerKey, "Version"), version, bad))
    return std::nullopt;
  return version;
}

bool SystemInfo::WebServerAtLeast(int major, int minor) {
  uint32_t installedMajor = 0, installedMinor = 0;
  if (!Plain().ReadDword(RegRoot::LocalMachine, kWebServerKey, "MajorVersion", installedMajor) ||
      !Plain().ReadDword(RegRoot::LocalMachine, kWebServerKey, "MinorVersion", installedMinor))
    return false;
  // Versions compare as major*10+minor, so 7.5 gives 75, which is at least 7.0 (70). A missing
  // DWORD makes the answer false.
  return int64_t(installedMajor) * 10 + installedMinor >= int64_t(major) * 10 + minor;
}

std::string DotNetFrameworkFolders::Folder(platform::Registry& registry, const platform::RegView& view, int index) {
  static const struct {
    int index;
    const char* policy;
    const char* folder;
  } kGenerations[] = {{2, "v4.0", "v4.0.30319"}, {1, "v2.0", "v2.0.50727"}, {0, "v1.1", "v1.1.4322"}};
  // Only indexes 0 to 3 are answered; anything else gives empty.
  if (index < 0 || index > 3) return {};
  // Only non-empty results are cached, so a generation that was not found is looked up again on
  // the next call.
  if (!found_[index].empty()) return found_[index];
  RegistryAccess access(registry, view);
  // The root is read once per object. If it comes back empty, every later call also returns empty.
  if (!root_) {
    std::string root;
    if (!access.ReadString(RegRoot::LocalMachine, kDotNetKey, "InstallRoot", root))
      access.ReadExpandString(RegRoot::LocalMachine, kDotNetKey, "InstallRoot", root);
    root_ = WithBackslash(root);
  }
  // Without a framework root a generation's folder would be a relative path.
  if (root_->empty()) return {};
  // Index 3 takes the newest generation installed, the others their own.
  for (const auto& g : kGenerations) {
    if (index != 3 && index != g.index) continue;
    // The Policy key decides whether a generation is installed. With the newest generation first,
    // index 3 with only v2.0 present gives the root plus "v2.0.50727\\".
    if (access.KeyExists(RegRoot::LocalMachine, kDotNetKey + "\\Policy\\" + g.policy))
      return found_[index] = *root_ + g.folder + "\\";
  }
  return {};
}

}  // namespace qv::system
