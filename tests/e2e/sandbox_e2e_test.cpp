// The sandbox kept honest against the real engine. One small product (setups/sandbox/) is
// built with the win64 engine and installed twice: by qvsandbox on a simulated Windows 7,
// 64-bit, with the engine as a 64-bit program, and silently by the engine itself under
// wine64. What the sandbox reports as changed must be what changed in the wine prefix: the
// same files and folders with their sizes, the same registry keys and values with their
// types and data (the installed-programs entry among them), and shortcuts that start the
// same file in the same folder.
//
// Only what honestly differs between a wine prefix and the simulated machine is evened
// out, each in one place below: letter case; the user's profile and temporary folders;
// wine's own keys; the bytes of a shortcut file (each system writes its own form, so the
// target is compared instead); keys and folders that the wine prefix had before the run
// but the fresh simulated machine lacks; and the file types of 32-bit programs, which
// wine keeps apart as Windows did before 7 (Windows 7 shares them with 64-bit programs,
// and so does the simulated Windows 7).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "common/text.h"
#include "common/utf8.h"
#include "e2e/wine_harness.h"
#include "support/run_trace.h"

namespace qv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kWait = 120;
// The folder the sandbox runs a setup from.
constexpr const char* kSetupFolder = "C:\\Setup";
// The fixture's product; its revision code names the engine cache folder.
constexpr const char* kProductCode = "{DA9F99C2-B204-4D22-B34D-EEDA7BED704F}";
constexpr const char* kRevisionCode = "{9F3A14A8-3EE5-43C1-A76C-D1A05F8CCA36}";

// ---- the forms both machines are brought to ----------------------------------------------
//
// One line per change, as a set:
//   folder C:\PROGRAM FILES (X86)\VELDHAVEN
//   file C:\PROGRAM FILES (X86)\VELDHAVEN\LEDGER\README.TXT (52 bytes)
//   file C:\USERS\<PROFILE>\...\VELDHAVEN LEDGER.LNK (a shortcut)
//   key HKLM\SOFTWARE\VELDHAVEN
//   value HKLM\SOFTWARE\WOW6432NODE\VELDHAVEN\LEDGER "Build" REG_DWORD 0x4b7
// A change to what was there before starts with "changed", a removal with "removed".
using Changes = std::set<std::string>;

// Whether the "C:\Users\" at `at` names a user's profile folder (the shared Public one is
// no user's), and where the user's name ends.
bool ProfileAt(const std::string& s, size_t at, size_t& nameEnd) {
  const size_t start = at + 9;  // "C:\Users\"
  nameEnd = s.find_first_of("\\\"", start);
  if (nameEnd == std::string::npos) nameEnd = s.size();
  return nameEnd > start && !text::EqualsNoCase(s.substr(start, nameEnd - start), "Public");
}

// The user's profile folder in any text, whatever the user is called on either machine.
std::string WithoutUserName(const std::string& s) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text::FindNoCase(s, "C:\\Users\\", from)) != std::string::npos;) {
    size_t nameEnd = 0;
    if (!ProfileAt(s, at, nameEnd)) {
      out += s.substr(from, at + 9 - from);
      from = at + 9;
      continue;
    }
    out += s.substr(from, at - from) + "C:\\Users\\<PROFILE>";
    from = nameEnd;
  }
  return out + s.substr(from);
}

class Forms {
 public:
  // `temp`: the user's temporary folder on the machine, as a Windows path.
  explicit Forms(const std::string& temp) : temp_(text::UpperCase(temp)) {
    if (!temp_.ends_with("\\")) temp_ += "\\";
  }

  // Upper case, as the sandbox reports paths; the temporary folder as <TEMP>.
  std::string Path(const std::string& windowsPath) const {
    const std::string path = text::UpperCase(windowsPath) + "\\";
    const std::string normal =
        path.starts_with(temp_) ? "<TEMP>\\" + path.substr(temp_.size()) : text::UpperCase(WithoutUserName(path));
    return normal.substr(0, normal.size() - 1);
  }

