#pragma once
// Copies (and moves) of small files carried out by helper threads, several at once. Where
// every open and close of a file is a round trip to another process (wine's server), a
// copy of a small file spends most of its time waiting; copies whose waits overlap
// install a folder of small files about twice as fast. The caller decides everything else
// about each file, in order, on its own thread; the outcomes come back in the order the
// copies started.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/threads.h"

namespace qv::services {

class CopyPipeline {
 public:
  struct Copy {
    std::string source;
    std::string target;
    uint64_t size = 0;
    bool move = false;  // a plain move (a rename within the volume) instead of the copy
    platform::ErrorCode error = platform::kSuccess;
  };

  // `width` copies at once, on as many helper threads; below 2 each copy is made as it
  // starts, on the caller's thread. The system's folder redirection is a thread's own:
  // with `withoutRedirection` the helpers switch theirs off as the caller has.
  CopyPipeline(platform::FileSystem& files, platform::Threads& threads, int width, bool withoutRedirection);
  // Copies that have not started are dropped; those under way are waited for.
  ~CopyPipeline();
  CopyPipeline(const CopyPipeline&) = delete;
  CopyPipeline& operator=(const CopyPipeline&) = delete;

  // Copies started whose outcome has not been taken yet.
  size_t Pending() const;
  // Enough copies wait for their helpers: the caller takes an outcome first.
  bool Full() const { return Pending() >= 2 * std::max<size_t>(helpers_.size(), 1); }
  void Start(Copy copy);
  // The oldest outcome not taken yet, once its copy has ended; without `wait`, only when
  // it already has.
  std::optional<Copy> Next(bool wait);
  // Copies not started yet end at once with kErrorRequestAborted; those under way are
  // waited for. Their outcomes stay to be taken.
  void Stop();

  struct State;

 private:
  platform::FileSystem* files_;
  std::shared_ptr<State> state_;
  std::vector<std::unique_ptr<platform::Thread>> helpers_;
};

}  // namespace qv::services
