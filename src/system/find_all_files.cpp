#include "system/find_all_files.h"

#include <memory>

#include "common/comma_text.h"
#include "script/system_command_scope.h"
#include "script/waiting_commands.h"
#include "system/file_search.h"

namespace qv::system {
namespace {

// TFindAllFilesThread: the search with its progress reports and stop requests.
class FindAllFilesThread final : public script::Worker, private SearchObserver {
 public:
  FindAllFilesThread(platform::Platform& machine, FileSearch search, std::string targetPlatform)
      : machine_(machine), search_(std::move(search)), targetPlatform_(std::move(targetPlatform)) {}

  void Execute(script::WorkerContext& context) override {
    context_ = &context;
    // Redirection is a switch of each thread: the worker turns it off for itself.
    platform::RegView unusedView = platform::RegView::Default;
    script::SystemCommandScope scope(machine_, targetPlatform_, unusedView, script::ScopeSteps::kRedirectionOnly);
    found_ = SearchFiles(machine_.Files(), search_, this);
  }

  // Read by the command once the worker has ended.
  const std::vector<std::string>& Found() const { return found_; }

 private:
  void EnteredFolder(const std::string&) override {
    position_ = position_ == 100 ? 0 : position_ + 1;
    context_->Report("$IGNORE$", 0, 100, position_);
  }
  void FoundFile(const std::string& path) override { context_->Report(path, 0, 100, -1); }
  bool StopRequested() override { return context_->StopRequested(); }

  platform::Platform& machine_;
  const FileSearch search_;
  const std::string targetPlatform_;
  script::WorkerContext* context_ = nullptr;
  int64_t position_ = 0;
  std::vector<std::string> found_;
};

void FindAllFilesCommand(script::CommandContext& c) {
  FileSearch search{c.Normalized(1), script::IsTrue(c.Param(2)), script::IsTrue(c.Param(3))};
  auto worker = std::make_shared<FindAllFilesThread>(c.Machine(), std::move(search), c.Run().targetPlatform);
  script::WorkerOutcome outcome;
  {
    auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
    outcome = c.Slots().Workers().Run(worker, script::worker_kind::kFindAllFiles, script::WaitOptionsOf(c));
  }
  if (outcome.cancelled && script::EndWaitOnCancel(c, "Cancel at Find-Files Time")) return;
  // A killed worker's list is lost with it; one that stopped by itself lists what it
  // found up to the cancel.
  c.SetResult(c.Param(4), outcome.killed ? std::string() : DelimitedText(worker->Found()));
}

}  // namespace

std::string DelimitedText(const std::vector<std::string>& entries) { return text::ToDelimitedText(entries, '|'); }

void RegisterFindAllFiles(script::CommandTable& table) {
  using namespace script::param;
  static const script::CommandSpec kCommands[] = {
      {.name = "Find All Files",
       .parameters = {Path("path"), Flag("recurse"), Flag("folders"), Result("result")},
       .handler = FindAllFilesCommand},
  };
  table.Add(kCommands);
}

}  // namespace qv::system