  // HKLM\..., HKCU\... in upper case. The simulated machine keeps the user's keys below
  // HKEY_USERS\<the user's SID>; reg.exe names them below HKEY_CURRENT_USER.
  static std::string Key(const std::string& key) {
    std::string k = text::UpperCase(key);
    const std::pair<const char*, const char*> roots[] = {
        {"HKEY_LOCAL_MACHINE", "HKLM"}, {"HKEY_CURRENT_USER", "HKCU"}, {"HKEY_CLASSES_ROOT", "HKCR"}};
    for (const auto& [name, shortName] : roots)
      if (k == name || k.starts_with(std::string(name) + "\\")) k = shortName + k.substr(std::string(name).size());
    if (k.starts_with("HKEY_USERS\\S-1-5-21-")) {
      const size_t end = k.find('\\', 11);
      k = "HKCU" + (end == std::string::npos ? std::string() : k.substr(end));
    }
    // One key under two names, on Windows as in wine.
    const std::string alias = "HKLM\\SOFTWARE\\CLASSES\\WOW6432NODE";
    if (k == alias || k.starts_with(alias + "\\")) k = "HKLM\\SOFTWARE\\WOW6432NODE\\CLASSES" + k.substr(alias.size());
    return k;
  }

  static std::string Data(const std::string& data) { return WithoutUserName(data); }

 private:
  std::string temp_;
};

// Wine keeps the file types a 32-bit program registers apart from the 64-bit ones, as
// Windows did before 7; from Windows 7 on they are shared, but for the keys of COM
// registrations, which stay apart.
std::string AsWindows7SharesClasses(const std::string& key) {
  const std::string apart = "HKLM\\SOFTWARE\\WOW6432NODE\\CLASSES\\";
  if (!key.starts_with(apart)) return key;
  const std::string rest = key.substr(apart.size());
  const std::string first = rest.substr(0, rest.find('\\'));
  for (const char* redirected : {"CLSID", "DIRECTSHOW", "INTERFACE", "MEDIA TYPE", "MEDIAFOUNDATION"})
    if (first == redirected) return key;
  return "HKLM\\SOFTWARE\\CLASSES\\" + rest;
}

// Wine's own state, which changes as wine pleases (its desktop menu entries among it).
bool WinesOwn(const std::string& key) {
  for (const char* own : {"HKCU\\SOFTWARE\\WINE", "HKLM\\SOFTWARE\\WINE", "HKLM\\SOFTWARE\\WOW6432NODE\\WINE"})
    if (key == own || key.starts_with(std::string(own) + "\\")) return true;
  return false;
}

