// The native engine's actions that install the setup's own payload: Install Files,
// Install Assembly, Install Service and Install ODBC Driver. Each walks the file group of
// its line's header and reads the files from the data folder.
#include "engine/payload_actions.h"

#include <functional>
#include <random>

#include "common/comma_text.h"
#include "common/text.h"
#include "common/win_path.h"
#include "engine/file_groups.h"
#include "engine/reverse_actions.h"
#include "engine/target_listing.h"
#include "services/copy_pipeline.h"
#include "services/registry_access.h"

namespace qv::engine {

namespace {

using platform::ErrorCode;
using platform::RegRoot;
using Placement = NativeThread::Placement;

constexpr const char* kSharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
constexpr const char* kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kOdbcInstKey = "SOFTWARE\\ODBC\\ODBCINST.INI\\";
constexpr const char* kOdbcDriversKey = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";

bool Flag(const Fields& f, size_t i) { return IsTrueText(Field(f, i)); }

// A folder path with one trailing backslash; empty stays empty.
std::string AsFolder(const std::string& path) {
  return path.empty() ? path : winpath::IncludeTrailingBackslash(path);
}

// The group's files with their places: the source in the data folder and the target.
struct PayloadFile {
  std::string source;
  std::string target;
  std::string extra;  // the group line that follows the file
};

// `subFolders`: the second line of a pair is the file's destination sub-folder (Install
// Files); the other kinds put every file straight into the target folder.
std::vector<PayloadFile> PayloadOf(NativeThread& t, const std::string& header, const std::string& targetFolder,
                                   bool subFolders) {
  const std::string data = AsFolder(t.Store().Get("DATADIR"));
  std::vector<PayloadFile> files;
  for (const GroupFile& g : WalkFileGroup(t.Engine().script.Sections().fileGroups, header)) {
    const std::string folder = AsFolder(targetFolder) + (subFolders ? AsFolder(g.extra) : std::string());
    files.push_back({data + g.source, folder + winpath::ExtractFileName(g.source), g.extra});
  }
  return files;
}

Tried TryRegistryWrite(NativeThread& t, services::RegistryAccess& reg, const std::string& object,
                       const std::function<bool()>& write) {
  return TryCall(
      t, object, [&] { return write() ? platform::kSuccess : reg.LastError(); }, [] { return false; });
}

// The first eight hexadecimal digits of a new GUID: a fresh RunOnce value name.
std::string NewRunOnceName() {
  std::random_device device;
  const uint32_t value = (uint32_t(device()) << 16) ^ uint32_t(device());
  static const char kDigits[] = "0123456789ABCDEF";
  std::string name(8, '0');
  for (int i = 0; i < 8; ++i) name[7 - i] = kDigits[(value >> (4 * i)) & 15];
  return name;
}

// A self-registering file that waits for the restart registers at the next logon.
bool RegisterAtNextLogon(NativeThread& t, const std::string& target) {
  auto& machine = t.Machine();
  const std::string command = RegistrationCommand(machine, target, false);
  const std::string entryPlatform = t.TargetPlatform();
  if (!IsProgramFile(target)) t.SetTargetPlatform(Is64BitImage(machine, target) ? "x64" : "Win32");
  const RegRoot root = IsTrueText(t.Store().Get("ALLUSERS")) ? RegRoot::LocalMachine : RegRoot::CurrentUser;
  services::RegistryAccess reg(machine.Reg(), t.View());
  const std::string name = NewRunOnceName();
  const Tried tried = TryRegistryWrite(t, reg, std::string(kRunOnceKey) + "\\" + name,
                                       [&] { return reg.WriteString(root, kRunOnceKey, name, command); });
  t.SetTargetPlatform(entryPlatform);
  return tried != Tried::Aborted;
}

// One reference more to a shared file under SharedDlls.
bool CountSharedFile(NativeThread& t, const std::string& target, bool existedBefore, bool selfRegister,
                     bool permanent) {
  const std::string object = std::string("HKEY_LOCAL_MACHINE\\") + kSharedDllsKey + "\\" + target;
  services::RegistryAccess reg(t.Machine().Reg(), t.View());
  const RegRoot root = RegRoot::LocalMachine;
  uint32_t count = 0;
  if (reg.ValueExists(root, kSharedDllsKey, target)) {
    if (!reg.ReadDword(root, kSharedDllsKey, target, count)) count = 0;
    ++count;
  } else {
    count = existedBefore ? 2 : 1;
  }
  const Tried tried = TryRegistryWrite(t, reg, object, [&] { return reg.WriteDword(root, kSharedDllsKey, target, count); });
  if (tried == Tried::Aborted) return false;
  if (!permanent) t.Log().Log(t, selfRegister ? reverse::kUnshareSelfRegisteringFile : reverse::kUnshareFile, target);
  t.Trace("          < share " + target + " >");
  return t.Progress(object, 0);
}

// Places one file of a kind that installs into its target folder as it is.
Placement PlaceGroupFile(NativeThread& t, const PayloadFile& file) {
  if (!t.Progress(file.target, 0)) return Placement::Aborted;
  return t.PlaceFile(file.source, file.target, {});
}

}  // namespace

// Files up to this size go through the copy pipeline; a larger one is copied alone, with
// its bytes moving the bar as they are copied.
constexpr uint64_t kPipelinedSize = 1 << 20;

bool InstallFilesAction(NativeThread& t, const Fields& f) {
  t.SetInstallRun(true);
  // The action's files go to the real system folders, whatever the engine's bitness.
  platform::RedirectionOff redirection(t.Machine().Files());
  auto& files = t.Machine().Files();
  const bool stopFlag = Flag(f, 5);
  const bool selfRegister = Flag(f, 6);
  const bool shared = Flag(f, 7);
  const bool permanent = Flag(f, 8);
  const bool skipExisting = Flag(f, 9);
  const uint32_t attributes = (Flag(f, 2) ? 1u : 0u) | (Flag(f, 3) ? 2u : 0u) | (Flag(f, 4) ? 4u : 0u);
  // A permanent or shared file has no "Create File" entry: the uninstall must not take
  // away what another product (or nobody) owns.
  const LogEntryKind* logKind = permanent || shared ? nullptr : &reverse::kDeleteFile;
  TargetListing listing(files);

  // What follows a file's placement, in the order of the group.
  auto placedFile = [&](const std::string& target, const std::string& written) {
    listing.Placed(target);
    if (attributes != 0) {
      const Tried tried = TryCall(
          t, written, [&] { return files.SetAttributes(written, attributes); }, [] { return false; });
      if (tried == Tried::Aborted) return false;
      t.Trace("          < attributes " + target + " >");
    }
    t.Trace("        < " + target + " >");
    return true;
  };

  // New files that need nothing but the copy are copied several at once where the
  // system gains by it; their outcomes are taken in the group's order.
  services::CopyPipeline pipeline(files, t.Machine().Threading(), files.ParallelCopies(), true);
  auto takeCopies = [&](bool all) {
    while (auto copy = pipeline.Next(all || pipeline.Full())) {
      const Placement placed = t.FinishCopy(*copy, logKind);
      if (placed == Placement::Aborted || (placed != Placement::Placed && stopFlag)) return false;
      if (placed == Placement::Placed && !placedFile(copy->target, copy->target)) return false;
    }
    return true;
  };

  for (const PayloadFile& file : PayloadOf(t, Field(f, 0), Field(f, 1), true)) {
    const std::string& target = file.target;
    if (!t.Progress(target, 0)) return false;
    // A target the folder's listing does not hold needs no look-up and no overwrite
    // decision.
    const bool absent = listing.Absent(target);
    uint64_t size = 0;
    if (absent && !selfRegister && !shared && files.FileSize(file.source, size) == platform::kSuccess &&
        size <= kPipelinedSize) {
      if (!t.PrepareCopy(target, logKind)) return false;
      pipeline.Start({file.source, target, size});
      if (!takeCopies(false)) return false;
      continue;
    }
    // The others wait for the copies started before them.
    if (!takeCopies(true)) return false;
    if (skipExisting && !absent && files.FileExists(target)) continue;
    const bool existedBefore = shared && !absent && files.FileExists(target);
    bool abort = false;
    if (!absent && !t.Overwrite(file.source, target, abort)) {
      if (abort || stopFlag) return false;
      continue;
    }
    NativeThread::PlaceOptions options;
    options.decided = true;
    options.targetAbsent = absent;
    options.logKind = logKind;
    std::string written;
    const Placement placed = t.PlaceFile(file.source, target, options, &written);
    if (placed == Placement::Aborted || (placed != Placement::Placed && stopFlag)) return false;
    if (placed != Placement::Placed) continue;

    if (selfRegister) {
      if (!t.Progress("regsvr32 " + target, 0)) return false;
      const bool waitsForRestart = written != target;
      if (waitsForRestart) {
        if (!RegisterAtNextLogon(t, target)) return false;
      } else if (RunRegistration(t, target, false) == Tried::Aborted) {
        return false;
      }
      if (!permanent && !shared) t.Log().Log(t, reverse::kUnregisterFile, target);
      t.Trace("          < regsvr32 " + target + " >");
    }
    if (shared && !CountSharedFile(t, target, existedBefore, selfRegister, permanent)) return false;
    if (!placedFile(target, written)) return false;
  }
  return takeCopies(true);
}

bool InstallAssemblyAction(NativeThread& t, const Fields& f) {
  t.SetInstallRun(true);
  const bool intoCache = Flag(f, 2);
  auto& machine = t.Machine();
  for (const PayloadFile& file : PayloadOf(t, Field(f, 0), Field(f, 1), false)) {
    if (!intoCache) {
      if (PlaceGroupFile(t, file) == Placement::Aborted) return false;
      continue;
    }
    const std::string name = winpath::ExtractFileName(file.source);
    uint64_t size = 0;
    machine.Files().FileSize(file.source, size);
    if (!t.Progress("GAC: " + name, size)) return false;
    const bool force = text::EqualsNoCase(t.Store().Get("NATIVE_OVERWRITE_OLDER"), "TRUE");
    // The cache says nothing useful when it fails: the install goes on without it.
    if (machine.Gac().Install(file.source, InstallReference(t.Store()), force) != platform::kSuccess) continue;
    t.Log().Log(t, reverse::kRemoveAssembly, file.extra);
    t.Trace("        < GAC: " + name + " >");
  }
  return true;
}

namespace {

// The dependency list of a service as the service manager takes it.
std::string ServiceDependencies(const std::string& field) {
  const std::string list = text::ReplaceAll(field, "$NULL$", "~");
  std::vector<std::string> services, groups;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find("[~]", at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    if (!item.empty()) {
      if (item.find('+') != std::string::npos)
        groups.push_back(text::ReplaceAll(item, "+", ""));
      else
        services.push_back(item);
    }
    at = end + 3;
  }
  if (services.empty() && groups.empty()) return {};
  std::string result;
  for (const auto& s : services) result += s + std::string(1, '\0');
  for (const auto& g : groups) result += "+" + g + std::string(1, '\0');
  return result + std::string(1, '\0');
}

uint32_t ChoiceOf(const std::string& value, uint32_t zero, uint32_t one, uint32_t other) {
  return value == "0" ? zero : value == "1" ? one : other;
}

}  // namespace

bool InstallServiceAction(NativeThread& t, const Fields& f) {
  t.SetInstallRun(true);
  const std::string& name = Field(f, 1);
  const std::string& displayName = Field(f, 2);
  const std::string& description = Field(f, 3);
  const std::string& targetFolder = Field(f, 6);
  Placement last = Placement::Skipped;
  std::string lastName;
  for (const PayloadFile& file : PayloadOf(t, Field(f, 0), targetFolder, false)) {
    last = PlaceGroupFile(t, file);
    if (last == Placement::Aborted) return false;
    lastName = winpath::ExtractFileName(file.target);
  }
  if (last != Placement::Placed) return true;
  const std::string what = name + ", " + displayName + ", " + description;
  if (!t.Progress(what, 0)) return false;
  platform::ServiceDefinition service;
  service.name = name;
  service.displayName = displayName;
  service.type = (Field(f, 7) == "0" ? platform::service::kOwnProcess : platform::service::kShareProcess) |
                 (Flag(f, 8) ? platform::service::kInteractive : 0u);
  service.startType =
      ChoiceOf(Field(f, 9), platform::service::kAutoStart, platform::service::kDemandStart, platform::service::kDisabled);
  service.errorControl = ChoiceOf(Field(f, 10), platform::service::kErrorIgnore, platform::service::kErrorNormal,
                                  platform::service::kErrorSevere);
  service.binaryPath = "\"" + AsFolder(targetFolder) + lastName + "\"";
  if (!Field(f, 13).empty()) service.binaryPath += " " + Field(f, 13);
  service.dependencies = ServiceDependencies(Field(f, 5));
  service.account = Field(f, 11);
  service.password = Field(f, 12);
  auto& services = t.Machine().Services();
  const Tried created = TryCall(
      t, what, [&] { return services.Create(service); }, [] { return false; });
  if (created == Tried::Aborted) return false;
  if (created == Tried::Ignored) return true;
  // The service is there: its entry comes before anything else can fail.
  t.Log().Log(t, reverse::kDeleteService, name);
  if (!description.empty() &&
      !t.WriteInternal(RegRoot::LocalMachine, kServicesKey + name, "Description", description, false))
    return false;
  t.Trace("        < " + what + " >");
  return true;
}

bool InstallOdbcDriverAction(NativeThread& t, const Fields& f) {
  t.SetInstallRun(true);
  const std::string& driver = Field(f, 1);
  const std::string& targetFolder = Field(f, 2);
  bool first = true;
  for (const PayloadFile& file : PayloadOf(t, Field(f, 0), targetFolder, false)) {
    const Placement placed = PlaceGroupFile(t, file);
    if (placed == Placement::Aborted) return false;
    const bool registerNow = first && placed == Placement::Placed;
    first = false;
    if (!registerNow) continue;
    if (!t.Progress(driver, 0)) return false;
    // The driver's registration is counted, not logged: its own uninstall entry takes
    // one use away again.
    services::RegistryAccess reg(t.Machine().Reg(), t.View());
    const RegRoot root = RegRoot::LocalMachine;
    const std::string key = kOdbcInstKey + driver;
    uint32_t usage = 1;
    if (reg.KeyExists(root, key)) usage = reg.ReadDword(root, key, "UsageCount", usage) ? usage + 1 : 2;
    const std::string driverPath = AsFolder(targetFolder) + winpath::ExtractFileName(file.target);
    const std::string setupPath = file.extra.empty() ? std::string() : AsFolder(targetFolder) + file.extra;
    std::vector<std::pair<std::string, std::string>> values;
    const std::string& attributes = Field(f, 3);
    for (size_t at = 0; at < attributes.size();) {
      size_t end = attributes.find("$NEWLINE$", at);
      if (end == std::string::npos) end = attributes.size();
      const std::string line = attributes.substr(at, end - at);
      const size_t eq = line.find('=');
      if (eq != std::string::npos) values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
      at = end + 9;
    }
    values.emplace_back("Driver", driverPath);
    if (!setupPath.empty()) values.emplace_back("Setup", setupPath);
    bool written = reg.WriteString(root, key, "", "") && reg.DeleteValue(root, key, "") &&
                   reg.WriteDword(root, key, "UsageCount", usage);
    for (const auto& [name, value] : values) written = written && reg.WriteString(root, key, name, value);
    written = written && reg.WriteString(root, kOdbcDriversKey, driver, "Installed");
    if (!written) {
      const Tried tried = TryCall(
          t, key, [&] { return reg.LastError(); }, [] { return false; });
      if (tried == Tried::Aborted) return false;
    }
    t.Trace("        < " + driver + " >");
    t.Log().Log(t, reverse::kDeleteOdbcDriver, text::ToCommaText({driver, driverPath, setupPath}));
  }
  return true;
}

}  // namespace qv::engine
