/*
 * Keeps simulated services as registry keys under kServicesKey and their run state in an in-memory
 * map keyed by upper-cased name. Create checks the definition, then writes the key's values, and
 * removes the key again if any write fails. Start, Stop, Delete and QueryState first check that
 * the key exists, then read or change the map entry. A Delete of a running service only writes
 * DeleteFlag and marks the entry; the key and the entry go when Stop ends the service. Each public
 * method holds mutex_ for its whole run.
 */
#include "platform/sim/sim_service_manager.h"

#include "common/text.h"

namespace qv::platform::sim {
namespace {

// Every key and value is read and written under this root and view.
constexpr RegRoot kRoot = RegRoot::LocalMachine;
constexpr RegView kView = RegView::Default;

// The system's dependency list split into services and groups ("+" marks a group), each
// as a multi-string.
void SplitDependencies(const std::string& list, std::string& services, std::string& groups) {
  // The loop ends at the empty item of a double NUL or at the end of the string, so item is never
  // empty when its first character is read. Example: "RpcSs\0+NetworkProvider\0Tcpip\0\0" gives
  // services "RpcSs\0Tcpip\0\0" and groups "NetworkProvider\0\0".
  size_t at = 0;
  while (at < list.size() && list[at] != '\0') {
    size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    if (item[0] == '+') groups += item.substr(1) + '\0';
    else services += item + '\0';
    at = end + 1;
  }
  // The extra NUL ends the multi-string; an empty list stays empty, so Create writes no value for
  // it.
  if (!services.empty()) services += '\0';
  if (!groups.empty()) groups += '\0';
}

// The program of a service's command line: the quoted path, or the text up to the first
// blank.
std::string ProgramOf(const std::string& commandLine) {
  // Example: "\"C:\\Program Files\\Photo\\indexer.exe\" -service" gives C:\Program
  // Files\Photo\indexer.exe; without a closing quote the rest of the line is taken.
  if (!commandLine.empty() && commandLine[0] == '"') {
    size_t end = commandLine.find('"', 1);
    return commandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  // With no blank the whole line is the program.
  return commandLine.substr(0, commandLine.find(' '));
}

}  // namespace

std::string SimServiceManager::Upper(const std::string& name) { return text::UpperCase(name); }

bool SimServiceManager::Exists(const std::string& name) { return registry_.KeyExists(kRoot, KeyOf(name), kView); }

ErrorCode SimServiceManager::Create(const ServiceDefinition& d) {
  std::lock_guard lock(mutex_);
  // Names must be 1 to 256 characters long and hold no slash or backslash, since the name becomes
  // a single key below kServicesKey.
  if (d.name.empty() || d.name.size() > 256 || d.name.find_first_of("/\\") != std::string::npos)
    return kErrorInvalidName;
  if (d.binaryPath.empty()) return kErrorInvalidParameter;
  auto state = states_.find(Upper(d.name));
  // Checked before Exists: a marked service's key is still there, and the name would otherwise be
  // reported as kErrorServiceExists.
  if (state != states_.end() && state->second.markedForDelete) return kErrorServiceMarkedForDelete;
  if (Exists(d.name)) return kErrorServiceExists;
  const std::string key = KeyOf(d.name);
  if (ErrorCode e = registry_.CreateKey(kRoot, key, kView)) return e;
  std::string services, groups;
  SplitDependencies(d.dependencies, services, groups);
  struct Value {
    const char* name;
    RegValue value;
  } values[] = {
      {"Type", RegValue::Dword(d.type)},
      {"Start", RegValue::Dword(d.startType)},
      {"ErrorControl", RegValue::Dword(d.errorControl)},
      {"ImagePath", RegValue::String(d.binaryPath, regtype::kExpandSz)},
      {"DisplayName", RegValue::String(d.displayName.empty() ? d.name : d.displayName)},
      {"ObjectName", RegValue::String(d.account.empty() ? "LocalSystem" : d.account)},
  };
  ErrorCode error = kSuccess;
  // Writing stops at the first failing value; later values are not attempted.
  for (const auto& v : values)
    if (!error) error = registry_.WriteValue(kRoot, key, v.name, v.value, kView);
  if (!error && !services.empty())
    error = registry_.WriteValue(kRoot, key, "DependOnService", {regtype::kMultiSz, services}, kView);
  if (!error && !groups.empty())
    error = registry_.WriteValue(kRoot, key, "DependOnGroup", {regtype::kMultiSz, groups}, kView);
  if (error) {
    DeleteTree(key);  // no half-made service stays behind
    return error;
  }
  // A fresh entry clears any state kept under the same upper-cased name.
  states_[Upper(d.name)] = {};
  return kSuccess;
}

ErrorCode SimServiceManager::DeleteTree(const std::string& key) {
  std::vector<std::string> subkeys;
  // Subkeys are removed depth first, before their parent; the first error stops the walk.
  if (ErrorCode e = registry_.ListSubKeys(kRoot, key, subkeys, kView)) return e;
  for (const auto& sub : subkeys)
    if (ErrorCode e = DeleteTree(key + "\\" + sub)) return e;
  return registry_.DeleteKey(kRoot, key, kView);
}

ErrorCode SimServiceManager::Delete(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!Exists(name)) return kErrorServiceDoesNotExist;
  // operator[] adds a stopped entry when a key exists without one.
  Running& s = states_[Upper(name)];
  if (s.markedForDelete) return kErrorServiceMarkedForDelete;
  if (s.running) {
    // The system checks the right to delete before it marks the service.
    if (ErrorCode e = registry_.WriteValue(kRoot, KeyOf(name), "DeleteFlag", RegValue::Dword(1), kView)) return e;
    s.markedForDelete = true;
    return kSuccess;
  }
  if (ErrorCode e = DeleteTree(KeyOf(name))) return e;
  states_.erase(Upper(name));
  return kSuccess;
}

ErrorCode SimServiceManager::Start(const std::string& name, const std::vector<std::string>& arguments) {
  std::lock_guard lock(mutex_);
  if (!Exists(name)) return kErrorServiceDoesNotExist;
  Running& s = states_[Upper(name)];
  if (s.markedForDelete) return kErrorServiceMarkedForDelete;
  if (s.running) return kErrorServiceAlreadyRunning;
  RegValue start;
  // A missing or unreadable Start value does not count as disabled.
  if (registry_.ReadValue(kRoot, KeyOf(name), "Start", start, kView) == kSuccess &&
      start.AsDword() == service::kDisabled)
    return kErrorServiceDisabled;
  RegValue image;
  registry_.ReadValue(kRoot, KeyOf(name), "ImagePath", image, kView);
  // Environment references in ImagePath are not expanded, so such a path is looked up as written.
  if (!files_.FileExists(ProgramOf(image.AsString()))) return kErrorFileNotFound;
  // Only the flag and the arguments change; no program is run.
  s.running = true;
  s.arguments = arguments;
  return kSuccess;
}

ErrorCode SimServiceManager::Stop(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!Exists(name)) return kErrorServiceDoesNotExist;
  Running& s = states_[Upper(name)];
  if (!s.running) return kErrorServiceNotActive;
  s.running = false;
  // A service marked by Delete is removed now, so a later QueryState reports
  // kErrorServiceDoesNotExist.
  if (s.markedForDelete) {
    DeleteTree(KeyOf(name));
    states_.erase(Upper(name));
  }
  return kSuccess;
}

ErrorCode SimServiceManager::QueryState(const std::string& name, uint32_t& state) {
  std::lock_guard lock(mutex_);
  // Cleared first, so a failed query leaves zero.
  state = 0;
  if (!Exists(name)) return kErrorServiceDoesNotExist;
  auto it = states_.find(Upper(name));
  // A key without a map entry counts as stopped.
  state = it != states_.end() && it->second.running ? service::kRunning : service::kStopped;
  return kSuccess;
}

std::vector<std::string> SimServiceManager::StartArguments(const std::string& name) const {
  std::lock_guard lock(mutex_);
  // The registry is not consulted: arguments stay after Stop, and an unknown name gives an empty
  // list.
  auto it = states_.find(Upper(name));
  return it == states_.end() ? std::vector<std::string>{} : it->second.arguments;
}

}  // namespace qv::platform::sim
