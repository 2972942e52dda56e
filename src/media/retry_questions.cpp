/*
 * Builds the two download retry forms with their texts read from engine messages, and reads the
 * proxy back out of the form the user left. ResumeQuestion offers a choice with Resume preselected
 * and given on timeout, and ProxyQuestion pre-fills four fields from the current proxy. ProxyOf
 * depends on ProxyQuestion's field order: server, port, user, password.
 */
#include "media/retry_questions.h"

#include "common/text.h"

namespace qv::media {
namespace {

// Engine message slots of the two forms.
namespace slot {
constexpr int kCaption = 25;
constexpr int kProxyText = 26;
constexpr int kProxyGroup = 27;
constexpr int kServer = 28;
constexpr int kPort = 29;
constexpr int kProxyNote = 30;
constexpr int kYes = 31;
constexpr int kNo = 32;
constexpr int kOk = 38;
constexpr int kCancel = 39;
constexpr int kUser = 41;
constexpr int kPassword = 42;
constexpr int kResumeText = 49;
constexpr int kWouldYouLike = 50;
constexpr int kResume = 51;
constexpr int kNewCopy = 52;
constexpr int kResumeNote = 53;
}  // namespace slot

constexpr uint32_t kAwayMs = 60000;

}  // namespace

platform::QuestionForm ResumeQuestion(const services::EngineMessages& messages) {
  platform::QuestionForm form;
  form.caption = messages.Text(slot::kCaption);
  form.text = messages.Text(slot::kResumeText);
  form.choicesLabel = messages.Text(slot::kWouldYouLike);
  form.choices = {messages.Text(slot::kResume), messages.Text(slot::kNewCopy)};
  form.chosen = kChoiceResume;
  form.note = messages.Text(slot::kResumeNote);
  form.okText = messages.Text(slot::kOk);
  form.cancelText = messages.Text(slot::kCancel);
  form.okResult = platform::mb::kIdOk;
  form.cancelResult = platform::mb::kIdCancel;
  form.timeoutMs = kAwayMs;
  form.timeoutChoice = kChoiceResume;
  return form;
}

platform::QuestionForm ProxyQuestion(const services::EngineMessages& messages, const platform::HttpProxy& proxy) {
  platform::QuestionForm form;
  form.caption = messages.Text(slot::kCaption);
  form.text = messages.Text(slot::kProxyText);
  form.fieldsGroup = messages.Text(slot::kProxyGroup);
  form.fields = {
      {messages.Text(slot::kServer), proxy.server},
      {messages.Text(slot::kPort), proxy.port ? std::to_string(proxy.port) : std::string()},
      {messages.Text(slot::kUser), proxy.user},
      {messages.Text(slot::kPassword), proxy.password, true},
  };
  form.note = messages.Text(slot::kProxyNote);
  form.okText = messages.Text(slot::kYes);
  form.cancelText = messages.Text(slot::kNo);
  form.okResult = platform::mb::kIdYes;
  form.cancelResult = platform::mb::kIdNo;
  return form;
}

platform::HttpProxy ProxyOf(const platform::QuestionForm& form) {
  platform::HttpProxy proxy;
  // A missing field reads as empty, so a form with fewer fields gives a proxy with empty parts
  // rather than an out-of-range read.
  auto field = [&](size_t i) { return i < form.fields.size() ? form.fields[i].value : std::string(); };
  proxy.server = std::string(text::Trim(field(0)));
  int32_t port = 0;
  // Only 1 to 65535 is kept: "8080" gives 8080, while "70000", "0" or "abc" leave the port at 0.
  // The server is trimmed, but the user and password are taken as typed.
  if (text::ParseInt32(field(1), port) && port > 0 && port <= 65535) proxy.port = uint16_t(port);
  proxy.user = field(2);
  proxy.password = field(3);
  return proxy;
}

}  // namespace qv::media
