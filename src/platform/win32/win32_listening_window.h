#pragma once
// For the Windows tests: a top-level window of the test that notes what reaches it. Its
// window procedure finds the notes through GWLP_USERDATA.
#include <windows.h>

namespace qv::platform::win32::testing {

template <class Notes>
HWND MakeListeningWindow(const char* className, WNDPROC procedure, Notes& notes) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, className, "qv listening window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, wc.hInstance, nullptr);
  if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&notes));
  return window;
}

}  // namespace qv::platform::win32::testing
