/*
 * Checks the simulated user interface. Without a scripted answer, a message box presses the
 * default button its style picks. Scripted answers are taken first by boxes whose text matches,
 * then in order. The five-answer prompt shares the message-box script. Answers for other window
 * kinds wait for their own kind, and every box lands in the log with where its answer came from.
 */
#include "platform/sim/sim_user_interface.h"

#include <gtest/gtest.h>

namespace qv::platform::sim {
namespace {

// A style ORs in this bit to make its second button the default; the cases show YesNo with it
// answering No.
constexpr uint32_t kDefButton2 = 0x100;
// This bit makes the third button the default; a style with only two buttons then falls back to
// the first, as the last case shows.
constexpr uint32_t kDefButton3 = 0x200;

// Every case runs on one interface with nothing scripted, so each answer is the default button of
// the style and each log record says Default.
TEST(SimUserInterfaceTest, PressesTheDefaultButtonWithoutAScriptedAnswer) {
  struct Case {
    uint32_t style;
    int answer;
  } cases[] = {
      {mb::kOk, mb::kIdOk},
      {mb::kOk | mb::kIconError, mb::kIdOk},
      {mb::kOkCancel, mb::kIdOk},
      {mb::kYesNo | mb::kIconQuestion, mb::kIdYes},
      {mb::kYesNoCancel, mb::kIdYes},
      {mb::kAbortRetryIgnore, mb::kIdAbort},
      {mb::kRetryCancel | mb::kIconWarning, mb::kIdRetry},
      {0x6, mb::kIdCancel},  // Cancel, Try Again, Continue
      {mb::kYesNo | kDefButton2, mb::kIdNo},
      {mb::kYesNoCancel | kDefButton3, mb::kIdCancel},
      {mb::kAbortRetryIgnore | kDefButton2, mb::kIdRetry},
      {mb::kOkCancel | kDefButton3, mb::kIdOk},  // no third button: the first
  };
  SimUserInterface ui;
  // Streaming the style names the failing case in the failure message.
  for (const auto& c : cases) EXPECT_EQ(ui.ShowMessageBox(0, "text", "caption", c.style), c.answer) << c.style;
  auto log = ui.Log();
  ASSERT_EQ(log.size(), std::size(cases));
  for (const auto& r : log) EXPECT_EQ(r.source, UiRecord::Source::Default);

  // A style the system refuses shows nothing and answers 0.
  EXPECT_EQ(ui.ShowMessageBox(0, "bad", "caption", 0x7), 0);
  // The refused box is still logged, with source Failed.
  EXPECT_EQ(ui.Log().back().source, UiRecord::Source::Failed);
}

// The five-answer prompt takes the scripted answers of message boxes, refuses one that is
// no button of it, and presses Yes by default.
TEST(SimUserInterfaceTest, AnswersTheFiveAnswerPromptFromTheScript) {
  SimUserInterface ui;
  // An answer may carry a text; this one waits for a prompt whose message contains "locked".
  ui.AnswerMessageBox(int(PromptAnswer::YesToAll), "locked");
  ui.AnswerMessageBox(mb::kIdOk, "overwrite");  // OK is no button of the prompt
  ui.AnswerMessageBox(int(PromptAnswer::NoToAll));
  EXPECT_EQ(ui.ShowPrompt(7, PromptKind::Error, "Error", "C:\a.dll is locked"), PromptAnswer::YesToAll);
  // The OK answer matches this message but is refused. Yes, the prompt's default, is used and
  // logged as Default with a note.
  EXPECT_EQ(ui.ShowPrompt(7, PromptKind::Confirmation, "Overwrite", "overwrite this file?"), PromptAnswer::Yes);
  EXPECT_EQ(ui.ShowPrompt(0, PromptKind::Confirmation, "Overwrite", "again?"), PromptAnswer::NoToAll);
  auto log = ui.Log();
  ASSERT_EQ(log.size(), 3u);
  // A prompt is logged with kPromptStyle plus the icon of its kind: Error adds kIconError,
  // Confirmation adds kIconQuestion.
  EXPECT_EQ(log[0].style, kPromptStyle | mb::kIconError);
  EXPECT_EQ(log[0].owner, 7u);
  EXPECT_EQ(log[0].caption, "Error");
  EXPECT_EQ(log[1].style, kPromptStyle | mb::kIconQuestion);
  EXPECT_EQ(log[1].source, UiRecord::Source::Default);
  EXPECT_NE(log[1].note.find("not a button"), std::string::npos);
  EXPECT_EQ(log[2].source, UiRecord::Source::Scripted);
}

TEST(SimUserInterfaceTest, AnswersFromTheScriptAndLogsEveryBox) {
  SimUserInterface ui;
  ui.AnswerMessageBox(mb::kIdNo);
  ui.AnswerMessageBox(mb::kIdRetry, "could not be OPENED");
  ui.AnswerMessageBox(mb::kIdCancel);
  EXPECT_EQ(ui.PendingAnswers(), 3u);

  // No answer's text occurs in this message, so it takes kIdNo, the first answer without a text.
  EXPECT_EQ(ui.ShowMessageBox(42, "Overwrite the file?", "Setup", mb::kYesNo | mb::kIconQuestion), mb::kIdNo);
  // The matched answer waits for its box; unmatched boxes take the other answers in order.
  EXPECT_EQ(ui.ShowMessageBox(0, "Continue?", "Setup", mb::kOkCancel), mb::kIdCancel);
  // The answer text "could not be OPENED" matches this message despite the letter case.
  EXPECT_EQ(ui.ShowMessageBox(0, "The file could not be opened.", "Setup", mb::kRetryCancel), mb::kIdRetry);
  // With the script empty, the box falls back to its default button, OK.
  EXPECT_EQ(ui.ShowMessageBox(0, "Done", "Setup", mb::kOk), mb::kIdOk);
  EXPECT_EQ(ui.PendingAnswers(), 0u);

  auto log = ui.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].owner, 42u);
  EXPECT_EQ(log[0].text, "Overwrite the file?");
  EXPECT_EQ(log[0].caption, "Setup");
  EXPECT_EQ(log[0].style, mb::kYesNo | mb::kIconQuestion);
  EXPECT_EQ(log[0].answer, mb::kIdNo);
  EXPECT_EQ(log[0].source, UiRecord::Source::Scripted);
  EXPECT_EQ(log[3].source, UiRecord::Source::Default);
  ui.ClearLog();
  EXPECT_TRUE(ui.Log().empty());
}

