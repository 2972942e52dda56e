#pragma once
// The binary properties of a dialog file in its text form: picture data ("{0A0B...}")
// with the class name and length a designer writes, and small bitmaps made pixel by
// pixel.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::testing {

// The bytes as the text form writes them between braces.
inline std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) out += "\n      ";
    out += digits[uint8_t(bytes[i]) >> 4];
    out += digits[uint8_t(bytes[i]) & 15];
  }
  return out;
}

inline std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// A stream written after its length (bitmaps, glyphs).
inline std::string Counted(std::string_view stream) { return Le32(uint32_t(stream.size())) + std::string(stream); }
// Picture data: the picture's class name as a short string, then its stream.
inline std::string Named(std::string_view className, std::string_view stream) {
  return char(className.size()) + std::string(className) + std::string(stream);
}
// A property line of binary data ("    Glyph.Data = {...}").
inline std::string DataLine(const std::string& property, std::string_view bytes, int indent = 4) {
  return std::string(size_t(indent), ' ') + property + ".Data = {" + Hex(bytes) + "}\n";
}

// A 24-bit bitmap file of rows given top first, one colour (0xRRGGBB) a pixel.
inline std::string Bitmap(const std::vector<std::vector<uint32_t>>& rows) {
  const uint32_t width = uint32_t(rows[0].size()), height = uint32_t(rows.size());
  const uint32_t stride = (width * 3 + 3) / 4 * 4;
  std::string pixels;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    std::string line;
    for (uint32_t c : *row) line += {char(c), char(c >> 8), char(c >> 16)};
    line.resize(stride, '\0');
    pixels += line;
  }
  const std::string info = Le32(40) + Le32(width) + Le32(height) + std::string{1, 0, 24, 0} + Le32(0) +
                           Le32(uint32_t(pixels.size())) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
  return "BM" + Le32(uint32_t(14 + info.size() + pixels.size())) + Le32(0) + Le32(uint32_t(14 + info.size())) + info +
         pixels;
}

}  // namespace qv::testing
