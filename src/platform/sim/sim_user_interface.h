#pragma once
// A headless user. Every window that waits for the user is recorded in a log a test reads,
// and answered from a script of answers the test queued: the first queued answer of the
// window's kind whose match text occurs in the window's text or caption is taken (a
// standing answer stays for the windows after it). With none, the user presses the
// default button (Enter), and the log says so.
//
// Message boxes are the first kind; wizard dialogs and prompts take their answers from
// the same script (TakeAnswer, Record). Balloons are only recorded; a popup menu takes
// the item whose text (or id) its answer names.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "platform/user_interface.h"

namespace qv::platform::sim {

enum class UiKind { MessageBox, Dialog, Prompt, Balloon, Menu, Question };

struct UiAnswer {
  UiKind kind = UiKind::MessageBox;
  int code = 0;        // the button, or the dialog's result
  std::string value;   // text typed into a prompt
  std::string match;   // compared without regard to letter case; empty matches anything
  // A question form: the choice the user checks (-1 leaves it), the values typed into
  // its first fields (the others are left). Code 0 leaves the form to its timer.
  int choice = -1;
  std::vector<std::string> fields{};
  // Answers every fitting window from now on, not only the next one.
  bool standing = false;
};

struct UiRecord {
  enum class Source { Scripted, Default, Failed };

  UiKind kind = UiKind::MessageBox;
  WindowHandle owner = 0;
  std::string text;
  std::string caption;
  uint32_t style = 0;
  int answer = 0;
  std::string value{};
  Source source = Source::Default;
  std::string note{};  // why an answer was not the scripted one
};

// The buttons of a message box style in their order on the box; empty when the system
// rejects the style.
std::vector<int> MessageBoxButtons(uint32_t style);
// The style a five-answer prompt is logged with, beside its icon: its buttons are those
// of kYesNoCancel and the two "to All" answers.
inline constexpr uint32_t kPromptStyle = 0x80000000 | mb::kYesNoCancel;  // a bit no box uses

// The button Enter presses: the one MB_DEFBUTTON2/3/4 names when the box has it, else
// the first.
int DefaultMessageBoxButton(uint32_t style);

// The main thread's message loop runs on the machine's clock: timers fall due on its
// uptime, and what a test posts (the user's clicks) runs at the next message handling.
// When the clock is frozen and the main thread has nothing left to do but wait, the wait
// moves the clock on to the next timer, so a five-second watchdog takes milliseconds.
class SimUserInterface : public UserInterface {
 public:
  explicit SimUserInterface(SimClock* clock = nullptr) : clock_(clock) {}

  int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                     uint32_t style) override;
  // Logged as a message box of kPromptStyle and answered by AnswerMessageBox with the
  // PromptAnswer's number; with no fitting answer the user presses Yes.
  PromptAnswer ShowPrompt(WindowHandle owner, PromptKind kind, const std::string& caption,
                          const std::string& text) override;
  // Answered by the first UiKind::Question answer that fits: its button (okResult or
  // cancelResult), its choice and its field values. Code 0 lets the form's timer answer
  // (the machine's clock moves on by its time); with no fitting answer, or code 0 on a
  // form without a timer, the user presses the default button (OK). Logged with the
  // form's text, its result, and the choice and fields as "choice=N|value|value".
  int ShowQuestionForm(WindowHandle owner, QuestionForm& form) override;
  // Runs what was posted and the timers that are due; the calls are counted, so a test
  // sees that a waiting loop keeps the windows answering.
  void ProcessMessages() override;
  uint64_t MessagePumps() const;
  // Returns once something was handled (a posted action, a timer, a wake) or `thread`
  // has ended. A frozen clock is moved to the next timer when nothing else happens
  // within a moment of real time.
  void WaitMessage(Thread* thread) override;
  void Wake() override;
  // Timers of a machine without a clock never fall due.
  TimerId StartTimer(uint32_t intervalMs, std::function<void()> tick) override;
  void StopTimer(TimerId id) override;
  // The user's doing, run on the main thread at its next message handling.
  void Post(std::function<void()> action);
  uint64_t MessageWaits() const;
  size_t ActiveTimers() const;

  void Answer(UiAnswer answer);
  void AnswerMessageBox(int code, std::string match = {});
  size_t PendingAnswers() const;

  std::vector<UiRecord> Log() const;
  void ClearLog();

  // For the windows of later kinds: takes the first fitting answer, and records one.
  std::optional<UiAnswer> TakeAnswer(UiKind kind, std::string_view text, std::string_view caption = {});
  void Record(UiRecord record);

 private:
  std::optional<UiAnswer> TakeLocked(UiKind kind, std::string_view text, std::string_view caption);
  // A message box or prompt with these buttons, answered from the list (or with its
  // default) and logged.
  int AnswerBoxLocked(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t style,
                      const std::vector<int>& buttons, int defaultButton, const char* what);

  struct Timer {
    uint32_t interval;
    uint64_t due;
    std::function<void()> tick;
  };
  // Runs the posted actions and the due timers outside the lock; true when anything ran.
  bool HandlePending();
  uint64_t Now() const;

  SimClock* clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<UiAnswer> answers_;
  std::vector<UiRecord> log_;
  uint64_t pumps_ = 0;
  uint64_t waits_ = 0;
  bool woken_ = false;
  std::deque<std::function<void()>> posted_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
};

}  // namespace qv::platform::sim
