#include "services/copy_pipeline.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace qv::services {

namespace {

enum class Stage { Queued, Running, Ended };

struct Entry {
  CopyPipeline::Copy copy;
  Stage stage = Stage::Queued;
};

}  // namespace

// Shared with the helpers, which may outlive the pipeline when the thread that owns it
// is terminated.
struct CopyPipeline::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Entry>> entries;  // in the order the copies started
  bool closing = false;
};

namespace {

// The oldest copy that no helper has taken; null when there is none. Under the lock.
std::shared_ptr<Entry> FirstQueued(const CopyPipeline::State& state) {
  for (const auto& e : state.entries)
    if (e->stage == Stage::Queued) return e;
  return nullptr;
}

// The system's progress copy (its progress is counted by the caller when the file is
// done), as the engine copies one file: without it (Windows 9x), or when it failed, a
// plain copy over the target. A move is a plain move.
platform::ErrorCode CopyOne(platform::FileSystem& files, const CopyPipeline::Copy& copy) {
  if (copy.move) return files.MoveFileTo(copy.source, copy.target);
  const platform::ErrorCode error =
      files.CopyWithProgress(copy.source, copy.target, [](uint64_t, uint64_t) { return true; });
  return error == platform::kSuccess ? error : files.CopyFileTo(copy.source, copy.target, true);
}

// A helper: takes the oldest queued copy until the pipeline closes.
void Help(const std::shared_ptr<CopyPipeline::State>& state, platform::FileSystem& files, bool withoutRedirection) {
  const platform::RedirectionOff redirection(files, withoutRedirection);
  for (;;) {
    std::shared_ptr<Entry> entry;
    {
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return state->closing || FirstQueued(*state); });
      entry = FirstQueued(*state);
      if (!entry) return;  // closing, nothing left to copy
      entry->stage = Stage::Running;
    }
    const platform::ErrorCode error = CopyOne(files, entry->copy);
    std::lock_guard lock(state->mutex);
    entry->copy.error = error;
    entry->stage = Stage::Ended;
    state->changed.notify_all();
  }
}

}  // namespace

CopyPipeline::CopyPipeline(platform::FileSystem& files, platform::Threads& threads, int width, bool withoutRedirection)
    : files_(&files), state_(std::make_shared<State>()) {
  for (int i = 0; width >= 2 && i < width; ++i) {
    auto helper =
        threads.Start([state = state_, &files, withoutRedirection] { Help(state, files, withoutRedirection); });
    // A thread the system would not start is one helper fewer; with none, the copies are
    // made on the caller's thread.
    if (helper) helpers_.push_back(std::move(helper));
  }
}

CopyPipeline::~CopyPipeline() {
  Stop();
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->changed.notify_all();
  }
  for (auto& helper : helpers_) helper->Join();
}

size_t CopyPipeline::Pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->entries.size();
}

void CopyPipeline::Start(Copy copy) {
  auto entry = std::make_shared<Entry>();
  entry->copy = std::move(copy);
  if (helpers_.empty()) {  // one at a time: the copy is made here and now
    entry->copy.error = CopyOne(*files_, entry->copy);
    entry->stage = Stage::Ended;
  }
  std::lock_guard lock(state_->mutex);
  state_->entries.push_back(std::move(entry));
  state_->changed.notify_all();
}

std::optional<CopyPipeline::Copy> CopyPipeline::Next(bool wait) {
  std::unique_lock lock(state_->mutex);
  if (state_->entries.empty()) return std::nullopt;
  if (wait) state_->changed.wait(lock, [&] { return state_->entries.front()->stage == Stage::Ended; });
  if (state_->entries.front()->stage != Stage::Ended) return std::nullopt;
  Copy copy = std::move(state_->entries.front()->copy);
  state_->entries.pop_front();
  return copy;
}

void CopyPipeline::Stop() {
  std::unique_lock lock(state_->mutex);
  for (auto& e : state_->entries)
    if (e->stage == Stage::Queued) {
      e->copy.error = platform::kErrorRequestAborted;
      e->stage = Stage::Ended;
    }
  state_->changed.notify_all();
  state_->changed.wait(lock, [&] {
    for (const auto& e : state_->entries)
      if (e->stage == Stage::Running) return false;
    return true;
  });
}

}  // namespace qv::services
