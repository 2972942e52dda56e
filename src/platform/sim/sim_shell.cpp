/*
 * Implements the simulated shell on top of the simulated file system, user interface and OS info.
 * Shortcuts go through Write and Read, a line-based text form with percent-escaped values, and
 * whether the app user model id is kept depends on the OS version. ListVerbs builds a file's menu
 * from the OS version, the refused list and the items already in the pinned-items folders.
 * InvokeVerb looks the verb up in that same list, records the call, then creates or removes the
 * pinned item. mutex_ guards the recorded calls, notices, refused paths and verb texts, while file
 * operations run outside it.
 */
#include "platform/sim/sim_shell.h"

#include <algorithm>

#include "common/text.h"
#include "common/win_path.h"

namespace qv::platform::sim {
namespace {

// The first line of every shortcut; Read rejects any file whose first line differs.
constexpr std::string_view kMagic = "[Quorvane simulated shortcut]";

// Only the three characters that would break the line format are escaped, "%" included so an
// escaped sequence can be told from literal text. Example: "100% of it" becomes "100%25 of it".
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '%') out += "%25";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Needs two characters after the "%"; a shorter tail or an unknown code keeps the "%" as
    // written, and only the upper-case codes that Escape writes are decoded.
    if (s[i] == '%' && i + 2 < s.size()) {
      std::string_view code = s.substr(i + 1, 2);
      if (code == "25") out += '%';
      else if (code == "0D") out += '\r';
      else if (code == "0A") out += '\n';
      else {
        out += s[i];
        continue;
      }
      i += 2;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::string Write(const ShellLink& link, bool withAppId) {
  // Fields are always written in this order, but Read accepts them in any order.
  std::string out(kMagic);
  out += "\r\n";
  auto field = [&](std::string_view name, std::string_view value) {
    out += name;
    out += '=';
    out += Escape(value);
    out += "\r\n";
  };
  field("Target", link.target);
  field("Arguments", link.arguments);
  field("WorkingFolder", link.workingFolder);
  field("Description", link.description);
  field("IconFile", link.iconFile);
  field("IconIndex", std::to_string(link.iconIndex));
  field("ShowCommand", std::to_string(link.showCommand));
  // An empty id is left out, and Read turns its absence back into an empty id.
  if (withAppId && !link.appUserModelId.empty()) field("AppUserModelId", link.appUserModelId);
  return out;
}

bool Read(std::string_view bytes, ShellLink& link) {
  // Lines end in CR LF; a CR or LF inside a value is escaped.
  std::vector<std::string> lines;
  size_t at = 0;
  // A final CR LF ends the loop without adding an empty line.
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    lines.emplace_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  if (lines.empty() || lines[0] != kMagic) return false;
  // Fields missing from the file keep their defaults, so a saved empty app id loads as empty.
  link = {};
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t eq = lines[i].find('=');
    // Any line without "=", an empty one included, makes the file no shortcut.
    if (eq == std::string::npos) return false;
    std::string name = lines[i].substr(0, eq);
    std::string value = Unescape(std::string_view(lines[i]).substr(eq + 1));
    int32_t number = 0;
    if (name == "Target") link.target = value;
    else if (name == "Arguments") link.arguments = value;
    else if (name == "WorkingFolder") link.workingFolder = value;
    else if (name == "Description") link.description = value;
    else if (name == "IconFile") link.iconFile = value;
    else if (name == "AppUserModelId") link.appUserModelId = value;
    else if (name == "IconIndex" && text::ParseInt32(value, number)) link.iconIndex = number;
    else if (name == "ShowCommand" && text::ParseInt32(value, number)) link.showCommand = number;
  }
  return true;
}

bool AtLeast(const OsVersion& v, uint32_t major, uint32_t minor) {
  // Only NT-family versions pass, so a non-NT system gets none of the version-gated features.
  // Example: 6.0 fails AtLeast(v, 6, 1), while 6.1 and 7.0 pass.
  return v.IsNtFamily() && (v.major > major || (v.major == major && v.minor >= minor));
}

}  // namespace

SimShell::SimShell(SimFileSystem& files, SimUserInterface& ui, OsInfo& os) : files_(files), ui_(ui), os_(os) {}

