/*
 * Queues the changes a run makes as entries and stores them in four parallel files, one line per
 * entry in each: kind name, data as comma text, weight and platform. The Log methods queue entries
 * unless NATIVE_LOGGING is FALSE, and TakeBack drops queued ones again. Flush creates the base
 * folder, clears a retired log, appends the queue and empties it; Read turns the four files back
 * into entries for a replay. BasePath and InstalledNatively decide where the log lives and whether
 * the registered cache folder belongs to this build.
 */
#include "engine/uninstall_log.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "common/comma_text.h"
#include "common/engine_error.h"
#include "common/text.h"
#include "common/win_path.h"
#include "engine/native_changes.h"
#include "engine/product_bootstrap.h"
#include "engine/reverse_actions.h"
#include "services/registry_access.h"

namespace qv::engine {
namespace {

// For example, "A\B\C" gives "A\B". A key without a backslash is its own parent, which is what
// stops the callers' upward walks.
std::string ParentKey(const std::string& key) {
  size_t slash = key.rfind('\\');
  return slash == std::string::npos ? key : key.substr(0, slash);
}

// An unsigned 64-bit decimal; anything else weighs nothing.
uint64_t ParseWeight(std::string_view digits) {
  // More than 20 digits cannot fit in 64 bits; a non-digit, or a value that wraps, also gives 0.
  digits = text::Trim(digits);
  if (digits.empty() || digits.size() > 20) return 0;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    const uint64_t next = value * 10 + uint64_t(c - '0');
    // For example, "18446744073709551616" wraps to 0 on its last digit, and 0 / 10 no longer
    // equals the previous value.
    if (next / 10 != value) return 0;
    value = next;
  }
  return value;
}

}  // namespace

UninstallLog::UninstallLog(platform::Platform& machine, script::VariableStore& store, CacheBase cacheBase)
    : machine_(machine), store_(store), cacheBase_(std::move(cacheBase)) {}

namespace {
bool LoggingOff(script::VariableStore& store) { return text::EqualsNoCase(store.Get("NATIVE_LOGGING"), "FALSE"); }
}  // namespace

// Must be called before the write itself, while the keys that the write will create are still
// missing.
void UninstallLog::LogRegistry(NativeSteps& steps, platform::RegRoot root, const std::string& key,
                               const std::string& valueName) {
  if (LoggingOff(store_)) return;
  const uint64_t perKey = reverse::kDeleteRegistry.weight;
  LogEntry entry{std::string(reverse::kDeleteRegistry.name),
                 {RootHandleValue(root), key, valueName},
                 perKey,
                 steps.TargetPlatform(),
                 &reverse::kDeleteRegistry};
  // The keys the write will create, deepest first, so that the replay removes them again.
  const platform::RegView view = steps.RegistryView();
  services::RegistryAccess reg(machine_.Reg(), view);
  std::string k = winpath::ExcludeTrailingBackslash(key);
  // For SOFTWARE\A\B\C with only SOFTWARE present, the loop adds three key paths and the weight
  // grows to four times the per-key weight.
  while (!k.empty() && !reg.KeyExists(root, k)) {
    entry.data.push_back(k);
    entry.weight += perKey;
    std::string parent = ParentKey(k);
    if (parent == k) break;
    k = std::move(parent);
  }
  pending_.push_back(std::move(entry));
}

void UninstallLog::LogFolder(NativeSteps& steps, const std::string& folder) {
  if (LoggingOff(store_)) return;
  LogEntry entry{std::string(reverse::kDeleteFolder.name), {}, 0, steps.TargetPlatform(), &reverse::kDeleteFolder};
  std::string f = winpath::ExcludeTrailingBackslash(folder);
  // A folder that already exists adds nothing, and then no entry is queued at all.
  while (!f.empty() && !machine_.Files().FolderExists(f)) {
    entry.data.push_back(f);
    entry.weight += reverse::kDeleteFolder.weight;
    std::string parent = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(f));
    if (parent == f) break;
    f = std::move(parent);
  }
  if (!entry.data.empty()) pending_.push_back(std::move(entry));
}

void UninstallLog::Log(NativeSteps& steps, const LogEntryKind& kind, const std::string& data) {
  if (LoggingOff(store_)) return;
  // A list arrives as its comma text and is kept as the single item of the data.
  pending_.push_back(LogEntry{std::string(kind.name), {data}, kind.weight, steps.TargetPlatform(), &kind});
}

// Drops the most recent entry, whatever its kind.
void UninstallLog::TakeBack() {
  if (LoggingOff(store_) || pending_.empty()) return;
  pending_.pop_back();
}

void UninstallLog::TakeBack(const LogEntryKind& kind, const std::string& data) {
  if (LoggingOff(store_)) return;
  // The search runs from the newest entry and erases only the first match. std::next(it).base() is
  // the forward iterator to that same element.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
    if (it->known == &kind && it->data.size() == 1 && it->data[0] == data) {
      pending_.erase(std::next(it).base());
      return;
    }
}

// The configured NATIVE_LOGGING path is used only when it is usable and all its log files already
// exist. Otherwise, with a cache base of C:\Cache\, revision R and product P, the path is
// C:\Cache\R\P.
std::string UninstallLog::BasePath() {
  const std::string configured = store_.Get("NATIVE_LOGGING");
  if (!configured.empty() && !text::EqualsNoCase(configured, "FALSE") && UsableLogBase(machine_.Files(), configured) &&
      LogsExist(configured))
    return configured;
  const std::string productCode = store_.Get("PRODUCTCODE");
  if (!cacheBase_) return winpath::IncludeTrailingBackslash(store_.Get("ENGINECACHE")) + productCode;
  const std::string base = cacheBase_(script::IsTrue(store_.Get("ALLUSERS")));
  return winpath::IncludeTrailingBackslash(base) + store_.Get("REVISIONCODE") + "\\" + productCode;
}

