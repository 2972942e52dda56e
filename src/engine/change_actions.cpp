/*
 * Carries out the native engine's change actions, one per kind of change: registry values,
 * folders, file deletion, copying and moving files, INI entries, environment variables, file
 * types, shortcuts, services and ODBC data sources. Each action takes its positional fields,
 * reports progress, and stops with false when Progress refuses. Most actions log an uninstall
 * entry before they try the change, retry the system call through TryCall while the user asks to,
 * and on failure drop that entry through LoggedEntry unless something it lists still exists. An
 * action returns true when the change was made or the user let its failure be, and false when the
 * user aborted.
 */
#include "engine/change_actions.h"

#include <charconv>
#include <map>
#include <set>
#include <utility>

#include "common/comma_text.h"
#include "common/text.h"
#include "common/win_path.h"
#include "engine/file_enumeration.h"
#include "engine/payload_actions.h"
#include "engine/reverse_actions.h"
#include "engine/target_listing.h"
#include "services/registry_access.h"

namespace qv::engine {

namespace {

using platform::RegRoot;
using platform::ErrorCode;

// Codes "0", "1" and "3" pick their roots; any other code, "2" or an empty field included, falls
// to the local machine.
RegRoot RootOfCode(const std::string& code) {
  if (code == "0") return RegRoot::ClassesRoot;
  if (code == "1") return RegRoot::CurrentUser;
  if (code == "3") return RegRoot::Users;
  return RegRoot::LocalMachine;
}

// Adds a backslash only when one is missing, so "C:\A" and "C:\A\" both give "C:\A\".
std::string WithBackslash(std::string s) {
  if (!winpath::EndsWithBackslash(s)) s += '\\';
  return s;
}

// The uninstall entry an action logged before it tried the change goes again when the
// change did not happen.
class LoggedEntry {
 public:
  // before_ holds the pending count at construction, so only an entry logged after this point
  // counts as the action's own; if the action logged nothing, TakeBack leaves the log alone.
  explicit LoggedEntry(UninstallLog& log) : log_(log), before_(log.Pending().size()) {}
  void TakeBack() {
    if (log_.Pending().size() > before_) log_.TakeBack();
  }
  // A change that failed halfway (a key or folder made before the write that failed)
  // keeps its entry as long as something it lists exists, so that the replay removes it.
  template <class Exists>
  void TakeBackUnlessLeft(size_t firstListed, Exists exists) {
    // The check looks only at the newest pending entry, so an entry logged later must already be
    // gone; firstListed skips leading data fields that are not objects to test.
    if (log_.Pending().size() <= before_) return;
    const std::vector<std::string>& data = log_.Pending().back().data;
    for (size_t n = firstListed; n < data.size(); ++n)
      if (exists(data[n])) return;
    log_.TakeBack();
  }

 private:
  UninstallLog& log_;
  size_t before_;
};

// Tries a system call until it succeeds or the user stops retrying.
template <class Call>
Tried TryUntilDone(NativeThread& t, const std::string& object, Call call) {
  return TryCall(t, object, call, [] { return false; });
}

// ---- the registry --------------------------------------------------------------------

// The data of a value of the given type, or the error that stops the write.
ErrorCode WriteTyped(services::RegistryAccess& access, RegRoot root, const std::string& key, const std::string& name,
                     const std::string& data, const std::string& type) {
  // Turns a write's bool into kSuccess, or into the access layer's last error so that TryCall can
  // show and retry it.
  auto done = [&](bool ok) { return ok ? platform::kSuccess : access.LastError(); };
  const std::string kind = text::UpperCase(type);
  if (kind == "STRING") return done(access.WriteString(root, key, name, data));
  if (kind == "EXPANDSTRING") return done(access.WriteExpandString(root, key, name, data));
  if (kind == "INTEGER") {
    // The 64-bit value takes both signed and unsigned 32-bit text: "-1" passes the range check and
    // is stored as 4294967295, while "4294967296", "12a", "+5" and empty text are refused.
    int64_t value = 0;
    const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), value);
    // Not a decimal number: the system's "invalid string binding".
    if (data.empty() || error != std::errc() || end != data.data() + data.size() || value < INT32_MIN ||
        value > UINT32_MAX)
      return 1700;
    return done(access.WriteDword(root, key, name, uint32_t(value)));
  }
  if (kind == "APPEND" || kind == "PREPEND") {
    // The list keeps every string it had: the new one goes at its end or front, never
    // behind an empty string that would end the list for every reader.
    std::vector<std::string> strings;
    uint32_t stored = 0;
    // A missing value or one of another type starts an empty list, so the write leaves a list
    // holding only the new string.
    if (access.ValueType(root, key, name, stored) && stored == platform::regtype::kMultiSz)
      access.ReadMultiString(root, key, name, strings);
    if (kind == "APPEND")
      strings.push_back(data);
    else
      strings.insert(strings.begin(), data);
    return done(access.WriteMultiString(root, key, name, strings));
  }
  if (kind == "BINARY") {
    std::string bytes;
    // Maps one hex digit to 0..15 and anything else to -1; for example "0aFF" becomes the two
    // bytes 0x0A and 0xFF.
    auto nibble = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    // Odd-length text is refused before the loop, because each step reads data[i + 1]; empty text
    // writes zero bytes.
    if (data.size() % 2) return platform::kErrorInvalidData;
    for (size_t i = 0; i < data.size(); i += 2) {
      const int high = nibble(data[i]), low = nibble(data[i + 1]);
      if (high < 0 || low < 0) return platform::kErrorInvalidData;
      bytes.push_back(char(high * 16 + low));
    }
    return done(access.WriteBinary(root, key, name, bytes));
  }
  return platform::kErrorInvalidParameter;
}

}  // namespace

