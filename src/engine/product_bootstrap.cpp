/*
 * Works out, at the start of a run, where this product installs and where its engine cache lives,
 * and whether it is already installed by this build (maintenance) or by another build (upgrade).
 * It then publishes the results as store variables. Bootstrap is the main path: it reads
 * instance.dat, derives the folders through ProductFolder and EngineCacheBase, and asks the native
 * runner and the Installer for the product's state. It then loads saved feature data, pin records
 * and properties into the feature model and the install engine wired in through Attach.
 * CacheLocation serves repeated requests from a cache that Bootstrap clears through Invalidate.
 */
#include "engine/product_bootstrap.h"

#include "common/text.h"
#include "common/win_path.h"
#include "engine/install_engine.h"

namespace qv::engine {
namespace {

// Shell folder numbers.
constexpr int kCsidlPersonal = 0x05;
constexpr int kCsidlDesktopDirectory = 0x10;
constexpr int kCsidlAppData = 0x1A;
constexpr int kCsidlLocalAppData = 0x1C;
constexpr int kCsidlCommonAppData = 0x23;
constexpr int kCsidlProgramFiles = 0x26;
constexpr int kCsidlCommonFiles = 0x2B;

// Origin tag passed with every variable set here, except the first NEWINSTANCE value, which is
// tagged "Initialization".
constexpr const char* kOrigin = "Bootstrap";



// An empty folder stays empty instead of becoming a lone backslash; "C:\\X" becomes "C:\\X\\".
std::string WithBackslash(const std::string& folder) {
  return folder.empty() ? folder : winpath::IncludeTrailingBackslash(folder);
}

}  // namespace

bool ProductBootstrap::NtFamily() { return e_.platform.Os().Version().IsNtFamily(); }

// Administrator rights on NT; on 9x every user may install for all users.
bool ProductBootstrap::AdministratorOnNt() { return NtFamily() && e_.platform.User().RunsAsAdministrator(); }

std::string ProductBootstrap::ProductFolder() {
  auto& e = e_;
  auto& sys = e.platform.Os();
  std::string base;
  if (!NtFamily() || e.platform.User().RunsAsAdministrator())
    base = sys.ShellFolder(kCsidlProgramFiles);
  else
    base = winpath::ExtractFilePath(winpath::ExcludeTrailingBackslash(sys.ShellFolder(kCsidlPersonal)));
  return WithBackslash(base) + e.script.Sections().productTitle + "\\";
}

bool ProductBootstrap::AllUsers() { return AdministratorOnNt(); }

// Reads each root's default value under the product's key, so there are at most two entries and a
// failed read is skipped silently.
std::vector<std::string> RegisteredCacheFolders(platform::Platform& machine, const std::string& productCode) {
  std::vector<std::string> folders;
  platform::RegValue value;
  for (auto root : {platform::RegRoot::LocalMachine, platform::RegRoot::CurrentUser})
    if (machine.Reg().ReadValue(root, kIdentCacheKey + productCode, "", value, platform::RegView::Default) ==
        platform::kSuccess)
      folders.push_back(value.AsString());
  return folders;
}

// Trace: "\"C:\\a b\\s.exe\" /x" loses the quote at 0 and is cut at the quote after s.exe, giving
// "C:\\a b\\s.exe". With no quote at all the command comes back unchanged, arguments included.
std::string ProgramOfCommand(std::string command) {
  const size_t first = command.find('"');
  if (first != std::string::npos) command.erase(first, 1);
  const size_t next = command.find('"');
  if (next != std::string::npos) command.resize(next);
  return command;
}

// The engine cache folder recorded by an installation of this product, when there is one.
std::string ProductBootstrap::RecordedCacheFolder() {
  // HKEY_LOCAL_MACHINE's registration wins when both roots have one, because it is read first.
  const std::vector<std::string> folders = RegisteredCacheFolders(e_.platform, e_.script.Sections().productCode);
  return folders.empty() ? std::string() : folders.front();
}

// Tried in order: the OVERRIDECACHE variable, the recorded folder, the 9x common files folder, the
// NT application data folders, then "Application Data\\" beside the desktop folder.
std::string ProductBootstrap::EngineCacheBase(bool allUsers) {
  auto& e = e_;
  std::string override = e.store.Get("OVERRIDECACHE");
  if (!override.empty()) return WithBackslash(override);
  // A recorded folder counts only when it belongs to this build.
  std::string recorded = winpath::ExcludeTrailingBackslash(RecordedCacheFolder());
  // For example, "D:\\Cache\\R1\\" is trimmed to "D:\\Cache\\R1" and ends in "R1". When the
  // revision code is R1, the base returned is "D:\\Cache\\", so the caller's appended revision
  // code rebuilds the same folder.
  if (!recorded.empty() &&
      text::EqualsNoCase(winpath::ExtractFileName(recorded), e.script.Sections().revisionCode))
    return winpath::ExtractFilePath(recorded);
  auto& sys = e.platform.Os();
  if (!NtFamily()) {
    // Windows 9x's shell may not name the common files folder; its registry does.
    std::string common = sys.ShellFolder(kCsidlCommonFiles);
    platform::RegValue value;
    if (common.empty() &&
        e.platform.Reg().ReadValue(platform::RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                   "CommonFilesDir", value, platform::RegView::Default) == platform::kSuccess)
      common = value.AsString();
    return WithBackslash(common);
  }
  // Falls back to the roaming application data folder when the chosen all-users or local one is
  // not named.
  std::string folder = sys.ShellFolder(allUsers ? kCsidlCommonAppData : kCsidlLocalAppData);
  if (folder.empty()) folder = sys.ShellFolder(kCsidlAppData);
  if (!folder.empty()) return WithBackslash(folder);
  // The last resort takes the desktop folder's parent, for example "C:\\Profile\\Desktop" gives
  // "C:\\Profile\\Application Data\\".
  std::string desktop = winpath::ExcludeTrailingBackslash(sys.ShellFolder(kCsidlDesktopDirectory));
  return winpath::ExtractFilePath(desktop) + "Application Data\\";
}

// "instance.dat" beside the executable names the instance a cached engine serves.
bool ProductBootstrap::ReadInstanceFile() {
  auto& e = e_;
  std::string bytes;
  // A missing or unreadable file leaves the script's identity untouched and is reported as false.
  if (e.platform.Files().ReadWholeFile(e.startup.exeFolder + "instance.dat", bytes) != platform::kSuccess) return false;
  std::vector<std::string> lines = text::SplitLines(bytes);
  // Pads a short file with empty lines, or drops lines past the third, so exactly three values
  // reach ReplaceIdentity.
  lines.resize(3);
  e.script.ReplaceIdentity(lines[0], lines[1], lines[2]);
  return true;
}

std::string ProductBootstrap::SetupName() const { return e_.startup.exeBaseName; }

// The saved data lies in the per-user cache when the installation was made for the user
// alone, else in the all-users one.
std::string ProductBootstrap::SavedDataFolder(const std::string& revisionCode) {
  // The per-user base is probed first, and the all-users base is computed only when the per-user
  // saved-data file is absent.
  const std::string perUser = EngineCacheBase(false) + revisionCode + "\\";
  if (e_.platform.Files().FileExists(perUser + SetupName() + ".dat")) return perUser;
  return EngineCacheBase(true) + revisionCode + "\\";
}

bool ProductBootstrap::InstalledState() {
  // A native installation by this build counts before the Installer is asked; with no native
  // runner attached, only the Installer decides.
  if (native_ && native_->InstalledNatively()) return true;
  return e_.platform.Msi().ProductState(e_.script.Sections().productCode) == kInstallStateInstalled;
}

// The saved-data file an earlier build left in its cache folder: the only one, or the
// first whose companion files are all there.
std::string ProductBootstrap::OldSavedData(const std::string& oldFolder, std::string& pinRecords) {
  auto& files = e_.platform.Files();
  std::vector<platform::DirEntry> entries;
  std::vector<std::string> found;
  // Collects every ".dat" file except instance.dat, compared without case; folders and a failed
  // listing give no candidates.
  if (files.ListFolder(oldFolder, entries) == platform::kSuccess)
    for (const auto& entry : entries)
      if (!(entry.attributes & platform::attr::kDirectory) &&
          text::EqualsNoCase(winpath::ExtractFileExt(entry.name), ".dat") &&
          !text::EqualsNoCase(entry.name, "instance.dat"))
        found.push_back(oldFolder + entry.name);
  std::string chosen;
  if (found.size() == 1) chosen = found[0];
  // Runs only with two or more candidates and stops at the first one whose .exe, .res, .msi and
  // .par companions all exist. With none complete, nothing is chosen.
  for (size_t i = 0; found.size() > 1 && i < found.size() && chosen.empty(); ++i) {
    bool complete = true;
    for (const char* companion : {".exe", ".res", ".msi", ".par"})
      complete = complete && files.FileExists(winpath::ChangeFileExt(found[i], companion));
    if (complete) chosen = found[i];
  }
  // The pin records are the chosen file's ".lnk" sibling, and only when it exists; otherwise
  // pinRecords is cleared.
  const std::string lnk = chosen.empty() ? std::string() : winpath::ChangeFileExt(chosen, ".lnk");
  pinRecords = !lnk.empty() && files.FileExists(lnk) ? lnk : std::string();
  return chosen;
}

void ProductBootstrap::Bootstrap(script::RunState& run) {
  auto& e = e_;
  auto& store = e.store;
  auto& files = e.platform.Files();
  // Read before the codes are published, because the file can replace the product and revision
  // codes the rest of this method uses.
  instanceFile_ = ReadInstanceFile();
  const auto& s = e.script.Sections();
  store.SetVariable("PRODUCTCODE", s.productCode, kOrigin);
  store.SetVariable("REVISIONCODE", s.revisionCode, kOrigin);

  const std::string productFolder = ProductFolder();
  // Installs by an NT administrator use the all-users cache; every other case, 9x included, uses
  // the per-user one.
  const std::string engineCache = EngineCacheBase(AdministratorOnNt()) + s.revisionCode + "\\";
  store.SetVariable("ENGINECACHE", engineCache, kOrigin);
  store.SetVariable("UNINSTALLLINK", engineCache + winpath::ExtractFileName(e.startup.exePath), kOrigin);
  // In media mode 2 the data folder is the engine cache itself; otherwise it is the folder
  // recorded at start-up.
  store.SetVariable("DATADIR", s.mediaMode == 2 ? engineCache : e.startup.dataFolder, kOrigin);

  // Installed by this build (maintenance) or by another build of the product (upgrade).
  auto& msi = e.platform.Msi();
  const bool installed = InstalledState();
  std::string packageCode;
  // Needs the Installer itself to report the product installed with a different package code, so
  // an installation known only natively never counts as another build.
  const bool otherBuild = installed && msi.ProductInfo(s.productCode, "PackageCode", packageCode) &&
                          !text::EqualsNoCase(packageCode, s.revisionCode) &&
                          msi.ProductState(s.productCode) == kInstallStateInstalled;
  store.SetVariable("NEEDSUPGRADE", otherBuild ? "TRUE" : "FALSE", kOrigin);
  // Maintenance and upgrade exclude each other; neither holds on a machine without the product.
  const bool maintenance = !otherBuild && installed;
  store.SetVariable("MAINTENANCE", maintenance ? "TRUE" : "FALSE", kOrigin);
  // Another build's saved choices are loaded only when the compiled script's LOADOLDDATA expands
  // to TRUE.
  const bool loadOldData =
      otherBuild && text::EqualsNoCase(e.script.ExpandCompilerVariables("#LOADOLDDATA#"), "TRUE");

  script::FeatureModel* features = e.slots.features;
  const std::string savedFolder = SavedDataFolder(s.revisionCode);
  if (maintenance) {
    // The installation's own choices, and what its unpin pass and Installer runs need.
    if (features) {
      features->LoadSavedData(run, savedFolder + SetupName() + ".dat", true);
      // Records the size selected by the loaded choices as the installed baseline.
      features->SetInstalledBase(features->SelectedSize());
    }
    if (install_) {
      install_->LoadPinRecords(savedFolder + SetupName() + ".lnk");
      install_->LoadSavedProperties(savedFolder + SetupName() + ".par");
    }
  } else {
    // Outside maintenance the feature model and saved properties are reset before the defaults and
    // this build's saved data are applied.
    if (features) features->StartFirstInstallation();
    if (install_) install_->ClearSavedProperties();
    store.SetVariable("TARGETDIR", productFolder, kOrigin);
    store.SetVariable("STARTMENU", s.productTitle, kOrigin);
    store.SetVariable("ALLUSERS", AdministratorOnNt() ? "TRUE" : "FALSE", kOrigin);
    if (features) features->LoadSavedData(run, savedFolder + SetupName() + ".dat", true);
  }

  // Another build's installation: its uninstall log for an upgrade to replay, its saved
  // data and pins.
  const std::string oldFolder = WithBackslash(RecordedCacheFolder());
  std::string oldLog;
  // An uninstall log is offered only when the recorded folder belongs to a different revision and
  // the native runner finds logs at that folder plus the product code.
  if (!oldFolder.empty() &&
      !text::EqualsNoCase(winpath::ExtractFileName(winpath::ExcludeTrailingBackslash(oldFolder)), s.revisionCode) &&
      native_ && native_->LogsExist(oldFolder + s.productCode))
    oldLog = oldFolder + s.productCode;
  store.SetVariable("NATIVE_OLDLOG", oldLog, kOrigin);
  if (!oldFolder.empty() && files.FolderExists(oldFolder)) {
    std::string oldPins;
    const std::string oldData = OldSavedData(oldFolder, oldPins);
    // The last argument is false here, unlike the loads of this build's own saved data.
    if (loadOldData && features && !oldData.empty()) features->LoadSavedData(run, oldData, false);
    if (!oldPins.empty() && install_) install_->LoadPinRecords(oldPins);
  }
  store.SetVariable("RECOMMENDEDUPGRADE", oldLog.empty() ? "FALSE" : "TRUE", kOrigin);
  // Set to FALSE first so the variable always exists; it becomes TRUE only without an instance
  // file on an installed machine.
  store.SetVariable("NEWINSTANCE", "FALSE", "Initialization");
  if (!instanceFile_ && (maintenance || otherBuild)) store.SetVariable("NEWINSTANCE", "TRUE", kOrigin);
  // The store values changed, so the next CacheLocation call recomputes rather than returning
  // folders cached before Bootstrap.
  Invalidate();
}

void ProductBootstrap::TakeOverPatchedProduct(script::RunState& run) {
  auto& e = e_;
  // Does nothing unless a ".msp" file sits beside the executable under the same name.
  if (!e.platform.Files().FileExists(winpath::ChangeFileExt(e.startup.exePath, ".msp"))) return;
  // The installed product's revision code is the name of its engine cache folder.
  platform::RegValue value;
  std::string command;
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + e.store.Get("TITLE");
  // The current user's uninstall entry is preferred; the first successful read ends the search.
  for (auto root : {platform::RegRoot::CurrentUser, platform::RegRoot::LocalMachine})
    if (e.platform.Reg().ReadValue(root, key, "UninstallString", value, platform::RegView::Default) ==
        platform::kSuccess) {
      command = value.AsString();
      break;
    }
  command = ProgramOfCommand(command);
  // For example, "C:\\Cache\\R7\\setup.exe" gives "C:\\Cache\\R7\\", then "C:\\Cache\\R7", then
  // "R7". An empty or folderless command gives an empty name and an early return.
  const std::string installed =
      winpath::ExtractFileName(winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(command)));
  if (installed.empty()) return;
  installedRevision_ = installed;
  const std::string folder = SavedDataFolder(installed);
  if (script::FeatureModel* features = e.slots.features) {
    features->LoadSavedData(run, folder + SetupName() + ".dat", true);
    features->SetInstalledBase(features->SelectedSize());
  }
  if (install_) {
    install_->LoadPinRecords(folder + SetupName() + ".lnk");
    install_->LoadSavedProperties(folder + SetupName() + ".par");
  }
}

