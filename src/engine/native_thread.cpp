/*
 * Carries out one native request on a worker: a single change, the queued spool, or a replay of
 * the uninstall log, with any exception caught into result_ and error_. Each change passes through
 * CarryOut, which, unless internal, opens the platform scope of its target, and which counts
 * nesting so the engine's own changes add no progress. Progress is kept as text in
 * NATIVE_PROGRESS; prompts run on the main thread, and YesToAll or NoToAll is stored in
 * NATIVE_ERROR or NATIVE_OVERWRITE to answer later prompts. File placement decides overwrites,
 * logs reverse entries, retries copies and defers locked targets to the next restart.
 */
#include "engine/native_thread.h"

#include <charconv>
#include <exception>

#include "common/comma_text.h"
#include "common/text.h"
#include "common/win_path.h"
#include "script/progress_protocol.h"
#include "services/engine_messages.h"

namespace qv::engine {

namespace {

namespace slot {
// Indices into the engine's message table, read through Message().
inline constexpr int kGeneralFailure = 19;
inline constexpr int kError = 44;
inline constexpr int kTryAgain = 117;
inline constexpr int kOldFileDate = 119;
inline constexpr int kOldFileVersion = 120;
inline constexpr int kNewFileDate = 121;
inline constexpr int kNewFileVersion = 122;
inline constexpr int kOverwrite = 123;
inline constexpr int kOverwriteThisFile = 124;
inline constexpr int kUnknownDate = 125;
inline constexpr int kNoVersion = 126;
}  // namespace slot

// The whole text must be a number: "250" gives 250, while "250x" and "" give 0.
int64_t ParsedOrZero(const std::string& text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

bool Is(const std::string& value, std::string_view wanted) { return text::EqualsNoCase(value, wanted); }

// What the engine knows of one side of a file conflict.
struct FileFacts {
  bool exists = false;
  uint64_t date = 0;
  uint16_t version[4] = {0, 0, 0, 0};
  // All four parts zero counts as no version at all.
  bool Versioned() const { return version[0] || version[1] || version[2] || version[3]; }
  std::string VersionText() const {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
           std::to_string(version[3]);
  }
};

FileFacts FactsOf(platform::Platform& machine, const std::string& path) {
  FileFacts facts;
  std::vector<platform::DirEntry> found;
  // Only the first match's write time is used; a failed search, or one that finds nothing, leaves
  // exists false.
  if (machine.Files().FindFiles(path, found) != platform::kSuccess || found.empty()) return facts;
  facts.exists = true;
  facts.date = found[0].lastWrite;
  platform::FileVersionInfo info;
  if (machine.Os().ReadFileVersionInfo(path, info)) {
    facts.version[0] = info.major;
    facts.version[1] = info.minor;
    facts.version[2] = info.build;
    facts.version[3] = info.revision;
  }
  return facts;
}

bool SourceNewer(const FileFacts& source, const FileFacts& target) {
  if (source.Versioned() && target.Versioned()) {
    for (int i = 0; i < 4; ++i)
      if (source.version[i] != target.version[i]) return source.version[i] > target.version[i];
    return false;
  }
  if (target.Versioned()) return false;
  return source.date > target.date;
}

// Puts a value back when the scope ends, also on an exception.
template <class T>
class Restore {
 public:
  // Called as Restore(x, x), it snapshots x's current value and writes it back when the scope
  // ends.
  Restore(T& place, T value) : place_(place), saved_(std::move(value)) {}
  ~Restore() { place_ = std::move(saved_); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& place_;
  T saved_;
};

}  // namespace

// platform_ is read from request_ after the move, which relies on request_ being declared before
// platform_.
NativeThread::NativeThread(script::EngineContext& engine, NativeRunShared& shared, UninstallLog& log,
                           WorkerRequest request)
    : engine_(engine), shared_(shared), log_(log), request_(std::move(request)), platform_(request_.platform) {}

void NativeThread::Execute(script::WorkerContext& context) {
  // The context is kept for Progress, stop checks and the main-thread prompts.
  context_ = &context;
  const RequestKind kind = request_.asked.kind;
  rollback_ = kind == RequestKind::Rollback;
  try {
    switch (kind) {
      case RequestKind::Change:
        RunOne();
        break;
      case RequestKind::DelayedInstall:
        RunSpool();
        break;
      case RequestKind::Uninstall:
      case RequestKind::Rollback:
        RunReplay(kind == RequestKind::Uninstall);
        break;
    }
  } catch (const UnsupportedChange& e) {
    result_ = -1;
    error_ = e.what();
  } catch (const std::exception&) {
    result_ = -1;
    error_ = Message(slot::kGeneralFailure);
  }
  // The platform scope ends here, so no view or redirection outlives the request.
  scope_.reset();
  // A rollback is done as far as it could go.
  if (rollback_) result_ = 1;
}

void NativeThread::RunOne() {
  Trace("      <NATIVE INSTALL>");
  if (!CarryOut(*request_.asked.change, text::FromCommaText(request_.asked.record), false)) result_ = 0;
  Trace("      </NATIVE INSTALL>");
}

void NativeThread::RunSpool() {
  delayed_ = true;
  Trace("      <NATIVE DELAYEDINSTALL>");
  // The two snapshots restore the platform and the progress maximum on every exit, including the
  // early return and an exception.
  Restore<std::string> platform(platform_, platform_);
  Restore<uint64_t> maximum(shared_.progressMaximum, shared_.progressMaximum);
  shared_.progressMaximum = request_.spoolWeight;
  for (const SpoolEntry& change : request_.spool) {
    platform_ = change.platform;
    // The first failing change ends the spool: later entries are not attempted and the closing
    // trace tag is not written.
    if (!CarryOut(*change.change, text::FromCommaText(change.record), false)) {
      result_ = 0;
      return;
    }
  }
  Trace("      </NATIVE DELAYEDINSTALL>");
  result_ = 1;
}

void NativeThread::RunReplay(bool uninstall) {
  const std::string name = RequestName(request_.asked.kind);
  Trace("      <NATIVE " + name + ">");
  result_ = log_.Replay(*this, uninstall) ? 1 : 0;
  Trace("      </NATIVE " + name + ">");
}

void NativeThread::SetTargetPlatform(const std::string& platform) {
  platform_ = platform;
  // The old scope ends before the new one starts, so the two never overlap.
  scope_.reset();
  scope_.emplace(Machine(), platform_, view_);
}

bool NativeThread::CarryOut(const ChangeKind& kind, const Fields& fields, bool internal) {
  const std::string name(kind.name);
  Trace("        <" + name + ">");
  // The change's target platform decides the registry view and whether redirection is
  // off; a change the engine makes for itself stays in its caller's.
  if (!internal) SetTargetPlatform(platform_);
  // A kind without an action throws instead of returning false, so Execute reports its name as the
  // error.
  if (!kind.action) throw UnsupportedChange("This setup engine cannot carry out \"" + name + "\" natively yet");
  // The engine's own changes add no weight to the progress.
  Restore<int> depth(internalDepth_, internalDepth_);
  if (internal) ++internalDepth_;
  // A failing action leaves the opening trace tag without its closing one.
  if (!kind.action(*this, fields)) return false;
  Trace("        </" + name + ">");
  return true;
}

void NativeThread::Trace(std::string_view line) { engine_.trace.TraceLine(line); }

bool NativeThread::Progress(std::string_view text, uint64_t weight) {
  if (internalDepth_ > 0) weight = 0;
  auto& store = Store();
  // Unreadable progress text restarts the count from 0 before the weight is added.
  const int64_t progress = ParsedOrZero(store.Get("NATIVE_PROGRESS")) + int64_t(weight);
  store.SetVariable("NATIVE_PROGRESS", std::to_string(progress), "Native Engine");
  // Rollback example: with maximum 1000 and progress 300, the bar stands at 700.
  const int64_t maximum = int64_t(shared_.progressMaximum);
  // A rollback's bar runs back from the end.
  context_->Report(text, 1, maximum, rollback_ ? maximum - progress : progress);
  return !context_->StopRequested();
}

ErrorAnswer NativeThread::AskOnError(const std::string& message, int64_t code) {
  if (code != 0) {
    Trace("        <NATIVE ERROR>");
    Trace("          < " + message + " >");
    Trace("        </NATIVE ERROR>");
  }
  auto& store = Store();
  // A stored NATIVE_ERROR answers without a prompt; ABORT also marks the run cancelled, as a
  // prompt's Cancel does.
  const std::string mode = store.Get("NATIVE_ERROR");
  if (Is(mode, "RETRY")) return ErrorAnswer::Retry;
  if (Is(mode, "IGNORE")) return ErrorAnswer::Ignore;
  if (Is(mode, "ABORT")) {
    store.SetVariable("KORV_IsCancelled", "TRUE", "Native Error Processor");
    return ErrorAnswer::Abort;
  }
  // A silent run never prompts and ignores the error.
  if (request_.silent) return ErrorAnswer::Ignore;
  // YesToAll and NoToAll also store their answer in NATIVE_ERROR, so later errors get the same
  // answer without a prompt.
  switch (AskToAll(message + "\r\n\r\n" + Message(slot::kTryAgain), Message(slot::kError), true)) {
    case platform::PromptAnswer::YesToAll:
      store.SetVariable("NATIVE_ERROR", "RETRY", "Native Error Processor");
      [[fallthrough]];
    case platform::PromptAnswer::Yes:
      return ErrorAnswer::Retry;
    case platform::PromptAnswer::NoToAll:
      store.SetVariable("NATIVE_ERROR", "IGNORE", "Native Error Processor");
      [[fallthrough]];
    case platform::PromptAnswer::No:
      return ErrorAnswer::Ignore;
    case platform::PromptAnswer::Cancel:
      break;
  }
  store.SetVariable("KORV_IsCancelled", "TRUE", "Native Error Processor");
  return ErrorAnswer::Abort;
}

platform::PromptAnswer NativeThread::AskToAll(const std::string& text, const std::string& caption, bool error) {
  platform::PromptAnswer answer = platform::PromptAnswer::Cancel;
  // The owner is the active dialog window when a dialog slot exists, else 0; Cancel stands as the
  // answer until the callback sets one.
  context_->OnMainThread([&] {
    const uintptr_t owner = engine_.slots.dialogs ? engine_.slots.dialogs->ActiveWindow() : 0;
    answer = Machine().Ui().ShowPrompt(owner, error ? platform::PromptKind::Error : platform::PromptKind::Confirmation,
                                       caption, text);
  });
  return answer;
}

void NativeThread::NotifyEnvironmentChange() { Machine().Env().BroadcastEnvironmentChange(); }

std::string NativeThread::Message(int slot) const { return engine_.messages.Text(slot); }

bool NativeThread::WriteInternal(platform::RegRoot root, const std::string& key, const std::string& name,
                                 const std::string& data, bool integer) {
  static const char* const kRootCodes[] = {"0", "1", "2", "3"};
  const size_t code = size_t(root);
  // Root values 0 to 3 become their digit and any other root becomes "2"; the remaining fields are
  // key, name, data and INTEGER or STRING. As an internal change it adds no progress and keeps the
  // caller's platform.
  const Fields fields = {"FALSE", code < 4 ? kRootCodes[code] : "2", key, name, data, integer ? "INTEGER" : "STRING"};
  return CarryOut(change::kWriteRegistry, fields, true);
}

bool NativeThread::Overwrite(const std::string& source, const std::string& target, bool& abort) {
  abort = false;
  const FileFacts old = FactsOf(Machine(), target);
  // A missing target is always overwritten, without reading any facts of the source.
  if (!old.exists) return true;
  auto& store = Store();
  const std::string mode = store.Get("NATIVE_OVERWRITE");
  const bool older = Is(store.Get("NATIVE_OVERWRITE_OLDER"), "TRUE");
  // The order decides. NEVER refuses; ALWAYS with NATIVE_OVERWRITE_OLDER true replaces without
  // comparing; ALWAYS replaces a newer source; a source that is not newer, without OLDER, is
  // refused silently. What remains is prompted: a newer source when the mode is not ALWAYS, or an
  // older one that OLDER allows.
  if (Is(mode, "NEVER")) return false;
  if (older && Is(mode, "ALWAYS")) return true;
  const FileFacts fresh = FactsOf(Machine(), source);
  const bool newer = SourceNewer(fresh, old);
  if (newer && Is(mode, "ALWAYS")) return true;
  if (!newer && !older) return false;
  // A missing version, a zero date or an empty date text shows the message for no version or
  // unknown date.
  auto version = [&](const FileFacts& f) { return f.Versioned() ? f.VersionText() : Message(slot::kNoVersion); };
  auto date = [&](const FileFacts& f) {
    const std::string text = f.date ? Machine().Time().FileTimeText(f.date) : std::string();
    return text.empty() ? Message(slot::kUnknownDate) : text;
  };
  const std::string question = target + "\r\n\r\n" + Message(slot::kOldFileVersion) + version(old) + "\r\n" +
                               Message(slot::kOldFileDate) + date(old) + "\r\n\r\n" +
                               Message(slot::kNewFileVersion) + version(fresh) + "\r\n" +
                               Message(slot::kNewFileDate) + date(fresh) + "\r\n\r\n" +
                               Message(slot::kOverwriteThisFile);
  switch (AskToAll(question, Message(slot::kOverwrite), false)) {
    case platform::PromptAnswer::YesToAll:
      store.SetVariable("NATIVE_OVERWRITE", "ALWAYS", "Native Overwrite Processor");
      [[fallthrough]];
    case platform::PromptAnswer::Yes:
      return true;
    case platform::PromptAnswer::NoToAll:
      store.SetVariable("NATIVE_OVERWRITE", "NEVER", "Native Overwrite Processor");
      [[fallthrough]];
    case platform::PromptAnswer::No:
      return false;
    case platform::PromptAnswer::Cancel:
      break;
  }
  // Cancel, or any other answer, cancels the run and tells the caller through abort.
  store.SetVariable("KORV_IsCancelled", "TRUE", "Native Overwrite Processor");
  abort = true;
  return false;
}

NativeThread::Placement NativeThread::PlaceFile(const std::string& source, const std::string& target,
                                                const PlaceOptions& options, std::string* written) {
  const bool move = options.move;
  const bool folderFirst = options.folderFirst;
  const bool targetAbsent = options.targetAbsent;
  const LogEntryKind* logKind = options.logKind;
  auto& files = Machine().Files();
  // folderFirst makes the folder before the overwrite question; otherwise it is made only after
  // the overwrite decision and the release.
  if (folderFirst && !FolderReady(target)) return Placement::Aborted;

  bool abort = false;
  // targetAbsent skips both the question and the release; decided skips only the question.
  if (!targetAbsent && !options.decided && !Overwrite(source, target, abort))
    return abort ? Placement::Aborted : Placement::Skipped;

  // A target in use cannot be replaced now: the new file waits in the engine cache
  // folder and takes its place at the next restart.
  std::string destination = target;
  if (!targetAbsent && files.FileExists(target) && ReleaseFile(Machine(), target) == FileRelease::Locked) {
    destination = ReserveRestartCopy();
    // Without an engine cache folder or a free name, the copy goes straight to the target.
    if (destination.empty()) destination = target;
  }
  if (!folderFirst && !FolderReady(target)) return Placement::Aborted;

  // A move is taken back by moving the file home again, not by deleting the only copy.
  const bool logged = logKind != nullptr;
  if (move && logKind == &reverse::kDeleteFile)
    log_.Log(*this, reverse::kMoveFileBack, text::ToCommaText({target, source}));
  else if (logged)
    log_.Log(*this, *logKind, target);
  // The log entry is written before the copy and taken back if the copy is ignored or aborted, so
  // the log names no file that was not placed.
  const Placement copied = CopyUntilDone(source, destination, move, std::nullopt, [&] {
    if (logged) log_.TakeBack();
  });
  if (copied != Placement::Placed) return copied;
  // written receives where the bytes went, which is the restart copy when the target was locked.
  if (written) *written = destination;
  if (destination != target) {
    // The restart copy is moved over the target at the next restart, and the run is marked as
    // needing one.
    Machine().Reboot().MoveAtRestart(destination, target);
    SetRebootNeeded();
  }
  Trace(move || folderFirst ? "        < " + source + " -> " + target + " >" : "        < " + target + " >");
  return Placement::Placed;
}

NativeThread::Placement NativeThread::CopyUntilDone(const std::string& source, const std::string& destination,
                                                    bool move, std::optional<platform::ErrorCode> firstTry,
                                                    const std::function<void()>& takeBack) {
  auto& store = Store();
  for (;;) {
    // Each attempt first saves NATIVE_PROGRESS in NATIVE_PROGRESS_BACKUP; a failed attempt puts it
    // back so a retry does not count the same bytes twice, and the fallback in CopyWithProgress
    // reads the backup as well.
    const std::string backup = store.Get("NATIVE_PROGRESS");
    store.SetVariable("NATIVE_PROGRESS_BACKUP", backup, "Native Engine");
    // firstTry carries the result of a copy already made elsewhere and is used once; later
    // attempts copy here.
    const platform::ErrorCode error = firstTry ? *firstTry : CopyWithProgress(source, destination, move);
    firstTry.reset();
    // A destination that exists counts as placed even when an error was reported.
    if (error == platform::kSuccess || Machine().Files().FileExists(destination)) return Placement::Placed;
    store.SetVariable("NATIVE_PROGRESS", backup, "Native Engine");
    if (context_->StopRequested()) {
      takeBack();
      return Placement::Aborted;
    }
    switch (AskOnFailure(error, destination)) {
      case ErrorAnswer::Retry:
        continue;
      case ErrorAnswer::Ignore:
        takeBack();
        return Placement::Failed;
      case ErrorAnswer::Abort:
        takeBack();
        return Placement::Aborted;
    }
  }
}

bool NativeThread::FolderReady(const std::string& target) {
  const std::string folder = winpath::ExcludeTrailingBackslash(winpath::ExtractFilePath(target));
  // A missing folder is made through an internal create-folder change, so it adds no progress.
  return Machine().Files().FolderExists(folder) || CarryOut(change::kCreateFolder, {folder}, true);
}

bool NativeThread::PrepareCopy(const std::string& target, const LogEntryKind* logKind) {
  if (!FolderReady(target)) return false;
  // The log entry is written before the pipeline copies; FinishCopy takes it back if the copy
  // cannot be finished.
  if (logKind) log_.Log(*this, *logKind, target);
  return true;
}

NativeThread::Placement NativeThread::FinishCopy(const services::CopyPipeline::Copy& copy, const LogEntryKind* logKind) {
  const Placement placed = CopyUntilDone(copy.source, copy.target, false, copy.error, [&] {
    if (logKind) log_.TakeBack(*logKind, copy.target);
  });
  if (placed != Placement::Placed) return placed;
  // The pipeline's copy reports no bytes on its way: the file's size counts now.
  if (!Progress("$IGNORE$", delayed_ || installRun_ ? copy.size : 0)) return Placement::Aborted;
  Trace("        < " + copy.target + " >");
  return Placement::Placed;
}

std::string NativeThread::ReserveRestartCopy() {
  auto& files = Machine().Files();
  const std::string folder = winpath::IncludeTrailingBackslash(shared_.engineCacheFolder);
  // Without an engine cache folder there is nowhere to keep a restart copy, and an empty name is
  // returned.
  if (shared_.engineCacheFolder.empty()) return {};
  if (!files.FolderExists(folder)) files.CreateFolder(folder);
  // Tries move.0, move.1 and so on up to move.99999. The first unused name is opened for writing,
  // closed and removed again before it is returned; a name that cannot be opened gives an empty
  // result.
  for (int n = 0; n < 100000; ++n) {
    const std::string name = folder + "move." + std::to_string(n);
    if (files.FileExists(name)) continue;
    // The empty file holds the name until the copy takes it.
    platform::ErrorCode error;
    auto placeholder = files.OpenWrite(name, error);
    if (!placeholder) return {};
    placeholder->Close();
    placeholder.reset();
    files.RemoveFile(name);
    return name;
  }
  return {};
}

platform::ErrorCode NativeThread::CopyWithProgress(const std::string& source, const std::string& target, bool move) {
  auto& files = Machine().Files();
  // Copied bytes move the bar while the spool or an install command runs.
  const bool counted = delayed_ || installRun_;
  uint64_t reported = 0;
  bool stopped = false;
  const platform::CopyProgress progress = [&](uint64_t transferred, uint64_t) {
    // Only the growth since the last report is added: reports of 4096 and then 12288 bytes add
    // 4096 and then 8192. Outside a counted run nothing is added, but a stop request still ends
    // the copy.
    const uint64_t added = counted && transferred > reported ? transferred - reported : 0;
    reported = transferred;
    if (!Progress("$IGNORE$", added)) stopped = true;
    return !stopped;
  };
  const platform::ErrorCode error =
      move ? files.MoveWithProgress(source, target, progress) : files.CopyWithProgress(source, target, progress);
  // A stop returns the system's error as it is, with no fallback copy.
  if (error == platform::kSuccess || stopped) return error;
  // Without the system's progress copy (Windows 9x), or when it failed: the size in one
  // step and a plain copy over the target.
  auto& store = Store();
  // The fallback starts from the backed-up progress, so bytes the failed attempt reported are not
  // counted twice; the whole size is then added in one step, and only for the spool.
  store.SetVariable("NATIVE_PROGRESS", store.Get("NATIVE_PROGRESS_BACKUP"), "Native Engine");
  uint64_t size = 0;
  files.FileSize(source, size);
  if (!Progress("$IGNORE$", delayed_ ? size : 0)) return platform::kErrorRequestAborted;
  if (!move) return files.CopyFileTo(source, target, true);
  // A move falls back to deleting the target and then moving the source over it.
  files.RemoveFile(target);
  return files.MoveFileTo(source, target);
}

}  // namespace qv::engine
