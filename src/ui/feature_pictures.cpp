#include "ui/feature_pictures.h"

#include <algorithm>

namespace qv::ui {

namespace {

constexpr int kSize = 16;

void Fill(platform::Picture& p, int left, int top, int right, int bottom, uint32_t colour) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) p.pixels[size_t(y * kSize + x)] = colour;
}

}  // namespace

platform::Picture FeaturePicture(bool installed) {
  platform::Picture p;
  p.width = p.height = kSize;
  p.pixels.assign(size_t(kSize * kSize), 0x00000000);  // transparent
  if (installed) {
    // A hard drive seen from the front: a grey box with a darker rim, a slot and a
    // green light.
    Fill(p, 1, 5, 14, 11, 0xFF606060);
    Fill(p, 2, 6, 13, 10, 0xFFD4D0C8);
    Fill(p, 3, 8, 8, 8, 0xFF808080);
    Fill(p, 11, 8, 12, 9, 0xFF20B020);
  } else {
    // A red cross, two pixels wide.
    for (int i = 2; i <= 13; ++i) {
      Fill(p, i, i, std::min(i + 1, 13), i, 0xFFD02020);
      Fill(p, 15 - std::min(i + 1, 13), i, 15 - i, i, 0xFFD02020);
    }
  }
  return p;
}

}  // namespace qv::ui
