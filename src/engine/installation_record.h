#pragma once
// What makes a product installed on the machine, written after a successful install and
// taken away by a successful uninstall: the engine cache folder (a copy of the setup that
// maintenance runs from, the saved data, property list and pin records, the uninstall
// log), the installed-programs entry and the cache registration, and "instance.dat". At
// the end of every run the cache folder is finished (hidden, compressed, saved data
// brought up to date).
#include <string>

#include "script/engine_context.h"
#include "script/run_state.h"

namespace qv::engine {

class InstallEngine;
class NativeRunner;
class ProductBootstrap;

inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class InstallationRecord {
 public:
  InstallationRecord(script::EngineContext& engine, ProductBootstrap& product, NativeRunner& native);

  // The engine cache folder of this build for ALLUSERS, with backslash.
  std::string CacheFolder();

  // After a successful install or advertise, with the lists `install` kept. `native` when
  // the native engine made the changes: the pin pass runs and the uninstall log is
  // written into the cache folder.
  void Record(script::RunState& run, InstallEngine& install, bool native);
  // After a successful uninstall: the cache folder goes (unless the saved data is to be
  // kept, or a native modify keeps it), the uninstall logs stay, the registration goes.
  void Remove(script::RunState& run, bool native);

  // The end of the run: an unused web cache emptied, the cache folder hidden and
  // compressed as asked, its saved data written (after an install) or refreshed.
  void FinishCache(script::RunState& run);

  bool Installed() const { return installed_; }
  bool Removed() const { return removed_; }

 private:
  void CopyIntoCache(const std::string& cache);
  // The saved data's data folder line: the short form of DATADIR.
  std::string DataFolderLine();
  void WriteRegistration(const std::string& cache);
  void DeleteRegistration();
  // Empties and removes the cache folder; a folder that stays is moved aside and left
  // for the next restart to delete.
  void RemoveCacheFolder(const std::string& cache);

  script::EngineContext& e_;
  ProductBootstrap& product_;
  NativeRunner& native_;
  bool installed_ = false;
  bool removed_ = false;
};

// The first and second number of a version text ("3.1" gives 3 and 1, "7" gives 7 and 0).
void VersionNumbers(const std::string& version, uint32_t& major, uint32_t& minor);

}  // namespace qv::engine
