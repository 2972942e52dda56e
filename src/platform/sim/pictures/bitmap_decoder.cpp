// Bitmap files and the device-independent bitmaps inside them and inside icons.
#include <vector>

#include "platform/sim/pictures/picture_bytes.h"
#include "platform/sim/pictures/picture_decoders.h"

namespace qv::platform::sim {
namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// What the info header says, with the palette and the masks it implies.
struct Dib {
  int width = 0;
  int height = 0;  // rows of the image (an icon's header gives twice as many)
  bool topDown = false;
  int bits = 0;
  uint32_t compression = kRgb;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<uint32_t> palette;      // opaque colours
  size_t afterPalette = 0;            // where the pixels start when no offset says otherwise
  size_t stride = 0;                  // bytes of an uncompressed row, padded to 4
};

bool ReadDib(const PictureBytes& b, bool icon, Dib& d) {
  const uint32_t header = b.U32le(0);
  uint32_t used = 0;
  bool core = false;
  if (header == 12 && b.Has(0, 12)) {
    core = true;
    d.width = b.U16le(4);
    d.height = b.U16le(6);
    d.bits = b.U16le(10);
  } else if (header >= 40 && header <= 1024 && b.Has(0, header)) {
    d.width = b.I32le(4);
    const int32_t h = b.I32le(8);
    if (h == INT32_MIN) return false;
    d.topDown = h < 0;
    d.height = h < 0 ? -h : h;
    d.bits = b.U16le(14);
    d.compression = b.U32le(16);
    used = b.U32le(32);
  } else {
    return false;
  }
  if (icon) d.height /= 2;
  if (!SizeAllowed(d.width, d.height)) return false;
  size_t at = header;
  const bool fields = d.compression == kBitFields || d.compression == kAlphaBitFields;
  if (fields) {
    if (d.bits != 16 && d.bits != 32) return false;
    const int count = d.compression == kAlphaBitFields ? 4 : 3;
    if (header >= 52) {  // the masks are part of a version 2 and later header
      for (int i = 0; i < 3; ++i) d.masks[i] = b.U32le(40 + 4 * i);
      if (header >= 56) d.masks[3] = b.U32le(52);
    } else {
      if (!b.Has(at, 4 * count)) return false;
      for (int i = 0; i < count; ++i) d.masks[i] = b.U32le(at + 4 * i);
      at += 4 * count;
    }
  } else if (d.compression == kRgb) {
    if (d.bits == 16) {
      d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
    } else if (d.bits == 32 || d.bits == 24) {
      d.masks[0] = 0xFF0000, d.masks[1] = 0xFF00, d.masks[2] = 0xFF;
    } else if (d.bits != 1 && d.bits != 4 && d.bits != 8) {
      return false;
    }
  } else if (d.compression == kRle8) {
    if (d.bits != 8 || d.topDown) return false;
  } else if (d.compression == kRle4) {
    if (d.bits != 4 || d.topDown) return false;
  } else {
    return false;  // JPEG or PNG inside a bitmap, and the OS/2 encodings: not shown
  }
  if (d.bits <= 8) {
    const uint32_t full = 1u << d.bits;
    const uint32_t count = used == 0 || used > full ? full : used;
    const size_t entry = core ? 3 : 4;
    // A short palette at the end of a file leaves the missing colours black.
    d.palette.assign(full, Argb(255, 0, 0, 0));
    for (uint32_t i = 0; i < count && b.Has(at + i * entry, 3); ++i)
      d.palette[i] = Argb(255, b.U8(at + i * entry + 2), b.U8(at + i * entry + 1), b.U8(at + i * entry));
    at += count * entry;
  } else if (used > 0 && used <= 256 && !core) {
    at += used * 4;  // a palette that only suggests colours to a display
  }
  d.afterPalette = at;
  d.stride = ((size_t(d.width) * d.bits + 31) / 32) * 4;
  return true;
}

// A channel of a pixel under its mask, as 8 bits: short fields repeat their high bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!(m & 1)) m >>= 1, ++shift;
    while (m & 1) m >>= 1, ++width;
  }
  uint32_t Of(uint32_t pixel) const {
    if (!width) return 0;
    uint32_t v = (pixel & mask) >> shift;
    if (width >= 8) return v >> (width - 8);
    uint32_t out = 0;
    for (int have = 0; have < 8; have += width) out = out << width | v;
    const int total = ((8 + width - 1) / width) * width;
    return out >> (total - 8);
  }
};

// The indexes of a run-length compressed bitmap, bottom row first; pixels the codes skip
// keep index 0.
bool ReadRle(const PictureBytes& b, size_t at, const Dib& d, std::vector<uint8_t>& indexes) {
  indexes.assign(size_t(d.width) * d.height, 0);
  const bool four = d.compression == kRle4;
  int x = 0, y = 0;
  auto put = [&](int index) {
    if (x < d.width && y < d.height) indexes[size_t(y) * d.width + x] = uint8_t(index);
    ++x;
  };
  while (at + 1 < b.Size() && y < d.height) {
    const int count = b.U8(at), code = b.U8(at + 1);
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i % 2 ? code & 15 : code >> 4) : code);
    } else if (code == 0) {
      x = 0, ++y;
    } else if (code == 1) {
      return true;
    } else if (code == 2) {
      if (!b.Has(at, 2)) return false;
      x += b.U8(at), y += b.U8(at + 1);
      at += 2;
    } else {
      const size_t bytes = four ? (size_t(code) + 1) / 2 : size_t(code);
      if (!b.Has(at, bytes)) return false;
      for (int i = 0; i < code; ++i) {
        const int v = b.U8(at + (four ? i / 2 : i));
        put(four ? (i % 2 ? v & 15 : v >> 4) : v);
      }
      at += (bytes + 1) & ~size_t(1);  // runs end on a word boundary
    }
  }
  return true;  // a missing end code ends the picture where the data ends
}