bool UninstallLog::LogsExist(const std::string& base) {
  for (const char* extension : kLogFileExtensions)
    if (!machine_.Files().FileExists(base + extension)) return false;
  return true;
}

// Returns the outermost folder this call created, or an empty string when none was created or
// nothing was queued.
std::string UninstallLog::Flush(const std::string& base) {
  if (pending_.empty()) return {};
  auto& files = machine_.Files();
  // The folder is made level by level; the outermost one made is the one to remove again.
  std::string created;
  const std::string folder = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(base));
  if (!files.FolderExists(folder)) {
    std::string f = folder;
    // For C:\Cache\R\P with C:\Cache missing, the walk ends with created set to C:\Cache.
    while (!f.empty() && !files.FolderExists(f)) {
      created = f;
      std::string parent = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(f));
      if (parent == f) break;
      f = std::move(parent);
    }
    if (platform::ErrorCode e = files.CreateFolderTree(folder))
      throw EngineError("The uninstall log folder " + folder + " cannot be created: " + machine_.ErrorText(e));
  }
  // Log files that no registration names are what a removed installation left (an
  // uninstall keeps its logs): their entries were replayed then, and appending to them
  // would make the next uninstall undo those changes a second time.
  const bool first = std::find_if(flushed_.begin(), flushed_.end(), [&](const std::string& b) {
                      return text::EqualsNoCase(b, base);
                    }) == flushed_.end();
  if (first && RetiredLog(base))
    for (const char* extension : kLogFileExtensions) files.RemoveFile(base + extension);
  if (first) flushed_.push_back(base);
  // Each slot in lines feeds the extension with the same index, so all four files gain exactly one
  // line per entry.
  std::array<std::string, 4> lines;
  for (const LogEntry& entry : pending_) {
    lines[0] += entry.kind + "\r\n";
    lines[1] += text::ToCommaText(entry.data) + "\r\n";
    lines[2] += std::to_string(entry.weight) + "\r\n";
    lines[3] += entry.platform + "\r\n";
  }
  for (size_t n = 0; n < kLogFileExtensions.size(); ++n)
    if (platform::ErrorCode e = files.AppendToFile(base + kLogFileExtensions[n], lines[n]))
      throw EngineError("The uninstall log " + base + kLogFileExtensions[n] +
                        " cannot be written: " + machine_.ErrorText(e));
  pending_.clear();
  return created;
}

std::vector<LogEntry> UninstallLog::Read(const std::string& base) {
  std::array<std::vector<std::string>, 4> columns;
  for (size_t n = 0; n < kLogFileExtensions.size(); ++n) {
    std::string bytes;
    const std::string path = base + kLogFileExtensions[n];
    if (platform::ErrorCode e = machine_.Files().ReadWholeFile(path, bytes))
      throw EngineError("The uninstall log " + path + " cannot be read: " + machine_.ErrorText(e));
    columns[n] = text::SplitLines(bytes);
  }
  // Entries are whole only in all four files: lines out of step would undo the wrong
  // change, so such a log is refused rather than replayed.
  for (const auto& column : columns)
    if (column.size() != columns[0].size())
      throw EngineError("The uninstall log " + base + " is damaged: its files hold different numbers of lines");
  std::vector<LogEntry> entries(columns[0].size());
  for (size_t i = 0; i < entries.size(); ++i) {
    LogEntry& e = entries[i];
    e.kind = columns[0][i];
    e.known = FindLogEntryKind(e.kind);
    // Kinds marked nestedData, and only those, are split as nested comma text. Unknown kinds leave
    // known null and are split plainly.
    e.data = e.known && e.known->nestedData ? text::FromNestedCommaText(columns[1][i]) : text::FromCommaText(columns[1][i]);
    e.weight = ParseWeight(columns[2][i]);
    // An empty platform column reads as Win32.
    e.platform = columns[3][i].empty() ? "Win32" : columns[3][i];
  }
  return entries;
}

bool UninstallLog::RetiredLog(const std::string& base) {
  // Only this build's own cache folder: a log kept elsewhere is the author's to manage.
  const std::string folder = winpath::ExtractFilePath(base);
  if (!text::EqualsNoCase(winpath::ExtractFileName(winpath::ExcludeTrailingBackslash(folder)),
                          store_.Get("REVISIONCODE")) ||
      !LogsExist(base))
    return false;
  // Any registration pointing at this folder means the log is live, so it is not retired.
  for (const std::string& registered : RegisteredCacheFolders(machine_, store_.Get("PRODUCTCODE")))
    if (text::EqualsNoCase(winpath::IncludeTrailingBackslash(registered), folder)) return false;
  return true;
}

// Requires the logs at BasePath, plus a first registered cache folder whose last name equals this
// build's REVISIONCODE.
bool UninstallLog::InstalledNatively() {
  if (!LogsExist(BasePath())) return false;
  const std::vector<std::string> registered = RegisteredCacheFolders(machine_, store_.Get("PRODUCTCODE"));
  return !registered.empty() &&
         text::EqualsNoCase(winpath::ExtractFileName(winpath::ExcludeTrailingBackslash(registered.front())),
                            store_.Get("REVISIONCODE"));
}

}  // namespace qv::engine
