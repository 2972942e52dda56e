// Icon and cursor files: the image the engine shows, bitmap or PNG.
#include "platform/sim/pictures/picture_decoders.h"

#include "platform/imaging.h"

namespace qv::platform::sim {

bool MeasureIcon(std::string_view bytes, int& width, int& height) {
  const auto images = IconImages(bytes);
  const IconImage* best = LargestIconImage(images);
  if (!best) return false;
  width = best->width, height = best->height;
  return true;
}

bool DecodeIcon(std::string_view bytes, Picture& picture) {
  picture = {};
  const auto images = IconImages(bytes);
  const IconImage* best = LargestIconImage(images);
  if (!best) return false;
  return best->png ? DecodePng(best->data, picture) : DecodeIconDib(best->data, picture);
}

}  // namespace qv::platform::sim
