/*
 * Builds and tears down the on-disk and registry record of an installed product. Record fills the
 * cache folder (setup copies, saved data, property and pin lists, the native uninstall log, a
 * language file), then WriteRegistration adds the uninstall entries, the cache key and
 * instance.dat. Remove deletes the folder but carries any uninstall logs across, then always
 * deletes the registration. FinishCache runs at the end of a run and reads the installed_ and
 * removed_ flags that Record and Remove set, to choose between saving the saved data, refreshing
 * it or doing nothing. Record and Remove both end by invalidating the product bootstrap.
 */
#include "engine/installation_record.h"

#include <array>

#include "common/text.h"
#include "common/win_path.h"
#include "engine/install_engine.h"
#include "engine/native_runner.h"
#include "engine/product_bootstrap.h"
#include "engine/reverse_actions.h"
#include "script/command_context.h"

namespace qv::engine {

namespace {

using platform::RegRoot;
using platform::RegValue;
using platform::RegView;

// Compares the two full paths without regard to case, so "C:\Setup\A.EXE" and "c:\setup\a.exe"
// count as one file.
bool Same(platform::FileSystem& files, const std::string& a, const std::string& b) {
  return text::EqualsNoCase(files.FullPath(a), files.FullPath(b));
}

// Copies that overwrite whatever is there, read-only or not; a failure is not an error.
void CopyOver(platform::FileSystem& files, const std::string& from, const std::string& to) {
  // A missing source is skipped, and so is a copy of a file onto itself, as when the setup already
  // runs from the cache folder.
  if (!files.FileExists(from) || Same(files, from, to)) return;
  // Clearing the target's attributes first lets a read-only copy from an earlier record be
  // replaced.
  if (files.FileExists(to)) files.SetAttributes(to, platform::attr::kNormal);
  files.CopyFileTo(from, to, true);
}

}  // namespace

// Splits on every dot and parses only the first two pieces: "10.2.5" gives the pieces "10", "2"
// and "5", so major is 10 and minor is 2; a piece that does not parse gives 0.
void VersionNumbers(const std::string& version, uint32_t& major, uint32_t& minor) {
  // Starts with one empty piece so the first characters have somewhere to go and parts[0] exists
  // even for an empty version.
  std::vector<std::string> parts(1);
  for (char ch : version) {
    if (ch == '.')
      parts.emplace_back();
    else
      parts.back() += ch;
  }
  int64_t n = 0;
  major = text::ParseInt64(parts[0], n) ? static_cast<uint32_t>(n) : 0;
  minor = parts.size() > 1 && text::ParseInt64(parts[1], n) ? static_cast<uint32_t>(n) : 0;
}

InstallationRecord::InstallationRecord(script::EngineContext& engine, ProductBootstrap& product, NativeRunner& native)
    : e_(engine), product_(product), native_(native) {}

std::string InstallationRecord::CacheFolder() {
  // The revision code keeps each build's cache apart under the same base; the trailing backslash
  // lets callers append file names directly.
  return product_.EngineCacheBase(script::IsTrue(e_.store.Get("ALLUSERS"))) + e_.script.Sections().revisionCode +
         "\\";
}

void InstallationRecord::CopyIntoCache(const std::string& cache) {
  auto& files = e_.platform.Files();
  const auto& s = e_.startup;
  const std::string setup = s.exeBaseName;
  // The package copy in the support folder is the one the Installer may have stamped.
  const std::string package =
      files.FileExists(s.msiPath) ? s.msiPath : s.exeFolder + setup + ".msi";
  // The package is taken from msiPath when that file exists, else from beside the setup, but it
  // always lands as <setup>.msi in the cache; the other sources are looked for next to the setup,
  // and any that is missing is simply not copied.
  CopyOver(files, s.exePath, cache + winpath::ExtractFileName(s.exePath));
  CopyOver(files, package, cache + setup + ".msi");
  CopyOver(files, s.exeFolder + setup + ".res", cache + setup + ".res");
  CopyOver(files, s.exeFolder + "zel.lib", cache + "zel.lib");
  CopyOver(files, s.exeFolder + "setup.bmp", cache + "setup.bmp");
}

// Order matters: the folder must exist before anything is written into it, and installed_ is set
// before WriteRegistration so that FinishCache later saves rather than refreshes the saved data.
// The native branch runs the pin pass over the records just saved and flushes the uninstall log
// with the product code as its base name in the cache folder.
void InstallationRecord::Record(script::RunState& run, InstallEngine& install, bool native) {
  auto& files = e_.platform.Files();
  auto& store = e_.store;
  const auto& sections = e_.script.Sections();
  const std::string setup = e_.startup.exeBaseName;
  const std::string cache = CacheFolder();
  const std::string folder = winpath::ExcludeTrailingBackslash(cache);
  files.CreateFolderTree(folder);
  // Compression follows KORV_COMPRESS_INSTALLER_CACHE both ways: a false value is passed on too.
  files.SetCompression(folder, script::IsTrue(store.Get("KORV_COMPRESS_INSTALLER_CACHE")));
  // With mediaMode 2 an empty file named after the product code is left in the cache; Remove
  // deletes it again under the same condition.
  if (sections.mediaMode == 2) files.WriteWholeFile(cache + sections.productCode, {});
  CopyIntoCache(cache);
  // Saved data is written only when a feature model is present; the .par and .lnk lists are
  // written regardless.
  if (script::FeatureModel* features = e_.slots.features)
    features->SaveSavedData(run, cache + setup + ".dat", DataFolderLine());
  install.SaveSavedProperties(cache + setup + ".par");
  install.SavePinRecords(cache + setup + ".lnk");
  if (native) {
    install.PinPass(true, install.PinRecords());
    native_.FlushUninstallLog(cache + sections.productCode);
  }
  // An empty LANGUAGE removes a .lan left by an earlier record, so no earlier language file
  // outlives the change.
  const std::string language = store.Get("LANGUAGE");
  if (!language.empty())
    files.WriteWholeFile(cache + setup + ".lan", language + "\r\n");
  else
    files.RemoveFile(cache + setup + ".lan");
  installed_ = true;
  removed_ = false;
  WriteRegistration(cache);
  product_.Invalidate();
}

// Falls back to DATADIR as stored when ShortPathName returns nothing.
std::string InstallationRecord::DataFolderLine() {
  const std::string data = e_.store.Get("DATADIR");
  const std::string shortForm = e_.platform.Files().ShortPathName(data);
  return shortForm.empty() ? data : shortForm;
}

// Writes one entry under the uninstall key named by TITLE with the display, version and contact
// values, and a second under the product code whose UninstallString names the cached setup. It
// also writes the cache key under kIdentCacheKey, whose default value is the cache path.
// VersionNumbers turns "10.2.5" into the DWORDs 10 and 2 for both keys.
void InstallationRecord::WriteRegistration(const std::string& cache) {
  auto& reg = e_.platform.Reg();
  auto& store = e_.store;
  const auto& sections = e_.script.Sections();
  const auto& details = sections.details;
  const platform::OsVersion os = e_.platform.Os().Version();
  // Machine-wide when ALLUSERS is true or the system is not NT-based, else per user;
  // DeleteRegistration does not repeat this choice and clears both roots.
  const RegRoot root =
      script::IsTrue(store.Get("ALLUSERS")) || !os.IsNtFamily() ? RegRoot::LocalMachine : RegRoot::CurrentUser;
  const std::string setupFile = cache + winpath::ExtractFileName(e_.startup.exePath);
  const std::string title = store.Get("TITLE");
  uint32_t major = 0, minor = 0;
  VersionNumbers(details.version, major, minor);
  // Each value's key is created first, so writing into a key that does not exist yet works.
  auto write = [&](const std::string& key, const std::string& name, const RegValue& value) {
    reg.CreateKey(root, key, RegView::Default);
    reg.WriteValue(root, key, name, value, RegView::Default);
  };
  // The product-code entry is written only on NT-family systems of major version 5 and later.
  if (os.IsNtFamily() && os.major >= 5)
    write(kUninstallKey + sections.productCode, "UninstallString",
          RegValue::String(cache + e_.startup.exeBaseName + ".exe"));
  const std::string key = kUninstallKey + title;
  write(key, "DisplayIcon", RegValue::String(setupFile));
  write(key, "DisplayName", RegValue::String(title));
  // The uninstall command quotes the cached setup path, so a path with spaces stays one argument,
  // and it adds REMOVE=TRUE MODIFY=FALSE.
  write(key, "UninstallString", RegValue::String("\"" + setupFile + "\" REMOVE=TRUE MODIFY=FALSE"));
  write(key, "ModifyPath", RegValue::String(setupFile));
  write(key, "Publisher", RegValue::String(details.publisher));
  write(key, "Contact", RegValue::String(details.contact));
  write(key, "HelpLink", RegValue::String(details.helpLink));
  write(key, "URLUpdateInfo", RegValue::String(details.updateInfoLink));
  write(key, "Comments", RegValue::String(details.comments));
  write(key, "DisplayVersion", RegValue::String(details.version));
  write(key, "VersionMajor", RegValue::Dword(major));
  write(key, "VersionMinor", RegValue::Dword(minor));
  write(key, "InstallLocation", RegValue::String(script::NormalizeText(store, store.Get("TARGETDIR"))));
  const std::string ident = kIdentCacheKey + sections.productCode;
  write(ident, "VersionMajor", RegValue::Dword(major));
  write(ident, "VersionMinor", RegValue::Dword(minor));
  // An empty value name writes the key's default value, here the cache folder path.
  write(ident, "", RegValue::String(cache));
  // instance.dat holds three CRLF-ended lines: product code, revision code and title.
  e_.platform.Files().WriteWholeFile(cache + "instance.dat",
                                     sections.productCode + "\r\n" + sections.revisionCode + "\r\n" + title + "\r\n");
}

void InstallationRecord::DeleteRegistration() {
  auto& reg = e_.platform.Reg();
  const std::string title = e_.store.Get("TITLE");
  const std::string& productCode = e_.script.Sections().productCode;
  for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    reg.DeleteKey(root, kUninstallKey + title, RegView::Default);
    // The product-code entry names the cached setup, which is gone now: left behind it
    // would be a dead entry.
    reg.DeleteKey(root, kUninstallKey + productCode, RegView::Default);
    reg.DeleteKey(root, kIdentCacheKey + productCode, RegView::Default);
    // The vendor keys go with the last product registered below them.
    for (const char* key : {"SOFTWARE\\Brelmont\\Quorvane\\Ident.Cache", "SOFTWARE\\Brelmont\\Quorvane",
                            "SOFTWARE\\Brelmont"}) {
      std::vector<std::string> subKeys, values;
      // Walks from the innermost vendor key outward. A key that still has subkeys or values, or
      // whose listing fails (as for an absent key), stops the walk; since an inner key counts as a
      // subkey of the outer one, outer keys go only after the inner ones did.
      if (reg.ListSubKeys(root, key, subKeys, RegView::Default) != platform::kSuccess || !subKeys.empty()) break;
      if (reg.ListValues(root, key, values, RegView::Default) != platform::kSuccess || !values.empty()) break;
      reg.DeleteKey(root, key, RegView::Default);
    }
  }
}

