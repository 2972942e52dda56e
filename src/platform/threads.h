#pragma once
// Threads the engine starts for its workers.
#include <functional>
#include <memory>

namespace qv::platform {

// One started thread. Destroying the object does not stop the thread: one that still
// runs goes on by itself, so its body must own (or share) everything it uses.
class Thread {
 public:
  virtual ~Thread() = default;
  // The body has returned, or the thread was terminated.
  virtual bool Ended() = 0;
  // Blocks the caller until the thread has ended.
  virtual void Join() = 0;
  // Ends the thread at once, without letting it unwind (TerminateThread, exit code 0):
  // the last resort for a worker that stopped answering after a cancel. Whatever the
  // thread held stays held, so the caller makes sure it holds no lock the engine needs.
  virtual void Terminate() = 0;
};

class Threads {
 public:
  virtual ~Threads() = default;
  // Starts `body` on a new thread. An exception that leaves the body ends the thread,
  // never the process.
  virtual std::unique_ptr<Thread> Start(std::function<void()> body) = 0;
};

}  // namespace qv::platform
