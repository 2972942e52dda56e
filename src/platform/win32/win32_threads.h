#pragma once
// Threads of the real system (CreateThread), so that a worker can be terminated.
#include <cstdint>

#include "platform/threads.h"

namespace qv::platform::win32 {

class Win32Thread final : public Thread {
 public:
  explicit Win32Thread(uintptr_t handle) : handle_(handle) {}
  ~Win32Thread() override;
  bool Ended() override;
  void Join() override;
  // TerminateThread. The body's own state (its function object) is lost with it.
  void Terminate() override;
  // The thread's handle, for the message loop's waits.
  uintptr_t Handle() const { return handle_; }

 private:
  uintptr_t handle_;
};

class Win32Threads final : public Threads {
 public:
  // Null when the system cannot create a thread.
  std::unique_ptr<Thread> Start(std::function<void()> body) override;
};

}  // namespace qv::platform::win32
