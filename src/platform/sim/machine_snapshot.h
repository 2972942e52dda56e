#pragma once
// What a simulated machine holds, taken whole so that two moments can be compared: every
// file and folder of its drives (path, attribute bits, contents), and the registry as the
// simulated registry writes itself (both trees, so both registry views, the environment
// values and the services with them). Differences come out as readable lines:
//
//   + file  C:\App\readme.txt (archive, 12 bytes)
//   - value [HKEY_USERS\S-1-5-...\Environment] "PATH"
//   ~ value [HKEY_LOCAL_MACHINE\SOFTWARE\X] "Name": "old" -> "new"
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/sim/sim_platform.h"

namespace qv::platform::sim {

struct MachineSnapshot {
  struct Entry {
    uint32_t attributes = 0;
    bool folder = false;
    std::string bytes;
    bool operator==(const Entry&) const = default;
  };
  // Files and folders by their Windows path, upper-cased so that letter case does not
  // count (the name's spelling does not change what a setup leaves behind).
  std::map<std::string, Entry> files;
  // Registry keys by their full path, each with its value lines ("name"=data), in the
  // order the registry text lists them.
  std::map<std::string, std::vector<std::string>> keys;
};

namespace snapshot_detail {

inline void WalkFolder(platform::FileSystem& fs, const std::string& folder, MachineSnapshot& out) {
  std::vector<platform::DirEntry> entries;
  fs.ListFolder(folder, entries);
  for (const auto& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    const std::string path = folder + e.name;
    MachineSnapshot::Entry entry;
    entry.folder = (e.attributes & platform::attr::kDirectory) != 0;
    entry.attributes = e.attributes;
    if (entry.folder) {
      out.files[text::UpperCase(path)] = entry;
      WalkFolder(fs, path + "\\", out);
    } else {
      fs.ReadWholeFile(path, entry.bytes);
      out.files[text::UpperCase(path)] = entry;
    }
  }
}

inline void ParseRegistry(const std::string& text, MachineSnapshot& out) {
  std::string key;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line == "REGEDIT4") continue;
    if (line.front() == '[' && line.back() == ']') {
      key = line.substr(1, line.size() - 2);
      out.keys[text::UpperCase(key)];
      continue;
    }
    // A long value continues on the next lines after a trailing backslash.
    if (!out.keys[text::UpperCase(key)].empty() && out.keys[text::UpperCase(key)].back().ends_with("\\"))
      out.keys[text::UpperCase(key)].back() += line;
    else
      out.keys[text::UpperCase(key)].push_back(line);
  }
}

inline std::string Describe(const MachineSnapshot::Entry& e) {
  if (e.folder) return "folder";
  return "attributes " + std::to_string(e.attributes) + ", " + std::to_string(e.bytes.size()) + " bytes";
}

// The value's name part of a value line: "Name"=... or @=...
inline std::string ValueName(const std::string& line) {
  if (line.starts_with("@=")) return "@";
  size_t close = line.find("\"=");
  return close == std::string::npos ? line : line.substr(0, close + 1);
}

}  // namespace snapshot_detail

// One value of a key that differs between two moments: its line before and after, either
// empty when the value was added or removed.
struct ValueChange {
  std::string before;
  std::string after;
};

// The values of a key (its value lines) that differ: the removed and changed ones in the
// order of their names, then the added ones.
inline std::vector<ValueChange> ValueChanges(const std::vector<std::string>& before,
                                             const std::vector<std::string>& after) {
  using snapshot_detail::ValueName;
  std::map<std::string, std::string> was, now;
  for (const auto& v : before) was[text::UpperCase(ValueName(v))] = v;
  for (const auto& v : after) now[text::UpperCase(ValueName(v))] = v;
  std::vector<ValueChange> out;
  for (const auto& [name, line] : was) {
    auto n = now.find(name);
    if (n == now.end())
      out.push_back({line, ""});
    else if (n->second != line)
      out.push_back({line, n->second});
  }
  for (const auto& [name, line] : now)
    if (!was.contains(name)) out.push_back({"", line});
  return out;
}

// The machine as it is now, on every drive it has.
inline MachineSnapshot TakeSnapshot(SimPlatform& machine) {
  MachineSnapshot s;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string root = std::string(1, drive) + ":\\";
    if (!machine.SimFiles().FolderExists(root)) continue;
    snapshot_detail::WalkFolder(machine.SimFiles(), root, s);
  }
  snapshot_detail::ParseRegistry(machine.SimReg().ToText(), s);
  return s;
}

// What left `after` from `before`, one readable line per file, key or value; `ignore`
// leaves out the files and keys (by upper-cased path) a comparison does not care about.
inline std::vector<std::string> Differences(const MachineSnapshot& before, const MachineSnapshot& after,
                                            const std::function<bool(const std::string&)>& ignore = {}) {
  using snapshot_detail::Describe;
  std::vector<std::string> out;
  auto skipped = [&](const std::string& path) { return ignore && ignore(path); };
  for (const auto& [path, entry] : before.files) {
    if (skipped(path)) continue;
    auto it = after.files.find(path);
    if (it == after.files.end())
      out.push_back("- " + std::string(entry.folder ? "folder " : "file ") + path + " (" + Describe(entry) + ")");
    else if (!(it->second == entry))
      out.push_back("~ " + path + ": " + Describe(entry) + (entry.bytes != it->second.bytes ? ", contents" : "") +
                    " -> " + Describe(it->second));
  }
  for (const auto& [path, entry] : after.files)
    if (!skipped(path) && !before.files.contains(path))
      out.push_back("+ " + std::string(entry.folder ? "folder " : "file ") + path + " (" + Describe(entry) + ")");

  for (const auto& [key, values] : before.keys) {
    if (skipped(key)) continue;
    auto it = after.keys.find(key);
    if (it == after.keys.end()) {
      out.push_back("- key [" + key + "]");
      continue;
    }
    for (const ValueChange& v : ValueChanges(values, it->second)) {
      if (v.after.empty())
        out.push_back("- value [" + key + "] " + v.before);
      else if (v.before.empty())
        out.push_back("+ value [" + key + "] " + v.after);
      else
        out.push_back("~ value [" + key + "] " + v.before + " -> " + v.after);
    }
  }
  for (const auto& [key, values] : after.keys)
    if (!skipped(key) && !before.keys.contains(key)) {
      out.push_back("+ key [" + key + "]");
      for (const auto& v : values) out.push_back("+ value [" + key + "] " + v);
    }
  return out;
}

inline std::string JoinLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += "  " + l + "\n";
  return all;
}

}  // namespace qv::platform::sim