// The pixels of a DIB starting at `at`. `hasAlpha` tells whether 32-bit pixels without an
// alpha mask carried alpha (any byte other than 0); they are opaque otherwise.
bool ReadPixels(const PictureBytes& b, size_t at, const Dib& d, Picture& p, bool& hasAlpha) {
  p.width = d.width;
  p.height = d.height;
  p.pixels.assign(size_t(d.width) * d.height, 0);
  hasAlpha = false;
  auto rowOf = [&](int fileRow) { return d.topDown ? fileRow : d.height - 1 - fileRow; };
  if (d.compression == kRle8 || d.compression == kRle4) {
    std::vector<uint8_t> indexes;
    if (!ReadRle(b, at, d, indexes)) return false;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        p.pixels[size_t(rowOf(y)) * d.width + x] = d.palette[indexes[size_t(y) * d.width + x]];
    return true;
  }
  const size_t rowBytes = (size_t(d.width) * d.bits + 7) / 8;
  if (!b.Has(at, d.stride * (d.height - 1) + rowBytes)) return false;
  const Channel red(d.masks[0]), green(d.masks[1]), blue(d.masks[2]), alpha(d.masks[3]);
  const bool spareAlpha = d.bits == 32 && !d.masks[3] && !((d.masks[0] | d.masks[1] | d.masks[2]) & 0xFF000000u);
  for (int y = 0; y < d.height; ++y) {
    const size_t row = at + size_t(y) * d.stride;
    uint32_t* out = &p.pixels[size_t(rowOf(y)) * d.width];
    for (int x = 0; x < d.width; ++x) {
      uint32_t v = 0;
      switch (d.bits) {
        case 1: v = d.palette[(b.U8(row + x / 8) >> (7 - x % 8)) & 1]; break;
        case 4: v = d.palette[(b.U8(row + x / 2) >> (x % 2 ? 0 : 4)) & 15]; break;
        case 8: v = d.palette[b.U8(row + x)]; break;
        case 24: v = Argb(255, b.U8(row + 3 * x + 2), b.U8(row + 3 * x + 1), b.U8(row + 3 * x)); break;
        default: {
          const uint32_t raw = d.bits == 16 ? b.U16le(row + 2 * x) : b.U32le(row + 4 * x);
          const uint32_t a = d.masks[3] ? alpha.Of(raw) : spareAlpha ? raw >> 24 : 255;
          if (spareAlpha && a) hasAlpha = true;
          v = Argb(a, red.Of(raw), green.Of(raw), blue.Of(raw));
        }
      }
      out[x] = v;
    }
  }
  if (spareAlpha && !hasAlpha)
    for (auto& v : p.pixels) v |= 0xFF000000u;
  return true;
}

}  // namespace

bool MeasureBitmap(std::string_view bytes, int& width, int& height) {
  const PictureBytes file(bytes);
  if (!file.Has(0, 14) || file.U16le(0) != 0x4D42) return false;
  Dib d;
  if (!ReadDib(PictureBytes(bytes.substr(14)), false, d)) return false;
  width = d.width, height = d.height;
  return true;
}

bool DecodeBitmap(std::string_view bytes, Picture& picture) {
  picture = {};
  const PictureBytes file(bytes);
  if (!file.Has(0, 14) || file.U16le(0) != 0x4D42) return false;
  const PictureBytes dib(bytes.substr(14));
  Dib d;
  if (!ReadDib(dib, false, d)) return false;
  // The offset of the file header names where the pixels start; writers that leave it 0
  // put them after the palette.
  const uint32_t offset = file.U32le(10);
  const size_t at = offset >= 14 + 12 ? offset - 14 : d.afterPalette;
  bool hasAlpha = false;
  Picture p;
  if (!ReadPixels(dib, at, d, p, hasAlpha)) return false;
  picture = std::move(p);
  return true;
}

bool DecodeIconDib(std::string_view bytes, Picture& picture) {
  picture = {};
  const PictureBytes dib(bytes);
  Dib d;
  if (!ReadDib(dib, true, d) || d.topDown || d.compression == kRle8 || d.compression == kRle4) return false;
  bool hasAlpha = false;
  Picture p;
  if (!ReadPixels(dib, d.afterPalette, d, p, hasAlpha)) return false;
  if (!hasAlpha) {
    // The mask follows the colours: a set bit is a transparent pixel. Icons without it
    // (seen in the wild) are opaque.
    const size_t maskAt = d.afterPalette + d.stride * d.height;
    const size_t maskStride = ((size_t(d.width) + 31) / 32) * 4;
    const bool haveMask = dib.Has(maskAt, maskStride * d.height);
    for (int y = 0; y < d.height; ++y) {
      uint32_t* out = &p.pixels[size_t(d.height - 1 - y) * d.width];
      for (int x = 0; x < d.width; ++x) {
        const bool clear = haveMask && (dib.U8(maskAt + y * maskStride + x / 8) >> (7 - x % 8)) & 1;
        out[x] = clear ? 0 : out[x] | 0xFF000000u;
      }
    }
  }
  picture = std::move(p);
  return true;
}

}  // namespace qv::platform::sim