// Fields 1 to 5 are root code, key, name, data and type; a true field 0 writes the value without
// logging an uninstall entry.
bool WriteRegistryAction(NativeThread& t, const Fields& f) {
  const RegRoot root = RootOfCode(Field(f, 1));
  const std::string& key = Field(f, 2);
  const std::string& name = Field(f, 3);
  const std::string& data = Field(f, 4);
  const std::string& type = Field(f, 5);
  // With key "Software\X", name "V" and data "1" this gives the root name, then "\Software\X\V\1";
  // WithBackslash avoids a doubled separator when the key ends in one or the name is empty.
  const std::string where = WithBackslash(WithBackslash(WithBackslash(RootName(root)) + key) + name) + data;
  if (!t.Progress(where, 512)) return false;
  // The entry guard is made before LogRegistry, so it counts the registry entry as this action's.
  LoggedEntry entry(t.Log());
  if (!IsTrueText(Field(f, 0))) t.Log().LogRegistry(t, root, key, name);
  services::RegistryAccess access(t.Machine().Reg(), t.View());
  const std::string kind = text::UpperCase(type);
  // The type is checked here as well, so an unknown type reaches the user once through AskOnError
  // rather than through TryUntilDone's retry loop.
  const bool known = kind == "STRING" || kind == "EXPANDSTRING" || kind == "INTEGER" || kind == "APPEND" ||
                     kind == "PREPEND" || kind == "BINARY";
  Tried attempt;
  if (!known) {
    // A type the engine does not know is said so, not passed off as "no error".
    const ErrorAnswer answer =
        t.AskOnError("The registry value type \"" + type + "\" is unknown.\r\n\r\n" + where, platform::kErrorInvalidParameter);
    // Any answer but Abort, Retry included, counts as ignored.
    attempt = answer == ErrorAnswer::Abort ? Tried::Aborted : Tried::Ignored;
  } else {
    attempt = TryUntilDone(t, where, [&] { return WriteTyped(access, root, key, name, data, type); });
  }
  if (attempt != Tried::Succeeded) {
    // The layer creates the missing keys before it writes the value.
    entry.TakeBackUnlessLeft(3, [&](const std::string& k) { return access.KeyExists(root, k); });
    // The index 3 makes the check start at the fourth data field of the logged entry.
    return attempt == Tried::Ignored;
  }
  t.Trace("        < " + RootName(root) + "\\" + key + "\\" + name + data + " >");
  return true;
}

// ---- folders and files ---------------------------------------------------------------

bool CreateFolderAction(NativeThread& t, const Fields& f) {
  const std::string& folder = Field(f, 0);
  if (!t.Progress(folder, 1024)) return false;
  LoggedEntry entry(t.Log());
  t.Log().LogFolder(t, folder);
  auto& files = t.Machine().Files();
  const Tried attempt = TryUntilDone(t, folder, [&] {
    // Success is judged by the folder being there afterwards, so a folder that already exists
    // counts as made whatever CreateFolderTree returned.
    const ErrorCode error = files.CreateFolderTree(folder);
    return files.FolderExists(folder) ? platform::kSuccess : error;
  });
  if (attempt != Tried::Succeeded) {
    // The parents made before the failing level stay logged.
    entry.TakeBackUnlessLeft(0, [&](const std::string& f) { return files.FolderExists(f); });
    return attempt == Tried::Ignored;
  }
  t.Trace("        < " + folder + " >");
  return true;
}

