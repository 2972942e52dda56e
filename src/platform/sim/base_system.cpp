/*
 * Builds the starting state of a simulated machine from an OsProfile. It derives the rules for the
 * simulated file system and registry, then seeds the folders, the system files with version
 * resources and shell texts, and the registry values the engine reads. Seeding runs under
 * AsSystem, so the profile's user rights block nothing and the rules return to normal afterwards.
 * Each file and value is written only when it is missing, so seeding an existing store keeps what
 * is already there.
 */
#include "platform/sim/base_system.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/win_path.h"
#include "platform/sim/as_system.h"
#include "platform/sim/sim_shell.h"
#include "platform/sim/version_resource.h"

namespace qv::platform::sim {
namespace {

// For example, version 6.1 gives "6.1".
std::string VersionText(const OsProfile& p) { return std::to_string(p.version.major) + "." + std::to_string(p.version.minor); }

// Writes a string value unless the value is there already.
void Seed(SimRegistry& reg, RegRoot root, const std::string& key, const std::string& name, const std::string& text,
          RegView view, uint32_t type = regtype::kSz) {
  reg.CreateKey(root, key, view);
  RegValue existing;
  // A value that already exists is kept whatever its type or contents, which makes seeding
  // repeatable.
  if (reg.ReadValue(root, key, name, existing, view) == kSuccess) return;
  reg.WriteValue(root, key, name, RegValue::String(text, type), view);
}

FileVersionInfo VersionOf(const FourPartVersion& v, uint16_t language) {
  FileVersionInfo info;
  info.major = v[0];
  info.minor = v[1];
  info.build = v[2];
  info.revision = v[3];
  info.hasTranslation = true;
  info.language = language;
  info.codePage = 1200;  // the system's files carry their texts in Unicode
  return info;
}

// The shell's pin verb texts, as the simulated shell shows them: from Vista on in the
// English language resource file of shell32.dll, before that in shell32.dll itself
// (which has no taskbar verb).
void SeedShellTexts(SimFileSystem& files, const OsProfile& p, const std::string& systemFolder) {
  // Only NT 5.1 and later get these texts; 9x and earlier NT get none.
  if (!p.NtFamily() || !p.AtLeast(5, 1)) return;
  auto wide = [](std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); };
  std::map<uint32_t, std::u16string> texts = {{5381, wide(SimShell::kPinToStartMenu)},
                                              {5382, wide(SimShell::kUnpinFromStartMenu)}};
  std::string path = systemFolder + "\\shell32.dll";
  if (p.AtLeast(6, 0)) {
    texts[5386] = wide(SimShell::kPinToTaskbar);
    texts[5387] = wide(SimShell::kUnpinFromTaskbar);
    // From 6.0 the texts, now including the taskbar ones, go into en-US\shell32.dll.mui. Its
    // folder is created first so the write has somewhere to go.
    files.CreateFolderTree(systemFolder + "\\en-US");
    path = systemFolder + "\\en-US\\shell32.dll.mui";
  }
  if (!files.FileExists(path)) files.WriteWholeFile(path, ImageWithStringTable(texts));
}

// The system files whose version resources the engine reads: winver.exe (translated to
// the system's language; 9x keeps it in the Windows folder) and shdocvw.dll, in each
// system folder of the machine.
void SeedSystemFiles(SimFileSystem& files, const OsProfile& p, const KnownFolders& f) {
  // NT uses Windows\System32 and 9x uses the profile's system folder. A 64-bit system adds the
  // WOW64 folder, so each of its system folders gets its own copy of the files.
  std::vector<std::string> systemFolders = {p.NtFamily() ? f.windows + "\\System32" : f.system};
  if (p.os64) systemFolders.push_back(f.systemWow64);
  auto seed = [&](const std::string& path, const FileVersionInfo& version) {
    if (!files.FileExists(path)) files.WriteWholeFile(path, ImageWithVersionResource(version));
  };
  for (const auto& folder : systemFolders) {
    // On NT each system folder gets winver.exe; on 9x it goes into the Windows folder instead.
    // shdocvw.dll always carries language 0x0409 rather than the profile's language.
    seed((p.NtFamily() ? folder : f.windows) + "\\winver.exe", VersionOf(p.systemFileVersion, p.uiLanguage));
    seed(folder + "\\shdocvw.dll", VersionOf(p.shellDocObjectVersion, 0x0409));
    SeedShellTexts(files, p, folder);
  }
}

}  // namespace

