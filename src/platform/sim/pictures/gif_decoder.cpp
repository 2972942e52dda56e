// GIF pictures: the first frame, LZW-decoded, on the logical screen.
#include <vector>

#include "platform/sim/pictures/picture_bytes.h"
#include "platform/sim/pictures/picture_decoders.h"

namespace qv::platform::sim {
namespace {

// The colour table at `at` with `count` entries; false when the file ends inside it.
bool ReadTable(const PictureBytes& b, size_t at, int count, std::vector<uint32_t>& table) {
  // All count × 3 bytes must exist before any is read; each entry is red, green, blue, made
  // opaque.
  if (!b.Has(at, size_t(count) * 3)) return false;
  table.resize(count);
  for (int i = 0; i < count; ++i) table[i] = Argb(255, b.U8(at + 3 * i), b.U8(at + 3 * i + 1), b.U8(at + 3 * i + 2));
  return true;
}

// Skips data sub-blocks; npos when the file ends inside them.
size_t SkipBlocks(const PictureBytes& b, size_t at) {
  // Each sub-block is a length byte and that many bytes; a zero length ends them. 03 x y z 00 at
  // 10 gives 15.
  while (at < b.Size()) {
    const size_t n = b.U8(at);
    if (n == 0) return at + 1;
    at += n + 1;
  }
  return std::string_view::npos;
}

// The colour indexes of the LZW data in the sub-blocks at `at`; a code stream that ends
// early leaves the rest at 0.
void Lzw(const PictureBytes& b, size_t at, int minSize, std::vector<uint8_t>& out) {
  // LZW codes run across sub-block boundaries, so the payloads are joined first.
  std::string data;
  while (at < b.Size()) {
    const size_t n = b.U8(at);
    if (n == 0 || !b.Has(at + 1, n)) {
      data.append(b.View().substr(at + 1 < b.Size() ? at + 1 : b.Size(), n));
      break;
    }
    data.append(b.View().substr(at + 1, n));
    at += n + 1;
  }
  // minSize 2 gives clear 4, stop 5, and 6 for the first new string.
  const int clear = 1 << minSize, stop = clear + 1;
  // prefix is a string's code without its last byte, suffix that byte, first its first byte; stack
  // holds one string reversed.
  uint16_t prefix[4096];
  uint8_t suffix[4096], first[4096], stack[4097];
  for (int i = 0; i < clear; ++i) prefix[i] = 0, suffix[i] = first[i] = uint8_t(i);
  int size = minSize + 1, next = clear + 2, previous = -1;
  size_t bitAt = 0, written = 0;
  // A code is read only when all its bytes are there: at bitAt 10 and size 3, 2 bytes are needed.
  while (written < out.size() && (bitAt + size + 7) / 8 <= data.size()) {
    int code = 0;
    // Least significant bit first: bit i of the code is bit bitAt % 8 of byte bitAt / 8.
    for (int i = 0; i < size; ++i, ++bitAt) code |= ((uint8_t(data[bitAt / 8]) >> (bitAt % 8)) & 1) << i;
    if (code == clear) {
      size = minSize + 1, next = clear + 2, previous = -1;
      continue;
    }
    if (code == stop) break;
    int depth = 0, walk = code;
    if (previous < 0) {
      if (code > clear) break;  // a string before any was defined
    } else if (code >= next) {
      if (code > next) break;
      stack[depth++] = first[previous];  // the string being defined: previous, then its first
      walk = previous;
    }
    while (walk > stop && depth < 4096) {
      stack[depth++] = suffix[walk];
      walk = prefix[walk];
    }
    stack[depth++] = uint8_t(walk);
    while (depth > 0 && written < out.size()) out[written++] = stack[--depth];
    if (previous >= 0 && next < 4096) {
      prefix[next] = uint16_t(previous);
      first[next] = first[previous];
      // The new entry is previous's string plus the current string's first byte, which is
      // first[previous] when code was next.
      suffix[next] = code < next ? first[code] : first[previous];
      // Width grows when next reaches the power of two, 3 to 4 bits at next 8, up to 12; at 4096
      // entries stop until a clear.
      if (++next == (1 << size) && size < 12) ++size;
    }
    previous = code;
  }
}

}  // namespace

bool MeasureGif(std::string_view bytes, int& width, int& height) {
  const PictureBytes b(bytes);
  if (!b.Has(0, 13) || (b.View().substr(0, 6) != "GIF87a" && b.View().substr(0, 6) != "GIF89a")) return false;
  width = b.U16le(6), height = b.U16le(8);
  return SizeAllowed(width, height);
}

bool DecodeGif(std::string_view bytes, Picture& picture) {
  picture = {};
  const PictureBytes b(bytes);
  int width = 0, height = 0;
  if (!MeasureGif(bytes, width, height)) return false;
  std::vector<uint32_t> global;
  size_t at = 13;
  // Bit 7 at byte 10 marks a global table of 2 << (low three bits) entries: 7 gives 256.
  if (b.U8(10) & 0x80) {
    const int count = 2 << (b.U8(10) & 7);
    if (!ReadTable(b, at, count, global)) return false;
    at += size_t(count) * 3;
  }
  int transparent = -1;
  while (at < b.Size()) {
    const int kind = b.U8(at++);
    if (kind == 0x3B) return false;  // the end, and no frame
    if (kind == 0x21) {
      const int label = b.U8(at++);
      // Graphic control: size byte at `at`, bit 0 of the flags for transparency, the index at at +
      // 4.
      if (label == 0xF9 && b.U8(at) >= 4 && (b.U8(at + 1) & 1)) transparent = b.U8(at + 4);
      at = SkipBlocks(b, at);
      if (at == std::string_view::npos) return false;
      continue;
    }
    if (kind != 0x2C || !b.Has(at, 9)) return false;
    const int left = b.U16le(at), top = b.U16le(at + 2), w = b.U16le(at + 4), h = b.U16le(at + 6);
    const int flags = b.U8(at + 8);
    at += 9;
    std::vector<uint32_t> table = global;
    if (flags & 0x80) {
      const int count = 2 << (flags & 7);
      if (!ReadTable(b, at, count, table)) return false;
      at += size_t(count) * 3;
    }
    const int minSize = b.U8(at++);
    if (minSize < 2 || minSize > 11 || table.empty() || !SizeAllowed(w, h)) return false;
    std::vector<uint8_t> indexes(size_t(w) * h, 0);
    Lzw(b, at, minSize, indexes);
    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1.
    std::vector<int> rows;
    // rows[i] is the frame row of the i-th stored row; h 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (flags & 0x40) {
      for (int y = 0; y < h; y += 8) rows.push_back(y);
      for (int y = 4; y < h; y += 8) rows.push_back(y);
      for (int y = 2; y < h; y += 4) rows.push_back(y);
      for (int y = 1; y < h; y += 2) rows.push_back(y);
    } else {
      for (int y = 0; y < h; ++y) rows.push_back(y);
    }
    Picture p;
    p.width = width, p.height = height;
    // Pixels outside the frame or transparent stay 0, fully transparent; parts past the screen are
    // clipped, and an index past the table is opaque black.
    p.pixels.assign(size_t(width) * height, 0);
    for (int i = 0; i < h; ++i) {
      const int y = top + rows[i];
      if (y >= height) continue;
      for (int x = 0; x < w && left + x < width; ++x) {
        const int index = indexes[size_t(i) * w + x];
        if (index == transparent) continue;
        p.pixels[size_t(y) * width + left + x] = index < int(table.size()) ? table[index] : Argb(255, 0, 0, 0);
      }
    }
    picture = std::move(p);
    return true;
  }
  return false;
}

}  // namespace qv::platform::sim