// Logs nothing and asks nothing: failures of SetAttributes and RemoveFile are passed over, and the
// action reports true.
bool DeleteFilesAction(NativeThread& t, const Fields& f) {
  const std::string where = WithBackslash(Field(f, 0)) + Field(f, 1);
  if (!t.Progress(where, 102400)) return false;
  auto& files = t.Machine().Files();
  const std::vector<EnumeratedFile> found = EnumerateFiles(files, Field(f, 0), Field(f, 1), false);
  // Files go in the reverse of EnumerateFiles' order, each set to normal attributes first so that
  // a read-only file can be removed.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    files.SetAttributes(it->path, platform::attr::kNormal);
    files.RemoveFile(it->path);
  }
  t.Trace("        < " + where + " >");
  return true;
}

bool CopyMoveLocalFilesAction(NativeThread& t, const Fields& f) {
  const std::string& source = Field(f, 0);
  const std::string& mask = Field(f, 1);
  const std::string& target = Field(f, 2);
  const bool copy = IsTrueText(Field(f, 3));
  const bool recurse = IsTrueText(Field(f, 4));
  std::string newName = Field(f, 5);
  // The new name applies only to a single named file: mask "a.txt" with name "b.txt" gives
  // target\b.txt, while mask "*.txt" keeps each file's own name.
  if (mask.find_first_of("?*") != std::string::npos || newName.find_first_of("?*") != std::string::npos)
    newName.clear();
  const std::string what = WithBackslash(source) + mask + " -> " + WithBackslash(target);
  // In a delayed run no progress is reported, so a cancel is not checked before the files are
  // placed.
  if (!t.DelayedRun() && !t.Progress(what, 1048576)) return false;
  const std::vector<EnumeratedFile> found = EnumerateFiles(t.Machine().Files(), source, mask, recurse);
  const std::string sourceFolder = WithBackslash(source);
  TargetListing listing(t.Machine().Files());
  for (const EnumeratedFile& entry : found) {
    const std::string& file = entry.path;
    const std::string folder = winpath::ExtractFilePath(file);
    // Subfolders are kept: source "C:\S" and file "C:\S\sub\x.dll" give relative "sub\" and
    // target\sub\x.dll; a file outside the source folder lands at the target's top.
    const std::string relative = text::StartsWithNoCase(folder, sourceFolder) ? folder.substr(sourceFolder.size()) : "";
    const std::string name = newName.empty() ? winpath::ExtractFileName(file) : newName;
    const std::string destination = WithBackslash(target) + relative + name;
    // The listing is told of each destination placed here, and targetAbsent comes from it.
    const NativeThread::Placement placed = t.PlaceFile(
        file, destination, {.move = !copy, .folderFirst = true, .targetAbsent = listing.Absent(destination)});
    // Only an abort stops the action; a file that was not placed for another reason leaves the
    // loop to go on.
    if (placed == NativeThread::Placement::Aborted) return false;
    if (placed == NativeThread::Placement::Placed) listing.Placed(destination);
  }
  t.Trace("        < " + what + " >");
  return true;
}

// ---- INI files -----------------------------------------------------------------------

namespace {

// The buffer the engine reads an INI value with.
constexpr size_t kIniBuffer = 266240;

}  // namespace

