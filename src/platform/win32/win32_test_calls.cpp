/*
 * Thin wrappers that reach the real system for the Windows tests. Each one turns the opaque
 * WindowHandle into an HWND and makes one or two system calls. The rich edit reader is the
 * exception: it asks for the text's length first, sizes a buffer from it, then fetches the text.
 * The two pumps call the interface's ProcessMessages repeatedly, sleeping between calls.
 */
#include "platform/win32/win32_test_calls.h"

#include <windows.h>
#include <richedit.h>

#include <chrono>
#include <thread>

namespace qv::platform::win32::testing {
namespace {

HWND Hwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }

}  // namespace

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

uint16_t UserInterfaceLanguage() { return GetUserDefaultUILanguage(); }

bool ShownOnScreen(WindowHandle window) { return IsWindowVisible(Hwnd(window)); }

WindowHandle ParentOf(WindowHandle window) { return reinterpret_cast<WindowHandle>(GetParent(Hwnd(window))); }

void PostKey(WindowHandle control, int virtualKey) {
  // Repeat count 1; the key-up also has the previous-state and transition bits.
  PostMessageA(Hwnd(control), WM_KEYDOWN, WPARAM(virtualKey), 1);
  PostMessageA(Hwnd(control), WM_KEYUP, WPARAM(virtualKey), LPARAM(0xC0000001));
}

void TypeText(WindowHandle control, const std::string& text) { SetWindowTextA(Hwnd(control), text.c_str()); }

std::u16string RichEditUnicodeText(WindowHandle control) {
  // Code page 1200 asks the control for UTF-16, so both the length and the copy are counted in
  // 16-bit units.
  constexpr UINT kUtf16 = 1200;
  GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, kUtf16};  // the longest the text can come out
  const LRESULT n = SendMessageW(Hwnd(control), EM_GETTEXTLENGTHEX, WPARAM(&length), 0);
  // An empty control, or a failed length query, gives an empty string without sending the second
  // message.
  if (n <= 0) return {};
  std::wstring wide(size_t(n) + 1, L'\0');
  // The size is in bytes and leaves room for the terminator: a text of 10 units gives 11 wide
  // characters and a 22-byte buffer.
  GETTEXTEX get{DWORD(wide.size() * sizeof(wchar_t)), GT_DEFAULT, kUtf16, nullptr, nullptr};
  const LRESULT got = SendMessageW(Hwnd(control), EM_GETTEXTEX, WPARAM(&get), LPARAM(wide.data()));
  // Only the characters the control reports copying are kept, and each wchar_t becomes one
  // char16_t.
  return std::u16string(wide.begin(), wide.begin() + (got > 0 ? got : 0));
}

void Pump(UserInterface& ui) {
  // Five rounds of handling with 5 ms sleeps, so what the first messages post in turn gets about
  // 25 ms to arrive and be handled.
  for (int i = 0; i < 5; ++i) {
    ui.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void HoldOnScreen(UserInterface& ui, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Zero or negative seconds return at once without handling any message.
  while (std::chrono::steady_clock::now() < until) {
    ui.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace qv::platform::win32::testing
