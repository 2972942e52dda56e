// The marks a run leaves on the machine while it runs, and those an earlier run left for
// it: the single-instance marker, the resume entries of a restart, the folder of a cache
// override.
#include "common/text.h"
#include "common/win_path.h"
#include "engine/change_handlers.h"
#include "engine/product_bootstrap.h"
#include "script/variable_store.h"

namespace qv::engine {

// A setup marked single-instance does not run while another run of the same build holds
// its marker file in the temporary folder.
bool ProductBootstrap::AnotherInstanceRuns(script::RunState& run) {
  if (!text::EqualsNoCase(e_.script.ExpandCompilerVariables("#SINGLEINSTANCE#"), "TRUE")) return false;
  auto& files = e_.platform.Files();
  const std::string marker = e_.startup.tempFolder + e_.script.Sections().revisionCode + ".zel";
  if (files.FileExists(marker)) return true;
  if (files.WriteWholeFile(marker, {}) == platform::kSuccess) run.singleInstanceMarker = marker;
  return false;
}

void ProductBootstrap::ExitStage(script::RunState& run) {
  if (run.singleInstanceMarker.empty()) return;
  e_.platform.Files().RemoveFile(run.singleInstanceMarker);
  run.singleInstanceMarker.clear();
}

void ProductBootstrap::RemoveResumeEntries() {
  const std::string name = handlers::ResumeValueName(e_.script.Sections().productCode);
  if (name.empty()) return;
  auto& reg = e_.platform.Reg();
  for (auto root : {platform::RegRoot::CurrentUser, platform::RegRoot::LocalMachine})
    for (const char* key : {handlers::kRunOnceKey, handlers::kRunKey}) reg.DeleteValue(root, key, name, platform::RegView::Default);
}

// A cache folder named by OVERRIDECACHE replaces the recorded cache location, once it is
// known to be usable.
void ProductBootstrap::ApplyCacheOverride(script::RunState& run, const std::string& wanted) {
  if (wanted.empty() || wanted == run.appliedCacheOverride) return;
  auto& files = e_.platform.Files();
  std::string folder = winpath::ExcludeTrailingBackslash(wanted);
  std::vector<std::string> created;
  for (std::string f = folder; !f.empty() && !files.FolderExists(f);) {
    created.push_back(f);
    std::string parent = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(f));
    if (parent == f || (parent.size() == 2 && parent[1] == ':')) break;
    f = parent;
  }
  bool ok = true;
  for (auto it = created.rbegin(); it != created.rend() && ok; ++it)
    ok = files.CreateFolder(*it) == platform::kSuccess;
  if (ok && files.FolderExists(folder)) {
    const std::string applied = winpath::IncludeTrailingBackslash(folder);
    e_.store.SetVariable("OVERRIDECACHE", applied, script::kOriginCommandLine);
    Bootstrap(run);
    run.appliedCacheOverride = applied;
  } else {
    e_.store.SetVariable("OVERRIDECACHE", "", "Failed Cache Override");
    run.appliedCacheOverride.clear();
  }
  // Only the test of the folder made these; they go again, deepest first, when empty.
  for (const auto& f : created) files.RemoveFolder(f);
}

}  // namespace qv::engine
