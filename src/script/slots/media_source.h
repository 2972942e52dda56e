#pragma once
// The setup's payload as the commands that install files see it: media blocks fetched
// (copied from the data folder or downloaded) and cached before their files are used.
#include <string>

namespace qv::script {

class MediaSource {
 public:
  virtual ~MediaSource() = default;
  // Makes the media block a line belongs to (its media folder) ready in the cache;
  // raises a runtime error with the reason when it cannot.
  virtual void FetchMedia(const std::string& mediaFolder) = 0;
};

}  // namespace qv::script
