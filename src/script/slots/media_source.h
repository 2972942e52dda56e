#pragma once
// The setup's payload as the commands that install files see it: media blocks fetched
// (copied from the setup's own media or extracted from a web archive) and cached before
// their files are used.
#include <string>

namespace qv::script {

struct RunState;

class MediaSource {
 public:
  virtual ~MediaSource() = default;
  // Makes the media block `mediaFolder` ("OFFLINE\" or a web block's name and a
  // backslash) ready in the installation cache. Empty on success, else the message the
  // fetch failed with, which the caller shows and acts on.
  virtual std::string FetchMedia(RunState& run, const std::string& mediaFolder) = 0;
};

}  // namespace qv::script