// Version 6.1 and later keep the app user model id.
bool SimShell::KeepsAppId() { return AtLeast(os_.Version(), 6, 1); }

ErrorCode SimShell::SaveShortcut(const std::string& path, const ShellLink& link) {
  return files_.WriteWholeFile(path, Write(link, KeepsAppId()));
}

ErrorCode SimShell::LoadShortcut(const std::string& path, ShellLink& link) {
  // A folder at the path answers kErrorAccessDenied rather than kErrorFileNotFound.
  if (!files_.FileExists(path)) return files_.FolderExists(path) ? kErrorAccessDenied : kErrorFileNotFound;
  std::string bytes;
  if (ErrorCode e = files_.ReadWholeFile(path, bytes); e != kSuccess) return e;
  return Read(bytes, link) ? kSuccess : kErrorBadFormat;
}

bool SimShell::ParseShortcut(std::string_view bytes, ShellLink& link) { return Read(bytes, link); }

ErrorCode SimShell::SetShortcutAppId(const std::string& path, const std::string& appUserModelId) {
  // Checked before loading, so on older systems even a missing file gives kErrorNotSupported.
  if (!KeepsAppId()) return kErrorNotSupported;
  ShellLink link;
  if (ErrorCode e = LoadShortcut(path, link); e != kSuccess) return e;
  link.appUserModelId = appUserModelId;
  return SaveShortcut(path, link);
}

std::optional<std::string> SimShell::BrowseForFolder(WindowHandle owner, const std::string& prompt,
                                                     const std::string& startFolder) {
  UiRecord r;
  r.kind = UiKind::Prompt;
  r.owner = owner;
  r.text = prompt;
  r.caption = "Browse For Folder";
  std::optional<std::string> chosen;
  // A scripted answer for this prompt and caption wins over the start folder.
  if (auto answer = ui_.TakeAnswer(UiKind::Prompt, prompt, r.caption)) {
    r.source = UiRecord::Source::Scripted;
    if (answer->code == mb::kIdCancel) {
      r.answer = mb::kIdCancel;
    } else if (!files_.FolderExists(answer->value)) {
      // The browser shows only folders that exist.
      r.source = UiRecord::Source::Failed;
      r.answer = mb::kIdCancel;
      r.note = "no such folder: " + answer->value;
    } else {
      chosen = answer->value;
    }
  } else if (!startFolder.empty() && files_.FolderExists(startFolder)) {
    chosen = startFolder;
  } else {
    r.answer = mb::kIdCancel;
    r.note = "nothing selected: Enter cancels";
  }
  if (chosen) {
    // A root keeps its backslash, as the shell gives it.
    std::string folder = winpath::ExcludeTrailingBackslash(*chosen);
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    chosen = folder;
    r.answer = mb::kIdOk;
    r.value = folder;
  }
  // Every call is logged once, whether a folder was chosen or the browser was cancelled.
  ui_.Record(std::move(r));
  return chosen;
}

std::string SimShell::PinnedTaskbarFolder() {
  // Both pinned-items folders end in a backslash, so a file name can be appended directly.
  return os_.ShellFolder(csidl::kAppData) + "\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\";
}

std::string SimShell::PinnedStartMenuFolder() {
  return os_.ShellFolder(csidl::kAppData) + "\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\StartMenu\\";
}

void SimShell::SetPinVerbTexts(SimPinVerbTexts texts) {
  std::lock_guard lock(mutex_);
  pinVerbs_ = std::move(texts);
}

void SimShell::RefusePinning(const std::string& path) {
  std::string full = files_.FullPath(path);
  std::lock_guard lock(mutex_);
  refused_.push_back(full);
}

// Programs, and shortcuts to programs, can be pinned unless the shell refuses the file.
bool SimShell::Pinnable(const std::string& path) {
  {
    // The full path is taken before locking, and the lock is released before LoadShortcut touches
    // the disk.
    std::string full = files_.FullPath(path);
    std::lock_guard lock(mutex_);
    for (const auto& refused : refused_)
      if (text::EqualsNoCase(refused, full)) return false;
  }
  std::string extension = winpath::ExtractFileExt(path);
  if (text::EqualsNoCase(extension, ".exe")) return true;
  ShellLink link;
  // A shortcut counts only if it loads and its target ends in .exe, in any case.
  return text::EqualsNoCase(extension, ".lnk") && LoadShortcut(path, link) == kSuccess &&
         text::EqualsNoCase(winpath::ExtractFileExt(link.target), ".exe");
}