// Operation "1" writes only when no value is there, "2" deletes the key, "3" puts the value before
// the old one, "4" removes the value from the old list, and any other code overwrites.
bool EditIniFileAction(NativeThread& t, const Fields& f) {
  const std::string& file = Field(f, 0);
  const std::string& section = Field(f, 1);
  const std::string& key = Field(f, 2);
  const std::string& value = Field(f, 3);
  const std::string& operation = Field(f, 4);
  const std::string what = file + ": [" + section + "] " + key + "=" + value;
  if (!t.Progress(what, 10240)) return false;
  auto& files = t.Machine().Files();
  const std::string old = files.ProfileString(file, section, key, kIniBuffer);
  std::string now = value;
  bool remove = operation == "2";
  // Nothing is written or logged when the key already holds a value.
  if (operation == "1" && !old.empty()) return true;
  // Old "b" with value "a" gives "a, b"; with no old value the plain value is written.
  if (operation == "3" && !old.empty()) now = value + ", " + old;
  if (operation == "4") {
    if (old.find(value) == std::string::npos) return true;
    now = RemoveListItem(old, value);
    // RemoveListItem left the text unchanged, so the value counts only when it is the whole
    // trimmed value: old " b " with value "b" empties it, old "ab" with value "b" leaves the file
    // untouched.
    if (now == old) {
      if (text::Trim(old) != value) return true;
      now.clear();
    }
    // A list emptied by the removal deletes the key instead of writing an empty value.
    remove = now.empty();
  }
  // A file the write creates goes again with the entry (its entry is replayed after the
  // INI entry's), not left behind holding an empty section.
  LoggedEntry fileEntry(t.Log());
  // A file is logged for deletion only when this write would create it.
  if (!remove && !files.FileExists(file)) t.Log().Log(t, reverse::kDeleteFile, file);
  LoggedEntry entry(t.Log());
  // Deletions log no INI entry; operation "3" logs the prepended value in the fourth field, the
  // other writes log it empty.
  if (operation != "2" && operation != "4")
    t.Log().Log(t, reverse::kRemoveIniEntry, text::ToCommaText({file, section, key, operation == "3" ? value : ""}));
  const Tried attempt = TryUntilDone(t, what, [&] {
    return remove ? files.DeleteProfileKey(file, section, key) : files.SetProfileString(file, section, key, now);
  });
  if (attempt != Tried::Succeeded) {
    // The INI entry is newer, so it must go first: TakeBackUnlessLeft on the file entry looks at
    // the last pending entry.
    entry.TakeBack();
    fileEntry.TakeBackUnlessLeft(0, [&](const std::string& f) { return files.FileExists(f); });
    return attempt == Tried::Ignored;
  }
  t.Trace("        < " + what + " >");
  return true;
}

// ---- environment -------------------------------------------------------------------

bool SetEnvironmentAction(NativeThread& t, const Fields& f) {
  // Fields are name, value, operation ("1" only when absent, "2" delete), position ("0" before,
  // "2" replace, any other after), a log flag and the system flag.
  const std::string& name = Field(f, 0);
  const std::string& value = Field(f, 1);
  const std::string& operation = Field(f, 2);
  const std::string& position = Field(f, 3);
  const bool system = IsTrueText(Field(f, 5));
  const RegRoot root = system ? RegRoot::LocalMachine : RegRoot::CurrentUser;
  const std::string key = system ? "System\\CurrentControlSet\\Control\\Session Manager\\Environment" : "Environment";
  services::RegistryAccess access(t.Machine().Reg(), t.View());
  const bool exists = access.ValueExists(root, key, name);
  // An existing variable with operation "1" is left as it is and nothing is logged.
  if (operation == "1" && exists) return true;
  std::string newValue = value;
  uint32_t type = platform::regtype::kSz;
  // An existing variable keeps its type, so an expandable one stays expandable; a new variable is
  // a plain string.
  if (exists) access.ValueType(root, key, name, type);
  const bool expandable = type == platform::regtype::kExpandSz;
  if (position != "2" && exists) {
    std::string old;
    // No separator is added: old "C:\A;" and value "C:\B" give "C:\A;C:\B" after and "C:\BC:\A;"
    // before; a failed read writes the value alone.
    if (expandable ? access.ReadExpandString(root, key, name, old) : access.ReadString(root, key, name, old))
      newValue = position != "0" ? old + value : value + old;
  }
  LoggedEntry entry(t.Log());
  if (IsTrueText(Field(f, 4)) && operation != "2")
    t.Log().Log(t, reverse::kDeleteEnvironment,
                text::ToCommaText({RootHandleValue(root), key, name, value, expandable ? "2" : "1",
                                   // A variable that did not exist is all this change's.
                                   position == "2" || !exists ? "TRUE" : "FALSE"}));
  const std::string what = name + "=" + value;
  // Progress comes after the entry is logged, so a refused progress must take that entry back.
  if (!t.Progress(what, 1024)) {
    entry.TakeBack();
    return false;
  }
  const Tried attempt = TryUntilDone(t, what, [&] {
    bool ok;
    if (operation == "2")
      ok = !exists || access.DeleteValue(root, key, name);
    else
      ok = expandable ? access.WriteExpandString(root, key, name, newValue) : access.WriteString(root, key, name, newValue);
    return ok ? platform::kSuccess : access.LastError();
  });
  if (attempt != Tried::Succeeded) {
    entry.TakeBack();
    return attempt == Tried::Ignored;
  }
  t.Trace("        < " + what + " >");
  t.NotifyEnvironmentChange();
  return true;
}

