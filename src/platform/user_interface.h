#pragma once
// Windows the engine shows, and the message loop of the main thread that keeps them
// answering. Handles are opaque numbers (0: no window).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::platform {

class Thread;

using WindowHandle = uintptr_t;
using TimerId = uint32_t;

// Message box styles and answers, with the system's values.
namespace mb {
inline constexpr uint32_t kOk = 0x0;
inline constexpr uint32_t kOkCancel = 0x1;
inline constexpr uint32_t kAbortRetryIgnore = 0x2;
inline constexpr uint32_t kYesNoCancel = 0x3;
inline constexpr uint32_t kYesNo = 0x4;
inline constexpr uint32_t kRetryCancel = 0x5;
inline constexpr uint32_t kIconError = 0x10;
inline constexpr uint32_t kIconQuestion = 0x20;
inline constexpr uint32_t kIconWarning = 0x30;
inline constexpr uint32_t kIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace mb

// The install engine's question with five answers (an error to retry, a file to
// overwrite): Yes, No, Cancel, Yes to All, No to All. The answers are the ids of the
// dialog's buttons; Escape and the close box give Cancel.
enum class PromptKind { Error, Confirmation };  // the error or the question icon
enum class PromptAnswer : int { Cancel = 2, Yes = 6, No = 7, NoToAll = 9, YesToAll = 10 };

// A question form of the engine's own (the media retry questions): a text, radio
// choices, edit fields in a group, a note, two buttons, and a timer that answers for a
// user who is away. "&" marks access keys in every text.
struct QuestionForm {
  std::string caption{};
  std::string text{};
  std::string choicesLabel{};  // above the choices ("Would you like to:"); may be empty
  std::vector<std::string> choices{};
  int chosen = 0;  // in: the choice checked at start; out: the one checked when it closed
  struct Field {
    std::string label{};
    std::string value{};  // in: shown; out: as the user left it
    bool secret = false;  // a password field
  };
  std::string fieldsGroup{};  // the caption of the group around the fields
  std::vector<Field> fields{};
  std::string note{};
  std::string okText = "OK";
  std::string cancelText = "Cancel";
  int okResult = mb::kIdOk;
  int cancelResult = mb::kIdCancel;
  // When not 0, the form closes by itself after this many milliseconds with the OK
  // result and `timeoutChoice` chosen.
  uint32_t timeoutMs = 0;
  int timeoutChoice = 0;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // Shows a modal message box and returns the button pressed.
  virtual int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                             uint32_t style) = 0;
  // Shows the five-answer prompt modal to `owner` (0: none) and returns the button
  // pressed; Cancel when the system could not show it. Yes is the default button.
  virtual PromptAnswer ShowPrompt(WindowHandle owner, PromptKind kind, const std::string& caption,
                                  const std::string& text) = 0;
  // Shows the question form modal to `owner` (0: none) and returns okResult or
  // cancelResult (Escape and the close box give cancelResult); fills in the choice and
  // the fields as the user left them.
  virtual int ShowQuestionForm(WindowHandle owner, QuestionForm& form) { return form.cancelResult; }
  // Handles the window messages waiting in the calling thread's queue, then returns.
  virtual void ProcessMessages() = 0;

  // The main thread's message loop, for the engine's waits. Only the main thread calls
  // these, except Wake.
  //
  // Waits until a message arrives for the calling thread (a timer's tick among them), a
  // Wake, or the end of `thread` (when given), then handles the messages waiting.
  virtual void WaitMessage(Thread* thread) = 0;
  // Makes a WaitMessage of the main thread return (a null message); callable from any
  // thread.
  virtual void Wake() = 0;
  // A timer of the main thread: `tick` runs from its message handling every `intervalMs`
  // until the timer is stopped. Ids are never 0.
  virtual TimerId StartTimer(uint32_t intervalMs, std::function<void()> tick) = 0;
  // Stopping an unknown or stopped timer does nothing; a tick may stop its own timer.
  virtual void StopTimer(TimerId id) = 0;
};

}  // namespace qv::platform