// The texts of a list of zero-ended texts, up to the empty one that ends the list.
template <typename Text>
std::vector<Text> SplitAtZero(const Text& all) {
  std::vector<Text> out;
  for (size_t from = 0; from < all.size();) {
    const size_t end = std::min(all.find(typename Text::value_type(0), from), all.size());
    if (end == from) break;
    out.push_back(all.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

// UTF-16LE bytes as code units.
std::u16string Utf16Units(const std::string& bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
  return units;
}

std::string Hex(uint64_t n) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(n));
  return buffer;
}

// A value line of a registry file ("Name"=data or @=data) as its name ("Name" or @) and
// its type and data as reg.exe shows them ("REG_DWORD 0x4b7", "REG_MULTI_SZ a\\0b").
// Texts in hex form are UTF-16 in Windows' own files (`wide`), ANSI in the simulated
// registry's (REGEDIT4).
bool ParseRegFileValue(const std::string& line, bool wide, std::string& name, std::string& typed) {
  auto unescape = [](const std::string& quoted, size_t from, size_t end) {
    std::string out;
    for (size_t i = from; i < end; ++i) {
      if (quoted[i] == '\\' && i + 1 < end) {
        ++i;
        out += quoted[i] == 'n' ? '\n' : quoted[i];
      } else {
        out += quoted[i];
      }
    }
    return out;
  };
  size_t at = 0;
  if (line.starts_with("@")) {
    name = "@";
    at = 1;
  } else if (line.starts_with("\"")) {
    for (at = 1; at < line.size() && line[at] != '"'; ++at)
      if (line[at] == '\\') ++at;
    if (at >= line.size()) return false;
    name = "\"" + unescape(line, 1, at++) + "\"";
  } else {
    return false;
  }
  if (at >= line.size() || line[at++] != '=') return false;
  const std::string data = line.substr(at);
  if (data.starts_with("\"") && data.size() >= 2 && data.back() == '"') {
    typed = "REG_SZ " + unescape(data, 1, data.size() - 1);
    return true;
  }
  if (data.starts_with("dword:")) {
    typed = "REG_DWORD " + Hex(std::stoull(data.substr(6), nullptr, 16));
    return true;
  }
  unsigned type = 3;
  const size_t colon = data.find(':');
  if (data.starts_with("hex(") && colon != std::string::npos && colon > 5)
    type = unsigned(std::stoul(data.substr(4, colon - 5), nullptr, 16));
  else if (!data.starts_with("hex:"))
    return false;
  // A long list goes on over lines, each ending with a backslash.
  std::string bytes, digits;
  for (char c : data.substr(colon + 1) + ",") {
    if (c == ',') {
      if (!digits.empty()) bytes.push_back(char(std::stoul(digits, nullptr, 16)));
      digits.clear();
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      digits += c;
    }
  }
  // The texts of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ, each without its ending zero.
  auto texts = [&]() {
    std::vector<std::string> out;
    if (wide) {
      for (const std::u16string& part : SplitAtZero(Utf16Units(bytes))) out.push_back(utf8::FromUtf16(part));
    } else {
      for (const std::string& part : SplitAtZero(bytes)) out.push_back(part);
    }
    return out;
  };
  switch (type) {
    case 1:
    case 2: {
      const std::vector<std::string> t = texts();
      typed = std::string(type == 1 ? "REG_SZ " : "REG_EXPAND_SZ ") + (t.empty() ? std::string() : t.front());
      break;
    }
    case 7: {
      std::string items;
      for (const std::string& item : texts()) items += (items.empty() ? "" : "\\0") + item;
      typed = "REG_MULTI_SZ " + items;
      break;
    }
    case 11: {
      uint64_t n = 0;
      for (size_t i = std::min<size_t>(bytes.size(), 8); i-- > 0;) n = (n << 8) | uint8_t(bytes[i]);
      typed = "REG_QWORD " + Hex(n);
      break;
    }
    default: {
      std::string hex;
      for (unsigned char b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
      }
      typed = (type == 3 ? std::string("REG_BINARY ") : "REG_TYPE" + std::to_string(type) + " ") + hex;
    }
  }
  return true;
}

// ---- the wine prefix ---------------------------------------------------------------------

ProcessResult Reg(const std::vector<std::string>& args) {
  return Wine::Get().Run(Wine::Get().HostPath("C:\\windows\\system32\\reg.exe"), args);
}

// Registry keys (in their normal form) with their values by name.
using Registry = std::map<std::string, std::map<std::string, std::string>>;

// The keys and values of a registry file, as UTF-8 (a hex list that goes on over lines
// joined).
void ReadRegistryFile(const std::string& file, bool wide, Registry& out) {
  std::map<std::string, std::string>* values = nullptr;
  std::string line;
  for (const std::string& part : text::SplitLines(file)) {
    line += line.empty() ? part : std::string(text::Trim(part));
    if (!line.starts_with("[") && line.ends_with("\\")) {
      line.pop_back();
      continue;
    }
    if (line.starts_with("[") && line.ends_with("]")) {
      const std::string k = Forms::Key(line.substr(1, line.size() - 2));
      values = WinesOwn(k) ? nullptr : &out[k];
    } else if (std::string name, typed; values && ParseRegFileValue(line, wide, name, typed)) {
      (*values)[name] = typed;
    }
    line.clear();
  }
}

// Everything below `key` in the 64-bit view, which shows the 32-bit one below Wow6432Node,
// as reg.exe exports it (UTF-16) to a file of the host folder `scratch`. What reg.exe said
// when the key is not there or cannot be read.
ProcessResult QueryInto(const std::string& key, const std::string& scratch, Registry& out) {
  const std::string file = scratch + "/export.reg";
  std::error_code ignored;
  fs::remove(file, ignored);
  std::string windowsFile = "Z:" + file;
  std::replace(windowsFile.begin(), windowsFile.end(), '/', '\\');
  ProcessResult r = Reg({"export", key, windowsFile, "/y", "/reg:64"});
  std::u16string units = Utf16Units(ReadHostFile(file));
  if (units.starts_with(u"\uFEFF")) units.erase(0, 1);
  ReadRegistryFile(utf8::FromUtf16(units), true, out);
  return r;
}

struct FileState {
  bool folder = false;
  uintmax_t size = 0;
  size_t contents = 0;  // a hash of the bytes
  bool shortcut = false;
  std::string hostPath;
};

struct WineState {
  std::map<std::string, FileState> files;  // by normal path
  Registry keys;
};

// The prefix's drive C: but for the Windows folder, and the keys a setup writes to: the
// software of the machine and of the user, and both environments.
WineState TakeWineState(const Forms& forms, const std::string& scratch) {
  WineState s;
  const fs::path drive = Wine::Get().HostPath("C:\\");
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(drive, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    const fs::path relative = it->path().lexically_relative(drive);
    if (it.depth() == 0 && text::EqualsNoCase(relative.string(), "windows")) {
      it.disable_recursion_pending();
      continue;
    }
    std::string windowsPath = "C:\\" + relative.string();
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    FileState f;
    f.hostPath = it->path().string();
    f.folder = it->is_directory(ignored);
    if (!f.folder) {
      const std::string bytes = ReadHostFile(f.hostPath);
      f.size = bytes.size();
      f.contents = std::hash<std::string>{}(bytes);
      // A shell link starts with its header's size.
      f.shortcut = text::EndsWithNoCase(windowsPath, ".lnk") && bytes.starts_with(std::string("L\0\0\0", 4));
    }
    s.files[forms.Path(windowsPath)] = f;
  }
  for (const char* key : {"HKLM\\Software", "HKCU\\Software", "HKCU\\Environment",
                          "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment"})
    if (ProcessResult r = QueryInto(key, scratch, s.keys); r.exitCode != 0)
      ADD_FAILURE() << "reg export " << key << ": " << r.output;
  return s;
}

std::string FileLine(const std::string& path, bool shortcut, uintmax_t size) {
  return "file " + path + (shortcut ? " (a shortcut)" : " (" + std::to_string(size) + " bytes)");
}

Changes Difference(const WineState& before, const WineState& after) {
  Changes out;
  for (const auto& [path, f] : after.files) {
    auto was = before.files.find(path);
    if (was == before.files.end())
      out.insert(f.folder ? "folder " + path : FileLine(path, f.shortcut, f.size));
    else if (!f.folder && (was->second.size != f.size || was->second.contents != f.contents))
      out.insert("changed " + FileLine(path, f.shortcut, f.size));
  }
  for (const auto& [path, f] : before.files)
    if (!after.files.contains(path)) out.insert(std::string("removed ") + (f.folder ? "folder " : "file ") + path);

  for (const auto& [rawKey, values] : after.keys) {
    const std::string key = AsWindows7SharesClasses(rawKey);
    auto was = before.keys.find(rawKey);
    if (was == before.keys.end()) out.insert("key " + key);
    for (const auto& [name, typed] : values) {
      const std::string line = "value " + key + " " + name + " " + Forms::Data(typed);
      if (was == before.keys.end() || !was->second.contains(name))
        out.insert(line);
      else if (was->second.at(name) != typed)
        out.insert("changed " + line);
    }
    if (was != before.keys.end())
      for (const auto& [name, typed] : was->second)
        if (!values.contains(name)) out.insert("removed value " + key + " " + name);
  }
  for (const auto& [rawKey, values] : before.keys)
    if (!after.keys.contains(rawKey)) out.insert("removed key " + AsWindows7SharesClasses(rawKey));
  return out;
}

// ---- the sandbox's report ------------------------------------------------------------------

// The strings of the list `name` in the report's JSON (its lists hold strings only).
std::vector<std::string> JsonStrings(const std::string& json, const std::string& name) {
  std::vector<std::string> out;
  const std::string label = "\"" + name + "\":";
  // Not a quoted text inside another string (a trace line, say).
  size_t at = json.find(label);
  while (at != std::string::npos && at > 0 && json[at - 1] == '\\') at = json.find(label, at + 1);
  if (at == std::string::npos) return out;
  at = json.find_first_not_of(" \r\n\t", at + label.size());
  if (at == std::string::npos || json[at] != '[') return out;
  for (++at; at < json.size();) {
    at = json.find_first_not_of(" \r\n\t,", at);
    if (at == std::string::npos || json[at] != '"') break;
    std::string s;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
      if (json[at] != '\\' || at + 1 >= json.size()) {
        s += json[at];
        continue;
      }
      const char e = json[++at];
      if (e == 'u' && at + 4 < json.size()) {
        s += char(std::stoul(json.substr(at + 1, 4), nullptr, 16));  // control characters only
        at += 4;
      } else {
        s += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      }
    }
    out.push_back(s);
    ++at;
  }
  return out;
}

