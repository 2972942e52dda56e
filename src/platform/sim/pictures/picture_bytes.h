#pragma once
// Reading the fields of a picture file: every read outside the bytes gives 0, so that a
// decoder checks the sizes it relies on once and cannot read past the end by accident.
#include <cstdint>
#include <string_view>

#include "platform/imaging.h"

namespace qv::platform::sim {

class PictureBytes {
 public:
  explicit PictureBytes(std::string_view bytes) : b_(bytes) {}
  std::string_view View() const { return b_; }
  size_t Size() const { return b_.size(); }
  bool Has(size_t at, size_t count) const { return at <= b_.size() && count <= b_.size() - at; }
  uint8_t U8(size_t at) const { return at < b_.size() ? uint8_t(b_[at]) : 0; }
  uint16_t U16le(size_t at) const { return uint16_t(U8(at) | U8(at + 1) << 8); }
  uint32_t U32le(size_t at) const { return uint32_t(U16le(at)) | uint32_t(U16le(at + 2)) << 16; }
  int32_t I32le(size_t at) const { return int32_t(U32le(at)); }
  uint16_t U16be(size_t at) const { return uint16_t(U8(at) << 8 | U8(at + 1)); }
  uint32_t U32be(size_t at) const { return uint32_t(U16be(at)) << 16 | U16be(at + 2); }
  std::string_view Sub(size_t at, size_t count) const { return Has(at, count) ? b_.substr(at, count) : std::string_view(); }

 private:
  std::string_view b_;
};

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// A size the engine is willing to hold in memory.
inline bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace qv::platform::sim
