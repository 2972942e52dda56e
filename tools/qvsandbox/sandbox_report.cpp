/*
 * Builds qvsandbox's report from the machine as it was before a run and after it, then prints that
 * report as text or JSON. DescribeChanges compares the two snapshots and fills the lists of
 * shortcuts, services, environment variables, installed-programs entries, engine cache files and
 * uninstall log entries. It does not touch the exit code, trace, changes or checks. ReportText and
 * ReportJson format one Report, and CycleText and CycleJson wrap the install report, the removal
 * report and the residue. Every formatter dereferences ProfileOf, so the Options must name a
 * Windows it accepts. Key and path constants are upper case and matched case-sensitively, so the
 * snapshots' names must be upper case.
 */
#include "tools/qvsandbox/sandbox_report.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"

namespace qv::sandbox {

namespace sim = platform::sim;

namespace {

constexpr std::string_view kServices = "HKEY_LOCAL_MACHINE\\SYSTEM\\CURRENTCONTROLSET\\SERVICES\\";
// Has no hive, and ChildOf searches anywhere in a key, so entries under both machine and user
// software keys match.
constexpr std::string_view kUninstall = "\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";
constexpr std::string_view kElementsLog = ".NATIVE.ELEMENTS.LOG";

// The name of a key one level below `parent` ("" when it is deeper or elsewhere).
std::string ChildOf(const std::string& key, std::string_view parent) {
  // Uses the parent's first occurrence. "...\SERVICES\QVSVC" gives "QVSVC", while
  // "...\SERVICES\QVSVC\PARAMETERS" and the parent key itself give "".
  const size_t at = key.find(parent);
  if (at == std::string::npos) return {};
  const std::string rest = key.substr(at + parent.size());
  return rest.find('\\') == std::string::npos ? rest : std::string();
}

// The lines of the values named `names` of a key, in the key's order.
std::vector<std::string> Values(const std::vector<std::string>& lines, std::initializer_list<const char*> names) {
  // The closing quote in the prefix keeps "Start" from matching a value named "StartType". The
  // names are compared without regard to case.
  std::vector<std::string> out;
  for (const std::string& line : lines)
    for (const char* name : names)
      if (text::StartsWithNoCase(line, "\"" + std::string(name) + "\"=")) out.push_back(line);
  return out;
}

std::string Join(const std::vector<std::string>& parts, const std::string& between) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : between) + p;
  return out;
}

// The keys one level below a parent that a run added, removed or changed, as "+ name",
// "- name" and "~ name" with the value lines `describe` picks.
template <typename Describe>
void KeyChanges(const sim::MachineSnapshot& before, const sim::MachineSnapshot& after, std::string_view parent,
                Describe describe, std::vector<std::string>& out) {
  // Additions and changes come from `after`, removals from `before`, and removals carry only the
  // key. Any difference in the value lines, order included, counts as a change.
  for (const auto& [key, values] : after.keys) {
    const std::string name = ChildOf(key, parent);
    if (name.empty()) continue;
    auto was = before.keys.find(key);
    if (was == before.keys.end())
      describe("+ ", key, values, out);
    else if (was->second != values)
      describe("~ ", key, values, out);
  }
  for (const auto& [key, values] : before.keys)
    if (!ChildOf(key, parent).empty() && !after.keys.contains(key)) out.push_back("- " + key);
}

constexpr std::string_view kSystemEnvironment =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CURRENTCONTROLSET\\CONTROL\\SESSION MANAGER\\ENVIRONMENT";

}  // namespace

