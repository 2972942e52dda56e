#pragma once
// What the Windows tests of the window host share: a host on the test's thread, the
// events it raised, and keys pressed through the thread's message queue.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win32_test_calls.h"
#include "platform/win32/win32_user_interface.h"
#include "platform/win32/win32_window_host.h"

namespace qv::platform::win32::testing {

inline HWND H(WindowHandle h) { return reinterpret_cast<HWND>(h); }

// The system's window class a control was made with.
inline std::string ClassOf(WindowHandle h) {
  char name[64] = "";
  GetClassNameA(H(h), name, sizeof name);
  return name;
}

struct EventRecorder : WindowEventSink {
  std::vector<WindowEvent> events;
  void OnWindowEvent(const WindowEvent& e) override { events.push_back(e); }
};

class WindowHostFixture : public ::testing::Test {
 protected:
  WindowHostFixture() { host_.SetEventSink(&recorder_); }
  // The events up to now, after the main thread handled what is waiting.
  std::vector<WindowEvent> Pump() {
    testing::Pump(ui_);
    std::vector<WindowEvent> events;
    events.swap(recorder_.events);
    return events;
  }
  // A key pressed and let go in a control.
  void Key(WindowHandle control, int key) { testing::PostKey(control, key); }
  // Handles the thread's messages for so many seconds, the windows on screen meanwhile,
  // for a person to take a screenshot.
  void HoldOnScreen(int seconds) { testing::HoldOnScreen(ui_, seconds); }

  Win32UserInterface ui_;
  Win32WindowHost host_;
  EventRecorder recorder_;
};

}  // namespace qv::platform::win32::testing
