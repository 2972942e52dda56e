/*
 * Recognizes picture formats by their first bytes and reads the image list of an icon or cursor
 * file. IconImages first checks the format, then walks the directory entries and takes each
 * image's size and bit depth from its PNG header or bitmap header; LargestIconImage picks one
 * image from that list.
 */
#include "platform/imaging.h"

namespace qv::platform {

PictureFormat PictureFormatOf(std::string_view b) {
  auto starts = [&](std::string_view s) { return b.substr(0, s.size()) == s; };
  if (starts("\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
  if (starts("\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  if (starts("GIF87a") || starts("GIF89a")) return PictureFormat::Gif;
  if (starts("BM") && b.size() >= 18) return PictureFormat::Bitmap;
  // An icon or cursor directory: reserved 0, type 1 (icon) or 2 (cursor), a count.
  if (b.size() >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0 && (b[4] || b[5]))
    return PictureFormat::Icon;
  return PictureFormat::Unknown;
}

}  // namespace qv::platform

namespace qv::platform {
namespace {

// Reads `count` bytes at `at` as a little-endian value, and bytes past the end read as 0, so the
// bytes 01 02 give 0x0201.
uint32_t Le(std::string_view b, size_t at, int count) {
  uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = v << 8 | (at + i < b.size() ? uint8_t(b[at + i]) : 0);
  return v;
}
uint32_t Be32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | (at + i < b.size() ? uint8_t(b[at + i]) : 0);
  return v;
}

}  // namespace

std::vector<IconImage> IconImages(std::string_view b) {
  std::vector<IconImage> images;
  if (PictureFormatOf(b) != PictureFormat::Icon) return images;
  const uint32_t count = Le(b, 4, 2);
  // The 6-byte header and all `count` 16-byte entries must fit in the data; three entries need 54
  // bytes, otherwise the list stays empty.
  if (6 + size_t(count) * 16 > b.size()) return images;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = 6 + size_t(i) * 16;
    const uint32_t size = Le(b, entry + 8, 4), offset = Le(b, entry + 12, 4);
    // Comparing size with the bytes left after offset cannot overflow, as offset plus size could;
    // a failing entry is skipped, and the index of the entries after it is not shifted to fill the
    // gap.
    if (offset > b.size() || size > b.size() - offset || size < 16) continue;
    IconImage image;
    image.index = int(i);
    image.data = b.substr(offset, size);
    if (PictureFormatOf(image.data) == PictureFormat::Png) {
      image.png = true;
      // A PNG stores its width and height big-endian at bytes 16 and 20, inside the header chunk
      // that follows the 8-byte signature.
      image.width = int(Be32(image.data, 16));
      image.height = int(Be32(image.data, 20));
      image.bits = 32;
    } else {
      const uint32_t header = Le(image.data, 0, 4);
      if (header == 12) {
        image.width = int(Le(image.data, 4, 2));
        // An icon bitmap's height counts the color rows and the mask rows together, so half of it
        // is the picture's height.
        image.height = int(Le(image.data, 6, 2)) / 2;
        image.bits = int(Le(image.data, 10, 2));
      } else if (header >= 40) {
        image.width = int(int32_t(Le(image.data, 4, 4)));
        image.height = int(int32_t(Le(image.data, 8, 4))) / 2;
        image.bits = int(Le(image.data, 14, 2));
      }
    }
    if (image.width > 0 && image.height > 0) images.push_back(image);
  }
  return images;
}

const IconImage* LargestIconImage(const std::vector<IconImage>& images) {
  const IconImage* best = nullptr;
  for (const auto& image : images) {
    if (!best) {
      best = &image;
      continue;
    }
    const int64_t area = int64_t(image.width) * image.height, bestArea = int64_t(best->width) * best->height;
    // The larger area wins, an equal area goes to more bits per pixel, and a full tie keeps the
    // earlier image; an empty list gives nullptr.
    if (area > bestArea || (area == bestArea && image.bits > best->bits)) best = &image;
  }
  return best;
}

}  // namespace qv::platform
