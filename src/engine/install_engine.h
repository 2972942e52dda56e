#pragma once
// The install engine's state for one run, reached through the change engine slot: the
// Windows Installer mode lists (run and saved properties, shortcut and file type texts),
// and the native mode ones (the change spool, the shortcuts' application ids and pin
// records). Nothing is removed from them during the run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/change_spool.h"
#include "engine/native_changes.h"
#include "engine/native_runner.h"
#include "script/engine_context.h"
#include "script/run_state.h"
#include "script/slots/change_engine.h"

namespace qv::engine {

class InstallationRecord;

// Installer properties in the order they were set: names and values side by side.
struct PropertyList {
  std::vector<std::string> names;
  std::vector<std::string> values;
};

class InstallEngine final : public script::ChangeEngine {
 public:
  InstallEngine(script::EngineContext& engine, NativeRunner& runner);

  std::string SwitchNativeLog(const std::string& value) override { return log_.SwitchNativeLog(value); }
  // Loads the saved property list of an installed product's engine cache folder, then
  // switches every Installer component off.
  void PrepareRun(script::RunState& run) override;
  void RollBackAbortedRun(script::CommandContext& c) override;

  // ---- Windows Installer mode
  // Appends to the run list (CR LF kept as "$NEWLINE$") and to the saved list.
  void SetInstallerProperty(const std::string& name, const std::string& value);
  const PropertyList& RunProperties() const { return runProperties_; }
  // Two lines per property: name, value.
  const std::vector<std::string>& SavedProperties() const { return savedProperties_; }
  // Reads a ".par" file (name and value lines) into the saved list, replacing it; false
  // when the file cannot be read.
  bool LoadSavedProperties(const std::string& path);
  void ClearSavedProperties() { savedProperties_.clear(); }
  // The ".par" file of an installation.
  bool SaveSavedProperties(const std::string& path);
  // Triples: "P" + header + "_1", the Installer's short|long name text, the description.
  std::vector<std::string>& ShortcutTexts() { return shortcutTexts_; }
  // Triples: parameter 1 as written, parameter 1 and parameter 3 expanded.
  std::vector<std::string>& FileTypeTexts() { return fileTypeTexts_; }
  // Transform Instance made this run a new instance of the product.
  bool newInstance = false;

  // ---- native mode
  ChangeSpool& Spool() { return spool_; }
  const ChangeSpool& Spool() const { return spool_; }
  // Pairs: shortcut file, application user model id.
  std::vector<std::string>& ShortcutAppIds() { return shortcutAppIds_; }
  // Lines: shortcut file "|" pin flags "|" target.
  std::vector<std::string>& PinRecords() { return pinRecords_; }
  // The pin records of the installed product (its ".lnk" file), which the unpin pass
  // takes back before the engine changes anything.
  std::vector<std::string>& LoadedPinRecords() { return loadedPinRecords_; }
  // Reads a ".lnk" file into the loaded list, replacing it; false when there is none.
  bool LoadPinRecords(const std::string& path);
  // Writes this run's records as an installation's ".lnk" file.
  bool SavePinRecords(const std::string& path);
  NativeRunner& Runner() { return runner_; }

  // ---- hooks of the parts that come later, each passing until it is filled
  // The setup's sources are reachable for an install command carried out at once.
  std::function<bool(script::RunState& run, size_t line)> sourcesReachable;
  // Fetches the web media block of a line in media mode 2; the error message when it
  // failed, else empty.
  std::function<std::string(script::RunState& run, size_t line)> fetchWebMedia;
  // This setup's own native installation exists (its uninstall logs and registration).
  std::function<bool()> installedNatively;
  // The pin synchronisation over a list of pin records: pin (true) or unpin them, after
  // giving the shortcuts of ShortcutAppIds() their application ids.
  std::function<void(bool pin, const std::vector<std::string>& records)> pinPass;
  // Writes and removes the installation's record (cache folder and registration).
  InstallationRecord* record = nullptr;
  // The folder of the installed setup's cached executable, found by Apply Changes.
  std::string previousEngineFolder;

 private:
  script::EngineContext& e_;
  NativeRunner& runner_;
  NativeChanges log_;
  PropertyList runProperties_;
  std::vector<std::string> savedProperties_;
  std::vector<std::string> shortcutTexts_;
  std::vector<std::string> fileTypeTexts_;
  ChangeSpool spool_;
  std::vector<std::string> shortcutAppIds_;
  std::vector<std::string> pinRecords_;
  std::vector<std::string> loadedPinRecords_;
};

}  // namespace qv::engine
