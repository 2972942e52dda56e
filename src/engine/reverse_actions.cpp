/*
 * Carries out the replay of an uninstall log: each entry kind pairs its name with an action that
 * reads the entry's fields through ReverseStep, reports a progress step, and undoes one change in
 * the registry, the file system, the assembly cache, the service list or the ODBC setup. Every
 * failing call goes through TryCall, so the user can retry, ignore or abort; Aborted is passed up
 * as ReverseOutcome::Aborted, and Ignored lets the replay go on. FindLogEntryKind turns a name
 * read from the log into its kind. The registration helpers build the regsvr32 or /regserver
 * command line and run it with the target platform switched to the file's bitness for the duration
 * of the run.
 */
#include "engine/reverse_actions.h"

#include <cstdint>

#include "common/pe_image.h"
#include "common/text.h"
#include "common/win_path.h"
#include "services/registry_access.h"

namespace qv::engine {
namespace {

using platform::ErrorCode;
using platform::kSuccess;
using platform::RegRoot;

// Each value under this key is named by a file path, and its DWORD counts the references to that
// file.
constexpr const char* kSharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
constexpr const char* kOdbcInstKey = "SOFTWARE\\ODBC\\ODBCINST.INI\\";
constexpr const char* kOdbcDriversKey = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
// What the engine reads of an INI value (GetPrivateProfileString's buffer).
constexpr size_t kIniBuffer = 266240;
// A shared count that cannot be read is taken as high, so that the file stays.
constexpr uint32_t kUnreadableCount = 10000;

// A predefined root with its name and its handle value read as a signed 32-bit number, e.g.
// 0x80000000 becomes -2147483648; the log stores roots in this form.
struct RootInfo {
  RegRoot root = RegRoot::LocalMachine;
  const char* name;
  int64_t handle;
};
constexpr RootInfo kRoots[] = {
    {RegRoot::ClassesRoot, "HKEY_CLASSES_ROOT", -2147483648LL},
    {RegRoot::CurrentUser, "HKEY_CURRENT_USER", -2147483647LL},
    {RegRoot::LocalMachine, "HKEY_LOCAL_MACHINE", -2147483646LL},
    {RegRoot::Users, "HKEY_USERS", -2147483645LL},
    {RegRoot::CurrentConfig, "HKEY_CURRENT_CONFIG", -2147483643LL},
};

// Field returns a reference, so a missing field needs an empty string that lives for the whole
// run.
const std::string kNoField;

std::string Quoted(const std::string& path) {
  std::string quoted(1, '"');
  quoted += path;
  quoted += '"';
  return quoted;
}

// The trace line of what a reverse action undid.
void TraceDone(ReverseStep& s, const std::string& what, bool nested = false) {
  // Nested lines are indented two spaces deeper than plain ones.
  s.steps.Trace(std::string(nested ? "          < " : "        < ") + what + " >");
}

// The error of the layer's last call, for a prompt.
ErrorCode Result(services::RegistryAccess& reg, bool ok) { return ok ? kSuccess : reg.LastError(); }

// A value that is already gone counts as deleted, so a repeated replay does not prompt.
Tried DeleteValue(NativeSteps& steps, services::RegistryAccess& reg, RegRoot root, const std::string& key,
                  const std::string& name, const std::string& object) {
  return TryCall(
      steps, object, [&] { return Result(reg, reg.DeleteValue(root, key, name)); },
      [&] { return !reg.ValueExists(root, key, name); });
}

Tried DeleteKey(NativeSteps& steps, services::RegistryAccess& reg, RegRoot root, const std::string& key,
                const std::string& object) {
  // A key that no longer exists counts as deleted.
  return TryCall(
      steps, object, [&] { return Result(reg, reg.DeleteKey(root, key)); }, [&] { return !reg.KeyExists(root, key); });
}

Tried WriteDword(NativeSteps& steps, services::RegistryAccess& reg, RegRoot root, const std::string& key,
                 const std::string& name, uint32_t value, const std::string& object) {
  // There is no "gone" state for a write, so every failure goes to the prompt.
  return TryCall(
      steps, object, [&] { return Result(reg, reg.WriteDword(root, key, name, value)); }, [] { return false; });
}

// Value then the keys the write created, deepest first, as long as they hold nothing else.
ReverseOutcome DeleteRegistry(ReverseStep& s) {
  RegRoot root = RegRoot::LocalMachine;
  // Field 0 is the root as handle text. An unknown root is still shown in the progress text as
  // written, but nothing is deleted.
  const bool known = RootOfHandleValue(s.Field(0), root);
  const std::string rootName = known ? RootName(root) : s.Field(0);
  const std::string& key = s.Field(1);
  const std::string& name = s.Field(2);
  const std::string valuePath = rootName + "\\" + key + "\\" + name;
  s.Progress(valuePath, s.entry.weight);
  if (!known) return ReverseOutcome::Done;
  const platform::RegView view = s.steps.RegistryView();
  services::RegistryAccess reg(s.steps.Machine().Reg(), view);
  switch (DeleteValue(s.steps, reg, root, key, name, valuePath)) {
    case Tried::Aborted:
      return ReverseOutcome::Aborted;
    case Tried::Succeeded:
      TraceDone(s, valuePath, true);
      break;
    case Tried::Ignored:
      break;
  }
  // The created keys come from field 3 on, deepest first. For data [root, "A\B\C", "v", "A\B\C",
  // "A\B"], C goes if it is empty, then A\B. A missing key is skipped.
  for (size_t n = 3; n < s.entry.data.size(); ++n) {
    const std::string& k = s.entry.data[n];
    if (!reg.KeyExists(root, k)) continue;
    // A key that holds anything keeps its parents too, so the walk stops here.
    if (!reg.KeyIsEmpty(root, k)) break;
    const std::string object = rootName + "\\" + k;
    Tried t = DeleteKey(s.steps, reg, root, k, object);
    if (t == Tried::Aborted) return ReverseOutcome::Aborted;
    // An ignored key is still there, so no parent of it can be empty.
    if (t == Tried::Ignored) break;
    TraceDone(s, object, true);
  }
  return ReverseOutcome::Done;
}

// Deletes a file the change made, traced when it went.
ReverseOutcome DeleteMadeFile(ReverseStep& s, const std::string& file) {
  // DeleteAFile deals with locked and missing files itself; only an abort ends the replay.
  switch (DeleteAFile(s.steps, file)) {
    case Tried::Aborted:
      return ReverseOutcome::Aborted;
    case Tried::Succeeded:
      TraceDone(s, file, true);
      break;
    case Tried::Ignored:
      break;
  }
  return ReverseOutcome::Done;
}

ReverseOutcome DeleteFileEntry(ReverseStep& s) {
  const std::string& file = s.Field(0);
  s.Progress(file, s.entry.weight);
  return DeleteMadeFile(s, file);
}

// A moved file was someone's before the setup took it: it goes back to its folder while
// that folder is still there and nothing took its place; otherwise it is deleted like a
// copied file (a move out of a temporary folder that is gone by now).
ReverseOutcome MoveFileBack(ReverseStep& s) {
  const std::string& target = s.Field(0);
  const std::string& source = s.Field(1);
  s.Progress(target, s.entry.weight);
  auto& files = s.steps.Machine().Files();
  const std::string sourceFolder = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(source));
  // The move back is only tried with a known source, a target still present, no file at the source
  // and the source folder still there; otherwise the target is deleted.
  if (!source.empty() && files.FileExists(target) && !files.FileExists(source) && files.FolderExists(sourceFolder)) {
    switch (TryCall(
        s.steps, target + " -> " + source, [&] { return files.MoveFileTo(target, source); },
        [&] { return !files.FileExists(target); })) {
      case Tried::Aborted:
        return ReverseOutcome::Aborted;
      case Tried::Succeeded:
        TraceDone(s, target + " -> " + source, true);
        return ReverseOutcome::Done;
      case Tried::Ignored:
        return ReverseOutcome::Done;
    }
  }
  return DeleteMadeFile(s, target);
}

ReverseOutcome UnregisterFileEntry(ReverseStep& s) {
  const std::string& file = s.Field(0);
  s.Progress("unregsvr32 " + file, s.entry.weight);
  // Only an abort stops here; an ignored failure is traced like a success.
  if (UnregisterFile(s.steps, file) == Tried::Aborted) return ReverseOutcome::Aborted;
  TraceDone(s, file);
  return ReverseOutcome::Done;
}

// One reference less to a shared file; the last one takes the file (and, for a
// self-registering file, its registration) with it.
ReverseOutcome Unshare(ReverseStep& s, bool selfRegistering) {
  const std::string& file = s.Field(0);
  const std::string object = std::string("HKEY_LOCAL_MACHINE\\") + kSharedDllsKey + "\\" + file;
  s.Progress(object, s.entry.weight);
  const RegRoot root = RegRoot::LocalMachine;
  const platform::RegView view = s.steps.RegistryView();
  services::RegistryAccess reg(s.steps.Machine().Reg(), view);
  // Without a SharedDlls value there is no count to lower, and the file stays.
  if (!reg.ValueExists(root, kSharedDllsKey, file)) return ReverseOutcome::Done;
  uint32_t count = 0;
  // An unreadable count becomes 10000 and is written back as 9999, so the file stays. A count of 3
  // is written back as 2, and a count of 1 reaches 0 and starts the removal.
  if (!reg.ReadDword(root, kSharedDllsKey, file, count)) count = kUnreadableCount;
  // A count already at zero is the last reference too (it must not wrap around).
  count = count > 0 ? count - 1 : 0;
  Tried t;
  if (count != 0) {
    t = WriteDword(s.steps, reg, root, kSharedDllsKey, file, count, object);
  } else {
    t = DeleteValue(s.steps, reg, root, kSharedDllsKey, file, object);
    // Each further step runs only when the one before it succeeded: value, then registration, then
    // file. An ignored step leaves the rest in place.
    if (t == Tried::Succeeded && selfRegistering) {
      s.Progress("unregsvr32 " + file, 0);
      t = UnregisterFile(s.steps, file);
    }
    if (t == Tried::Succeeded) t = DeleteAFile(s.steps, file);
  }
  if (t == Tried::Aborted) return ReverseOutcome::Aborted;
  TraceDone(s, file);
  return ReverseOutcome::Done;
}
ReverseOutcome UnshareFile(ReverseStep& s) { return Unshare(s, false); }
ReverseOutcome UnshareSelfRegisteringFile(ReverseStep& s) { return Unshare(s, true); }

ReverseOutcome DeleteOdbcDriver(ReverseStep& s) {
  const std::string& driver = s.Field(0);
  s.Progress(driver, s.entry.weight);
  const RegRoot root = RegRoot::LocalMachine;
  const std::string key = kOdbcInstKey + driver;
  const platform::RegView view = s.steps.RegistryView();
  services::RegistryAccess reg(s.steps.Machine().Reg(), view);
  // A driver whose key is gone was removed already: there is no count to lower.
  if (!reg.KeyExists(root, key)) return ReverseOutcome::Done;
  // A driver without a readable UsageCount is taken as having one user, so its removal goes ahead.
  uint32_t count = 1;
  if (!reg.ReadDword(root, key, "UsageCount", count)) count = 1;
  count = count > 0 ? count - 1 : 0;
  if (count != 0) {
    const std::string object = key + "\\UsageCount\\" + std::to_string(count);
    Tried t = WriteDword(s.steps, reg, root, key, "UsageCount", count, object);
    if (t == Tried::Aborted) return ReverseOutcome::Aborted;
    if (t == Tried::Succeeded) TraceDone(s, object, true);
    return ReverseOutcome::Done;
  }
  // Fields 1 and 2 are the driver file and the setup file; an empty one is skipped.
  for (size_t n = 1; n <= 2; ++n) {
    const std::string& file = s.Field(n);
    if (file.empty()) continue;
    Tried t = DeleteAFile(s.steps, file);
    if (t == Tried::Aborted) return ReverseOutcome::Aborted;
    if (t == Tried::Succeeded) TraceDone(s, file, true);
  }
  // The key's own values go with it; a subkey someone added keeps it.
  Tried t = DeleteKey(s.steps, reg, root, key, key);
  if (t == Tried::Aborted) return ReverseOutcome::Aborted;
  // The driver's entry in the ODBC Drivers list goes last.
  t = DeleteValue(s.steps, reg, root, kOdbcDriversKey, driver, std::string(kOdbcDriversKey) + "\\" + driver);
  if (t == Tried::Aborted) return ReverseOutcome::Aborted;
  if (t == Tried::Succeeded) TraceDone(s, driver, true);
  return ReverseOutcome::Done;
}

// Cuts what an append or a prepend added out of the current value, or deletes a value
// the change wrote whole.
ReverseOutcome DeleteEnvironment(ReverseStep& s) {
  RegRoot root = RegRoot::LocalMachine;
  const bool known = RootOfHandleValue(s.Field(0), root);
  const std::string& key = s.Field(1);
  const std::string& name = s.Field(2);
  const std::string& added = s.Field(3);
  // Field 4 gives the value's type: "2" is expandable, and anything else is written back as a
  // plain string.
  const bool expandable = s.Field(4) == "2";
  const bool replaced = text::EqualsNoCase(s.Field(5), "TRUE");
  const platform::RegView view = s.steps.RegistryView();
  services::RegistryAccess reg(s.steps.Machine().Reg(), view);
  std::string now;
  bool change = false;
  // A variable that was all the change's is deleted whole if it still exists.
  if (known && replaced) {
    change = reg.ValueExists(root, key, name);
  } else if (known && (reg.ReadString(root, key, name, now) || reg.ReadExpandString(root, key, name, now))) {
    const size_t at = added.empty() ? std::string::npos : now.find(added);
    change = at != std::string::npos;
    if (change) now.erase(at, added.size());
  }
  // The progress and prompt text show the value that will be left.
  const std::string object = name + "=" + now;
  s.Progress(object, s.entry.weight);
  if (!change) return ReverseOutcome::Done;
  Tried t = replaced ? DeleteValue(s.steps, reg, root, key, name, object)
                     : TryCall(
                           s.steps, object,
                           [&] {
                             return Result(reg, expandable ? reg.WriteExpandString(root, key, name, now)
                                                           : reg.WriteString(root, key, name, now));
                           },
                           [] { return false; });
  if (t == Tried::Aborted) return ReverseOutcome::Aborted;
  if (t == Tried::Succeeded) {
    TraceDone(s, object);
    // Running programs are told of the change only after a write or delete succeeded.
    s.steps.NotifyEnvironmentChange();
  }
  return ReverseOutcome::Done;
}

ReverseOutcome RemoveIniEntry(ReverseStep& s) {
  const std::string& file = s.Field(0);
  const std::string& section = s.Field(1);
  const std::string& key = s.Field(2);
  const std::string& value = s.Field(3);
  auto& files = s.steps.Machine().Files();
  // The key goes for an entry that wrote the whole value; a value added to a list is
  // taken out of the list again.
  bool remove = value.empty(), change = remove;
  std::string now;
  if (!remove) {
    now = files.ProfileString(file, section, key, kIniBuffer);
    // The value is "a, b, c" and the item "b", so "a, c" is written back. A value of just "b"
    // matches no separator pattern, but its trimmed text equals the item, so the key goes instead.
    const std::string cut = RemoveListItem(now, value);
    if (cut != now) {
      now = cut;
      change = true;
    } else if (!now.empty() && text::Trim(now) == value) {
      now.clear();
      remove = change = true;
    }
  }
  const std::string object = file + ": [" + section + "] " + key + "=" + now;
  s.Progress(object, s.entry.weight);
  if (!change) return ReverseOutcome::Done;
  Tried t = TryCall(
      s.steps, object,
      [&] {
        return remove ? files.DeleteProfileKey(file, section, key) : files.SetProfileString(file, section, key, now);
      },
      [] { return false; });
  if (t == Tried::Aborted) return ReverseOutcome::Aborted;
  if (t == Tried::Succeeded) TraceDone(s, object);
  return ReverseOutcome::Done;
}

// The folders the change created, deepest first, as long as they are empty.
ReverseOutcome DeleteFolder(ReverseStep& s) {
  s.Progress(s.Field(0), s.entry.weight);
  auto& files = s.steps.Machine().Files();
  // The folders start at field 0, deepest first. The walk stops at the first folder that cannot be
  // listed or is not empty, because its parents are not empty either.
  for (const std::string& folder : s.entry.data) {
    if (!files.FolderExists(folder)) continue;
    std::vector<platform::DirEntry> entries;
    if (files.ListFolder(folder, entries) != kSuccess || !entries.empty()) break;
    Tried t = TryCall(
        s.steps, folder, [&] { return files.RemoveFolder(folder); }, [&] { return !files.FolderExists(folder); });
    if (t == Tried::Aborted) return ReverseOutcome::Aborted;
    if (t == Tried::Ignored) break;
    TraceDone(s, folder, true);
  }
  return ReverseOutcome::Done;
}

ReverseOutcome RemoveAssembly(ReverseStep& s) {
  const std::string& name = s.Field(0);
  s.Progress("GAC: " + name, s.entry.weight);
  // A cache that cannot remove it is not asked about.
  if (s.steps.Machine().Gac().Uninstall(name, InstallReference(s.steps.Store())) == kSuccess)
    TraceDone(s, "GAC: " + name);
  return ReverseOutcome::Done;
}

ReverseOutcome DeleteService(ReverseStep& s) {
  const std::string& name = s.Field(0);
  s.Progress(name, s.entry.weight);
  auto& services = s.steps.Machine().Services();
  bool gone = false;
  // A service that does not exist counts as deleted; it is not traced, because nothing was
  // removed.
  const Tried t = TryCall(
      s.steps, name,
      [&] {
        const ErrorCode e = services.Delete(name);
        gone = e == platform::kErrorServiceDoesNotExist;
        return e;
      },
      [&] { return gone; });
  if (t == Tried::Aborted) return ReverseOutcome::Aborted;
  if (t == Tried::Succeeded && !gone) TraceDone(s, name);
  return ReverseOutcome::Done;
}

ReverseOutcome RemoveOdbcDsn(ReverseStep& s) {
  const std::string& name = s.Field(0);
  s.Progress(name, s.entry.weight);
  // The system or user form of the removal request is chosen by the flag in field 2.
  const uint16_t request = IsTrueText(s.Field(2)) ? platform::odbc_request::kRemoveSystemDsn
                                                  : platform::odbc_request::kRemoveDsn;
  // A data source the installer cannot remove is not asked about.
  if (s.steps.Machine().Odbc().ConfigureDataSource(request, s.Field(1), "DSN=" + name + std::string(1, '\0')))
    TraceDone(s, name);
  return ReverseOutcome::Done;
}

}  // namespace

