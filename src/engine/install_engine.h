#pragma once
// The install engine's state for one run, reached through the change engine slot: the
// Windows Installer mode lists (run and saved properties, shortcut and file type texts),
// and the native mode ones (the change spool, the shortcuts' application ids and pin
// records). Nothing is removed from them during the run.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/change_spool.h"
#include "engine/native_changes.h"
#include "engine/native_runner.h"
#include "script/engine_context.h"
#include "script/run_state.h"
#include "script/slots/change_engine.h"
#include "services/pin_sync.h"

namespace qv::engine {

class InstallationRecord;

// Installer properties in the order they were set: names and values side by side.
struct PropertyList {
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// A shortcut's texts in the package, which Apply Changes puts there in the chosen
// language.
struct ShortcutText {
  std::string property;     // "P" + header + "_1"
  std::string fileName;     // the Installer's short|long name: "Readme~1|Readme File"
  std::string description;  // localized and expanded
  bool operator==(const ShortcutText&) const = default;
};

// An advertised file type's texts, likewise.
struct FileTypeText {
  std::string written;      // parameter 1 as the script holds it
  std::string name;         // parameter 1 expanded
  std::string description;  // parameter 3 expanded
  bool operator==(const FileTypeText&) const = default;
};

class InstallEngine final : public script::ChangeEngine {
 public:
  // `record`: what makes a product installed; null for a run that keeps no installation
  // (its uninstall log still goes into the engine cache folder).
  InstallEngine(script::EngineContext& engine, NativeRunner& runner, InstallationRecord* record = nullptr);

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
  std::vector<ShortcutText>& ShortcutTexts() { return shortcutTexts_; }
  std::vector<FileTypeText>& FileTypeTexts() { return fileTypeTexts_; }
  // Transform Instance made this run a new instance of the product.
  bool newInstance = false;

  // ---- native mode
  ChangeSpool& Spool() { return spool_; }
  const ChangeSpool& Spool() const { return spool_; }
  // The shortcuts' application user model ids (Windows 7 and later).
  std::vector<services::ShortcutAppId>& ShortcutAppIds() { return shortcutAppIds_; }
  // The shortcuts this run marked for pinning.
  std::vector<services::PinRecord>& PinRecords() { return pinRecords_; }
  // The pin records of the installed product (its ".lnk" file), which the unpin pass
  // takes back before the engine changes anything.
  std::vector<services::PinRecord>& LoadedPinRecords() { return loadedPinRecords_; }
  // Reads a ".lnk" file into the loaded list, replacing it (a line that is no record is
  // passed over); false when there is none.
  bool LoadPinRecords(const std::string& path);
  // Writes this run's records as an installation's ".lnk" file.
  bool SavePinRecords(const std::string& path);
  // The pin pass over a list of records, traced: pin (true) or unpin them, after giving
  // the shortcuts of ShortcutAppIds() their application ids. Runs on the main thread.
  void PinPass(bool pin, const std::vector<services::PinRecord>& records);

  NativeRunner& Runner() { return runner_; }
  // Writes and removes the installation's record (cache folder and registration); null
  // for a run that keeps none.
  InstallationRecord* Record() { return record_; }
  // The folder of the installed setup's cached executable, found by Apply Changes.
  std::string previousEngineFolder;

 private:
  script::EngineContext& e_;
  NativeRunner& runner_;
  InstallationRecord* record_;
  NativeChanges log_;
  PropertyList runProperties_;
  std::vector<std::string> savedProperties_;
  std::vector<ShortcutText> shortcutTexts_;
  std::vector<FileTypeText> fileTypeTexts_;
  ChangeSpool spool_;
  std::vector<services::ShortcutAppId> shortcutAppIds_;
  std::vector<services::PinRecord> pinRecords_;
  std::vector<services::PinRecord> loadedPinRecords_;
};

}  // namespace qv::engine
