/*
 * Tests the user interface against the real system. Message boxes and prompts are shown modally on
 * the test's thread while a second thread polls for the dialog by its caption. That thread reads
 * the dialog's owner, texts, icon and focus, then answers it by posting a command, click, key or
 * close request. Results are compared only after the join, and each display test skips when no
 * window or dialog can be made. The last test posts counted messages to its own message-only
 * window to check that ProcessMessages empties the queue and leaves a quit request in place.
 */
#include "platform/win32/win32_user_interface.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace qv::platform::win32 {
namespace {

// Shows a real message box and answers it from another thread, the way a user would.
TEST(Win32UserInterfaceTest, ShowsTheMessageBoxWithItsOwnerTextAndButtons) {
  // Without a display no window can be made, so a null owner skips the test rather than failing
  // it.
  HWND owner = CreateWindowExA(0, "STATIC", "qv owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!owner) GTEST_SKIP() << "no windows without a display";
  // The process id keeps this caption apart from a box shown by another run of the tests at the
  // same time.
  const std::string caption = "qv message box " + std::to_string(GetCurrentProcessId());
  std::atomic<bool> found{false};
  HWND seenOwner = nullptr;
  char seenText[256] = "";
  std::thread answer([&] {
    // At most 500 polls 20 ms apart, about 10 seconds, so the thread ends even if the box never
    // appears.
    for (int i = 0; i < 500 && !found; ++i) {
      // "#32770" is the system's dialog class, the class the message box window has.
      HWND box = FindWindowA("#32770", caption.c_str());
      if (box && IsWindowVisible(box)) {
        seenOwner = GetWindow(box, GW_OWNER);
        GetDlgItemTextA(box, 0xFFFF, seenText, sizeof seenText);  // the text of a message box
        found = true;
        // Posting IDNO closes the box as if No were pressed, and ShowMessageBox returns that id.
        PostMessageA(box, WM_COMMAND, IDNO, 0);
      }
      Sleep(20);
    }
  });
  Win32UserInterface ui;
  int pressed = ui.ShowMessageBox(reinterpret_cast<WindowHandle>(owner), "Go on?", caption,
                                  mb::kYesNo | mb::kIconQuestion);
  // The join also makes the thread's writes to seenOwner and seenText visible here.
  answer.join();
  DestroyWindow(owner);
  // Skips only when the box neither appeared nor returned an answer; a box that was found still
  // goes on to the checks below.
  if (pressed == 0 && !found) GTEST_SKIP() << "the system could not show the box";
  ASSERT_TRUE(found);
  EXPECT_EQ(pressed, mb::kIdNo);
  EXPECT_EQ(seenOwner, owner);
  EXPECT_STREQ(seenText, "Go on?");
}

// Finds the prompt by its caption and lets `act` answer it, from another thread.
template <typename Act>
std::thread AnswerPrompt(const std::string& caption, std::atomic<bool>& found, Act act) {
  // The caption is copied into the thread, while found is shared by reference and so must outlive
  // the join.
  return std::thread([caption, &found, act] {
    for (int i = 0; i < 500 && !found; ++i) {
      HWND box = FindWindowA("#32770", caption.c_str());
      if (box && IsWindowVisible(box)) {
        found = true;
        act(box);
      }
      Sleep(20);
    }
  });
}

// The five-answer prompt: its buttons in order with their mnemonics, the text and the
// icon, Yes focused; each button gives its answer, Escape and the close box Cancel.
TEST(Win32UserInterfaceTest, ThePromptHasFiveButtonsAndGivesTheOnePressed) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    PromptAnswer expected;
  } cases[] = {
      {"Yes", [](HWND box) { PostMessageA(box, WM_COMMAND, 6, 0); }, PromptAnswer::Yes},
      {"No", [](HWND box) { PostMessageA(box, WM_COMMAND, 7, 0); }, PromptAnswer::No},
      {"Yes to All", [](HWND box) { PostMessageA(GetDlgItem(box, 10), BM_CLICK, 0, 0); }, PromptAnswer::YesToAll},
      {"No to All", [](HWND box) { PostMessageA(GetDlgItem(box, 9), BM_CLICK, 0, 0); }, PromptAnswer::NoToAll},
      // The dialog manager's message loop turns Escape on a button into Cancel.
      {"Escape", [](HWND box) { PostMessageA(GetDlgItem(box, 6), WM_KEYDOWN, VK_ESCAPE, 0); },
       PromptAnswer::Cancel},
      {"close box", [](HWND box) { PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, PromptAnswer::Cancel},
  };
  Win32UserInterface ui;
  for (const auto& c : cases) {
    const std::string caption = std::string("qv prompt ") + c.name;
    std::atomic<bool> found{false};
    std::string labels, shown;
    bool hasIcon = false, yesFocused = false;
    std::thread answer = AnswerPrompt(caption, found, [&](HWND box) {
      // Button ids in the dialog's order; the expected labels below tie 6 and 7 to Yes and No, 2
      // to Cancel, 10 to Yes to All and 9 to No to All.
      for (int id : {6, 7, 2, 10, 9}) {
        char label[64] = "";
        GetDlgItemTextA(box, id, label, sizeof label);
        labels += std::string(label) + "|";
      }
      char text[256] = "";
      GetDlgItemTextA(box, 101, text, sizeof text);
      shown = text;
      // Item 100 is read as the icon and item 101 as the text.
      hasIcon = SendDlgItemMessageA(box, 100, STM_GETICON, 0, 0) != 0;
      GUITHREADINFO gui{};
      gui.cbSize = sizeof gui;
      // Focus is read from the dialog thread's GUI state, since focus is kept per thread and this
      // thread's own would tell nothing.
      yesFocused = GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui) &&
                   gui.hwndFocus == GetDlgItem(box, 6);
      c.act(box);
    });
    // A null owner gives an unowned prompt, and the caption names the case, so each round finds
    // only its own dialog.
    PromptAnswer pressed = ui.ShowPrompt(0, PromptKind::Error, caption, "C:\\a.dll\r\n\r\nWould you like to try again?");
    answer.join();
    if (!found) GTEST_SKIP() << "the system could not show the prompt";
    EXPECT_EQ(pressed, c.expected) << c.name;
    EXPECT_EQ(labels, "&Yes|&No|Cancel|Yes to &All|N&o to All|");
    EXPECT_EQ(shown, "C:\\a.dll\r\n\r\nWould you like to try again?");
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(yesFocused) << c.name;
  }
}