// ---- file types and shortcuts --------------------------------------------------------

bool CreateFileTypeAction(NativeThread& t, const Fields& f) {
  const std::string& type = Field(f, 0);
  const std::string& application = Field(f, 1);
  const std::string& description = Field(f, 2);
  const std::string& icon = Field(f, 3);
  const std::string& index = Field(f, 4);
  const std::string what = type + ": " + description + "/" + application;
  if (!t.Progress(what, 5120)) return false;
  auto write = [&](const std::string& key, const std::string& data) {
    // Every write goes to a key's default value under the classes root; the first write that
    // reports false ends the action, and keys already written stay.
    return t.WriteInternal(RegRoot::ClassesRoot, key, "", data, false);
  };
  if (!write(type, description)) return false;
  if (!icon.empty() && !write(type + "\\DefaultIcon", index.empty() ? icon : icon + "," + index)) return false;
  // Each extension's key names the type as its default value.
  for (const std::string& extension : text::FromCommaText(Field(f, 5)))
    if (!write(extension, type)) return false;
  for (const std::string& verbText : text::FromCommaText(Field(f, 6))) {
    // Each verb is comma text of its own: name, command arguments, then DDE command, application
    // and topic; for example a verb "open" with arguments "%1" writes type\Shell\open\Command as
    // the quoted application followed by "%1".
    const std::vector<std::string> verb = text::FromCommaText(verbText);
    const std::string verbKey = type + "\\Shell\\" + Field(verb, 0);
    if (!write(verbKey + "\\Command", "\"" + application + "\" " + Field(verb, 1))) return false;
    // Without a DDE command no ddeexec keys are written.
    if (Field(verb, 2).empty()) continue;
    if (!write(verbKey + "\\ddeexec", Field(verb, 2)) || !write(verbKey + "\\ddeexec\\application", Field(verb, 3)) ||
        !write(verbKey + "\\ddeexec\\topic", Field(verb, 4)))
      return false;
  }
  // Explorer shows the new type's icon and verbs without a restart.
  t.Machine().ShellOps().NotifyChange(platform::ShellChange::Associations, "");
  t.Trace("        < " + what + " >");
  return true;
}

// Fields are name, description, folder, target, arguments, working folder, icon file, icon index
// and show code.
bool CreateShortcutAction(NativeThread& t, const Fields& f) {
  const std::string& folder = Field(f, 2);
  auto& files = t.Machine().Files();
  // A missing folder is made through the folder action, so it is logged and removed like any other
  // made folder.
  if (!files.FolderExists(folder) && !t.CarryOut(change::kCreateFolder, {folder}, true)) return false;
  const std::string file = WithBackslash(folder) + Field(f, 0) + ".lnk";
  if (!t.Progress(file, 10240)) return false;
  platform::ShellLink link;
  link.target = Field(f, 3);
  link.arguments = Field(f, 4);
  link.workingFolder = Field(f, 5).empty() ? "" : WithBackslash(Field(f, 5));
  link.description = Field(f, 1);
  link.iconFile = Field(f, 6);
  int index = 0;
  const std::string& indexText = Field(f, 7);
  // Index text that is not a number leaves the index at 0.
  std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
  link.iconIndex = index;
  const std::string& show = Field(f, 8);
  // Show "1" maximizes, "2" minimizes without activating, and any other code opens normally.
  link.showCommand = show == "1"   ? platform::show_command::kMaximized
                     : show == "2" ? platform::show_command::kMinimizedNoActive
                                   : platform::show_command::kNormal;
  LoggedEntry entry(t.Log());
  t.Log().Log(t, reverse::kDeleteFile, file);
  // Retry saves again with no limit; Ignore goes on with true and any other answer returns false.
  for (;;) {
    if (t.Machine().ShellOps().SaveShortcut(file, link) == platform::kSuccess) break;
    const ErrorAnswer answer = t.AskOnError(t.Message(118) + "\r\n\r\n" + file, -1);
    if (answer == ErrorAnswer::Retry) continue;
    // A shortcut file the failed save left behind stays logged, so that it goes again.
    entry.TakeBackUnlessLeft(0, [&](const std::string& f) { return files.FileExists(f); });
    return answer == ErrorAnswer::Ignore;
  }
  t.Trace("        < " + file + " >");
  return true;
}

// ---- services and data sources ----------------------------------------------------------