namespace reverse {
// Delete Registry weighs once more for each key and Delete Folder once for each folder. Unshare
// Self Registering File weighs 102912, which is 512 for the unshare plus 102400 for the
// unregistration.
const LogEntryKind kDeleteRegistry{"Delete Registry", 512, false, DeleteRegistry};
const LogEntryKind kDeleteFolder{"Delete Folder", 1024, false, DeleteFolder};
const LogEntryKind kDeleteFile{"Delete File", 1024, false, DeleteFileEntry};
const LogEntryKind kMoveFileBack{"Move File Back", 1024, true, MoveFileBack};
const LogEntryKind kUnregisterFile{"Unregister File", 102400, false, UnregisterFileEntry};
const LogEntryKind kUnshareFile{"Unshare File", 512, false, UnshareFile};
const LogEntryKind kUnshareSelfRegisteringFile{"Unshare Self Registering File", 102912, false,
                                               UnshareSelfRegisteringFile};
const LogEntryKind kRemoveAssembly{"Remove Assembly", 102400, false, RemoveAssembly};
const LogEntryKind kDeleteService{"Delete Service", 5120, false, DeleteService};
const LogEntryKind kDeleteOdbcDriver{"Delete ODBC Driver", 10240, true, DeleteOdbcDriver};
const LogEntryKind kDeleteEnvironment{"Delete Environment", 1024, true, DeleteEnvironment};
const LogEntryKind kRemoveIniEntry{"Remove INI Entry", 10240, true, RemoveIniEntry};
const LogEntryKind kRemoveOdbcDsn{"Remove ODBC DSN", 5120, true, RemoveOdbcDsn};
}  // namespace reverse