// Holds a prompt on screen for a screenshot: QV_SCREENSHOT_SECONDS=n.
TEST(Win32UserInterfaceTest, HoldsThePromptForAScreenshot) {
  const char* seconds = std::getenv("QV_SCREENSHOT_SECONDS");
  if (!seconds) GTEST_SKIP() << "set QV_SCREENSHOT_SECONDS to hold the prompt on screen";
  // QV_SCREENSHOT_PROMPT=error shows the error prompt with a long line instead.
  const char* which = std::getenv("QV_SCREENSHOT_PROMPT");
  const bool error = which && std::string(which) == "error";
  const std::string caption = error ? "Error" : "Overwrite";
  std::atomic<bool> found{false};
  // atoi gives 0 for text that is not a number, so the prompt is then cancelled at once.
  int wait = std::atoi(seconds) * 1000;
  std::thread answer = AnswerPrompt(caption, found, [wait](HWND box) {
    Sleep(wait);
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  });
  Win32UserInterface ui;
  if (error)
    ui.ShowPrompt(0, PromptKind::Error, caption,
                  "C:\\Windows\\System32\\photocodec.dll: The process cannot access the file because it is being "
                  "used by another process.\r\n\r\nWould you like to try again?");
  else
    ui.ShowPrompt(0, PromptKind::Confirmation, caption,
                  "C:\\Program Files\\Photo Viewer\\viewer.dll\r\n\r\nOld file version: 2.1.0.14\r\n"
                  "Old file date: 12/03/2026 10:14:02\r\n\r\nNew file version: 2.0.3.1\r\nNew file date: "
                  "11/28/2026 08:40:55\r\n\r\nWould you like to overwrite this file?");
  answer.join();
}

// Counts each WM_APP + 1 in the int whose address the window's user data holds.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 1) {
    ++*reinterpret_cast<int*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The pump empties the queue; a quit request in it stays for the loop that owns the queue.
TEST(Win32UserInterfaceTest, ProcessesWaitingMessagesAndKeepsAQuitRequest) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "qv pump test";
  // A second registration in the same process fails, which is ignored here; the class is
  // unregistered at the end.
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "qv pump test", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  int handled = 0;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled));

  Win32UserInterface ui;
  for (int i = 0; i < 3; ++i) PostMessageA(window, WM_APP + 1, 0, 0);
  ui.ProcessMessages();
  EXPECT_EQ(handled, 3);
  MSG left;
  // PM_NOREMOVE only looks, so this checks that nothing at all is left waiting.
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE));

  PostMessageA(window, WM_APP + 1, 0, 0);
  // The quit is retrieved only once no other posted message waits, so the pump handles the fourth
  // message first and then meets the quit.
  PostQuitMessage(7);
  ui.ProcessMessages();
  EXPECT_EQ(handled, 4);
  // The reposted quit must still be there, with its exit code 7.
  ASSERT_TRUE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(left.message, UINT(WM_QUIT));
  EXPECT_EQ(left.wParam, 7u);
  DestroyWindow(window);
  UnregisterClassA("qv pump test", GetModuleHandleA(nullptr));
}

}  // namespace
}  // namespace qv::platform::win32
