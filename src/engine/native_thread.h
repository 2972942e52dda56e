#pragma once
// TNativeThread: one request of the native engine on its worker. A single change, the
// whole change spool, or a replay of the uninstall log; each change in its frame (the
// target platform's registry view and redirection, the trace lines, the closing line only
// when it was not aborted), with progress published for the wizard and the user asked on
// errors and file conflicts on the main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/engine_error.h"
#include "engine/change_kinds.h"
#include "engine/change_spool.h"
#include "engine/native_runner.h"
#include "engine/native_steps.h"
#include "engine/reverse_actions.h"
#include "engine/uninstall_log.h"
#include "script/engine_context.h"
#include "script/slots/worker_runner.h"
#include "script/system_command_scope.h"
#include "services/copy_pipeline.h"

namespace qv::engine {

// A change of a kind this engine cannot carry out yet: the run says so by name instead of
// reporting a general failure.
class UnsupportedChange : public EngineError {
 public:
  using EngineError::EngineError;
};

// What outlives one request: owned by the native engine for the run.
struct NativeRunShared {
  // The payload size of the script; delayed runs and replays put theirs in its place.
  uint64_t progressMaximum = 0;
  // A locked file waits for a restart.
  bool rebootNeeded = false;
  // The engine cache folder, where a locked file's new version waits for the restart.
  std::string engineCacheFolder;
};

// What the worker is to do.
struct WorkerRequest {
  NativeRequest asked;       // the request as the handler or Apply Changes made it
  size_t line = 0;
  std::string platform;      // the run's target platform when the request started
  bool silent = false;
  // DELAYEDINSTALL: the spool in queue order and its weight.
  std::vector<SpoolEntry> spool;
  uint64_t spoolWeight = 0;
};

class NativeThread final : public script::Worker, public NativeSteps {
 public:
  NativeThread(script::EngineContext& engine, NativeRunShared& shared, UninstallLog& log, WorkerRequest request);

  void Execute(script::WorkerContext& context) override;
  // Read by the waiting command once the worker has ended.
  int Result() const { return result_; }
  const std::string& Error() const { return error_; }

  // NativeSteps.
  platform::Platform& Machine() override { return engine_.platform; }
  script::VariableStore& Store() override { return engine_.store; }
  void Trace(std::string_view line) override;
  bool Progress(std::string_view text, uint64_t weight) override;
  ErrorAnswer AskOnError(const std::string& message, int64_t code) override;
  const std::string& TargetPlatform() const override { return platform_; }
  void SetTargetPlatform(const std::string& platform) override;
  platform::RegView RegistryView() override { return view_; }
  // The view itself, for the registry access layer that follows it.
  const platform::RegView& View() const { return view_; }
  uint64_t ProgressMaximum() const override { return shared_.progressMaximum; }
  void SetProgressMaximum(uint64_t maximum) override { shared_.progressMaximum = maximum; }
  void SetRebootNeeded() override { shared_.rebootNeeded = true; }
  void NotifyEnvironmentChange() override;

  // For the actions.
  script::EngineContext& Engine() { return engine_; }
  // Carries out one change in its frame; false when it was aborted.
  bool CarryOut(const ChangeKind& kind, const Fields& fields, bool internal);
  UninstallLog& Log() { return log_; }
  bool DelayedRun() const { return delayed_; }
  bool InstallRun() const { return installRun_; }
  void SetInstallRun(bool on) { installRun_ = on; }
  // The engine message of a slot, in the active language.
  std::string Message(int slot) const;
  // A logged registry write of the engine itself (a file type's keys, a service's
  // description); false when it was aborted or failed.
  bool WriteInternal(platform::RegRoot root, const std::string& key, const std::string& name,
                     const std::string& data, bool integer);

  // Placing one file: the overwrite decision, the locked-target test, the missing target
  // folder, the uninstall entry, the copy or move. What became of it:
  enum class Placement { Placed, Skipped, Failed, Aborted };
  struct PlaceOptions {
    bool move = false;
    const LogEntryKind* logKind = &reverse::kDeleteFile;  // null: nothing is logged for the file
    bool folderFirst = false;   // the missing target folder is made before the decision
    bool targetAbsent = false;  // the caller knows no file is at the target: not looked up
    bool decided = false;       // the caller has made the overwrite decision itself
  };
  // `written`, when given, gets the file actually written: the target, or the copy in
  // the engine cache folder that takes its place at the next restart.
  Placement PlaceFile(const std::string& source, const std::string& target, const PlaceOptions& options,
                      std::string* written = nullptr);
  // A copy to a target known to be absent, made by a copy pipeline: before it, the
  // target folder is made and the uninstall entry logged (`logKind` null: none), false
  // when that was aborted; after it, its outcome is taken, a failed copy retried or let
  // go as the user says (its entry taken back), and the file's size counted.
  bool PrepareCopy(const std::string& target, const LogEntryKind* logKind);
  Placement FinishCopy(const services::CopyPipeline::Copy& copy, const LogEntryKind* logKind);
  // Proceed with a file over an existing target? Sets `abort` on Cancel.
  bool Overwrite(const std::string& source, const std::string& target, bool& abort);

  // Asks the five-answer question (Yes, No, Cancel, Yes to All, No to All) on the main
  // thread, over the setup's window.
  platform::PromptAnswer AskToAll(const std::string& text, const std::string& caption, bool error);

 private:
  void RunOne();
  void RunSpool();
  void RunReplay(bool uninstall);
  // The copy or move of PlaceFile with the progress callback.
  platform::ErrorCode CopyWithProgress(const std::string& source, const std::string& target, bool move);
  // The copy or move of a placement until it is done, let go (Failed, after `takeBack`)
  // or ended by the user or a stop request (Aborted, after `takeBack`). `firstTry`: the
  // outcome of a first copy made elsewhere.
  Placement CopyUntilDone(const std::string& source, const std::string& destination, bool move,
                          std::optional<platform::ErrorCode> firstTry, const std::function<void()>& takeBack);
  // The target's folder exists, made (and logged) as a nested Create Folder when it did
  // not; false when that was aborted.
  bool FolderReady(const std::string& target);
  // A free name in the engine cache folder for a file that waits for the restart.
  std::string ReserveRestartCopy();

  script::EngineContext& engine_;
  NativeRunShared& shared_;
  UninstallLog& log_;
  const WorkerRequest request_;
  script::WorkerContext* context_ = nullptr;

  std::string platform_;
  platform::RegView view_ = platform::RegView::Default;
  // The registry view and redirection of the target platform, while a change runs.
  std::optional<script::SystemCommandScope> scope_;
  bool delayed_ = false;
  bool installRun_ = false;
  int internalDepth_ = 0;
  bool rollback_ = false;

  int result_ = 1;
  std::string error_;
};

}  // namespace qv::engine