const LogEntryKind* FindLogEntryKind(std::string_view name) {
  // The list is searched in order with a case-insensitive comparison; a kind left out of it cannot
  // be read from any log.
  static const LogEntryKind* const kKinds[] = {
      &reverse::kDeleteRegistry,   &reverse::kDeleteFolder,    &reverse::kDeleteFile,
      &reverse::kMoveFileBack,     &reverse::kUnregisterFile,  &reverse::kUnshareFile,
      &reverse::kUnshareSelfRegisteringFile, &reverse::kRemoveAssembly, &reverse::kDeleteService,
      &reverse::kDeleteOdbcDriver, &reverse::kDeleteEnvironment, &reverse::kRemoveIniEntry,
      &reverse::kRemoveOdbcDsn};
  for (const LogEntryKind* kind : kKinds)
    if (text::EqualsNoCase(name, kind->name)) return kind;
  return nullptr;
}

// A short line reads as empty fields rather than failing.
const std::string& ReverseStep::Field(size_t n) const { return n < entry.data.size() ? entry.data[n] : kNoField; }

platform::AssemblyReference InstallReference(const script::VariableStore& store) {
  // The product code, in the opaque-string scheme, ties the assembly to this product.
  return {platform::kOpaqueStringScheme, store.Get("PRODUCTCODE"), "Quorvane"};
}

