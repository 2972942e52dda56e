/*
 * Downloads one web media archive with a WebTransfer. Each URL is tried in order, and succeeded_
 * is set at the first complete download.
 */
#include "media/grab_media.h"

#include "common/win_path.h"

namespace qv::media {

void GrabMedia::Execute(script::WorkerContext& context) {
  const std::string& local = inputs_.request.localFile;
  // With no local file name nothing is done, and succeeded_ stays false.
  if (local.empty()) return;
  // The destination folder is made before any transfer.
  machine_.Files().CreateFolderTree(winpath::ExtractFilePath(local));
  WebTransfer transfer(machine_, messages_, inputs_.state);
  // Returning false asks the transfer to stop once a cancel is requested.
  auto progress = [&](int percent, const std::string& text) {
    context.Report(inputs_.progressPrefix + "\r" + text, 0, 100, percent);
    return !context.StopRequested();
  };
  // The mirrors in order, without asking anyone; a cancel ends the round.
  for (const std::string& url : inputs_.urls) {
    if (context.StopRequested()) return;
    if (transfer.Download(url, inputs_.request, progress)) {
      succeeded_ = true;
      return;
    }
  }
}

}  // namespace qv::media
