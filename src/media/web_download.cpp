#include "media/web_download.h"

#include <memory>

#include "common/win_path.h"
#include "media/grab_media.h"
#include "media/media_state.h"
#include "media/retry_questions.h"
#include "services/engine_messages.h"

namespace qv::media {
namespace {

constexpr int kDownloadingPrefix = 13;
constexpr int kDownloadFailed = 14;

// Shows a retry question over the dialog on show, the taskbar button asking for
// attention while it waits; true when the user answered OK (or Yes).
bool Ask(script::EngineContext& engine, platform::QuestionForm& form) {
  script::DialogHost* dialogs = engine.slots.dialogs;
  const platform::WindowHandle owner = dialogs ? dialogs->ActiveWindow() : 0;
  if (dialogs) dialogs->Attention(true, false);
  const int answer = engine.platform.Ui().ShowQuestionForm(owner, form);
  if (dialogs) dialogs->Attention(false, false);
  return answer == form.okResult;
}

}  // namespace

std::string DownloadWebMedia(script::EngineContext& engine, script::RunState& run, const std::string& mediaName) {
  MediaRunState& media = MediaStateOf(run);
  DownloadSettings& settings = media.download;
  const std::string failure = engine.messages.Text(kDownloadFailed);
  for (;;) {
    GrabMedia::Inputs inputs;
    inputs.urls = media.web.urls;
    inputs.request = {media.web.archivePath, settings.resume, settings.proxy, run.timeoutSeconds};
    inputs.state = {settings.urlServiceUsable, settings.serviceCacheCopy};
    inputs.progressPrefix = engine.messages.Text(kDownloadingPrefix) + winpath::ExcludeTrailingBackslash(mediaName);
    auto worker = std::make_shared<GrabMedia>(engine.platform, engine.messages, std::move(inputs));
    script::WaitOptions options;
    options.silent = run.silent;
    const script::WorkerOutcome outcome = engine.slots.Workers().Run(worker, script::worker_kind::kGrabMedia, options);
    // A killed worker's fields are not to be trusted; one that ended tells what it learnt.
    if (!outcome.killed) {
      settings.urlServiceUsable = worker->State().urlServiceUsable;
      settings.serviceCacheCopy = worker->State().serviceCacheCopy;
      if (worker->Succeeded()) return {};
    }
    // The user who cancelled has answered already; a silent setup asks nobody.
    if (outcome.cancelled || run.silent) return failure;
    if (settings.urlServiceUsable) {
      platform::QuestionForm form = ResumeQuestion(engine.messages);
      if (!Ask(engine, form)) return failure;
      settings.resume = form.chosen == kChoiceResume;
    } else {
      platform::QuestionForm form = ProxyQuestion(engine.messages, settings.proxy);
      if (!Ask(engine, form)) return failure;
      settings.proxy = ProxyOf(form);
      // Trying again goes on from what the failed attempt left in the archive.
      settings.resume = true;
    }
  }
}

}  // namespace qv::media