void DescribeChanges(const sim::MachineSnapshot& before,
                     const sim::MachineSnapshot& after, Report& report) {
  // Shortcuts, with what they start (other files may end in .lnk: the engine cache's pin
  // records do).
  platform::ShellLink link;
  for (const auto& [path, entry] : after.files) {
    // Files named .LNK that ParseShortcut rejects are dropped here, and so are shortcuts whose
    // entry is equal in both snapshots.
    if (entry.folder || !path.ends_with(".LNK") || !sim::SimShell::ParseShortcut(entry.bytes, link)) continue;
    auto was = before.files.find(path);
    if (was != before.files.end() && was->second == entry) continue;
    std::string line = (was == before.files.end() ? "+ " : "~ ") + path + " -> " + link.target +
                       (link.arguments.empty() ? "" : " " + link.arguments);
    if (!link.workingFolder.empty()) line += " (in " + link.workingFolder + ")";
    report.shortcuts.push_back(line);
  }
  // A removed shortcut is described from its old bytes and shows only the target.
  for (const auto& [path, entry] : before.files)
    if (!entry.folder && path.ends_with(".LNK") && !after.files.contains(path) &&
        sim::SimShell::ParseShortcut(entry.bytes, link))
      report.shortcuts.push_back("- " + path + " -> " + link.target);

  KeyChanges(before, after, kServices,
             [](const std::string& sign, const std::string& key, const std::vector<std::string>& values,
                std::vector<std::string>& out) {
               // Lists only those of the four values the key has, in the key's order, e.g. "+
               // QVSVC: "DisplayName"=..., "Start"=...".
               out.push_back(sign + ChildOf(key, kServices) + ": " +
                             Join(Values(values, {"DisplayName", "ImagePath", "Start", "ObjectName"}), ", "));
             },
             report.services);
  // The environment variables of the system and of the user (whose keys lie below
  // HKEY_USERS\<SID>).
  for (const auto& [key, values] : after.keys) {
    const bool system = key == kSystemEnvironment;
    // Two backslashes allow only HKEY_USERS\S-...\ENVIRONMENT directly below a SID. Deeper keys
    // and hives not starting with "S-" are left out.
    const bool user = key.starts_with("HKEY_USERS\\S-") && key.ends_with("\\ENVIRONMENT") &&
                      std::count(key.begin(), key.end(), '\\') == 2;
    if (!system && !user) continue;
    const auto was = before.keys.find(key);
    const std::string who = system ? "system " : "user ";
    // A key new to the run is compared against no lines, so each of its values shows as "+". A
    // changed value shows its old line and then only the new text after '='.
    for (const sim::ValueChange& v :
         sim::ValueChanges(was == before.keys.end() ? std::vector<std::string>() : was->second, values))
      report.environment.push_back(v.after.empty()    ? "- " + who + v.before
                                   : v.before.empty() ? "+ " + who + v.after
                                                      : "~ " + who + v.before + " -> " +
                                                            v.after.substr(v.after.find('=') + 1));
  }

  // Each added or changed entry is followed by every one of its value lines, indented four spaces.
  KeyChanges(before, after, kUninstall,
             [](const std::string& sign, const std::string& key, const std::vector<std::string>& values,
                std::vector<std::string>& out) {
               out.push_back(sign + key);
               for (const std::string& v : values) out.push_back("    " + v);
             },
             report.installedPrograms);

  if (!report.engineCache.empty()) {
    // The trailing backslash keeps a sibling such as "...\CACHE2" out of the prefix match.
    // lower_bound starts the walk at the first path in the folder in the map's order.
    const std::string folder = text::UpperCase(report.engineCache.ends_with("\\") ? report.engineCache
                                                                                  : report.engineCache + "\\");
    // Lists everything in the cache after the run, not only what changed. Folders are shown with a
    // trailing backslash and files with their size.
    for (auto it = after.files.lower_bound(folder); it != after.files.end() && it->first.starts_with(folder); ++it)
      report.engineCacheFiles.push_back(it->first.substr(folder.size()) +
                                        (it->second.folder ? "\\" : " (" + std::to_string(it->second.bytes.size()) +
                                                                        " bytes)"));
  }

  // The uninstall log's entries: the elements file names each step, the data file its
  // parameters, a line each.
  for (const auto& [path, entry] : after.files) {
    if (!path.ends_with(kElementsLog)) continue;
    auto was = before.files.find(path);
    // Only a new or changed elements file triggers a listing, so a change to the data file alone
    // is not shown.
    if (was != before.files.end() && was->second == entry) continue;
    const std::string base = path.substr(0, path.size() - kElementsLog.size());
    auto data = after.files.find(base + ".NATIVE.DATA.LOG");
    const std::vector<std::string> elements = text::SplitLines(entry.bytes);
    const std::vector<std::string> values = data == after.files.end() ? std::vector<std::string>() : text::SplitLines(data->second.bytes);
    report.uninstallLog.push_back(base + ".native (" + std::to_string(elements.size()) + " entries):");
    // Lines pair up by index; extra elements get no parameters, e.g. a base of "C:\X\UNINST" with
    // 3 elements heads the list as "C:\X\UNINST.native (3 entries):".
    for (size_t i = 0; i < elements.size(); ++i)
      report.uninstallLog.push_back("    " + elements[i] + (i < values.size() ? " " + values[i] : ""));
  }
}

