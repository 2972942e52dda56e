#pragma once
// The small pictures of the decoders' tests (test_pictures/, made by its script), and
// beside each NAME.EXT the pixels ImageMagick read from it: NAME.rgba, 8-bit red, green,
// blue and alpha, the top row first.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_host.h"

namespace qv::platform::sim {

struct TestPictureFile {
  std::string_view name;
  std::string_view bytes;
};
const std::vector<TestPictureFile>& TestPictures();

// The bytes of a test picture; empty when there is none of that name.
std::string_view TestPicture(std::string_view name);
// The reference pixels of a test picture, of the given size; none when the file is
// missing or of another size.
std::optional<Picture> ReferencePicture(std::string_view name, int width, int height);

}  // namespace qv::platform::sim
