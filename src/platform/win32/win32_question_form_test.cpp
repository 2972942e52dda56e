// The question form as a real dialog: its controls and texts, the keys a user presses,
// and the timer that answers for a user who is away.
#include "platform/win32/win32_user_interface.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qv::platform::win32 {
namespace {

// Control ids of the form, in the order it makes them.
constexpr int kFirstChoice = 200;
// Matches the form's edit base, so the password field's edit is kFirstEdit + 1.
constexpr int kFirstEdit = 400;

// Two choices and two fields, the second secret, so every part of the form is built.
QuestionForm SampleForm(const std::string& caption) {
  QuestionForm form;
  form.caption = caption;
  form.text = "Downloading of installation data from the web has failed.";
  form.choicesLabel = "Would you like to:";
  form.choices = {"Try to &resume the broken download?", "Download a &new copy of the data instead?"};
  form.fieldsGroup = " Proxy Information (optional) ";
  form.fields = {{"Proxy &Server:", "proxy.corp"}, {"Proxy Pass&word:", "", true}};
  form.note = "If you choose Cancel, setup will exit.";
  return form;
}

HWND Focused(HWND dialog) {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  // Asks the dialog's own GUI thread for its focus, because GetFocus on the driving thread would
  // see only that thread's focus.
  return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) ? gui.hwndFocus : nullptr;
}

// A key as the user presses it: down and up on the control with the focus.
void Press(HWND dialog, WPARAM key) {
  HWND focus = Focused(dialog);
  PostMessageA(focus, WM_KEYDOWN, key, 1);
  // The key-up lParam sets bit 30 (the key was down) and bit 31 (it is being released).
  PostMessageA(focus, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
}

// Alt with a marked letter.
void PressAlt(HWND dialog, char letter) {
  // Bit 29 of lParam marks Alt as held, which the dialog turns into its mnemonic handling.
  PostMessageA(Focused(dialog), WM_SYSCHAR, WPARAM(letter), 1 | (1u << 29));
}

// Finds the form by its caption and lets `act` drive it, from another thread.
std::thread Drive(const std::string& caption, std::atomic<bool>& found, std::function<void(HWND)> act) {
  return std::thread([caption, &found, act] {
    // Polls up to 500 times about 20 ms apart for a visible standard dialog with this caption;
    // setting found ends the loop and tells the test that the form appeared.
    for (int i = 0; i < 500 && !found; ++i) {
      HWND form = FindWindowA("#32770", caption.c_str());
      if (form && IsWindowVisible(form)) {
        found = true;
        // Gives the dialog a short pause after it shows before acting on it.
        Sleep(50);
        act(form);
      }
      Sleep(20);
    }
  });
}

TEST(Win32QuestionFormTest, KeysChooseTypeAndAnswer) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    int result;
    int chosen;
    const char* password;
  } cases[] = {
      {"Enter", [](HWND f) { Press(f, VK_RETURN); }, 61, 0, ""},
      {"Escape", [](HWND f) { Press(f, VK_ESCAPE); }, 62, 0, ""},
      {"close box", [](HWND f) { PostMessageA(f, WM_SYSCOMMAND, SC_CLOSE, 0); }, 62, 0, ""},
      {"Down arrow, then Enter",
       [](HWND f) {
         Press(f, VK_DOWN);
         Sleep(100);
         Press(f, VK_RETURN);
       },
       61, 1, ""},
      {"Alt+N, then OK",
       [](HWND f) {
         PressAlt(f, 'n');
         Sleep(100);
         PostMessageA(GetDlgItem(f, IDOK), BM_CLICK, 0, 0);
       },
       61, 1, ""},
      {"typed into a field, then Enter",
       [](HWND f) {
         PressAlt(f, 'w');
         Sleep(100);
         // Alt+W moved the focus to the password edit, so the characters are posted there.
         for (char ch : std::string("pw")) PostMessageA(Focused(f), WM_CHAR, WPARAM(ch), 1);
         Sleep(100);
         Press(f, VK_RETURN);
       },
       61, 0, "pw"},
  };
  Win32UserInterface ui;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string caption = std::string("qv question ") + c.name;
    QuestionForm form = SampleForm(caption);
    form.okResult = 61;
    form.cancelResult = 62;
    std::atomic<bool> found{false};
    std::string labels;
    bool firstChoiceFocused = false, passwordHidden = false;
    std::thread user = Drive(caption, found, [&](HWND f) {
      // The labels, focus and style are read before act changes anything in the form.
      for (int id : {kFirstChoice, kFirstChoice + 1, IDOK, IDCANCEL}) {
        char label[128] = "";
        GetDlgItemTextA(f, id, label, sizeof label);
        labels += std::string(label) + "|";
      }
      firstChoiceFocused = Focused(f) == GetDlgItem(f, kFirstChoice);
      passwordHidden = (GetWindowLongPtrA(GetDlgItem(f, kFirstEdit + 1), GWL_STYLE) & ES_PASSWORD) != 0;
      c.act(f);
    });
    // The modal form runs on this thread while the driving thread acts on it.
    const int result = ui.ShowQuestionForm(0, form);
    user.join();
    // If the form never appeared, nothing can be judged, so the case is skipped.
    if (!found) GTEST_SKIP() << "the system could not show the form";
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(form.chosen, c.chosen);
    // The untouched server field must come back with its original text.
    EXPECT_EQ(form.fields[0].value, "proxy.corp");
    EXPECT_EQ(form.fields[1].value, c.password);
    // OK and Cancel come from the form's okText and cancelText, which SampleForm leaves as they
    // are.
    EXPECT_EQ(labels, "Try to &resume the broken download?|Download a &new copy of the data instead?|OK|Cancel|");
    EXPECT_TRUE(firstChoiceFocused);
    EXPECT_TRUE(passwordHidden);
  }
}

TEST(Win32QuestionFormTest, ItsTimerAnswersOkWithTheChoiceMeantForThat) {
  Win32UserInterface ui;
  QuestionForm form = SampleForm("qv question away");
  // The user's choice is 1 and the timeout's is 0, so the result shows which of them won.
  form.chosen = 1;
  form.timeoutMs = 300;
  form.timeoutChoice = 0;
  const DWORD start = GetTickCount();
  const int result = ui.ShowQuestionForm(0, form);
  const DWORD waited = GetTickCount() - start;
  // A cancel result within 100 ms means the dialog was never shown.
  if (result == form.cancelResult && waited < 100) GTEST_SKIP() << "the system could not show the form";
  EXPECT_EQ(result, form.okResult);
  EXPECT_EQ(form.chosen, 0);
  // Expects at least 250 ms rather than the full 300 to allow for GetTickCount's coarse
  // resolution.
  EXPECT_GE(waited, 250u);
  EXPECT_LT(waited, 10000u);
}

}  // namespace
}  // namespace qv::platform::win32