// "true" and "-1" are true, while "1" is not.
bool IsTrueText(std::string_view value) { return text::EqualsNoCase(value, "TRUE") || value == "-1"; }

std::string RootHandleValue(RegRoot root) {
  for (const RootInfo& r : kRoots)
    if (r.root == root) return std::to_string(r.handle);
  return {};
}

// " -2147483646" trims and parses to HKEY_LOCAL_MACHINE. A non-number, or a number no root has, is
// false and leaves `root` unchanged.
bool RootOfHandleValue(std::string_view value, RegRoot& root) {
  int64_t handle = 0;
  if (!text::ParseInt64(text::Trim(value), handle)) return false;
  for (const RootInfo& r : kRoots) {
    if (r.handle != handle) continue;
    root = r.root;
    return true;
  }
  return false;
}

std::string RootName(RegRoot root) {
  for (const RootInfo& r : kRoots)
    if (r.root == root) return r.name;
  return {};
}

// For "a,b" with item "b", neither ", " nor "," follows a whole "b", and ",b" ends the list, so
// the result is "a". For "ab, a" with item "a", the "ab" is not a whole item, and ", a" is cut,
// giving "ab".
std::string RemoveListItem(const std::string& list, const std::string& item) {
  if (item.empty()) return list;
  // An item starts at the beginning of the list or after a comma (and its blanks); it
  // ends at the end of the list or at a comma (after its blanks).
  auto startsItem = [&](size_t at) {
    size_t p = at;
    while (p > 0 && list[p - 1] == ' ') --p;
    return p == 0 || list[p - 1] == ',';
  };
  auto endsItem = [&](size_t end) {
    size_t p = end;
    while (p < list.size() && list[p] == ' ') ++p;
    return p == list.size() || list[p] == ',';
  };
  // The item with the separator after it, else with the one before it.
  for (const std::string& pattern : {item + ", ", item + ","}) {
    // The search restarts one character further on, so an earlier partial match does not hide a
    // later whole one.
    for (size_t at = list.find(pattern); at != std::string::npos; at = list.find(pattern, at + 1)) {
      if (startsItem(at) && endsItem(at + item.size())) return list.substr(0, at) + list.substr(at + pattern.size());
    }
  }
  for (const std::string& pattern : {", " + item, "," + item}) {
    for (size_t at = list.find(pattern); at != std::string::npos; at = list.find(pattern, at + 1)) {
      // A match here starts with its comma, so only its end needs checking.
      if (endsItem(at + pattern.size())) return list.substr(0, at) + list.substr(at + pattern.size());
    }
  }
  return list;
}

