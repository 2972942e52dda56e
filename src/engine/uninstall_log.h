#pragma once
// The uninstall log: for every reversible change the native engine made, the action that
// undoes it, kept in four parallel line files that share one base path (entry kind, data
// as comma text, progress weight, target platform). Rollback and uninstall replay it from
// the newest entry to the oldest. Entries are collected in memory and written by a flush.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/native_steps.h"
#include "platform/platform.h"
#include "script/variable_store.h"

namespace qv::engine {

struct LogEntryKind;

struct LogEntry {
  std::string kind;                // the reverse action ("Delete Registry", "Delete File", ...)
  std::vector<std::string> data;   // its fields
  uint64_t weight = 0;
  std::string platform = "Win32";  // target platform when logged
  // The kind as this engine knows it, found once when logged or read; null for a name
  // it does not know, which the replay passes over.
  const LogEntryKind* known = nullptr;
};

class UninstallLog {
 public:
  // The engine cache base for an all-users flag (ProductBootstrap::EngineCacheBase).
  using CacheBase = std::function<std::string(bool allUsers)>;
  // Without a cache base the log lies in ENGINECACHE, which the per-line refresh keeps
  // at the cache base of ALLUSERS plus the revision code.
  UninstallLog(platform::Platform& machine, script::VariableStore& store, CacheBase cacheBase = {});

  // Logging, on the native engine's worker, before the change is made. Nothing is kept
  // while NATIVE_LOGGING is "FALSE". Existence checks use the steps' registry view.
  void LogRegistry(NativeSteps& steps, platform::RegRoot root, const std::string& key, const std::string& valueName);
  // No entry when the folder exists already.
  void LogFolder(NativeSteps& steps, const std::string& folder);
  // The other entries: a file, service or assembly name, or (for the kinds whose data is
  // a list) the comma text of the list.
  void Log(NativeSteps& steps, const LogEntryKind& kind, const std::string& data);
  // The change did not happen: its entry goes.
  void TakeBack();
  // Takes back the latest entry that Log made of this kind and data, wherever it lies
  // among the entries not written yet (later changes may have logged theirs since).
  void TakeBack(const LogEntryKind& kind, const std::string& data);
  const std::vector<LogEntry>& Pending() const { return pending_; }

  // B: NATIVE_LOGGING when it names the base of an existing log, else the engine cache
  // folder's log named after the product code.
  std::string BasePath();
  bool LogsExist(const std::string& base);
  // Appends the pending entries to the four files and clears them. Returns the folder it
  // had to create (empty when it created none), so that the caller can remove it again.
  std::string Flush(const std::string& base);
  // The four files whole, oldest entry first; throws EngineError when one is missing.
  std::vector<LogEntry> Read(const std::string& base);

  // Replays the log from the last entry to the first: an uninstall the whole log (its
  // files, after a flush), a rollback this run's entries not yet written (and it ignores
  // a stop request). True when every entry was done.
  bool Replay(NativeSteps& steps, bool uninstall);

  // The four files exist at the current base and the installation's registration names
  // this build's revision code.
  bool InstalledNatively();

 private:
  // The log files at `base` lie in this build's cache folder, but no registration names
  // that folder.
  bool RetiredLog(const std::string& base);
  bool ReplayEntries(NativeSteps& steps, const std::vector<LogEntry>& entries, bool uninstall);

  platform::Platform& machine_;
  script::VariableStore& store_;
  CacheBase cacheBase_;
  std::vector<LogEntry> pending_;
  // The bases this run has written to: what it wrote there itself is never retired.
  std::vector<std::string> flushed_;
};

// Deleting a file that may be in use: attributes to normal and delete; when it stays, it
// is renamed to path + "." + n (the first free n) and that name is deleted at the next
// restart; when even the rename fails it is locked.
enum class FileRelease { Gone, RenamedAside, Locked };
FileRelease ReleaseFile(platform::Platform& machine, const std::string& path);

}  // namespace qv::engine