ErrorCode SimShell::ListVerbs(const std::string& path, std::vector<ShellVerb>& verbs) {
  verbs.clear();
  if (!files_.FileExists(path)) return kErrorFileNotFound;
  verbs.push_back({kOpenVerb, "open"});
  if (!Pinnable(path)) return kSuccess;
  OsVersion v = os_.Version();
  // The pinned item takes the file's base name; "Photo Viewer.lnk" gives "Photo Viewer.lnk".
  std::string item = winpath::BaseName(path) + ".lnk";
  SimPinVerbTexts texts;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so the rest runs without holding it.
    texts = pinVerbs_;
  }
  // Whether the pinned item exists picks unpin over pin, so each place the version allows shows
  // exactly one of its two verbs.
  if (AtLeast(v, 5, 1)) {
    if (files_.FileExists(PinnedStartMenuFolder() + item))
      verbs.push_back({texts.unpinFromStartMenu, "startunpin"});
    else
      verbs.push_back({texts.pinToStartMenu, "startpin"});
  }
  if (AtLeast(v, 6, 1)) {
    if (files_.FileExists(PinnedTaskbarFolder() + item))
      verbs.push_back({texts.unpinFromTaskbar, "taskbarunpin"});
    else
      verbs.push_back({texts.pinToTaskbar, "taskbarpin"});
  }
  return kSuccess;
}

ErrorCode SimShell::InvokeVerb(const std::string& path, const std::string& name) {
  std::vector<ShellVerb> verbs;
  if (ErrorCode e = ListVerbs(path, verbs); e != kSuccess) return e;
  auto it = std::find_if(verbs.begin(), verbs.end(), [&](const ShellVerb& v) {
    // The shown name must match exactly, "&" included, while the canonical name matches in any
    // case, such as "STARTPIN".
    return v.name == name || (!v.canonical.empty() && text::EqualsNoCase(v.canonical, name));
  });
  if (it == verbs.end()) return kErrorNotFound;
  {
    std::lock_guard lock(mutex_);
    // Recorded with the menu text before the verb is carried out, so a failing pin or unpin is
    // still recorded; a failed lookup is not.
    verbCalls_.push_back({path, it->name});
  }
  std::string item = winpath::BaseName(path) + ".lnk";
  const std::string& verb = it->canonical;
  if (verb == "startunpin") return files_.RemoveFile(PinnedStartMenuFolder() + item);
  if (verb == "taskbarunpin") return files_.RemoveFile(PinnedTaskbarFolder() + item);
  if (verb == "startpin" || verb == "taskbarpin") {
    // The pinned item is a shortcut to the file, or a copy of the shortcut pinned.
    std::string folder = verb == "startpin" ? PinnedStartMenuFolder() : PinnedTaskbarFolder();
    // A folder that already exists is no error.
    if (ErrorCode e = files_.CreateFolderTree(folder); e != kSuccess && e != kErrorAlreadyExists) return e;
    // A shortcut is pinned as a copy, so the pinned item targets what the shortcut targets.
    if (text::EqualsNoCase(winpath::ExtractFileExt(path), ".lnk")) return files_.CopyFileTo(path, folder + item, true);
    ShellLink link;
    link.target = path;
    // The working folder is the file's folder without its trailing backslash.
    link.workingFolder = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(path));
    return SaveShortcut(folder + item, link);
  }
  // "open" is only recorded.
  return kSuccess;
}

void SimShell::NotifyChange(ShellChange change, const std::string& path) {
  std::lock_guard lock(mutex_);
  // An association change concerns no single path, so the path is dropped.
  notices_.push_back({change, change == ShellChange::Associations ? std::string() : path});
}

std::vector<SimShellVerbCall> SimShell::VerbCalls() const {
  std::lock_guard lock(mutex_);
  // A copy is returned, so callers read it without the lock.
  return verbCalls_;
}

std::vector<SimShellNotice> SimShell::Notices() const {
  std::lock_guard lock(mutex_);
  return notices_;
}

}  // namespace qv::platform::sim
