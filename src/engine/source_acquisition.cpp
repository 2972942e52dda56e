#include "engine/source_acquisition.h"

#include "common/text.h"
#include "common/win_path.h"
#include "script/variable_store.h"

namespace qv::engine {

namespace {

bool HoldsSources(platform::FileSystem& files, const std::string& folder, const std::string& productCode) {
  return !productCode.empty() && files.FileExists(winpath::IncludeTrailingBackslash(folder) + productCode);
}

}  // namespace

bool AcquireSources(script::EngineContext& engine, script::RunState& run) {
  auto& store = engine.store;
  auto& files = engine.platform.Files();
  const std::string productCode = store.Get("PRODUCTCODE");
  if (HoldsSources(files, store.Get("DATADIR"), productCode) || !script::IsTrue(store.Get("MAINTENANCE")) ||
      engine.script.Sections().mediaMode == 2)
    return true;
  while (!run.silent) {
    script::DialogHost* dialogs = engine.slots.dialogs;
    const uintptr_t owner = dialogs ? dialogs->ActiveWindow() : 0;
    if (dialogs) dialogs->Attention(true, false);
    const std::optional<std::string> chosen = engine.platform.ShellOps().BrowseForFolder(
        owner, "Please locate your original setup sources to continue operation", store.Get("EXEDIR"));
    if (dialogs) dialogs->Attention(false, false);
    if (!chosen) break;
    for (const std::string& folder : {*chosen, winpath::IncludeTrailingBackslash(*chosen) + "data"}) {
      if (!HoldsSources(files, folder, productCode)) continue;
      store.SetVariable("DATADIR", winpath::IncludeTrailingBackslash(folder), "Native Engine Source Acquisition");
      return true;
    }
  }
  store.SetVariable("LASTERROR", "Original setup sources required to complete operation, sources not found",
                    "Native Engine Source Acquisition");
  return false;
}

}  // namespace qv::engine