TEST(SimUserInterfaceTest, AnswerThatIsNoButtonOfTheBoxIsRefused) {
  SimUserInterface ui;
  ui.AnswerMessageBox(mb::kIdYes);
  EXPECT_EQ(ui.ShowMessageBox(0, "Error", "Setup", mb::kOk | mb::kIconError), mb::kIdOk);
  UiRecord r = ui.Log().back();
  EXPECT_EQ(r.source, UiRecord::Source::Default);
  EXPECT_NE(r.note.find("not a button"), std::string::npos);
  // The refused answer is used up, not kept for a later box.
  EXPECT_EQ(ui.PendingAnswers(), 0u);
}

TEST(SimUserInterfaceTest, KeepsAnswersForOtherKindsOfWindow) {
  SimUserInterface ui;
  // The kind of an answer decides which windows take it. This Dialog answer stays pending through
  // the message box below, though its text matches.
  ui.Answer({UiKind::Dialog, 7, "", "Welcome"});
  ui.Answer({UiKind::Prompt, mb::kIdOk, "secret", "password"});
  EXPECT_EQ(ui.ShowMessageBox(0, "Welcome", "Setup", mb::kOkCancel), mb::kIdOk);
  EXPECT_FALSE(ui.TakeAnswer(UiKind::Dialog, "License"));
  // A Dialog answer matches when its text is contained in the text asked about.
  auto dialog = ui.TakeAnswer(UiKind::Dialog, "Welcome to the setup");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->code, 7);
  // "password" is found in "Archive PASSWORD" despite the case, so the prompt answer with its
  // value is handed out.
  auto prompt = ui.TakeAnswer(UiKind::Prompt, "Enter", "Archive PASSWORD");
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->value, "secret");
  // Record appends a record of any kind straight to the log, without showing anything.
  ui.Record({UiKind::Dialog, 0, "Welcome", "", 0, 7, "", UiRecord::Source::Scripted, ""});
  EXPECT_EQ(ui.Log().back().kind, UiKind::Dialog);
}

}  // namespace
}  // namespace qv::platform::sim