FileSystemRules FileSystemRulesOf(const OsProfile& p) {
  KnownFolders f = KnownFoldersOf(p);
  FileSystemRules r;
  r.codePage = p.ansiCodePage;
  r.wow64 = p.Wow64();
  r.windowsFolder = f.windows;
  // The driver store is redirected only before 6.1, and sysnative is available from 6.0.
  r.redirectDriverStore = !p.AtLeast(6, 1);
  r.sysnative = p.AtLeast(6, 0);
  r.privileged = p.Privileged();
  r.protectedFolders = {f.windows, f.programFiles};
  // The x86 Program Files folder is protected only when the profile has one.
  if (!f.programFilesX86.empty()) r.protectedFolders.push_back(f.programFilesX86);
  return r;
}

RegistryRules RegistryRulesOf(const OsProfile& p) {
  RegistryRules r;
  r.codePage = p.ansiCodePage;
  r.os64 = p.os64;
  r.process64 = p.process64;
  // Classes are shared from 6.1; per-user classes exist only on NT 5 and later.
  r.classesShared = p.AtLeast(6, 1);
  r.userClasses = p.NtFamily() && p.version.major >= 5;
  r.privileged = p.Privileged();
  r.userSid = p.userSid;
  return r;
}

void SeedFolders(SimFileSystem& files, const OsProfile& p) {
  KnownFolders f = KnownFoldersOf(p);
  // The machine's own folders are made as the system made them: with its rights and
  // without WOW64 redirection.
  AsSystem system(files);
  // Redirection is switched off so that System32 and the WOW64 folder are made at their own paths.
  // The earlier setting is put back at the end, while AsSystem is still alive.
  bool redirection = files.SetRedirection(false);
  std::vector<std::string> folders = {f.windows,
                                      // the name on disk; the system reports it in lower case
                                      f.windows + (p.AtLeast(6, 0) ? "\\System32" : "\\system32"),
                                      f.windows + "\\Fonts",
                                      f.programFiles,
                                      f.commonFiles,
                                      f.userProfile,
                                      f.appData,
                                      f.localAppData,
                                      winpath::ExcludeTrailingBackslash(f.temp)};
  // On 9x the system folder from the profile replaces the System32 entry.
  if (!p.NtFamily()) folders[1] = f.system;
  if (p.os64) {
    folders.push_back(f.systemWow64);
    folders.push_back(f.programFilesX86);
    folders.push_back(f.commonFilesX86);
  }
  if (p.AtLeast(6, 0)) {
    folders.push_back("C:\\ProgramData");
    folders.push_back("C:\\Users\\Public");
  } else if (p.NtFamily()) {
    folders.push_back("C:\\Documents and Settings\\All Users\\Application Data");
  }
  // The shell folders of the user and of all users.
  for (int id = 0; id <= 0xFF; ++id) {
    std::string folder = ShellFolderOf(p, id);
    if (!folder.empty()) folders.push_back(folder);
  }
  for (const auto& folder : folders) files.CreateFolderTree(folder);
  // The system files are written while redirection is still off, so each lands in the system
  // folder it names.
  SeedSystemFiles(files, p, f);
  files.SetRedirection(redirection);
}

