#pragma once
// Windows the engine shows through the system's own ANSI window functions, and the main
// thread's message loop with its timers.
#include <map>

#include "platform/user_interface.h"

namespace qv::platform::win32 {

class Win32UserInterface final : public UserInterface {
 public:
  // Made on the main thread: its timers and wake-ups go to a message-only window of that
  // thread.
  Win32UserInterface();
  ~Win32UserInterface() override;

  // 0 when the system could not show the box.
  int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                     uint32_t style) override;
  // A dialog made from a template in memory that looks like the system's message box.
  PromptAnswer ShowPrompt(WindowHandle owner, PromptKind kind, const std::string& caption,
                          const std::string& text) override;
  // A modal dialog built in code (win32_question_form.h).
  int ShowQuestionForm(WindowHandle owner, QuestionForm& form) override;
  // PeekMessageA / TranslateMessage / DispatchMessageA until the queue is empty. A quit
  // request met on the way is posted again and ends the pumping, so that the loop that
  // owns the queue still sees it.
  void ProcessMessages() override;
  // MsgWaitForMultipleObjectsEx on the thread's handle and the queue, then the messages.
  void WaitMessage(Thread* thread) override;
  // A null message posted to the message-only window (a message posted to the thread
  // itself would be lost in a modal loop).
  void Wake() override;
  // SetTimer on the message-only window; its WM_TIMER runs the tick.
  TimerId StartTimer(uint32_t intervalMs, std::function<void()> tick) override;
  void StopTimer(TimerId id) override;

  // The window procedure's way back to the object.
  void Tick(uintptr_t id);

 private:
  uintptr_t window_ = 0;
  TimerId nextTimer_ = 1;
  std::map<TimerId, std::function<void()>> timers_;
};

}  // namespace qv::platform::win32
