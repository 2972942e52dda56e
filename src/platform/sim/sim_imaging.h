#pragma once
// The simulated machine's imaging: the engine's own decoders, for every format the real
// system reads (a progressive JPEG gives a grey picture of its size).
#include "platform/imaging.h"

namespace qv::platform::sim {

class SimImaging final : public Imaging {
 public:
  bool Decode(std::string_view bytes, Picture& picture) override;
  bool Measure(std::string_view bytes, int& width, int& height) override;
};

}  // namespace qv::platform::sim
