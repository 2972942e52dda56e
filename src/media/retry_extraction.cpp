/*
 * Asks whether to fetch a fresh copy or extract again after a web block's extraction failed.
 * Closing the form with anything but OK counts as Cancel.
 */
#include "media/retry_extraction.h"

#include "media/fetch_messages.h"

namespace qv::media {

RetryExtraction AskRetryExtraction(script::EngineContext& engine) {
  const auto& m = engine.messages;
  platform::QuestionForm form;
  form.caption = m.Text(fetch_msg::kRetryCaption);
  form.text = m.Text(fetch_msg::kRetryText);
  form.choices = {m.Text(fetch_msg::kRetryFreshCopy), m.Text(fetch_msg::kRetryExtractAgain)};
  form.chosen = 0;
  form.note = m.Text(fetch_msg::kRetryNote);
  form.okText = m.Text(fetch_msg::kOk);
  form.cancelText = m.Text(fetch_msg::kCancel);
  form.timeoutMs = 60000;
  form.timeoutChoice = 0;

  script::DialogHost* dialogs = engine.slots.dialogs;
  const uintptr_t owner = dialogs ? dialogs->ActiveWindow() : 0;
  if (dialogs) dialogs->Attention(true, false);
  const int result = engine.platform.Ui().ShowQuestionForm(owner, form);
  if (dialogs) dialogs->Attention(false, false);
  // okResult is not set here, so the form's own default decides which answer counts as OK.
  if (result != form.okResult) return RetryExtraction::Cancel;
  return form.chosen == 1 ? RetryExtraction::ExtractAgain : RetryExtraction::FreshCopy;
}

}  // namespace qv::media