void InstallationRecord::RemoveCacheFolder(const std::string& cache) {
  auto& files = e_.platform.Files();
  const std::string folder = winpath::ExcludeTrailingBackslash(cache);
  if (!files.FolderExists(folder)) return;
  std::vector<platform::DirEntry> entries;
  files.ListFolder(folder, entries);
  // Only the folder's own files get normal attributes, so read-only ones do not stop DeleteTree;
  // files in subfolders keep theirs.
  for (const auto& entry : entries)
    if (!(entry.attributes & platform::attr::kDirectory)) files.SetAttributes(cache + entry.name, platform::attr::kNormal);
  files.DeleteTree(folder, true);
  if (!files.FolderExists(folder)) return;
  // What is still in use (the running setup, when it runs from here) goes at the restart;
  // the folder is moved aside so that a new installation finds its place free.
  const std::string parent = winpath::ExtractFilePath(folder);
  std::string aside = folder;
  // Tries the names ~0, ~1 and so on beside the folder. The first free name is used, and the loop
  // ends whether the move succeeds or not; a failed move leaves aside as the folder itself, so the
  // restart deletions below still aim at where the files are.
  for (int n = 0; n < 10000; ++n) {
    const std::string candidate = parent + "~" + std::to_string(n);
    if (files.FolderExists(candidate) || files.FileExists(candidate)) continue;
    if (files.MoveFileTo(folder, candidate) == platform::kSuccess) aside = candidate;
    break;
  }
  auto& restart = e_.platform.Reboot();
  // The files are queued ahead of the folder that holds them.
  restart.DeleteAtRestart(aside + "\\" + winpath::ExtractFileName(e_.startup.exePath));
  restart.DeleteAtRestart(aside + "\\zel.lib");
  restart.DeleteAtRestart(aside);
}

