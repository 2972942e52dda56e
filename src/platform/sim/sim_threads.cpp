/*
 * Runs each simulated thread's body on a host std::thread and shares one State record between that
 * host thread, the Thread handle returned to the caller and the SimThreads list. The body marks
 * the record returned when it ends, by return or by exception, then wakes the user interface.
 * Terminate only sets a flag, which HangUntilTerminated and StopIfTerminated read through a
 * thread-local pointer to unwind the body. Start joins and drops records whose bodies have
 * returned, and the destructor terminates and joins the rest.
 */
#include "platform/sim/sim_threads.h"

#include <condition_variable>
#include <stdexcept>
#include <thread>

#include "platform/sim/sim_user_interface.h"

namespace qv::platform::sim {

// Returned and terminated are separate flags: a terminated thread still counts as running until
// its body unwinds and sets returned. Hung is true only while HangUntilTerminated waits, and every
// flag change notifies changed under mutex.
struct SimThreads::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool returned = false;
  bool terminated = false;
  bool hung = false;
  std::thread thread;
};

namespace {

// Null on any thread Start did not create, so StopIfTerminated does nothing there.
thread_local SimThreads::State* tCurrent = nullptr;

class SimThread final : public Thread {
 public:
  explicit SimThread(std::shared_ptr<SimThreads::State> state) : state_(std::move(state)) {}
  // True as soon as Terminate is called, before the body has unwound.
  bool Ended() override {
    std::lock_guard lock(state_->mutex);
    return state_->returned || state_->terminated;
  }
  // Waits for returned only, so after Terminate it still blocks until the body reaches its next
  // simulated call and unwinds.
  void Join() override {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->returned; });
  }
  void Terminate() override {
    std::lock_guard lock(state_->mutex);
    state_->terminated = true;
    state_->changed.notify_all();
  }

 private:
  std::shared_ptr<SimThreads::State> state_;
};

}  // namespace

SimThreads::SimThreads(SimUserInterface* ui) : ui_(ui) {}

// The list is swapped out under mutex_ so the joins below run without holding it; a body that
// never calls into the simulated machine keeps its join waiting.
SimThreads::~SimThreads() {
  std::vector<std::shared_ptr<State>> states;
  {
    std::lock_guard lock(mutex_);
    states.swap(states_);
  }
  for (auto& s : states) {
    {
      std::lock_guard lock(s->mutex);
      s->terminated = true;
      s->changed.notify_all();
    }
    if (s->thread.joinable()) s->thread.join();
  }
}

std::unique_ptr<Thread> SimThreads::Start(std::function<void()> body) {
  auto state = std::make_shared<State>();
  SimUserInterface* ui = ui_;
  // The lambda holds its own shared_ptr, so the record lives as long as the body runs, whatever
  // becomes of the handle.
  state->thread = std::thread([state, ui, body = std::move(body)] {
    tCurrent = state.get();
    try {
      body();
    } catch (...) {
      // A terminated thread unwinds here; any other escape ends the thread only.
    }
    {
      std::lock_guard lock(state->mutex);
      state->returned = true;
      state->changed.notify_all();
    }
    // Lets a main thread blocked in WaitMessage see the end at once instead of after its idle
    // slice.
    if (ui) ui->Wake();
  });
  {
    std::lock_guard lock(mutex_);
    // Joining under s->mutex cannot block for long: after setting returned the host thread only
    // calls Wake and never takes s->mutex again.
    std::erase_if(states_, [](const std::shared_ptr<State>& s) {
      std::lock_guard l(s->mutex);
      if (!s->returned) return false;
      s->thread.join();
      return true;
    });
    states_.push_back(state);
  }
  return std::make_unique<SimThread>(state);
}

size_t SimThreads::Running() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& s : states_) {
    std::lock_guard l(s->mutex);
    if (!s->returned) ++n;
  }
  return n;
}

// A thread that was terminated but has not yet left its wait is no longer counted.
size_t SimThreads::Hung() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& s : states_) {
    std::lock_guard l(s->mutex);
    if (s->hung && !s->terminated) ++n;
  }
  return n;
}

void HangUntilTerminated() {
  SimThreads::State* state = tCurrent;
  if (!state) throw std::logic_error("a simulated call hangs on a thread the simulated machine did not start");
  std::unique_lock lock(state->mutex);
  // Set under the lock before waiting, so Hung counts the thread as soon as it blocks; the throw
  // below unwinds to the catch in Start's lambda.
  state->hung = true;
  state->changed.wait(lock, [state] { return state->terminated; });
  state->hung = false;
  throw ThreadTerminated{};
}

void StopIfTerminated() {
  SimThreads::State* state = tCurrent;
  if (!state) return;
  std::lock_guard lock(state->mutex);
  if (state->terminated) throw ThreadTerminated{};
}

}  // namespace qv::platform::sim
