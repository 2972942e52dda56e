/*
 * Finds the setup's sources for a maintenance run. A folder holds them when it contains a file
 * named exactly as the product code. AcquireSources accepts the current DATADIR without asking
 * when it holds that file, when MAINTENANCE is not true, or when the media mode is 2. Otherwise
 * LocateSources shows a folder browser until the chosen folder, or its data sub-folder, holds the
 * marker; the folder found replaces DATADIR. A silent run, or a user who cancels, leaves LASTERROR
 * set and the result false.
 */
#include "engine/source_acquisition.h"

#include "common/text.h"
#include "common/win_path.h"
#include "script/variable_store.h"

namespace qv::engine {

namespace {

// An empty product code never matches, so without one no folder counts as holding the sources.
bool HoldsSources(platform::FileSystem& files, const std::string& folder, const std::string& productCode) {
  return !productCode.empty() && files.FileExists(winpath::IncludeTrailingBackslash(folder) + productCode);
}

}  // namespace

bool HoldsSourceMarker(platform::FileSystem& files, const std::string& folder, const std::string& productCode) {
  return HoldsSources(files, folder, productCode);
}

std::optional<std::string> LocateSources(script::EngineContext& engine, script::RunState& run) {
  auto& store = engine.store;
  auto& files = engine.platform.Files();
  const std::string productCode = store.Get("PRODUCTCODE");
  // A silent run skips the loop altogether. A folder without the marker simply brings the browser
  // up again, and only a cancel ends the loop.
  while (!run.silent) {
    script::DialogHost* dialogs = engine.slots.dialogs;
    // Without a dialog host the browser has no owner window (0), and the attention calls around it
    // are skipped.
    const uintptr_t owner = dialogs ? dialogs->ActiveWindow() : 0;
    if (dialogs) dialogs->Attention(true, false);
    const std::optional<std::string> chosen = engine.platform.ShellOps().BrowseForFolder(
        owner, "Please locate your original setup sources to continue operation", store.Get("EXEDIR"));
    if (dialogs) dialogs->Attention(false, false);
    if (!chosen) break;
    // Choosing C:\Src tests C:\Src first and then C:\Src\data; the first match is returned with a
    // trailing backslash.
    for (const std::string& folder : {*chosen, winpath::IncludeTrailingBackslash(*chosen) + "data"})
      if (HoldsSources(files, folder, productCode)) return winpath::IncludeTrailingBackslash(folder);
  }
  return std::nullopt;
}

bool AcquireSources(script::EngineContext& engine, script::RunState& run) {
  auto& store = engine.store;
  auto& files = engine.platform.Files();
  // Each condition that needs no sources is tested before anything is shown, so an ordinary run
  // never sees the browser.
  if (HoldsSources(files, store.Get("DATADIR"), store.Get("PRODUCTCODE")) || !script::IsTrue(store.Get("MAINTENANCE")) ||
      engine.script.Sections().mediaMode == 2)
    return true;
  if (std::optional<std::string> found = LocateSources(engine, run)) {
    store.SetVariable("DATADIR", *found, "Native Engine Source Acquisition");
    return true;
  }
  store.SetVariable("LASTERROR", kSourcesNotFound, "Native Engine Source Acquisition");
  return false;
}

}  // namespace qv::engine