namespace {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// An empty list stays inline as "[]". Otherwise there is one item per line, two spaces past
// `indent`, with the closing bracket at `indent`.
std::string JsonList(const std::vector<std::string>& items, const std::string& indent) {
  if (items.empty()) return "[]";
  std::string out = "[\n";
  for (size_t i = 0; i < items.size(); ++i)
    out += indent + "  " + JsonString(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
  return out + indent + "]";
}

// Each step is an object opening two spaces past `indent`, with its done and problems lists on
// their own lines four spaces in.
std::string JsonSteps(const std::vector<WizardStep>& steps, const std::string& indent) {
  if (steps.empty()) return "[]";
  std::string out = "[\n";
  for (size_t i = 0; i < steps.size(); ++i) {
    const WizardStep& s = steps[i];
    const std::string in = indent + "    ";
    out += indent + "  {\"window\": " + JsonString(s.window) + ", \"caption\": " + JsonString(s.caption) +
           ", \"text\": " + JsonString(s.text) + ", \"answer\": " + JsonString(s.answer) +
           ",\n" + in + "\"done\": " + JsonList(s.done, in) + ",\n" + in + "\"problems\": " + JsonList(s.problems, in) +
           "}" + (i + 1 < steps.size() ? ",\n" : "\n");
  }
  return out + indent + "]";
}

// The report's members, without the braces, at an indent.
std::string JsonMembers(const Report& r, const std::string& indent) {
  // Ends without a comma or brace; the caller closes the object.
  const std::string in = indent;
  return in + "\"exitCode\": " + std::to_string(r.exitCode) + ",\n" + in + "\"restartsRequested\": " +
         std::to_string(r.restartsRequested) + ",\n" + in + "\"runtimeErrors\": " + JsonList(r.runtimeErrors, in) +
         ",\n" + in + "\"failedChecks\": " + JsonList(r.failedChecks, in) + ",\n" + in + "\"wizard\": " +
         (r.wizard ? "true" : "false") + ",\n" + in + "\"wizardPath\": " + JsonSteps(r.wizardPath, in) + ",\n" + in +
         "\"shortcuts\": " + JsonList(r.shortcuts, in) + ",\n" + in + "\"services\": " + JsonList(r.services, in) + ",\n" + in + "\"environment\": " + JsonList(r.environment, in) +
         ",\n" + in + "\"installedPrograms\": " + JsonList(r.installedPrograms, in) + ",\n" + in +
         "\"engineCache\": " + JsonString(r.engineCache) + ",\n" + in + "\"engineCacheFiles\": " +
         JsonList(r.engineCacheFiles, in) + ",\n" + in + "\"uninstallLog\": " + JsonList(r.uninstallLog, in) + ",\n" +
         in + "\"changes\": " + JsonList(r.changes, in) + ",\n" + in + "\"pendingAtRestart\": " +
         JsonList(r.pendingAtRestart, in) + ",\n" + in + "\"trace\": " + JsonList(r.trace, in);
}

std::string JsonHead(const Options& o) {
  // The service pack, elevation, language and code page come from the profile, so they show values
  // in force. Bits and process are written unquoted as numbers, and the trailing ",\n" lets the
  // members follow.
  const platform::sim::OsProfile p = *ProfileOf(o);
  return "  \"setup\": " + JsonString(o.setup) + ",\n  \"windows\": {\"os\": " + JsonString(o.os) +
         ", \"servicePack\": " + std::to_string(p.version.servicePackMajor) + ", \"bits\": " + o.bits +
         ", \"user\": " + JsonString(o.user) + ", \"elevated\": " + (p.elevated ? "true" : "false") +
         ", \"language\": " + std::to_string(p.userLanguage) + ", \"codePage\": " + std::to_string(p.ansiCodePage) +
         ", \"process\": " + o.process + "},\n";
}

// Only the runtime errors pass always = false, so they alone vanish when empty.
void Section(std::string& out, const std::string& title, const std::vector<std::string>& lines, bool always = true) {
  if (lines.empty() && !always) return;
  out += "\n" + title + " (" + std::to_string(lines.size()) + "):\n";
  for (const auto& l : lines) out += "  " + l + "\n";
}

std::string WizardText(const std::vector<WizardStep>& steps) {
  std::string out;
  for (const WizardStep& s : steps) {
    out += "  " + s.window + " \"" + s.caption + "\"";
    // CRLF and then a lone CR become spaces, so each window stays on one line.
    if (!s.text.empty()) out += ": \"" + text::ReplaceAll(text::ReplaceAll(s.text, "\r\n", " "), "\r", " ") + "\"";
    if (!s.done.empty()) out += "; " + Join(s.done, "; ");
    out += " -> " + s.answer + "\n";
    for (const auto& p : s.problems) out += "    ! " + p + "\n";
  }
  return out;
}

}  // namespace

// The wizard block appears only when the wizard ran, and the engine cache section only when it
// lists files. The trace is always printed, without a count.
std::string ReportText(const Options& o, const Report& r) {
  std::string out = "setup:     " + o.setup + "\n" + "windows:   " + WindowsText(*ProfileOf(o), o) + "\n" +
                    "exit code: " + std::to_string(r.exitCode) + "\n" +
                    "restarts asked for: " + std::to_string(r.restartsRequested) + "\n";
  if (r.wizard) out += "\nwizard (" + std::to_string(r.wizardPath.size()) + " windows):\n" + WizardText(r.wizardPath);
  Section(out, "runtime errors", r.runtimeErrors, false);
  Section(out, "shortcuts", r.shortcuts);
  Section(out, "services", r.services);
  Section(out, "environment", r.environment);
  Section(out, "installed-programs entry", r.installedPrograms);
  if (!r.engineCacheFiles.empty()) Section(out, "engine cache " + r.engineCache, r.engineCacheFiles);
  Section(out, "uninstall log", r.uninstallLog);
  Section(out, "changes", r.changes);
  Section(out, "waiting for the restart", r.pendingAtRestart);
  out += "\ntrace:\n";
  for (const auto& t : r.trace) out += "  " + t + "\n";
  return out;
}

std::string CycleText(const Options& o, const CycleReport& c) {
  std::string out = "install:\n" + ReportText(o, c.install);
  // Without an installed-programs entry nothing was removed, so only the residue follows.
  out += "\nremoval (" + (c.removed ? c.uninstallCommand : std::string("no installed-programs entry")) + "):\n";
  if (c.removed) {
    out += "exit code: " + std::to_string(c.removal.exitCode) + "\n";
    if (c.removal.wizard)
      out += "\nwizard (" + std::to_string(c.removal.wizardPath.size()) + " windows):\n" + WizardText(c.removal.wizardPath);
    Section(out, "runtime errors", c.removal.runtimeErrors, false);
    Section(out, "changes", c.removal.changes);
  }
  Section(out, "residue after the removal and a restart", c.residue);
  return out;
}

std::string ReportJson(const Options& o, const Report& r) { return "{\n" + JsonHead(o) + JsonMembers(r, "  ") + "\n}\n"; }

// Install and removal sit four spaces in; the removal object is written even when nothing was
// removed.
std::string CycleJson(const Options& o, const CycleReport& c) {
  return "{\n" + JsonHead(o) + "  \"install\": {\n" + JsonMembers(c.install, "    ") + "\n  },\n  \"removed\": " +
         (c.removed ? "true" : "false") + ",\n  \"uninstallCommand\": " + JsonString(c.uninstallCommand) +
         ",\n  \"removal\": {\n" + JsonMembers(c.removal, "    ") + "\n  },\n  \"residue\": " +
         JsonList(c.residue, "  ") + "\n}\n";
}

}  // namespace qv::sandbox