void ProductBootstrap::CacheLocation(script::RunState& run, bool allUsers, const std::string& overrideCache,
                                     std::string& engineCache, std::string& uninstallLink) {
  auto& e = e_;
  const auto& s = e.script.Sections();
  // What the folders depend on; they are worked out again only when it changed.
  const std::string& detail = s.mediaMode == 3 ? run.title : overrideCache;
  RefreshInputs& was = refreshInputs_;
  // Compares every input field by field; any difference, or a cache cleared by Invalidate, forces
  // recomputation.
  const bool same = refreshValid_ && was.allUsers == allUsers && was.mediaMode == s.mediaMode &&
                    was.detail == detail && was.productCode == s.productCode && was.revisionCode == s.revisionCode;
  if (!same) {
    refreshInputs_ = RefreshInputs{allUsers, s.mediaMode, detail, s.productCode, s.revisionCode};
    refreshValid_ = true;
    if (s.mediaMode == 3) {
      // The installed product knows where its engine is.
      const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + run.title;
      // All-users installs, and every 9x machine, are looked up under HKEY_LOCAL_MACHINE.
      auto root = allUsers || !NtFamily() ? platform::RegRoot::LocalMachine : platform::RegRoot::CurrentUser;
      platform::RegValue value;
      std::string command;
      if (e.platform.Reg().ReadValue(root, key, "UninstallString", value, platform::RegView::Default) ==
          platform::kSuccess)
        command = value.AsString();
      command = ProgramOfCommand(command);
      // With no readable uninstall entry, both the link and the cache become empty, and they stay
      // so until an input changes.
      uninstallLink_ = command;
      engineCache_ = winpath::ExtractFilePath(command);
    } else {
      engineCache_ = EngineCacheBase(allUsers) + s.revisionCode + "\\";
      uninstallLink_ = engineCache_ + winpath::ExtractFileName(e.startup.exePath);
    }
  }
  // Outputs are copied from the cached members, so unchanged inputs return the earlier result
  // without touching the registry.
  engineCache = engineCache_;
  uninstallLink = uninstallLink_;
}

}  // namespace qv::engine