namespace {

// Polls the service every second while it is in `pending`; a stop request ends the wait.
void WaitWhile(NativeThread& t, const std::string& name, uint32_t pending) {
  auto& services = t.Machine().Services();
  uint32_t state = 0;
  // A failed query ends the wait as well as a new state; there is no time limit.
  while (services.QueryState(name, state) == platform::kSuccess && state == pending) {
    if (!t.Progress("$IGNORE$", 0)) return;
    t.Machine().Time().Sleep(1000);
  }
}

}  // namespace

// Fields are service name, start arguments, operation and wait flag; nothing is logged for the
// uninstall.
bool ControlServiceAction(NativeThread& t, const Fields& f) {
  const std::string& name = Field(f, 0);
  const std::string& arguments = Field(f, 1);
  const bool wait = IsTrueText(Field(f, 3));
  const std::string what = name + ", " + arguments;
  if (!t.Progress(what, 0)) return false;
  auto& services = t.Machine().Services();
  uint32_t state = 0;
  // A service that cannot be opened and is let be leaves nothing to do.
  Tried attempt = TryUntilDone(t, what, [&] { return services.QueryState(name, state); });
  if (attempt != Tried::Succeeded) return attempt == Tried::Ignored;
  int operation = 0;
  const std::string& operationText = Field(f, 2);
  std::from_chars(operationText.data(), operationText.data() + operationText.size(), operation);
  // The operation is wrapped into 0..2: 0 starts, 1 stops, 2 stops and then deletes; "4" gives 1,
  // "-1" gives 2, and text that is not a number gives 0.
  operation = ((operation % 3) + 3) % 3;
  if (operation == 0) {
    const std::vector<std::string> startArguments =
        arguments.empty() ? std::vector<std::string>{} : std::vector<std::string>{arguments};
    attempt = TryUntilDone(t, what, [&] { return services.Start(name, startArguments); });
    // An ignored start failure still waits when the wait flag is set.
    if (attempt == Tried::Aborted) return false;
    if (wait) WaitWhile(t, name, platform::service::kStartPending);
  } else {
    attempt = TryUntilDone(t, what, [&] {
      const ErrorCode error = services.Stop(name);
      // A service that is not running is stopped already.
      return error == platform::kErrorServiceNotActive ? platform::kSuccess : error;
    });
    if (attempt == Tried::Aborted) return false;
    if (wait) WaitWhile(t, name, platform::service::kStopPending);
    if (operation == 2) {
      attempt = TryUntilDone(t, what, [&] { return services.Delete(name); });
      if (attempt == Tried::Aborted) return false;
    }
  }
  t.Trace("        < " + what + " >");
  return true;
}

bool CreateOdbcDsnAction(NativeThread& t, const Fields& f) {
  const std::string& name = Field(f, 0);
  const std::string& driver = Field(f, 1);
  const bool system = IsTrueText(Field(f, 2));
  if (!t.Progress(name, 5120)) return false;
  // Lines become NUL-separated pairs: name "n" with attributes "A=1\r\nB=2" gives "DSN=n", NUL,
  // "A=1", NUL, "B=2", NUL.
  const std::string attributes = text::ReplaceAll(Field(f, 3), "\r\n", std::string(1, '\0'));
  const std::string block = "DSN=" + name + std::string(1, '\0') + attributes + std::string(1, '\0');
  const uint16_t request = system ? platform::odbc_request::kAddSystemDsn : platform::odbc_request::kAddDsn;
  // Where the installer keeps the source: a failed call may have left it half made.
  services::RegistryAccess access(t.Machine().Reg(), t.View());
  const RegRoot root = system ? RegRoot::LocalMachine : RegRoot::CurrentUser;
  const std::string key = std::string(system ? "SOFTWARE" : "Software") + "\\ODBC\\ODBC.INI\\" + name;
  // Read before the call, to tell a key that a failed call left behind from one that was there
  // already.
  const bool existed = access.KeyExists(root, key);
  const std::string entry = text::ToCommaText({name, driver, system ? "TRUE" : "FALSE"});
  if (!t.Machine().Odbc().ConfigureDataSource(request, driver, block)) {
    // A data source the installer refuses is not asked about; what it left of a new one
    // is logged like a made one, so that the replay removes it.
    if (!existed && access.KeyExists(root, key)) t.Log().Log(t, reverse::kRemoveOdbcDsn, entry);
    return true;
  }
  t.Log().Log(t, reverse::kRemoveOdbcDsn, entry);
  t.Trace("        < " + name + " >");
  return true;
}

}  // namespace qv::engine
