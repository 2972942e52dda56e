/*
 * Wraps the platform registry in typed read and write calls on a root, a key path and a value
 * name, all in the view given at construction. Each call passes the platform's error code through
 * Done, which stores it and answers whether it was success, so LastError reports the latest
 * underlying call, successful ones included. Writes create the key first and encode strings,
 * multi-strings and DWORDs into stored bytes. Reads check the stored type before decoding the
 * bytes back.
 */
#include "services/registry_access.h"

#include "common/text.h"
namespace qv::services {

using platform::RegRoot;
using platform::RegValue;
namespace regtype = platform::regtype;

namespace {

// Strings come back without their terminating zero; one that was stored without it
// keeps all its characters.
std::string WithoutTerminator(std::string data) {
  // Only one trailing zero is removed: "abc\0" reads back as "abc", and "abc" stays "abc".
  if (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator goes only between names, so one name yields itself and an empty list yields an
    // empty text.
    if (i) out += "\r\n";
    out += names[i];
  }
  return out;
}

}  // namespace

bool RegistryAccess::Done(platform::ErrorCode error) {
  lastError_ = error;
  return error == platform::kSuccess;
}

bool RegistryAccess::WriteValue(RegRoot root, const std::string& key, const std::string& name, uint32_t type,
                                std::string_view data) {
  // A key that cannot be created stops the write, and LastError keeps the creation's error.
  if (!Done(registry_.CreateKey(root, key, view_))) return false;
  RegValue value;
  value.type = type;
  value.data = std::string(data);
  return Done(registry_.WriteValue(root, key, name, value, view_));
}

bool RegistryAccess::WriteString(RegRoot root, const std::string& key, const std::string& name, std::string_view text) {
  // The zero is part of the stored bytes: "abc" is written as four bytes.
  return WriteValue(root, key, name, regtype::kSz, std::string(text) + '\0');
}

bool RegistryAccess::WriteExpandString(RegRoot root, const std::string& key, const std::string& name,
                                       std::string_view text) {
  return WriteValue(root, key, name, regtype::kExpandSz, std::string(text) + '\0');
}

bool RegistryAccess::WriteMultiString(RegRoot root, const std::string& key, const std::string& name,
                                      const std::vector<std::string>& strings) {
  std::string data;
  // Example: {"a","b"} becomes "a\0b\0", and with the closing zero "a\0b\0\0".
  for (const auto& s : strings) data.append(s).push_back('\0');
  data.push_back('\0');
  // An empty list gets two zeros, so the value still ends in a pair of zeros.
  if (strings.empty()) data.push_back('\0');
  return WriteValue(root, key, name, regtype::kMultiSz, data);
}

bool RegistryAccess::WriteDword(RegRoot root, const std::string& key, const std::string& name, uint32_t value) {
  return WriteValue(root, key, name, regtype::kDword, RegValue::Dword(value).data);
}

bool RegistryAccess::WriteBinary(RegRoot root, const std::string& key, const std::string& name,
                                 std::string_view bytes) {
  return WriteValue(root, key, name, regtype::kBinary, bytes);
}

bool RegistryAccess::ReadValue(RegRoot root, const std::string& key, const std::string& name, uint32_t type,
                               std::string& data) {
  // data is cleared first, so a failed read leaves it empty rather than holding the caller's old
  // contents.
  data.clear();
  RegValue value;
  if (!Done(registry_.ReadValue(root, key, name, value, view_))) return false;
  // A value stored under another type fails with kErrorInvalidData, and data stays empty.
  if (value.type != type) return Done(platform::kErrorInvalidData);
  data = std::move(value.data);
  return true;
}

bool RegistryAccess::ReadString(RegRoot root, const std::string& key, const std::string& name, std::string& text) {
  if (!ReadValue(root, key, name, regtype::kSz, text)) return false;
  text = WithoutTerminator(std::move(text));
  return true;
}

bool RegistryAccess::ReadExpandString(RegRoot root, const std::string& key, const std::string& name,
                                      std::string& text) {
  if (!ReadValue(root, key, name, regtype::kExpandSz, text)) return false;
  text = WithoutTerminator(std::move(text));
  return true;
}

bool RegistryAccess::ReadMultiString(RegRoot root, const std::string& key, const std::string& name,
                                     std::vector<std::string>& strings) {
  strings.clear();
  std::string data;
  if (!ReadValue(root, key, name, regtype::kMultiSz, data)) return false;
  // Dropping the last zero leaves each string followed by one zero. For "a\0b\0\0" the loop takes
  // "a" and "b" and stops at the end. An empty string earlier, as in "a\0\0b\0\0", ends the list
  // before "b".
  data = WithoutTerminator(std::move(data));
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    if (end == start) break;  // the empty string that ends the list
    strings.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

bool RegistryAccess::ReadDword(RegRoot root, const std::string& key, const std::string& name, uint32_t& value) {
  // Zero on any failure, including a value stored with another type.
  value = 0;
  std::string data;
  if (!ReadValue(root, key, name, regtype::kDword, data)) return false;
  RegValue v;
  v.data = std::move(data);
  value = v.AsDword();
  return true;
}

bool RegistryAccess::ReadBinary(RegRoot root, const std::string& key, const std::string& name, std::string& bytes) {
  return ReadValue(root, key, name, regtype::kBinary, bytes);
}

bool RegistryAccess::ReadValueByJoinedPath(RegRoot root, const std::string& joinedPath, uint32_t type,
                                           std::string& data) {
  size_t cut = text::FindLastChar(joinedPath, '\\');
  // "Software\\Vendor\\Level" splits into key "Software\\Vendor" and name "Level". A path without
  // a backslash is taken as a value name under an empty key path.
  std::string key = cut == std::string::npos ? std::string() : joinedPath.substr(0, cut);
  std::string name = cut == std::string::npos ? joinedPath : joinedPath.substr(cut + 1);
  return ReadValue(root, key, name, type, data);
}

bool RegistryAccess::ValueExists(RegRoot root, const std::string& key, const std::string& name) {
  RegValue value;
  return Done(registry_.ReadValue(root, key, name, value, view_));
}

bool RegistryAccess::KeyExists(RegRoot root, const std::string& key) {
  // The platform answers only yes or no here, so a missing key is recorded as kErrorFileNotFound
  // for LastError.
  return Done(registry_.KeyExists(root, key, view_) ? platform::kSuccess : platform::kErrorFileNotFound);
}

// The empty name addresses the key's default value.
bool RegistryAccess::KeyHasDefaultValue(RegRoot root, const std::string& key) { return ValueExists(root, key, ""); }

bool RegistryAccess::ValueType(RegRoot root, const std::string& key, const std::string& name, uint32_t& type) {
  RegValue value;
  bool ok = Done(registry_.ReadValue(root, key, name, value, view_));
  // type is written even when the read fails; it means something only when the call returns true.
  type = value.type;
  return ok;
}

bool RegistryAccess::DeleteValue(RegRoot root, const std::string& key, const std::string& name) {
  return Done(registry_.DeleteValue(root, key, name, view_));
}

bool RegistryAccess::DeleteKey(RegRoot root, const std::string& key) {
  return Done(registry_.DeleteKey(root, key, view_));
}

bool RegistryAccess::SubKeyNames(RegRoot root, const std::string& key, std::vector<std::string>& names) {
  return Done(registry_.ListSubKeys(root, key, names, view_));
}

bool RegistryAccess::ListSubKeys(RegRoot root, const std::string& key, std::string& names) {
  std::vector<std::string> list;
  bool ok = SubKeyNames(root, key, list);
  // The names are joined even when the listing fails, from whatever the list holds then.
  names = JoinNames(list);
  return ok;
}

bool RegistryAccess::ListValues(RegRoot root, const std::string& key, std::string& names) {
  std::vector<std::string> list;
  bool ok = Done(registry_.ListValues(root, key, list, view_));
  names = JoinNames(list);
  return ok;
}

bool RegistryAccess::KeyIsEmpty(RegRoot root, const std::string& key) {
  std::vector<std::string> subKeys, values;
  if (!Done(registry_.ListSubKeys(root, key, subKeys, view_))) return false;
  if (!Done(registry_.ListValues(root, key, values, view_))) return false;
  const bool empty = subKeys.empty() && values.empty() && !KeyHasDefaultValue(root, key);
  // KeyHasDefaultValue records an error when there is no default value. Resetting to success
  // leaves LastError set only by a failed listing.
  lastError_ = platform::kSuccess;
  return empty;
}

}  // namespace qv::services