int JsonInt(const std::string& json, const std::string& name) {
  const size_t at = json.find("\"" + name + "\":");
  return at == std::string::npos ? -1 : std::atoi(json.c_str() + at + name.size() + 3);
}

// A shortcut line of the report: "+ PATH -> TARGET (in FOLDER)".
struct ReportedShortcut {
  std::string path, target, folder;
};

std::vector<ReportedShortcut> Shortcuts(const std::vector<std::string>& lines) {
  std::vector<ReportedShortcut> out;
  for (const std::string& line : lines) {
    const size_t arrow = line.find(" -> ");
    if (!line.starts_with("+ ") || arrow == std::string::npos) continue;
    ReportedShortcut s{line.substr(2, arrow - 2), line.substr(arrow + 4), {}};
    const size_t in = s.target.rfind(" (in ");
    if (in != std::string::npos && s.target.ends_with(")")) {
      s.folder = s.target.substr(in + 5, s.target.size() - in - 6);
      s.target.resize(in);
    }
    out.push_back(s);
  }
  return out;
}

// The report's change lines in the common form.
//   + folder PATH (folder)
//   + file PATH (attributes N, S bytes)
//   ~ PATH: attributes N, S bytes[, contents] -> attributes N, S bytes
//   + key [KEY]        + value [KEY] "Name"=data        ~ value [KEY] old -> new
Changes FromReport(const std::vector<std::string>& lines, const std::set<std::string>& shortcuts, const Forms& forms) {
  Changes out;
  auto bytes = [](const std::string& describe) -> uintmax_t {
    const size_t end = describe.rfind(" bytes");
    const size_t start = end == std::string::npos || end == 0 ? std::string::npos : describe.rfind(' ', end - 1);
    return start == std::string::npos ? 0 : std::stoull(describe.substr(start + 1));
  };
  for (const std::string& line : lines) {
    if (line.size() < 3) continue;
    const char sign = line[0];
    std::string rest = line.substr(2);
    const std::string prefix = sign == '+' ? "" : sign == '-' ? "removed " : "changed ";
    if (rest.starts_with("folder ") || rest.starts_with("file ")) {
      const bool folder = rest.starts_with("folder ");
      const size_t open = rest.rfind(" (");
      const std::string path = forms.Path(rest.substr(folder ? 7 : 5, open - (folder ? 7 : 5)));
      if (sign == '-')
        out.insert(prefix + (folder ? "folder " : "file ") + path);
      else
        out.insert(folder ? "folder " + path : FileLine(path, shortcuts.contains(path), bytes(rest)));
    } else if (rest.starts_with("key [") || rest.starts_with("value [")) {
      const bool key = rest.starts_with("key [");
      const size_t open = rest.find('[');
      const size_t close = rest.find(key ? "]" : "] ", open);
      const std::string k = Forms::Key(rest.substr(open + 1, close - open - 1));
      if (key) {
        out.insert(prefix + "key " + k);
        continue;
      }
      std::string value = rest.substr(close + 2), name, typed;
      if (sign == '~') {
        // old -> new, both starting with the value's name.
        const size_t arrow = value.find(" -> " + value.substr(0, value.find('=') + 1));
        if (arrow != std::string::npos) value = value.substr(arrow + 4);
      }
      if (!ParseRegFileValue(value, false, name, typed)) {
        out.insert("unreadable " + line);
        continue;
      }
      out.insert(sign == '-' ? "removed value " + k + " " + name
                             : prefix + "value " + k + " " + name + " " + Forms::Data(typed));
    } else if (sign == '~') {
      // A file or folder that was there before.
      const size_t colon = rest.find(": ");
      const std::string path = forms.Path(rest.substr(0, colon));
      out.insert("changed " + FileLine(path, shortcuts.contains(path), bytes(rest.substr(rest.find(" -> ")))));
    } else {
      out.insert("unreadable " + line);
    }
  }
  return out;
}

