// Rollback and uninstall: the log replayed from the newest entry to the oldest.
#include <utility>

#include "common/comma_text.h"
#include "common/win_path.h"
#include "engine/reverse_actions.h"
#include "engine/uninstall_log.h"

namespace qv::engine {
namespace {

constexpr const char* kOrigin = "Uninstall Log";

// What a replay changes for its run and puts back at its end, also after an exception:
// the progress maximum and NATIVE_PROGRESS, the target platform, and a log folder that
// only the replay's own flush made.
class ReplayFrame {
 public:
  ReplayFrame(NativeSteps& steps, const std::string& base, std::string createdFolder)
      : steps_(steps),
        base_(base),
        created_(std::move(createdFolder)),
        platform_(steps.TargetPlatform()),
        maximum_(steps.ProgressMaximum()),
        progress_(steps.Store().Get("NATIVE_PROGRESS")) {}
  ~ReplayFrame() {
    steps_.Store().SetVariable("NATIVE_PROGRESS", progress_, kOrigin);
    steps_.SetTargetPlatform(platform_);
    steps_.SetProgressMaximum(maximum_);
    if (!created_.empty()) RemoveCreatedFolder();
  }
  ReplayFrame(const ReplayFrame&) = delete;
  ReplayFrame& operator=(const ReplayFrame&) = delete;

 private:
  // The four files, then the folders the flush made, from the log's own up to the
  // outermost, as long as nothing else was put in them.
  void RemoveCreatedFolder() {
    auto& files = steps_.Machine().Files();
    for (const char* extension : kLogFileExtensions) files.RemoveFile(base_ + extension);
    std::string folder = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(base_));
    const std::string outermost = winpath::ExcludeTrailingBackslash(created_);
    for (;;) {
      if (files.RemoveFolder(folder) != platform::kSuccess) break;
      if (folder.size() <= outermost.size()) break;
      std::string parent = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(folder));
      if (parent == folder) break;
      folder = std::move(parent);
    }
  }

  NativeSteps& steps_;
  const std::string base_;
  const std::string created_;
  const std::string platform_;
  const uint64_t maximum_;
  const std::string progress_;
};

}  // namespace

bool UninstallLog::Replay(NativeSteps& steps, bool uninstall) {
  if (!uninstall) {
    // A rollback takes back what this run did: the entries it logged and has not written
    // yet. An installation that earlier runs logged into the same files stays; a failed
    // repair or upgrade must not remove the product it was repairing.
    std::vector<LogEntry> entries = std::exchange(pending_, {});
    // As the files would give them back: a list kept as a single item is unwrapped.
    for (LogEntry& e : entries)
      if (e.known && e.known->nestedData) e.data = text::FromNestedCommaText(text::ToCommaText(e.data));
    ReplayFrame frame(steps, std::string(), std::string());
    return ReplayEntries(steps, entries, false);
  }
  const std::string base = BasePath();
  ReplayFrame frame(steps, base, Flush(base));
  return ReplayEntries(steps, Read(base), true);
}

bool UninstallLog::ReplayEntries(NativeSteps& steps, const std::vector<LogEntry>& entries, bool uninstall) {
  uint64_t total = 0;
  for (const LogEntry& e : entries) total += e.weight;
  steps.SetProgressMaximum(total);
  steps.Store().SetVariable("NATIVE_PROGRESS", "0", kOrigin);

  for (size_t n = entries.size(); n-- > 0;) {
    const LogEntry& entry = entries[n];
    steps.Trace("        <" + entry.kind + ">");
    steps.SetTargetPlatform(entry.platform);
    steps.Trace("        < " + text::ToCommaText(entry.data) + " >");
    ReverseStep step(steps, entry);
    ReverseOutcome outcome = ReverseOutcome::Done;
    if (entry.known) {
      outcome = entry.known->reverse(step);
    } else {
      // A kind this engine cannot reverse must not hold up the rest of the log.
      step.Progress(entry.data.empty() ? entry.kind : entry.data.front(), entry.weight);
    }
    steps.Trace("        </" + entry.kind + ">");
    if (outcome == ReverseOutcome::Aborted) return false;
    // A rollback puts everything back even when asked to stop; an uninstall stops.
    if (step.StopAsked() && uninstall) return false;
  }
  return true;
}

}  // namespace qv::engine
