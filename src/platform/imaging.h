#pragma once
// Pictures from the bytes of their files: bitmaps (every depth, either row order, 32-bit
// alpha, run-length compression), PNG, JPEG, icons (the largest image, PNG entries too)
// and the first frame of a GIF, decoded into the engine's Picture.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/window_host.h"

namespace qv::platform {

enum class PictureFormat { Unknown, Bitmap, Png, Jpeg, Icon, Gif };

// The format the bytes announce by their signature; Unknown for anything else.
PictureFormat PictureFormatOf(std::string_view bytes);

// Pictures bigger than this are refused: a damaged or hostile header must not make the
// engine reserve gigabytes for one image.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t(1) << 24;

// The images of an icon or cursor file as their own headers (not the directory) state
// them; empty when the directory is damaged. An image whose data lies outside the file
// is left out.
struct IconImage {
  int index = 0;  // in the directory
  int width = 0;
  int height = 0;
  int bits = 0;   // per pixel
  bool png = false;
  std::string_view data;  // within the bytes given
};
std::vector<IconImage> IconImages(std::string_view bytes);
// The image the engine shows of an icon: the largest, then the deepest, then the first;
// null when there is none.
const IconImage* LargestIconImage(const std::vector<IconImage>& images);

class Imaging {
 public:
  virtual ~Imaging() = default;
  // The picture the bytes hold; false (and an empty picture) when they hold none the
  // system can read, damaged and truncated files among them.
  virtual bool Decode(std::string_view bytes, Picture& picture) = 0;
  // Width and height from the headers alone; false as for Decode.
  virtual bool Measure(std::string_view bytes, int& width, int& height) = 0;
};

}  // namespace qv::platform
