#include "engine/install_engine.h"

#include "common/engine_error.h"
#include "common/text.h"
#include "engine/change_queue.h"

namespace qv::engine {

InstallEngine::InstallEngine(script::EngineContext& engine, NativeRunner& runner)
    : e_(engine), runner_(runner), log_(engine.platform.Files()) {}

void InstallEngine::PrepareRun(script::RunState& run) {
  (void)run;
  // An installed product keeps the properties of its installation; a first one starts
  // without any.
  savedProperties_.clear();
  if (script::IsTrue(e_.store.Get("MAINTENANCE"))) {
    const std::string cache = e_.store.Get("ENGINECACHE");
    if (!cache.empty()) LoadSavedProperties(cache + e_.startup.exeBaseName + ".par");
  }
  // Every component of the package is off unless its command is met.
  const script::Script& script = e_.script;
  for (size_t line = 0; line < script.LineCount(); ++line) {
    const std::string header = script.GetHeaderId(line, false, true);
    if (!header.empty()) SetInstallerProperty("A" + header, "FALSE");
  }
}

void InstallEngine::SetInstallerProperty(const std::string& name, const std::string& value) {
  const std::string stored = text::ReplaceAll(value, "\r\n", "$NEWLINE$");
  runProperties_.names.push_back(name);
  runProperties_.values.push_back(stored);
  savedProperties_.push_back(name);
  savedProperties_.push_back(stored);
}

bool InstallEngine::LoadSavedProperties(const std::string& path) {
  std::string bytes;
  if (!e_.platform.Files().FileExists(path)) return false;
  if (e_.platform.Files().ReadWholeFile(path, bytes) != platform::kSuccess) return false;
  std::vector<std::string> lines = text::SplitLines(bytes);
  // A file written with a final line break has no name after its last value.
  if (lines.size() % 2 == 1 && lines.back().empty()) lines.pop_back();
  savedProperties_ = std::move(lines);
  return true;
}

void InstallEngine::RollBackAbortedRun(script::CommandContext& c) {
  if (text::EqualsNoCase(c.Store().Get("NATIVE_ENGINE"), "TRUE")) RequestRollback(c);
}

}  // namespace qv::engine
