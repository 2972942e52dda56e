/*
 * Runs the MessageBox command through a command fixture whose simulated user interface records
 * each box it shows and answers with a preset button. The tests check how the icon and button
 * parameters combine into one style, what answer is stored, which owner the box gets, and that a
 * silent run shows nothing and leaves the variable as it was.
 */
#include "ui/message_commands.h"

#include <gtest/gtest.h>

#include "support/command_fixture.h"
#include "ui/ui_commands.h"

namespace qv::ui {
namespace {

namespace mb = platform::mb;

class MessageBoxTest : public ::testing::Test {
 protected:
  // Registers the UI commands in the fixture's table so that f.Run can find "MessageBox" by name.
  MessageBoxTest() { RegisterUiCommands(f.table); }
  testing::CommandFixture f;
};

TEST_F(MessageBoxTest, IconsButtonsAndAnswers) {
  struct Case {
    const char* icon;
    const char* buttons;
    uint32_t style;
    int answer;
    const char* stored;
  } cases[] = {
      {"0", "1", mb::kIconInformation | mb::kOk, mb::kIdOk, "OK"},
      {"1", "2", mb::kIconQuestion | mb::kOkCancel, mb::kIdCancel, "CANCEL"},
      {"2", "0", mb::kIconWarning | mb::kAbortRetryIgnore, mb::kIdIgnore, "IGNORE"},
      {"3", "4", mb::kIconError | mb::kYesNo, mb::kIdYes, "YES"},
      {"3", "5", mb::kIconError | mb::kYesNoCancel, mb::kIdNo, "NO"},
      {"1", "3", mb::kIconQuestion | mb::kRetryCancel, mb::kIdRetry, "RETRY"},
  };
  f.store.Set("TITLE", "Demo");
  for (const auto& c : cases) {
    // The log is cleared for each case so the single-entry check below counts only this run.
    f.Machine().SimUi().ClearLog();
    f.Machine().SimUi().AnswerMessageBox(c.answer);
    // "$TITLE$" in the caption is expanded from the store, giving "Demo Setup".
    f.Run("MessageBox", {"$TITLE$ Setup", "Go on?", c.icon, c.buttons, "answer"});
    auto log = f.Machine().SimUi().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].style, c.style) << c.icon << c.buttons;
    EXPECT_EQ(log[0].caption, "Demo Setup");
    EXPECT_EQ(log[0].text, "Go on?");
    // The parameter names the variable "answer", and the store is read back under "ANSWER".
    EXPECT_EQ(f.store.Get("ANSWER"), c.stored) << c.icon << c.buttons;
  }
}

TEST_F(MessageBoxTest, OwnedByTheDialogShownWithoutAModalLoop) {
  f.store.Set("WINDOWHANDLE", "4242");
  f.Run("MessageBox", {"c", "t", "0", "1", ""});
  ASSERT_EQ(f.Machine().SimUi().Log().size(), 1u);
  EXPECT_EQ(f.Machine().SimUi().Log()[0].owner, 4242u);
}

TEST_F(MessageBoxTest, ASilentSetupShowsNothingAndKeepsTheVariable) {
  f.SetCommandLine("/s");
  f.store.Set("ANSWER", "before");
  f.Run("MessageBox", {"c", "t", "3", "4", "ANSWER"});
  EXPECT_TRUE(f.Machine().SimUi().Log().empty());
  EXPECT_EQ(f.store.Get("ANSWER"), "before");
}

}  // namespace
}  // namespace qv::ui
