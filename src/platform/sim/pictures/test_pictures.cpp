/*
 * Finds embedded test pictures by name, and turns a picture's companion .rgba bytes into the
 * Picture that its decoded pixels are compared with.
 */
#include "platform/sim/pictures/test_pictures.h"

namespace qv::platform::sim {

std::string_view TestPicture(std::string_view name) {
  for (const auto& f : TestPictures())
    if (f.name == name) return f.bytes;
  return {};
}

std::optional<Picture> ReferencePicture(std::string_view name, int width, int height) {
  // "bmp_1.bmp" gives "bmp_1"; a name without a dot gives npos, which keeps the whole name.
  const std::string base(name.substr(0, name.rfind('.')));
  const std::string_view rgba = TestPicture(base + ".rgba");
  if (rgba.empty() || rgba.size() != size_t(width) * height * 4) return std::nullopt;
  Picture p{width, height, {}};
  for (size_t i = 0; i < rgba.size(); i += 4) {
    auto at = [&](size_t k) { return uint32_t(uint8_t(rgba[i + k])); };
    // Each RGBA quadruple becomes one pixel with alpha in the top byte and red, green and blue
    // below it.
    p.pixels.push_back(at(3) << 24 | at(0) << 16 | at(1) << 8 | at(2));
  }
  return p;
}

}  // namespace qv::platform::sim