// Keys and folders the sandbox made that the wine prefix had before the run: every
// Windows has them, the fresh simulated machine may not.
void DropWhatWineHad(Changes& sandbox, const WineState& before) {
  std::set<std::string> had;
  auto withParents = [&had](const std::string& kind, std::string name) {
    while (had.insert(kind + name).second && name.find('\\') != std::string::npos) name.resize(name.rfind('\\'));
  };
  for (const auto& [key, values] : before.keys) {
    withParents("key ", key);
    withParents("key ", AsWindows7SharesClasses(key));
  }
  for (const auto& [path, f] : before.files) withParents("folder ", f.folder ? path : path.substr(0, path.rfind('\\')));
  std::erase_if(sandbox, [&had](const std::string& line) {
    return (line.starts_with("key ") || line.starts_with("folder ")) && had.contains(line);
  });
}

std::string Listing(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "    " + l + "\n";
  return out;
}
std::string Listing(const Changes& lines) { return Listing(std::vector<std::string>(lines.begin(), lines.end())); }

// ---- the test ------------------------------------------------------------------------------

class SandboxE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Wine::Get().Ensure32BitFolderValues(), "");
    Clean();
  }
  void TearDown() override { Clean(); }

  // Takes away what the fixture's setup writes in the prefix, so that every run starts
  // from the same machine; also the mark the engine gives every setup.exe it runs, which
  // a setup of another test may have left.
  void Clean() {
    Wine& wine = Wine::Get();
    const std::string programs =
        "C:\\users\\" + wine.User() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
    const std::string folders[] = {kSetupFolder, "C:\\Program Files (x86)\\Veldhaven", "C:\\Program Files\\Veldhaven",
                                   std::string("C:\\ProgramData\\") + kRevisionCode, programs + "\\Veldhaven"};
    std::error_code ignored;
    for (const std::string& folder : folders) fs::remove_all(wine.HostPath(folder), ignored);

    const std::string software = "HKEY_LOCAL_MACHINE\\Software\\";
    const std::string keys[] = {
        software + "Veldhaven",
        software + "Wow6432Node\\Veldhaven",
        "HKEY_CURRENT_USER\\Software\\Veldhaven",
        software + "Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veldhaven Ledger",
        software + "Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kProductCode,
        software + "Brelmont\\Quorvane\\Ident.Cache\\" + kProductCode,
        software + "Classes\\Applications\\setup.exe",
        software + "Classes\\.vledger",
        software + "Classes\\Veldhaven.Ledger",
        software + "Wow6432Node\\Classes\\.vledger",
        software + "Wow6432Node\\Classes\\Veldhaven.Ledger",
    };
    std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (const std::string& key : keys) reg += "[-" + key + "]\r\n";
    reg += "\r\n[HKEY_CURRENT_USER\\Environment]\r\n\"VELDHAVEN_LEDGER\"=-\r\n";
    reg += "\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Environment]\r\n";
    reg += "\"VELDHAVEN_LEDGER_DATA\"=-\r\n";
    WriteHostFile(scratch_ / "clean.reg", reg);
    wine.Run(wine.HostPath("C:\\windows\\regedit.exe"), {"/s", WindowsPath(scratch_ / "clean.reg")});
    // The engine's registration keys go with the last product registered below them.
    Registry brelmont;
    QueryInto("HKLM\\Software\\Brelmont", scratch_.Path(), brelmont);
    if (!brelmont.empty() &&
        std::all_of(brelmont.begin(), brelmont.end(), [](const auto& k) { return k.second.empty(); }))
      Reg({"delete", "HKLM\\Software\\Brelmont", "/f", "/reg:64"});
  }

  // A host path as wine's drive Z: shows it.
  static std::string WindowsPath(std::string host) {
    std::replace(host.begin(), host.end(), '/', '\\');
    return "Z:" + host;
  }

  ScratchFolder scratch_;
};

