/*
 * Thin wrappers over the ANSI registry calls of advapi32, each opening its key afresh and closing
 * it when the call returns. Every public method first rejects a key path or value name containing
 * a zero character with kErrorInvalidParameter. It then maps the root through RootKey and ORs the
 * view flag from ViewFlag into the access mask, and hands back the system's LONG result as an
 * ErrorCode. ListSubKeys and ListValues share one enumeration loop in ListNames and differ only in
 * the call that fetches each name. The only state kept between calls is the RegDeleteKeyExA
 * pointer, looked up once.
 */
#include "platform/win32/win32_registry.h"

#include <windows.h>

#include "platform/win32/win32_arguments.h"
#include "platform/win32/win32_proc_address.h"

namespace qv::platform::win32 {
namespace {

// A value outside the enum falls through the switch to HKEY_CURRENT_USER.
HKEY RootKey(RegRoot root) {
  switch (root) {
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegRoot::Users: return HKEY_USERS;
    case RegRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
  }
  return HKEY_CURRENT_USER;
}

// Default adds no flag, so the system applies its usual view for the calling process; Force32 and
// Force64 pick one view explicitly.
REGSAM ViewFlag(RegView view) {
  switch (view) {
    case RegView::Default: return 0;
    case RegView::Force32: return KEY_WOW64_32KEY;
    case RegView::Force64: return KEY_WOW64_64KEY;
  }
  return 0;
}

// An open key, closed when it goes out of scope.
class RegKey {
 public:
  // key_ stays null until Open or Create succeeds, so the destructor closes only a key that was
  // actually opened.
  RegKey() = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }

  // The view flag is part of the access mask, so the same path can reach different keys under
  // Force32 and Force64.
  LONG Open(RegRoot root, const std::string& path, REGSAM access, RegView view) {
    return RegOpenKeyExA(RootKey(root), path.c_str(), 0, access | ViewFlag(view), &key_);
  }
  // Opens the key if it exists or creates it along with any missing parents; the key is
  // non-volatile, so it survives a restart.
  LONG Create(RegRoot root, const std::string& path, REGSAM access, RegView view) {
    return RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           access | ViewFlag(view), nullptr, &key_, nullptr);
  }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Names (keys, values) and key paths reach the system as zero-terminated texts.
bool Refused(const std::string& a, const std::string& b = {}) { return HasEmbeddedZero(a) || HasEmbeddedZero(b); }

using RegDeleteKeyExAFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);

// The function-local static makes the lookup happen once per process, with thread-safe
// initialisation; a null result means the export was not found.
RegDeleteKeyExAFn DeleteKeyEx() {
  static const RegDeleteKeyExAFn fn = LoadedProcAddress<RegDeleteKeyExAFn>("advapi32.dll", "RegDeleteKeyExA");
  return fn;
}

// The names of a key's subkeys or values: `next` asks RegEnumKeyExA or RegEnumValueA
// for entry `index` into a buffer of `size` characters and updates `size` to the name's
// length.
template <typename Next>
ErrorCode ListNames(RegRoot root, const std::string& key, RegView view, std::vector<std::string>& names, Next next) {
  // names is emptied first; on a failure partway through, it keeps the names gathered before the
  // failing entry.
  names.clear();
  if (Refused(key)) return kErrorInvalidParameter;
  RegKey k;
  LONG opened = k.Open(root, key, KEY_READ, view);
  if (opened != ERROR_SUCCESS) return ErrorCode(opened);
  // Worked growth: 256, 1024, 4096, 16384 and 65536 characters are tried in turn, and a further
  // ERROR_MORE_DATA at 262144 is returned as an error.
  std::string buffer(256, '\0');
  for (DWORD index = 0;;) {
    // size must be reset on every pass because each call overwrites it with the length of the name
    // it returned.
    DWORD size = DWORD(buffer.size());
    LONG e = next(k.Get(), index, buffer.data(), size);
    // ERROR_NO_MORE_ITEMS is the normal end of the list, including for a key with no entries.
    if (e == ERROR_NO_MORE_ITEMS) return kSuccess;
    if (e == ERROR_MORE_DATA) {
      // Value names may be 16,383 characters long; beyond that something is wrong.
      if (buffer.size() > 65536) return ErrorCode(e);
      buffer.assign(buffer.size() * 4, '\0');
      // The same index is tried again with the larger buffer.
      continue;
    }
    if (e != ERROR_SUCCESS) return ErrorCode(e);
    // On success size counts characters without the terminator, so the string is built from size
    // rather than from the buffer's length.
    names.emplace_back(buffer.data(), size);
    ++index;
  }
}

}  // namespace

// An existing key also counts as success; the handle is closed again straight away.
ErrorCode Win32Registry::CreateKey(RegRoot root, const std::string& key, RegView view) {
  if (Refused(key)) return kErrorInvalidParameter;
  RegKey k;
  return ErrorCode(k.Create(root, key, KEY_WRITE, view));
}

