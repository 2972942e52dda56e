#pragma once
// Threads on the simulated machine. Host threads cannot be killed, so a terminated
// thread is stopped at its next call into the simulated machine: a call that hangs (a
// planned hang fault) unwinds once its thread is terminated, and so does any later call
// the thread makes. A test thus hangs a worker in a system call that never returns and
// sees the watchdog end it, as on Windows.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/threads.h"

namespace qv::platform::sim {

class SimUserInterface;

// Unwinds a terminated thread; the thread's own wrapper catches it.
struct ThreadTerminated {};

class SimThreads : public Threads {
 public:
  explicit SimThreads(SimUserInterface* ui = nullptr);
  // Terminates the threads still running and waits for them to end.
  ~SimThreads() override;
  std::unique_ptr<Thread> Start(std::function<void()> body) override;
  // Threads whose bodies have not returned yet (terminated ones included).
  size_t Running() const;
  // Threads blocked in a call that never returns, waiting to be terminated.
  size_t Hung() const;

  struct State;

 private:
  SimUserInterface* ui_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<State>> states_;
};

// Where a system call of the simulated machine would never return: blocks the calling
// thread until it is terminated, then unwinds it. On a thread the machine did not start
// it throws std::logic_error instead, since nothing could ever end the wait.
[[noreturn]] void HangUntilTerminated();
// Unwinds the calling thread when it was terminated; every simulated system call asks.
void StopIfTerminated();

}  // namespace qv::platform::sim