void SeedRegistry(SimRegistry& reg, const OsProfile& p) {
  KnownFolders f = KnownFoldersOf(p);
  AsSystem system(reg);

  const std::string currentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  const std::string ntVersion =
      p.NtFamily() ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion" : currentVersion;
  // Each view of a 64-bit system has its own copy; the 32-bit one names the x86 folders.
  std::vector<std::pair<RegView, bool>> views = {{RegView::Force64, false}};
  if (p.os64) views.push_back({RegView::Force32, true});
  for (auto [view, x86] : views) {
    auto machine = [&](const std::string& key, const std::string& name, const std::string& value) {
      Seed(reg, RegRoot::LocalMachine, key, name, value, view);
    };
    machine(currentVersion, "ProgramFilesDir", x86 ? f.programFilesX86 : f.programFiles);
    machine(currentVersion, "CommonFilesDir", x86 ? f.commonFilesX86 : f.commonFiles);
    if (p.os64) {
      // Both views carry the W6432 names pointing at the native folders, but only the 64-bit view
      // gets the "(x86)" names.
      machine(currentVersion, "ProgramW6432Dir", f.programFiles);
      machine(currentVersion, "CommonW6432Dir", f.commonFiles);
      if (!x86) {
        machine(currentVersion, "ProgramFilesDir (x86)", f.programFilesX86);
        machine(currentVersion, "CommonFilesDir (x86)", f.commonFilesX86);
      }
    }
    machine(currentVersion + "\\Setup", "BootDir", "C:\\");
    machine(ntVersion, "RegisteredOwner", p.userName);
    machine(ntVersion, "RegisteredOrganization", "");
    machine(ntVersion, "ProductName", p.name);
    machine(ntVersion, "CurrentVersion", VersionText(p));
    // Only the low 16 bits of the build are kept, so 0x1DB11DB1 gives "7601".
    machine(ntVersion, "CurrentBuildNumber", std::to_string(p.version.build & 0xFFFF));
    // The service pack text is written only on NT and only when the profile has one.
    if (!p.version.servicePackText.empty() && p.NtFamily())
      machine(ntVersion, "CSDVersion", p.version.servicePackText);
    reg.CreateKey(RegRoot::LocalMachine, currentVersion + "\\Uninstall", view);
    machine("SOFTWARE\\Microsoft\\Internet Explorer", "Version", p.ieVersion);
  }

  const std::string shellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  auto user = [&](const std::string& key, const std::string& name, const std::string& value) {
    Seed(reg, RegRoot::CurrentUser, key, name, value, RegView::Default);
  };
  user(shellFolders, "AppData", f.appData);
  user(shellFolders, "Local AppData", f.localAppData);
  user(shellFolders, "Desktop", f.userProfile + "\\Desktop");
  user(shellFolders, "Personal", f.userProfile + (p.AtLeast(6, 0) ? "\\Documents" : "\\My Documents"));
  // The environment values are seeded only on NT.
  if (p.NtFamily()) {
    user("Environment", "TEMP", winpath::ExcludeTrailingBackslash(f.temp));
    user("Environment", "TMP", winpath::ExcludeTrailingBackslash(f.temp));
    // The system's own variables, as Windows keeps them (the paths expandable).
    const std::string environment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    // System variables default to expandable strings; OS, PATHEXT and the processor values pass
    // kSz to stay plain.
    auto systemValue = [&](const char* name, const std::string& value, uint32_t type = regtype::kExpandSz) {
      Seed(reg, RegRoot::LocalMachine, environment, name, value, RegView::Default, type);
    };
    std::string path = "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem";
    // PowerShell's folder is added to Path only from 6.1.
    if (p.AtLeast(6, 1)) path += ";%SYSTEMROOT%\\System32\\WindowsPowerShell\\v1.0\\";
    systemValue("Path", path);
    systemValue("ComSpec", "%SystemRoot%\\system32\\cmd.exe");
    systemValue("windir", "%SystemRoot%");
    systemValue("TEMP", "%SystemRoot%\\TEMP");
    systemValue("TMP", "%SystemRoot%\\TEMP");
    systemValue("OS", "Windows_NT", regtype::kSz);
    systemValue("PATHEXT", std::string(".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH") + (p.AtLeast(6, 0) ? ";.MSC" : ""),
           regtype::kSz);
    // The processor count is always "2", whatever the profile says.
    systemValue("NUMBER_OF_PROCESSORS", "2", regtype::kSz);
    systemValue("PROCESSOR_ARCHITECTURE", p.os64 ? "AMD64" : "x86", regtype::kSz);
  }
  // Where programs register themselves as applications (every setup marks itself there).
  reg.CreateKey(RegRoot::LocalMachine, "SOFTWARE\\Classes\\Applications", RegView::Default);
}

}  // namespace qv::platform::sim
