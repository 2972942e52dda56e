/*
 * Gives the engine message boxes, prompts and a message loop on the thread that creates the
 * object. The constructor makes a message-only window whose user data points back at the object.
 * Its WM_TIMER messages therefore reach Tick, which runs the callback stored under that timer id
 * in timers_. Wake posts to the same window to end a wait. The destructor kills the timers and
 * clears the back pointer before destroying the window.
 */
#include "platform/win32/win32_user_interface.h"

#include <windows.h>

#include "platform/win32/win32_prompt_dialog.h"
#include "platform/win32/win32_question_form.h"
#include "platform/win32/win32_threads.h"

namespace qv::platform::win32 {
namespace {

constexpr const char* kWindowClass = "QuorvaneMessageWindow";

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    // The pointer is null before the constructor stores it and after the destructor clears it, so
    // a timer message then falls through to the default procedure.
    if (auto* ui = reinterpret_cast<Win32UserInterface*>(GetWindowLongPtrA(window, GWLP_USERDATA))) {
      ui->Tick(wParam);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND AsWindow(uintptr_t w) { return reinterpret_cast<HWND>(w); }

}  // namespace

Win32UserInterface::Win32UserInterface() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = MessageWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);  // fails harmlessly when a second object registers it again
  HWND window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  window_ = reinterpret_cast<uintptr_t>(window);
}

Win32UserInterface::~Win32UserInterface() {
  if (!window_) return;
  for (const auto& [id, tick] : timers_) KillTimer(AsWindow(window_), id);
  SetWindowLongPtrA(AsWindow(window_), GWLP_USERDATA, 0);
  DestroyWindow(AsWindow(window_));
}

int Win32UserInterface::ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                                       uint32_t style) {
  return MessageBoxA(reinterpret_cast<HWND>(owner), text.c_str(), caption.c_str(), style);
}

PromptAnswer Win32UserInterface::ShowPrompt(WindowHandle owner, PromptKind kind, const std::string& caption,
                                            const std::string& text) {
  return ShowPromptDialog(owner, kind, caption, text);
}

int Win32UserInterface::ShowQuestionForm(WindowHandle owner, QuestionForm& form) {
  return ShowQuestionFormDialog(owner, form);
}

void Win32UserInterface::ProcessMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Posting the quit again puts it back for the outer loop, with its exit code kept.
      PostQuitMessage(int(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void Win32UserInterface::WaitMessage(Thread* thread) {
  HANDLE handles[1];
  DWORD count = 0;
  // Only a Win32Thread has a handle to wait on; for any other thread, or null, only the queue can
  // end the wait.
  if (auto* real = dynamic_cast<Win32Thread*>(thread)) handles[count++] = reinterpret_cast<HANDLE>(real->Handle());
  // MWMO_INPUTAVAILABLE: messages that arrived before the call (and were seen by an
  // earlier peek) still end the wait.
  MsgWaitForMultipleObjectsEx(count, count ? handles : nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  ProcessMessages();
}

void Win32UserInterface::Wake() {
  if (window_) PostMessageA(AsWindow(window_), WM_NULL, 0, 0);
}

TimerId Win32UserInterface::StartTimer(uint32_t intervalMs, std::function<void()> tick) {
  // Ids start at 1 and only grow, so 0 can signal failure; a failed SetTimer still uses up its id.
  TimerId id = nextTimer_++;
  if (!window_ || !SetTimer(AsWindow(window_), id, intervalMs, nullptr)) return 0;
  timers_[id] = std::move(tick);
  return id;
}

void Win32UserInterface::StopTimer(TimerId id) {
  // KillTimer runs only for an id still in the map, so stopping twice, or stopping 0, does
  // nothing.
  if (timers_.erase(id) && window_) KillTimer(AsWindow(window_), id);
}

void Win32UserInterface::Tick(uintptr_t id) {
  auto it = timers_.find(TimerId(id));
  if (it == timers_.end()) return;
  // The tick may stop (and so erase) its own timer.
  std::function<void()> tick = it->second;
  tick();
}

}  // namespace qv::platform::win32
