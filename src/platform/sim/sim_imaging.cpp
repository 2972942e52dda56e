/*
 * Hands imaging calls straight to the engine's own picture decoders and adds no behaviour of its
 * own.
 */
#include "platform/sim/sim_imaging.h"

#include "platform/sim/pictures/picture_decoders.h"

namespace qv::platform::sim {

bool SimImaging::Decode(std::string_view bytes, Picture& picture) { return DecodePicture(bytes, picture); }

bool SimImaging::Measure(std::string_view bytes, int& width, int& height) {
  return MeasurePicture(bytes, width, height);
}

}  // namespace qv::platform::sim
