#pragma once
// The installation's state on the machine, which the install engine knows: what a first
// installation proposes, the bootstrap that tells first install from maintenance and
// upgrade, where the engine cache lies, and the run's marks on the machine (the
// single-instance marker, the resume entries of a restart).
#include <string>

namespace qv::script {

struct RunState;

class ProductState {
 public:
  virtual ~ProductState() = default;
  // The folder a first installation proposes (TARGETDIR) and the all-users answer
  // (ALLUSERS), for the variables set before the bootstrap.
  virtual std::string ProductFolder() = 0;
  virtual bool AllUsers() = 0;
  // Sets PRODUCTCODE ... NEWINSTANCE and loads what an installed product saved.
  virtual void Bootstrap(RunState& run) = 0;
  // A patch build (a ".msp" beside the setup) takes over the saved data, pin records and
  // property list of the installed product it patches.
  virtual void TakeOverPatchedProduct(RunState& run) = 0;
  // True when another run of the same build holds the single-instance marker; otherwise
  // this run takes the marker (when the setup asks for a single instance).
  virtual bool AnotherInstanceRuns(RunState& run) = 0;
  // A restart scheduled by an earlier run registered the setup to resume; this run is
  // that resumption (or replaces it), so the entries go.
  virtual void RemoveResumeEntries() = 0;
  // A new OVERRIDECACHE value, applied when its folder can be made (the bootstrap runs
  // again), else the variable is emptied.
  virtual void ApplyCacheOverride(RunState& run, const std::string& wanted) = 0;
  // The values of ENGINECACHE and UNINSTALLLINK for the current ALLUSERS and cache
  // override, which the interpreter sets before every line.
  virtual void CacheLocation(RunState& run, bool allUsers, const std::string& overrideCache, std::string& engineCache,
                             std::string& uninstallLink) = 0;
  // The run's exit stage: the marks this run made go.
  virtual void ExitStage(RunState& run) = 0;
};

}  // namespace qv::script
