#pragma once
// Pictures for the Windows tests of the window host.
#include <cmath>
#include <vector>

#include "platform/window_host.h"

namespace qv::platform::win32::testing {

// A round icon-like picture: a disc of `colour` on transparency.
inline Picture Disc(int size, uint32_t colour) {
  Picture p{size, size, std::vector<uint32_t>(size_t(size) * size_t(size), 0)};
  double r = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (std::hypot(x + 0.5 - r, y + 0.5 - r) <= r - 0.5) p.pixels[size_t(y) * size_t(size) + size_t(x)] = colour;
  return p;
}

}  // namespace qv::platform::win32::testing
