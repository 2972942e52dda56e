/*
 * Implements the headless user and the main thread's message loop. Message boxes, prompts and
 * question forms take their answer from a queue the test fills, fall back to a default, and append
 * a UiRecord to the log. Posted actions and timers that fall due on the SimClock run from
 * ProcessMessages and WaitMessage. All state sits under mutex_, but posted actions and timer ticks
 * run with it released. WaitMessage relies on Post and Wake notifying changed_, and moves a frozen
 * clock forward when nothing arrives.
 */
#include "platform/sim/sim_user_interface.h"

#include <algorithm>
#include <chrono>

#include "common/text.h"
#include "platform/threads.h"

namespace qv::platform::sim {
namespace {

// The style bits under kTypeMask pick the button set below; the bits under kDefaultButtonMask,
// shifted right by 8, give the default button's index.
constexpr uint32_t kTypeMask = 0xF;
constexpr uint32_t kDefaultButtonMask = 0xF00;
constexpr uint32_t kCancelTryContinue = 0x6;
constexpr int kIdTryAgain = 10;
constexpr int kIdContinue = 11;
// How long a wait lets real time pass before it takes the main thread to be idle.
constexpr auto kIdleSlice = std::chrono::milliseconds(30);

}  // namespace

std::vector<int> MessageBoxButtons(uint32_t style) {
  switch (style & kTypeMask) {
    case mb::kOk: return {mb::kIdOk};
    case mb::kOkCancel: return {mb::kIdOk, mb::kIdCancel};
    case mb::kAbortRetryIgnore: return {mb::kIdAbort, mb::kIdRetry, mb::kIdIgnore};
    case mb::kYesNoCancel: return {mb::kIdYes, mb::kIdNo, mb::kIdCancel};
    case mb::kYesNo: return {mb::kIdYes, mb::kIdNo};
    case mb::kRetryCancel: return {mb::kIdRetry, mb::kIdCancel};
    case kCancelTryContinue: return {mb::kIdCancel, kIdTryAgain, kIdContinue};
    default: return {};
  }
}

// On kYesNo, default bits 0x100 give index 1 and so kIdNo; bits 0x300 give index 3, past the two
// buttons, so the first button, kIdYes, is used.
int DefaultMessageBoxButton(uint32_t style) {
  std::vector<int> buttons = MessageBoxButtons(style);
  if (buttons.empty()) return 0;
  size_t index = (style & kDefaultButtonMask) >> 8;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

int SimUserInterface::ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                                     uint32_t style) {
  std::lock_guard lock(mutex_);
  const std::vector<int> buttons = MessageBoxButtons(style);
  if (buttons.empty()) {
    // MessageBox fails (0) on a style it does not know, and shows nothing.
    UiRecord r{.kind = UiKind::MessageBox, .owner = owner, .text = text, .caption = caption, .style = style};
    // Logged as Failed so a test can tell it from a default answer; no scripted answer is taken
    // from the queue.
    r.source = UiRecord::Source::Failed;
    r.note = "invalid message box style";
    log_.push_back(r);
    return 0;
  }
  return AnswerBoxLocked(owner, text, caption, style, buttons, DefaultMessageBoxButton(style), "this box");
}

PromptAnswer SimUserInterface::ShowPrompt(WindowHandle owner, PromptKind kind, const std::string& caption,
                                          const std::string& text) {
  // The prompt's answers act as button codes, so a scripted code is accepted only when it equals
  // one of these five numbers.
  static const std::vector<int> kButtons = {int(PromptAnswer::Yes), int(PromptAnswer::No), int(PromptAnswer::Cancel),
                                            int(PromptAnswer::YesToAll), int(PromptAnswer::NoToAll)};
  std::lock_guard lock(mutex_);
  const uint32_t style = kPromptStyle | (kind == PromptKind::Error ? mb::kIconError : mb::kIconQuestion);
  return PromptAnswer(AnswerBoxLocked(owner, text, caption, style, kButtons, int(PromptAnswer::Yes), "the prompt"));
}

int SimUserInterface::ShowQuestionForm(WindowHandle owner, QuestionForm& form) {
  std::unique_lock lock(mutex_);
  UiRecord r{.kind = UiKind::Question, .owner = owner, .text = form.text, .caption = form.caption};
  r.answer = form.okResult;
  // The result stays okResult unless a scripted button replaces it. Code 0 on a form without a
  // timer falls to the last branch and is logged as not a button.
  std::optional<UiAnswer> answer = TakeLocked(UiKind::Question, form.text, form.caption);
  if (answer && answer->code == 0 && form.timeoutMs) {
    r.source = UiRecord::Source::Scripted;
    r.note = "closed by its timer";
    form.chosen = form.timeoutChoice;
    lock.unlock();
    if (clock_) clock_->Advance(form.timeoutMs);
    lock.lock();
  } else if (answer && (answer->code == form.okResult || answer->code == form.cancelResult)) {
    r.source = UiRecord::Source::Scripted;
    r.answer = answer->code;
    // An out-of-range choice leaves form.chosen as it was. Fields are filled pairwise: three
    // scripted values on a two-field form fill both fields and drop the third.
    if (answer->choice >= 0 && size_t(answer->choice) < form.choices.size()) {
      form.chosen = answer->choice;
    } else if (answer->choice >= 0) {
      r.note = "scripted choice " + std::to_string(answer->choice) + " is not on the form";
    }
    for (size_t i = 0; i < answer->fields.size() && i < form.fields.size(); ++i) form.fields[i].value = answer->fields[i];
    if (answer->fields.size() > form.fields.size()) r.note = "scripted values for fields the form does not have";
  } else if (answer) {
    r.note = "scripted answer " + std::to_string(answer->code) + " is not a button of the form";
  }
  // With chosen 2 and fields "a" and "b", the value reads "choice=2|a|b".
  r.value = "choice=" + std::to_string(form.chosen);
  for (const auto& field : form.fields) r.value += "|" + field.value;
  log_.push_back(r);
  return r.answer;
}

// The caller holds mutex_. A scripted code that is not among the buttons is still taken from the
// queue, unless it is standing, and the default button is used.
int SimUserInterface::AnswerBoxLocked(WindowHandle owner, const std::string& text, const std::string& caption,
                                      uint32_t style, const std::vector<int>& buttons, int defaultButton,
                                      const char* what) {
  UiRecord r{.kind = UiKind::MessageBox, .owner = owner, .text = text, .caption = caption, .style = style};
  r.answer = defaultButton;
  if (auto answer = TakeLocked(UiKind::MessageBox, text, caption)) {
    if (std::find(buttons.begin(), buttons.end(), answer->code) != buttons.end()) {
      r.answer = answer->code;
      r.source = UiRecord::Source::Scripted;
    } else {
      r.note = "scripted answer " + std::to_string(answer->code) + " is not a button of " + what;
    }
  }
  log_.push_back(r);
  return r.answer;
}

void SimUserInterface::ProcessMessages() {
  {
    std::lock_guard lock(mutex_);
    ++pumps_;
  }
  HandlePending();
}

uint64_t SimUserInterface::Now() const { return clock_ ? clock_->NowMs() : 0; }

// Takes one action per turn under the lock and runs it unlocked, with posted actions before
// timers, until a turn finds nothing.
bool SimUserInterface::HandlePending() {
  bool handled = false;
  for (;;) {
    std::function<void()> action;
    {
      std::lock_guard lock(mutex_);
      if (!posted_.empty()) {
        action = std::move(posted_.front());
        posted_.pop_front();
      } else if (clock_ && !timers_.empty()) {
        // The earliest timer that is due; each fires at most once per look.
        const uint64_t now = Now();
        auto due = std::min_element(timers_.begin(), timers_.end(),
                                    [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        if (due->second.due <= now) {
          // Rescheduled from now rather than from the old due time, so a late timer fires once
          // without catching up: interval 100, due 100, now 350 fires once and is next due at 450.
          // The tick is copied, so StopTimer inside it does not destroy the running function.
          due->second.due = now + due->second.interval;
          action = due->second.tick;
        }
      }
    }
    if (!action) return handled;
    action();
    handled = true;
  }
}

void SimUserInterface::WaitMessage(Thread* thread) {
  {
    std::lock_guard lock(mutex_);
    ++waits_;
  }
  for (;;) {
    if (HandlePending()) return;
    {
      std::unique_lock lock(mutex_);
      // A wake is consumed by the one wait that sees it.
      if (woken_) {
        woken_ = false;
        return;
      }
    }
    if (thread && thread->Ended()) return;
    std::unique_lock lock(mutex_);
    // The predicate ignores timers, so a timer that falls due on a running clock runs on the next
    // turn, after the slice ends.
    bool arrived = changed_.wait_for(lock, kIdleSlice, [this] { return woken_ || !posted_.empty(); });
    if (arrived || (thread && thread->Ended())) continue;
    // Nothing happened for a moment: on a frozen clock nothing ever will until the clock
    // moves, so it moves to the next timer.
    if (clock_ && clock_->Frozen() && !timers_.empty()) {
      // With now 1000 and timers due at 6000 and 1500, the clock moves by 500, and the next turn's
      // HandlePending runs the 1500 timer.
      uint64_t next = UINT64_MAX;
      for (const auto& [id, t] : timers_) next = std::min(next, t.due);
      const uint64_t now = clock_->NowMs();
      if (next > now) clock_->Advance(next - now);
    }
  }
}

void SimUserInterface::Wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  changed_.notify_all();
}

TimerId SimUserInterface::StartTimer(uint32_t intervalMs, std::function<void()> tick) {
  std::lock_guard lock(mutex_);
  TimerId id = nextTimer_++;
  // Due one interval from now; without a clock it is set to UINT64_MAX so it never falls due. Ids
  // count up from 1 and are not reused.
  timers_[id] = {intervalMs, (clock_ ? clock_->NowMs() : 0) + intervalMs, std::move(tick)};
  if (!clock_) timers_[id].due = UINT64_MAX;
  return id;
}

void SimUserInterface::StopTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

void SimUserInterface::Post(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(action));
  // Wakes a WaitMessage blocked in its timed wait.
  changed_.notify_all();
}

uint64_t SimUserInterface::MessageWaits() const {
  std::lock_guard lock(mutex_);
  return waits_;
}

size_t SimUserInterface::ActiveTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

uint64_t SimUserInterface::MessagePumps() const {
  std::lock_guard lock(mutex_);
  return pumps_;
}

void SimUserInterface::Answer(UiAnswer answer) {
  std::lock_guard lock(mutex_);
  // Appended at the back, so answers queued earlier are found first by TakeLocked.
  answers_.push_back(std::move(answer));
}

void SimUserInterface::AnswerMessageBox(int code, std::string match) {
  UiAnswer a;
  a.kind = UiKind::MessageBox;
  a.code = code;
  a.match = std::move(match);
  Answer(std::move(a));
}

size_t SimUserInterface::PendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

std::vector<UiRecord> SimUserInterface::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void SimUserInterface::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::optional<UiAnswer> SimUserInterface::TakeAnswer(UiKind kind, std::string_view text, std::string_view caption) {
  std::lock_guard lock(mutex_);
  return TakeLocked(kind, text, caption);
}

void SimUserInterface::Record(UiRecord record) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(record));
}

// Takes the first answer in queue order of this kind whose match occurs, ignoring case, in the
// text or the caption. A standing answer is returned as a copy and stays; any other is removed.
// With queue [code 6 matching "save", code 7] and text "Save changes?", the first is taken.
std::optional<UiAnswer> SimUserInterface::TakeLocked(UiKind kind, std::string_view text, std::string_view caption) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->kind != kind) continue;
    if (!it->match.empty() && !text::ContainsNoCase(text, it->match) && !text::ContainsNoCase(caption, it->match))
      continue;
    if (it->standing) return *it;
    UiAnswer a = std::move(*it);
    answers_.erase(it);
    return a;
  }
  return std::nullopt;
}

}  // namespace qv::platform::sim
