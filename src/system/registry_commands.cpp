/*
 * Implements Read, Check and Delete Registry through RegistryAccess in the run's registry view.
 * Read and Check share one path. RegistryValueText first tells a missing key, a missing value and
 * a failed read apart by a marker, then formats the value by its type. Read afterwards blanks any
 * marker, while Check keeps it. Delete removes one value, or a key together with its subkeys depth
 * first. On 64-bit Windows with a target other than Win32, it tries only a single nested key.
 */
#include "system/registry_commands.h"

#include <exception>

#include "common/text.h"
#include "common/win_path.h"
#include "script/system_command_scope.h"

namespace qv::system {

using platform::RegRoot;
namespace regtype = platform::regtype;

namespace {

// Registry keys are at most 512 levels deep.
constexpr int kMaxKeyDepth = 512;

// The root of a root number; a number outside 0 to 4 is the default root of the
// registry object, HKEY_CURRENT_USER.
RegRoot RootOf(const script::CommandContext& c, int parameter) {
  // Root 1 has no case of its own and reaches the default like 5 or -1, so it also gives
  // HKEY_CURRENT_USER.
  switch (script::IntegerOrFail(c, c.Expanded(parameter), "registry root")) {
    case 0: return RegRoot::ClassesRoot;
    case 2: return RegRoot::LocalMachine;
    case 3: return RegRoot::Users;
    case 4: return RegRoot::CurrentConfig;
    default: return RegRoot::CurrentUser;
  }
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    // High nibble first: the bytes 0x01, 0xAB become "01AB", and empty data gives an empty text.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::string ValueTextOfType(RegistryAccess& access, RegRoot root, const std::string& key, const std::string& name,
                            uint32_t type) {
  std::string data;
  switch (type) {
    case regtype::kSz:
    case regtype::kExpandSz:
      if (!access.ReadValue(root, key, name, type, data)) return std::string(kReadError);
      // Cut at the first zero, which drops the terminator and anything after it; with no zero,
      // find gives npos and substr keeps the whole text.
      return data.substr(0, data.find('\0'));
    case regtype::kDword: {
      uint32_t value = 0;
      if (!access.ReadDword(root, key, name, value)) return std::string(kReadError);
      // Read unsigned but shown signed, so 0xFFFFFFFF becomes "-1".
      return std::to_string(int32_t(value));
    }
    case regtype::kBinary:
      if (!access.ReadBinary(root, key, name, data)) return std::string(kReadError);
      return Hex(data);
    // Every other type is tried as a multi-string; when that read fails, as for a QWORD, the
    // marker is UNKNOWN$TYPE, not READ$ERROR.
    default: {
      std::vector<std::string> strings;
      if (!access.ReadMultiString(root, key, name, strings)) return std::string(kUnknownType);
      return text::JoinLines(strings, text::kNewlineToken);
    }
  }
}

// Any text equal to one of these, including BINARY$VALUE, counts as a marker.
bool IsMarker(const std::string& value) {
  return value == kNoKey || value == kNoValue || value == kUnknownType || value == kReadError ||
         value == "BINARY$VALUE";
}

// Parameters: 1 the result variable, 2 the root number, 3 the key and 4 the value name.
void ReadRegistry(script::CommandContext& c, bool markers) {
  c.EnsureVariable(c.Param(1));
  std::string value;
  {
    auto scope = script::CommandScope(c, script::ScopeSteps::kViewOnly);
    const RegRoot root = RootOf(c, 2);
    RegistryAccess access(c.Machine().Reg(), c.Run().registryView);
    value = RegistryValueText(access, root, c.Normalized(3), c.Normalized(4));
  }
  // Read Registry stores an empty text where Check Registry keeps the marker.
  if (!markers && IsMarker(value)) value.clear();
  c.SetResult(c.Param(1), value);
}

void ReadRegistryCommand(script::CommandContext& c) { ReadRegistry(c, false); }
void CheckRegistryCommand(script::CommandContext& c) { ReadRegistry(c, true); }

// Depth first: the subkeys, then the key.
void DeleteKeyTree(RegistryAccess& access, RegRoot root, const std::string& key, int depth) {
  std::vector<std::string> subKeys;
  // Recursion stops at 512 levels: a deeper key's subkeys are not listed, but its own delete is
  // still tried.
  if (depth < kMaxKeyDepth && access.SubKeyNames(root, key, subKeys))
    for (const auto& sub : subKeys) DeleteKeyTree(access, root, key + "\\" + sub, depth + 1);
  // Runs last, after every subkey has been tried, so a key whose subkeys all went is empty by
  // then.
  access.DeleteKey(root, key);
}

void DeleteRegistryCommand(script::CommandContext& c) {
  auto scope = script::CommandScope(c, script::ScopeSteps::kViewOnly);
  const RegRoot root = RootOf(c, 1);
  std::string key = c.Normalized(2);
  RegistryAccess access(c.Machine().Reg(), c.Run().registryView);
  // Without the delete-key flag, only the named value is deleted, and only when the key exists.
  if (!script::IsTrue(c.Param(4))) {
    if (access.KeyExists(root, key)) access.DeleteValue(root, key, c.Normalized(3));
    return;
  }
  while (winpath::EndsWithBackslash(key)) key.pop_back();
  // An empty path names the root itself, whose whole tree is never wiped.
  if (key.empty()) return;
  // Any target platform text other than exactly "Win32" takes this path on 64-bit Windows.
  if (c.Machine().Os().Is64BitWindows() && c.Run().targetPlatform != "Win32") {
    // In the 64-bit view only a key without subkeys is deleted, and never one at the
    // first level of a root.
    if (text::FindChar(key, '\\') != std::string::npos) access.DeleteKey(root, key);
    return;
  }
  // Depth starts at zero for the named key: for Software\A with a subkey B, Software\A\B goes
  // first, then Software\A.
  DeleteKeyTree(access, root, key, 0);
}

}  // namespace

// The key is checked first, so a missing key gives NO$KEY even when the value name is empty.
std::string RegistryValueText(RegistryAccess& access, RegRoot root, const std::string& key, const std::string& name) {
  try {
    if (!access.KeyExists(root, key)) return std::string(kNoKey);
    uint32_t type = regtype::kNone;
    // When the type cannot be read, only a file-not-found error means the value is missing; any
    // other error gives READ$ERROR.
    if (!access.ValueType(root, key, name, type))
      return std::string(access.LastError() == platform::kErrorFileNotFound ? kNoValue : kReadError);
    return ValueTextOfType(access, root, key, name, type);
  } catch (const std::exception&) {
    return std::string(kReadError);
  }
}

namespace {

// Read Registry and Check Registry address a value alike.
std::vector<script::ParamSpec> RegistryReadParameters() {
  using namespace script::param;
  // Built on each call; the static table below calls it once for each of the two entries.
  return {Result("result"), Number("root"), Path("key"), Text("value name")};
}

}  // namespace

void RegisterRegistryCommands(script::CommandTable& table) {
  using namespace script::param;
  // Static, so the parameter lists are built only on the first call.
  static const script::CommandSpec kCommands[] = {
      {.name = "Read Registry", .parameters = RegistryReadParameters(), .handler = ReadRegistryCommand},
      {.name = "Check Registry", .parameters = RegistryReadParameters(), .handler = CheckRegistryCommand},
      {.name = "Delete Registry",
       .parameters = {Number("root"), Path("key"), Text("value name"), Flag("delete key")},
       .handler = DeleteRegistryCommand},
  };
  table.Add(kCommands);
}

}  // namespace qv::system