void InstallationRecord::Remove(script::RunState& run, bool native) {
  (void)run;
  auto& store = e_.store;
  auto& files = e_.platform.Files();
  const auto& sections = e_.script.Sections();
  // SAVEDATA=TRUE keeps the cache folder on any uninstall; MODIFY=TRUE keeps it only when the
  // native engine did the work. The registration is deleted in either case.
  const bool keep = text::EqualsNoCase(store.Get("SAVEDATA"), "TRUE") ||
                    (native && text::EqualsNoCase(store.Get("MODIFY"), "TRUE"));
  if (!keep) {
    const std::string cache = CacheFolder();
    // The uninstall logs outlive the cache folder.
    const std::string logBase = cache + sections.productCode;
    std::array<std::string, kLogFileExtensions.size()> logs;
    std::array<bool, kLogFileExtensions.size()> held{};
    // Log contents are read into memory only when this build's native installation exists; held
    // marks which files were read, so only those are written back once the folder is gone.
    if (native_.InstalledNatively())
      for (size_t n = 0; n < logs.size(); ++n)
        held[n] = files.ReadWholeFile(logBase + kLogFileExtensions[n], logs[n]) == platform::kSuccess;
    if (sections.mediaMode == 2) files.RemoveFile(cache + sections.productCode);
    RemoveCacheFolder(cache);
    // removed_ makes FinishCache skip hiding and saving the cache, even though the folder may be
    // recreated below for the logs.
    removed_ = true;
    installed_ = false;
    if (std::find(held.begin(), held.end(), true) != held.end()) {
      // The folder is recreated only when at least one log was read, and each log goes back under
      // its old name.
      files.CreateFolderTree(winpath::ExcludeTrailingBackslash(cache));
      for (size_t n = 0; n < logs.size(); ++n)
        if (held[n]) files.WriteWholeFile(logBase + kLogFileExtensions[n], logs[n]);
    }
  }
  DeleteRegistration();
  product_.Invalidate();
}