// The extension is compared without regard to case, so ".exe" also counts as a program.
bool IsProgramFile(const std::string& path) { return text::EqualsNoCase(winpath::ExtractFileExt(path), ".EXE"); }

// Only the first 64 KiB are read for the headers. Any machine type other than i386 counts as
// 64-bit, and an unreadable file or bad headers count as 32-bit.
bool Is64BitImage(platform::Platform& machine, const std::string& path) {
  std::string head;
  pe::Image image;
  return machine.Files().ReadRange(path, 0, 65536, head) == kSuccess && pe::ParseHeaders(head, image) &&
         image.machine != pe::kMachineI386;
}

std::string RegistrationCommand(platform::Platform& machine, const std::string& path, bool unregister) {
  // A path is quoted so that a blank in it cannot start another program.
  if (IsProgramFile(path)) return Quoted(path) + (unregister ? " /unregserver" : " /regserver");
  // The file's bitness decides whether regsvr32 runs as the 64-bit or 32-bit copy; see
  // RunRegistration.
  return Quoted(winpath::Combine(machine.Os().SystemFolder(), "regsvr32.exe")) + " " + Quoted(path) +
         (unregister ? " /u /s" : " /s");
}

Tried RunRegistration(NativeSteps& steps, const std::string& path, bool unregister) {
  auto& machine = steps.Machine();
  platform::ProcessStart start;
  // The process starts in the file's own folder, so that libraries next to it are found.
  start.folder = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(path));
  start.commandLine = RegistrationCommand(machine, path, unregister);
  if (IsProgramFile(path)) {
    // A program registers itself in its own time: it is not waited for.
    return TryCall(
        steps, path,
        [&] {
          ErrorCode e = kSuccess;
          machine.Procs().Start(start, e);
          return e;
        },
        [] { return false; });
  }
  start.show = 0;  // hidden
  // regsvr32 must match the library's bitness: the 64-bit one for a 64-bit image.
  const std::string entryPlatform = steps.TargetPlatform();
  // This switch of the target platform holds only for the start and the wait below.
  steps.SetTargetPlatform(Is64BitImage(machine, path) ? "x64" : "Win32");
  Tried t = TryCall(
      steps, path,
      [&] {
        ErrorCode e = kSuccess;
        auto process = machine.Procs().Start(start, e);
        // The wait has no limit; only a start error counts, and regsvr32's exit code is not read.
        if (process) process->Wait(platform::kWaitForever);
        return e;
      },
      [] { return false; });
  // The entry's own platform is restored, so that the steps after this run as before.
  steps.SetTargetPlatform(entryPlatform);
  return t;
}

// Unregistration runs the same program as registration, with /unregserver or "/u /s".
Tried UnregisterFile(NativeSteps& steps, const std::string& path) { return RunRegistration(steps, path, true); }

}  // namespace qv::engine
