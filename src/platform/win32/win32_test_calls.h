#pragma once
// What the Windows tests need of the real machine beyond the platform interfaces: names
// no other run of the tests uses, and the system's own view of a window from outside the
// code under test (on screen or not, its parent, keys and typing through its message
// queue, a rich edit control's Unicode text). Free of system headers, so that the tests
// of the modules above the platform include none.
#include <cstdint>
#include <string>

#include "platform/user_interface.h"
#include "platform/window_host.h"

namespace qv::platform::win32::testing {

// Virtual keys the tests press.
namespace key {
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
}  // namespace key

// This process's id, for names of keys and folders that runs side by side do not share.
uint32_t CurrentProcessId();

// The language of the user's interface, in which the system's loader picks a module's
// strings.
uint16_t UserInterfaceLanguage();

// Visible with all its parents, as the system shows it (the host's IsVisible reads the
// window's own flag).
bool ShownOnScreen(WindowHandle window);
WindowHandle ParentOf(WindowHandle window);

// A key pressed and let go in a control, through its thread's message queue.
void PostKey(WindowHandle control, int virtualKey);
// Text put into a control as typing puts it: the control reports the change (the host's
// SetText raises no event).
void TypeText(WindowHandle control, const std::string& text);
// The text of a rich edit control in UTF-16, as the control keeps it.
std::u16string RichEditUnicodeText(WindowHandle control);

// Handles the thread's messages a few times over with short pauses, so that what posted
// messages set off in turn is handled too.
void Pump(UserInterface& ui);
// Handles the thread's messages for so many seconds, the windows on screen meanwhile, for
// a person to take a screenshot.
void HoldOnScreen(UserInterface& ui, int seconds);

}  // namespace qv::platform::win32::testing
