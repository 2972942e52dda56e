/*
 * Implements the install engine's run state: property bookkeeping for Windows Installer mode,
 * reading and writing the ".par" and ".lnk" files, the traced pin pass, and rollback of an aborted
 * native run. Each property set during a run goes to two lists at once: the run list used for the
 * package and the flat saved list that SaveSavedProperties writes. The loaders replace their lists
 * only after the file has been read successfully.
 */
#include "engine/install_engine.h"

#include "common/engine_error.h"
#include "common/text.h"
#include "engine/change_queue.h"
#include "services/trace_log.h"

namespace qv::engine {

InstallEngine::InstallEngine(script::EngineContext& engine, NativeRunner& runner, InstallationRecord* record)
    : e_(engine), runner_(runner), record_(record), log_(engine.platform.Files()) {}

void InstallEngine::PrepareRun(script::RunState& run) {
  (void)run;
  // Every component of the package is off unless its command is met.
  const script::Script& script = e_.script;
  for (size_t line = 0; line < script.LineCount(); ++line) {
    // Lines whose header id comes back empty are skipped; every other header gets an "A"-prefixed
    // property set to FALSE.
    const std::string header = script.GetHeaderId(line, false, true);
    if (!header.empty()) SetInstallerProperty("A" + header, "FALSE");
  }
}

void InstallEngine::SetInstallerProperty(const std::string& name, const std::string& value) {
  // CR LF is replaced before storing, so a value stays on one line of the saved file; "a\r\nb" is
  // stored as "a$NEWLINE$b" in both lists.
  const std::string stored = text::ReplaceAll(value, "\r\n", "$NEWLINE$");
  runProperties_.names.push_back(name);
  runProperties_.values.push_back(stored);
  // The saved list alternates name and value lines, the same layout LoadSavedProperties reads
  // back.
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

bool InstallEngine::LoadPinRecords(const std::string& path) {
  std::string bytes;
  auto& files = e_.platform.Files();
  if (!files.FileExists(path) || files.ReadWholeFile(path, bytes) != platform::kSuccess) return false;
  loadedPinRecords_.clear();
  for (const std::string& line : text::SplitLines(bytes))
    if (std::optional<services::PinRecord> record = services::ParsePinRecord(line))
      loadedPinRecords_.push_back(std::move(*record));
  return true;
}

void InstallEngine::PinPass(bool pin, const std::vector<services::PinRecord>& records) {
  // With no records and no application ids there is nothing to do, so no trace lines are written
  // either.
  if (records.empty() && shortcutAppIds_.empty()) return;
  auto& trace = e_.trace;
  const std::string element = pin ? "PIN" : "UNPIN";
  trace.TraceLine("      <NATIVE " + element + ">");
  auto verb = [&trace](const std::string& name, size_t position, size_t count) {
    trace.TraceLine("          < " + name + " " + std::to_string(position) + "/" + std::to_string(count) + " >");
  };
  const auto results = services::RunPinPass(e_.platform, shortcutAppIds_, records,
                                            pin ? services::PinPass::kPin : services::PinPass::kUnpin, verb);
  for (const auto& r : results) trace.TraceLine("        < " + r.record + " " + r.status + " >");
  trace.TraceLine("      </NATIVE " + element + ">");
}

namespace {

// One line a list item, each ended by CR LF.
std::string LinesText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace

bool InstallEngine::SaveSavedProperties(const std::string& path) {
  return e_.platform.Files().WriteWholeFile(path, LinesText(savedProperties_)) == platform::kSuccess;
}

bool InstallEngine::SavePinRecords(const std::string& path) {
  std::vector<std::string> lines;
  for (const services::PinRecord& record : pinRecords_) lines.push_back(record.Line());
  return e_.platform.Files().WriteWholeFile(path, LinesText(lines)) == platform::kSuccess;
}

void InstallEngine::RollBackAbortedRun(script::CommandContext& c) {
  // Only a run whose NATIVE_ENGINE variable equals TRUE, compared case-insensitively, requests a
  // rollback.
  if (text::EqualsNoCase(c.Store().Get("NATIVE_ENGINE"), "TRUE")) RequestRollback(c);
}

}  // namespace qv::engine