// Any failure, including access denied, reports false, so false does not prove the key is absent.
bool Win32Registry::KeyExists(RegRoot root, const std::string& key, RegView view) {
  if (Refused(key)) return false;
  RegKey k;
  return k.Open(root, key, KEY_READ, view) == ERROR_SUCCESS;
}

ErrorCode Win32Registry::WriteValue(RegRoot root, const std::string& key, const std::string& name,
                                    const RegValue& value, RegView view) {
  if (Refused(key, name)) return kErrorInvalidParameter;
  // RegSetValueExA takes the length as a DWORD, so larger data could not be passed without
  // truncation.
  if (value.data.size() > MAXDWORD) return kErrorInvalidParameter;
  RegKey k;
  LONG e = k.Open(root, key, KEY_WRITE, view);
  if (e != ERROR_SUCCESS) return ErrorCode(e);
  return ErrorCode(RegSetValueExA(k.Get(), name.c_str(), 0, value.type,
                                  reinterpret_cast<const BYTE*>(value.data.data()), DWORD(value.data.size())));
}

ErrorCode Win32Registry::ReadValue(RegRoot root, const std::string& key, const std::string& name, RegValue& value,
                                   RegView view) {
  // The output is reset first, so a caller sees an empty value with no type on every failure path.
  value = RegValue{};
  if (Refused(key, name)) return kErrorInvalidParameter;
  RegKey k;
  LONG e = k.Open(root, key, KEY_READ, view);
  if (e != ERROR_SUCCESS) return ErrorCode(e);
  DWORD type = REG_NONE;
  DWORD size = 0;
  // The first query passes no buffer and only learns the type and size.
  e = RegQueryValueExA(k.Get(), name.c_str(), nullptr, &type, nullptr, &size);
  // The value may grow between asking for its size and reading it: ask again.
  for (int attempt = 0; e == ERROR_SUCCESS || e == ERROR_MORE_DATA; ++attempt) {
    // Each pass reallocates to the latest size the system reported; after eight passes (attempts 0
    // to 7) the value is taken to keep changing.
    if (attempt == 8) return kErrorMoreData;
    value.data.assign(size, '\0');
    e = RegQueryValueExA(k.Get(), name.c_str(), nullptr, &type,
                         size ? reinterpret_cast<BYTE*>(value.data.data()) : nullptr, &size);
    if (e == ERROR_SUCCESS) {
      // The size asked for first may be larger than what the ANSI form needs.
      value.data.resize(size);
      value.type = type;
      return kSuccess;
    }
  }
  // Any error other than ERROR_MORE_DATA ends the loop and is returned with the data cleared.
  value.data.clear();
  return ErrorCode(e);
}

ErrorCode Win32Registry::DeleteValue(RegRoot root, const std::string& key, const std::string& name, RegView view) {
  if (Refused(key, name)) return kErrorInvalidParameter;
  RegKey k;
  LONG e = k.Open(root, key, KEY_WRITE, view);
  if (e != ERROR_SUCCESS) return ErrorCode(e);
  return ErrorCode(RegDeleteValueA(k.Get(), name.c_str()));
}

// The key is deleted relative to the predefined root without opening it, and the system refuses a
// key that still has subkeys.
ErrorCode Win32Registry::DeleteKey(RegRoot root, const std::string& key, RegView view) {
  if (Refused(key)) return kErrorInvalidParameter;
  // An empty path (or one of backslashes only) names the root key itself.
  if (key.find_first_not_of('\\') == std::string::npos) return kErrorInvalidParameter;
  // The view flag and the reserved zero are passed only to RegDeleteKeyExA.
  if (RegDeleteKeyExAFn deleteKeyEx = DeleteKeyEx())
    return ErrorCode(deleteKeyEx(RootKey(root), key.c_str(), ViewFlag(view), 0));
  // Without RegDeleteKeyExA the system is a 32-bit one that has a single view.
  return ErrorCode(RegDeleteKeyA(RootKey(root), key.c_str()));
}

ErrorCode Win32Registry::ListSubKeys(RegRoot root, const std::string& key, std::vector<std::string>& names,
                                     RegView view) {
  // The lambda gives ListNames the subkey enumeration; the class, class size and time arguments
  // are not wanted.
  return ListNames(root, key, view, names, [](HKEY k, DWORD index, char* buffer, DWORD& size) {
    return RegEnumKeyExA(k, index, buffer, &size, nullptr, nullptr, nullptr, nullptr);
  });
}

ErrorCode Win32Registry::ListValues(RegRoot root, const std::string& key, std::vector<std::string>& names,
                                    RegView view) {
  // Only the value's name is enumerated; its type and data are left out.
  return ListNames(root, key, view, names, [](HKEY k, DWORD index, char* buffer, DWORD& size) {
    return RegEnumValueA(k, index, buffer, &size, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace qv::platform::win32