TEST_F(SandboxE2E, ReportsWhatTheRealEngineChanges) {
  Wine& wine = Wine::Get();
  // Where the sandbox puts it too: the setup's place goes into what it saves.
  const std::string setup = wine.HostPath(kSetupFolder) + "/setup.exe";
  ProcessResult built = RunProcess(
      {HostBin() + "/qvbuild", "build", std::string(QV_SOURCE_DIR) + "/tests/e2e/setups/sandbox/setup.qvs", "--engine",
       Win64Bin() + "/quorvane.exe", "--zel", Win64Bin() + "/zel.lib", "--out", wine.HostPath(kSetupFolder) + "/setup"},
      scratch_.Path(), 60);
  ASSERT_EQ(built.exitCode, 0) << built.output;

  // The sandbox runs beside wine: it has a machine of its own.
  const std::string json = scratch_ / "sandbox.json";
  Process sandbox(
      {HostBin() + "/qvsandbox", "run", setup, "--os", "7", "--bits", "64", "--process", "64", "--json", json},
      scratch_.Path());

  const Forms wineForms(wine.TempFolder());
  const WineState before = TakeWineState(wineForms, scratch_.Path());
  ProcessResult run;
  const std::string trace = scratch_ / "trace.log";
  // Started from drive C:, not as the host file it is (drive Z:).
  const int64_t exitCode =
      wine.RunForExitCode(std::string(kSetupFolder) + "\\setup.exe", {"/s", "/l=" + WindowsPath(trace)}, run, kWait);
  const WineState after = TakeWineState(wineForms, scratch_.Path());
  ASSERT_EQ(exitCode, 0) << run.output << Listing(testing::TraceLines(ReadHostFile(trace)));
  const Changes underWine = Difference(before, after);

  const ProcessResult sandboxRun = sandbox.Wait(kWait);
  ASSERT_EQ(sandboxRun.exitCode, 0) << sandboxRun.output;
  const std::string report = ReadHostFile(json);
  ASSERT_EQ(JsonInt(report, "exitCode"), 0) << report;
  // The simulated Windows 7's user and temporary folder.
  const Forms simForms("C:\\Users\\User\\AppData\\Local\\Temp\\");
  const std::vector<ReportedShortcut> shortcuts = Shortcuts(JsonStrings(report, "shortcuts"));
  std::set<std::string> shortcutPaths;
  for (const auto& s : shortcuts) shortcutPaths.insert(simForms.Path(s.path));
  Changes inSandbox = FromReport(JsonStrings(report, "changes"), shortcutPaths, simForms);
  DropWhatWineHad(inSandbox, before);

  // The setup did its work (else two machines that agree prove little).
  for (const char* expected : {
           "folder C:\\PROGRAM FILES (X86)\\VELDHAVEN\\LEDGER\\DATA\\ARCHIVE",
           "file C:\\PROGRAM FILES (X86)\\VELDHAVEN\\LEDGER\\DOCS\\GUIDE.TXT (",
           "file C:\\PROGRAM FILES (X86)\\VELDHAVEN\\LEDGER\\LEDGER.INI (",
           "file C:\\USERS\\<PROFILE>\\APPDATA\\ROAMING\\MICROSOFT\\WINDOWS\\START MENU\\PROGRAMS\\VELDHAVEN\\"
           "VELDHAVEN LEDGER.LNK (a shortcut)",
           "value HKLM\\SOFTWARE\\WOW6432NODE\\VELDHAVEN\\LEDGER \"Build\" REG_DWORD",
           "value HKLM\\SOFTWARE\\VELDHAVEN\\LEDGER \"View\" REG_SZ",
           "value HKCU\\SOFTWARE\\VELDHAVEN\\LEDGER\\SETTINGS \"Recent\" REG_MULTI_SZ",
           "value HKCU\\ENVIRONMENT \"VELDHAVEN_LEDGER\" REG_SZ",
           "value HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\VELDHAVEN LEDGER \"UninstallString\"",
           "value HKLM\\SOFTWARE\\CLASSES\\.VLEDGER @ REG_SZ",
       }) {
    EXPECT_TRUE(std::any_of(underWine.begin(), underWine.end(),
                            [&](const std::string& line) { return line.starts_with(expected); }))
        << "no change under wine starts with\n    " << expected << "\nunder wine:\n"
        << Listing(underWine);
  }

  std::vector<std::string> onlyWine, onlySandbox;
  std::set_difference(underWine.begin(), underWine.end(), inSandbox.begin(), inSandbox.end(),
                      std::back_inserter(onlyWine));
  std::set_difference(inSandbox.begin(), inSandbox.end(), underWine.begin(), underWine.end(),
                      std::back_inserter(onlySandbox));
  EXPECT_TRUE(onlyWine.empty() && onlySandbox.empty())
      << "the sandbox's report and the real engine under wine differ\n"
      << "  only under wine (" << onlyWine.size() << "):\n"
      << Listing(onlyWine) << "  only in the sandbox (" << onlySandbox.size() << "):\n"
      << Listing(onlySandbox) << "  under wine, all (" << underWine.size() << "):\n"
      << Listing(underWine) << "  in the sandbox, all (" << inSandbox.size() << "):\n"
      << Listing(inSandbox);

  // Each shortcut starts the same program in the same folder on both machines.
  ASSERT_FALSE(shortcuts.empty()) << report;
  for (const ReportedShortcut& s : shortcuts) {
    auto file = after.files.find(simForms.Path(s.path));
    if (file == after.files.end() || !file->second.shortcut) {
      ADD_FAILURE() << "no shortcut under wine for " << s.path;
      continue;
    }
    // The link keeps its paths as ANSI or UTF-16 text: read without the zero bytes, both
    // are plain text.
    std::string bytes = ReadHostFile(file->second.hostPath);
    std::erase(bytes, '\0');
    EXPECT_NE(text::FindNoCase(Forms::Data(bytes), Forms::Data(s.target)), std::string::npos)
        << s.path << " does not start " << s.target;
    EXPECT_NE(text::FindNoCase(Forms::Data(bytes), Forms::Data(s.folder)), std::string::npos)
        << s.path << " does not start in " << s.folder;
  }
}

}  // namespace
}  // namespace qv::e2e
