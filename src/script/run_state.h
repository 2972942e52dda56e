#pragma once
// The interpreter's state for one run: where it is, the block and loop bookkeeping, and
// the values other commands share through it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace qv::script {

enum class LoopKind { While, Repeat };

// What a command keeps from one line to the next for the run (the text file that Read
// from Text File walks, the generator of Mathematics): made on first use, freed at the
// run's exit stage, newest first.
class RunObjects {
 public:
  template <class T>
  T& Get() {
    const void* key = KeyOf<T>();
    for (auto& [k, object] : objects_)
      if (k == key) return *static_cast<T*>(object.get());
    auto object = std::make_shared<T>();
    T& made = *object;
    objects_.emplace_back(key, std::move(object));
    return made;
  }
  template <class T>
  T* Find() {
    for (auto& [k, object] : objects_)
      if (k == KeyOf<T>()) return static_cast<T*>(object.get());
    return nullptr;
  }
  void Clear() {
    while (!objects_.empty()) objects_.pop_back();
  }

 private:
  template <class T>
  static const void* KeyOf() {
    static const char key = 0;
    return &key;
  }
  std::vector<std::pair<const void*, std::shared_ptr<void>>> objects_;
};

struct RunState {
  // Lines consumed; the line being executed is nextIndex - 1.
  size_t nextIndex = 0;
  bool seekBranch = false;     // a false If / Else If: skip to the block's next branch
  bool seekEnd = false;        // a taken branch reached Else If / Else: skip to its End
  bool reachedBySkip = false;  // the next Else If / End was reached by a skip
  bool wizardMode = false;
  int wizardDirection = 0;  // +1 next, -1 back, 0 cancel
  std::vector<LoopKind> loopStack;
  // (label name in upper case, line index)
  std::vector<std::pair<std::string, size_t>> labels;
  uint64_t lastMessagePump = 0;

  bool leaveLoop = false;  // Terminate Install / Terminate with Exit Code
  int exitCode = 0;
  bool exitCodeSet = false;  // by Terminate with Exit Code

  // Refreshed before every line.
  bool silent = false;
  std::string title;
  bool logo = false;

  // "Win32", "x64" or "ia64": set by Set 64 Bit Mode; decides the registry view and
  // file-system redirection of the system command scope.
  std::string targetPlatform = "Win32";
  // The registry view of the command being run (set by the system command scope).
  platform::RegView registryView = platform::RegView::Default;
  std::string rootFolder;
  std::string msiPath;

  // Seconds that waiting commands wait (KORV_TIMEOUT).
  int timeoutSeconds = 10;
  // Variables kept in the saved-data file of the installation.
  std::vector<std::string> savedVariables;
  // Per line: "SKIP", or "FALSE" for a system-changing command not yet carried out.
  std::vector<std::string> executedLineFlags;

  std::string lastLanguage = "ZILCH";
  std::string appliedCacheOverride;
  std::string singleInstanceMarker;  // the marker file this run created, if any

  RunObjects objects;
};

}  // namespace qv::script