void InstallationRecord::FinishCache(script::RunState& run) {
  auto& files = e_.platform.Files();
  const auto& sections = e_.script.Sections();
  // The folder comes from SavedDataFolder for this revision, not from CacheFolder.
  const std::string cache = product_.SavedDataFolder(sections.revisionCode);
  const std::string folder = winpath::ExcludeTrailingBackslash(cache);
  // Web media kept only for this run: everything but the offline block goes.
  if (sections.mediaMode == 2 && text::EqualsNoCase(e_.script.ExpandCompilerVariables("#CACHESOURCES#"), "FALSE")) {
    std::vector<platform::DirEntry> entries;
    // Only subfolders other than OFFLINE (in any case) are deleted; files at the top stay, and
    // this pruning runs even after Remove.
    if (files.ListFolder(folder, entries) == platform::kSuccess)
      for (const auto& entry : entries)
        if ((entry.attributes & platform::attr::kDirectory) && !text::EqualsNoCase(entry.name, "OFFLINE"))
          files.DeleteTree(cache + entry.name, true);
  }
  // After Remove, or when no folder exists, nothing else is done.
  if (removed_ || !files.FolderExists(folder)) return;
  uint32_t attributes = 0;
  // The hidden bit is added to the current attributes; if these cannot be read, the folder keeps
  // them unchanged.
  if (files.Attributes(folder, attributes) == platform::kSuccess)
    files.SetAttributes(folder, attributes | platform::attr::kHidden);
  files.SetCompression(folder, script::IsTrue(e_.store.Get("KORV_COMPRESS_INSTALLER_CACHE")));
  script::FeatureModel* features = e_.slots.features;
  if (!features) return;
  const std::string saved = cache + e_.startup.exeBaseName + ".dat";
  // When Record ran in this run, the saved data is written in full with the data folder line;
  // otherwise the existing file is only refreshed.
  if (installed_)
    features->SaveSavedData(run, saved, DataFolderLine());
  else
    features->RefreshSavedData(run, saved);
}

}  // namespace qv::engine
