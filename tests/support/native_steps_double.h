#pragma once
// The native engine's steps for tests of changes and reverse actions: the trace lines and
// progress steps are recorded, the error prompt answers from a list, a stop request can be
// planned, and the target platform sets the registry view and the file-system
// redirection the way a command's scope does on the (simulated) machine.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/native_steps.h"
#include "platform/platform.h"
#include "script/system_command_scope.h"
#include "script/variable_store.h"

namespace qv::testing {

class NativeStepsDouble : public engine::NativeSteps {
 public:
  struct ProgressStep {
    std::string text;
    uint64_t weight = 0;
  };
  struct Prompt {
    std::string message;
    int64_t code = 0;
    engine::ErrorAnswer answer = engine::ErrorAnswer::Ignore;
  };

  NativeStepsDouble(platform::Platform& machine, script::VariableStore& store)
      : machine_(machine), store_(store), view_(script::ViewBetweenCommands(machine)) {}

  platform::Platform& Machine() override { return machine_; }
  script::VariableStore& Store() override { return store_; }
  void Trace(std::string_view line) override { trace.emplace_back(line); }

  // NATIVE_PROGRESS grows as the engine's step makes it grow; while `stopRequested` is
  // set every step reports that the worker was asked to stop.
  bool Progress(std::string_view text, uint64_t weight) override {
    progress.push_back({std::string(text), weight});
    int64_t now = 0;
    std::string value = store_.Get("NATIVE_PROGRESS");
    if (value.empty() || !ParseSigned(value, now)) now = 0;
    store_.SetVariable("NATIVE_PROGRESS", std::to_string(now + int64_t(weight)), "Native Progress");
    return !stopRequested;
  }

  // Answers in the order given; once the list is used up, `defaultAnswer`.
  engine::ErrorAnswer AskOnError(const std::string& message, int64_t code) override {
    if (code != 0) {
      trace.push_back("        <NATIVE ERROR>");
      trace.push_back("          < " + message + " >");
      trace.push_back("        </NATIVE ERROR>");
    }
    engine::ErrorAnswer answer = defaultAnswer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    prompts.push_back({message, code, answer});
    return answer;
  }

  const std::string& TargetPlatform() const override { return platform_; }
  void SetTargetPlatform(const std::string& platform) override {
    platform_ = platform;
    platforms.push_back(platform);
    scope_.reset();
    scope_.emplace(machine_, platform_, view_);
  }
  platform::RegView RegistryView() override { return view_; }

  uint64_t ProgressMaximum() const override { return maximum_; }
  void SetProgressMaximum(uint64_t maximum) override { maximum_ = maximum; }
  void SetRebootNeeded() override { rebootNeeded = true; }
  void NotifyEnvironmentChange() override { ++environmentNotices; }

  // What the steps saw.
  std::vector<std::string> trace;
  std::vector<ProgressStep> progress;
  std::vector<Prompt> prompts;
  std::vector<std::string> platforms;  // every SetTargetPlatform, in order
  bool rebootNeeded = false;
  int environmentNotices = 0;

  // How they answer.
  std::deque<engine::ErrorAnswer> answers;
  engine::ErrorAnswer defaultAnswer = engine::ErrorAnswer::Ignore;
  bool stopRequested = false;

 private:
  static bool ParseSigned(const std::string& text, int64_t& value) {
    try {
      size_t used = 0;
      value = std::stoll(text, &used);
      return used == text.size();
    } catch (...) {
      return false;
    }
  }

  platform::Platform& machine_;
  script::VariableStore& store_;
  platform::RegView view_;
  std::string platform_ = "Win32";
  std::optional<script::SystemCommandScope> scope_;
  uint64_t maximum_ = 0;
};

}  // namespace qv::testing
