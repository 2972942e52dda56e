#pragma once
// A native engine worker run on the test's own thread over a simulated machine, for the
// tests of the engine's actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "common/comma_text.h"
#include "engine/change_kinds.h"
#include "engine/native_thread.h"
#include "engine/reverse_actions.h"
#include "engine/uninstall_log.h"
#include "script/progress_protocol.h"
#include "support/command_fixture.h"
#include "support/run_trace.h"

namespace qv::engine {

// The worker run on the test's thread: prompts are answered at once, progress is kept.
class InlineWorker final : public script::WorkerContext {
 public:
  explicit InlineWorker(script::VariableStore& store) : store_(store) {}
  bool StopRequested() const override { return stop; }
  void Report(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) override {
    script::ReportProgress(store_, 0, text, minimum, maximum, position);
    positions.push_back(position);
  }
  void OnMainThread(const std::function<void()>& call) override { call(); }

  bool stop = false;
  std::vector<int64_t> positions;

 private:
  script::VariableStore& store_;
};

class NativeThreadTest : public ::testing::Test {
 protected:
  NativeThreadTest() : log(f.Machine(), f.store) {
    f.Machine().Files().CreateFolder("C:\\Src");
    f.store.SetVariable("NATIVE_PROGRESS", "0", "test");
    f.trace.SetTarget("C:\\trace.log");
    shared.progressMaximum = 1000000;
    shared.engineCacheFolder = "C:\\Cache";
  }

  // Carries out one request as the worker would, on this thread: a change by its
  // command name, or "DELAYEDINSTALL", "UNINSTALL", "ROLLBACK".
  NativeThread& Run(const std::string& kind, const std::vector<std::string>& record,
                    std::vector<SpoolEntry> spool = {}, uint64_t weight = 0) {
    WorkerRequest request;
    request.asked.kind = RequestNamed(kind);
    if (request.asked.kind == RequestKind::Change) {
      request.asked.change = FindChangeKind(kind);
      EXPECT_TRUE(request.asked.change) << kind;
    }
    request.asked.record = text::ToCommaText(record);
    request.platform = "Win32";
    request.silent = silent;
    request.spool = std::move(spool);
    request.spoolWeight = weight;
    const ChangeKind* change = request.asked.change;
    const size_t before = log.Pending().size();
    thread = std::make_unique<NativeThread>(f.engine, shared, log, std::move(request));
    thread->Execute(worker);
    if (change) ExpectOnItsRow(*change, before);
    return *thread;
  }

  static RequestKind RequestNamed(const std::string& name) {
    for (RequestKind kind : {RequestKind::DelayedInstall, RequestKind::Uninstall, RequestKind::Rollback})
      if (RequestName(kind) == name) return kind;
    return RequestKind::Change;
  }

  // Every uninstall entry a change wrote is one its row says undoes it: the package
  // builder and the documentation read the rows.
  void ExpectOnItsRow(const ChangeKind& change, size_t firstNew) {
    const auto& pending = log.Pending();
    for (size_t n = firstNew; n < pending.size(); ++n) {
      const LogEntryKind* entry = FindLogEntryKind(pending[n].kind);
      EXPECT_NE(std::find(change.undoneBy.begin(), change.undoneBy.end(), entry), change.undoneBy.end())
          << change.name << " logs \"" << pending[n].kind << "\", which its row does not name";
    }
  }

  void PutFile(const std::string& path, const std::string& bytes) {
    f.Machine().Files().CreateFolderTree(path.substr(0, path.rfind('\\')));
    platform::ErrorCode error;
    auto w = f.Machine().Files().OpenWrite(path, error);
    ASSERT_TRUE(w) << path;
    w->Write(bytes.data(), bytes.size());
    w->Close();
  }
  std::string ReadFile(const std::string& path) {
    std::string bytes;
    f.Machine().SimFiles().ReadUnchecked(path, 0, 1 << 20, bytes);
    return bytes;
  }
  void SetAge(const std::string& path, int hoursAgo) {
    std::filesystem::last_write_time(f.Machine().SimFiles().HostPath(path),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  }
  // The trace as one text, its lines joined with CR LF.
  std::string Trace() {
    std::string all;
    for (const std::string& line : testing::TraceLines(ReadFile("C:\\trace.log"))) all += line + "\r\n";
    return all;
  }
  std::string Value(platform::RegRoot root, const std::string& key, const std::string& name) {
    platform::RegValue v;
    if (f.Machine().Reg().ReadValue(root, key, name, v, platform::RegView::Default) != platform::kSuccess) return "<none>";
    return v.type == platform::regtype::kDword ? std::to_string(v.AsDword()) : v.data;
  }

  testing::CommandFixture f;
  UninstallLog log;
  NativeRunShared shared;
  InlineWorker worker{f.store};
  bool silent = true;
  std::unique_ptr<NativeThread> thread;
};

}  // namespace qv::engine
