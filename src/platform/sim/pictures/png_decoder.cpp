// PNG pictures: chunks checked by their CRC, the image data inflated with zlib, the rows
// unfiltered and turned into 8-bit ARGB.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sim/pictures/picture_bytes.h"
#include "platform/sim/pictures/picture_decoders.h"

namespace qv::platform::sim {
namespace {

// PNG colour type codes, as stored in the byte at offset 25 of the file (the IHDR body's tenth
// byte).
constexpr int kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6;

// The IHDR fields that decoding needs; Channels, BitsPerPixel and RowBytes give the sizes of the
// packed samples for one pass.
struct Header {
  int width = 0;
  int height = 0;
  int depth = 0;
  int colourType = 0;
  bool interlaced = false;

  // An indexed pixel is a single palette index, so it shares the default of one sample with grey.
  int Channels() const {
    switch (colourType) {
      case kRgb: return 3;
      case kGreyAlpha: return 2;
      case kRgba: return 4;
      default: return 1;
    }
  }
  int BitsPerPixel() const { return Channels() * depth; }
  // The bytes of one row of w pixels without its filter byte, rounded up to a whole byte; for 13
  // pixels of 4-bit grey, 13 * 4 = 52 bits gives 7 bytes.
  size_t RowBytes(int w) const { return (size_t(w) * BitsPerPixel() + 7) / 8; }
};

// Needs the signature, then an IHDR chunk of length 13 as the first chunk; Has(8, 25) covers its
// length, type, 13-byte body and CRC. The CRC is not checked here, so MeasurePng takes the size
// from any such header.
bool ReadHeader(const PictureBytes& b, Header& h) {
  if (b.View().substr(0, 8) != "\x89PNG\r\n\x1a\n" || !b.Has(8, 25)) return false;
  if (b.U32be(8) != 13 || b.View().substr(12, 4) != "IHDR") return false;
  const uint32_t w = b.U32be(16), ht = b.U32be(20);
  // The side limit comes before the casts to int below, so a width such as 0x7F000000 is refused
  // rather than turned into a negative int.
  if (w > uint32_t(kMaxPictureSide) || ht > uint32_t(kMaxPictureSide) || !SizeAllowed(w, ht)) return false;
  h.width = int(w), h.height = int(ht);
  h.depth = b.U8(24);
  h.colourType = b.U8(25);
  // Compression and filter method must both be 0, and the interlace method must be 0 (none) or 1
  // (Adam7).
  if (b.U8(26) != 0 || b.U8(27) != 0 || b.U8(28) > 1) return false;
  h.interlaced = b.U8(28) == 1;
  const int d = h.depth;
  switch (h.colourType) {
    case kGrey: return d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
    case kIndexed: return d == 1 || d == 2 || d == 4 || d == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgba: return d == 8 || d == 16;
    default: return false;
  }
}

// Undoes the filter of each row in place; false for an unknown filter type.
bool Unfilter(uint8_t* data, int rows, size_t rowBytes, int bytesPerPixel) {
  // The row above the first row counts as all zero bytes, so Up, Average and Paeth read 0 there.
  std::vector<uint8_t> zero(rowBytes, 0);
  const uint8_t* prior = zero.data();
  for (int y = 0; y < rows; ++y) {
    const int type = data[0];
    uint8_t* row = data + 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      // a is the byte one pixel back in the same row, which has already been unfiltered; for
      // depths below 8 bits the caller passes 1, so it is the previous byte.
      const int a = i >= size_t(bytesPerPixel) ? row[i - bytesPerPixel] : 0;
      const int up = prior[i];
      const int c = i >= size_t(bytesPerPixel) ? prior[i - bytesPerPixel] : 0;
      int add = 0;
      switch (type) {
        case 0: break;
        case 1: add = a; break;
        case 2: add = up; break;
        // The sum is taken in int, so two bytes of 200 give 400 / 2 = 200 rather than wrapping
        // first.
        case 3: add = (a + up) / 2; break;
        case 4: {
          // The Paeth predictor breaks ties towards a, then up, then c; with a = 10, up = 20 and c
          // = 15, p = 15 gives pa = 5, pb = 5 and pc = 0, so c is chosen.
          const int p = a + up - c, pa = p > a ? p - a : a - p, pb = p > up ? p - up : up - p,
                    pc = p > c ? p - c : c - p;
          add = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
          break;
        }
        default: return false;
      }
      // The cast makes the addition modulo 256, as the filters require.
      row[i] = uint8_t(row[i] + add);
    }
    // The next row's Up, Average and Paeth must read this row's unfiltered bytes, so the pointer
    // moves only after the row is done.
    prior = row;
    data += rowBytes + 1;
  }
  return true;
}

// The transparency that applies to the whole image: per-entry alpha folded into the palette, or
// one colour key for grey and RGB pictures.
struct Colours {
  std::vector<uint32_t> palette;  // with the alpha of tRNS
  bool hasKey = false;
  // The key stays in the file's depth because it is compared with raw samples before they are
  // scaled to 8 bits.
  uint16_t key[3] = {0, 0, 0};  // grey, or red, green and blue
};

// The sample of a row at (pixel, channel), in the file's depth.
uint32_t Sample(const uint8_t* row, const Header& h, int x, int channel) {
  // Sixteen-bit samples are big-endian byte pairs. Samples below 8 bits are packed from the most
  // significant bit: at depth 4, x = 3 gives bit 12, so byte 1 with a shift of 0, which is its low
  // nibble.
  const int d = h.depth;
  if (d == 16) {
    const size_t at = (size_t(x) * h.Channels() + channel) * 2;
    return uint32_t(row[at]) << 8 | row[at + 1];
  }
  if (d == 8) return row[size_t(x) * h.Channels() + channel];
  const size_t bit = size_t(x) * d;
  return (row[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1);
}

// Scales a sample to 0 to 255. Sixteen-bit samples keep their high byte, and lower depths are
// stretched: at depth 4, 9 * 255 / 15 = 153, and at depth 2, 2 gives 170.
uint32_t To8(uint32_t v, int depth) {
  switch (depth) {
    case 16: return v >> 8;
    case 8: return v;
    default: return v * 255 / ((1u << depth) - 1);
  }
}

// Writes width pixels to out, each one step apart, so the pixels of an interlace pass land every
// dx columns in the picture.
void PutRow(const uint8_t* row, const Header& h, const Colours& c, int width, uint32_t* out, int step) {
  for (int x = 0; x < width; ++x, out += step) {
    switch (h.colourType) {
      case kGrey: {
        const uint32_t s = Sample(row, h, x, 0), g = To8(s, h.depth);
        *out = Argb(c.hasKey && s == c.key[0] ? 0 : 255, g, g, g);
        break;
      }
      case kIndexed: {
        const uint32_t i = Sample(row, h, x, 0);
        *out = i < c.palette.size() ? c.palette[i] : Argb(255, 0, 0, 0);
        break;
      }
      case kGreyAlpha: {
        const uint32_t g = To8(Sample(row, h, x, 0), h.depth);
        *out = Argb(To8(Sample(row, h, x, 1), h.depth), g, g, g);
        break;
      }
      case kRgb: {
        const uint32_t r = Sample(row, h, x, 0), g = Sample(row, h, x, 1), b = Sample(row, h, x, 2);
        const bool clear = c.hasKey && r == c.key[0] && g == c.key[1] && b == c.key[2];
        *out = Argb(clear ? 0 : 255, To8(r, h.depth), To8(g, h.depth), To8(b, h.depth));
        break;
      }
      // Only RGBA reaches here, because ReadHeader accepts no other colour type.
      default:
        *out = Argb(To8(Sample(row, h, x, 3), h.depth), To8(Sample(row, h, x, 0), h.depth),
                    To8(Sample(row, h, x, 1), h.depth), To8(Sample(row, h, x, 2), h.depth));
    }
  }
}

// The passes of the image: the whole of it, or the seven of Adam7 interlacing.
struct Pass {
  // The first pixel of a pass and the steps between its columns and rows.
  int x0, y0, dx, dy;
};
constexpr Pass kWhole[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The count of positions start, start + step, and so on below size; size 13, start 4 and step 8
// give (13 - 4 + 7) / 8 = 2 (columns 4 and 12), and 0 when the image is no larger than start.
int PassSize(int size, int start, int step) { return size > start ? (size - start + step - 1) / step : 0; }

}  // namespace

// Reads the header alone, so a picture can be measured without its chunks being checked or
// inflated.
bool MeasurePng(std::string_view bytes, int& width, int& height) {
  Header h;
  if (!ReadHeader(PictureBytes(bytes), h)) return false;
  width = h.width, height = h.height;
  return true;
}

bool DecodePng(std::string_view bytes, Picture& picture) {
  // Cleared first, so every refusal below leaves picture empty.
  picture = {};
  const PictureBytes b(bytes);
  Header h;
  if (!ReadHeader(b, h)) return false;

  Colours colours;
  std::string data;
  bool ended = false;
  // A chunk needs at least 12 bytes for its length, type and CRC; fewer remaining bytes end the
  // loop, as IEND also does.
  for (size_t at = 8; b.Has(at, 12);) {
    const uint32_t length = b.U32be(at);
    // Checking length against the file size first keeps length + 4 in range before Has checks that
    // the body and its CRC lie inside the file.
    if (length > b.Size() || !b.Has(at + 8, size_t(length) + 4)) return false;
    const std::string_view type = b.View().substr(at + 4, 4);
    const std::string_view body = b.View().substr(at + 8, length);
    // The CRC covers the type and the body but not the length field.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), uInt(length + 4)));
    if (crc != b.U32be(at + 8 + length)) return false;
    at += size_t(length) + 12;
    if (type == "IEND") {
      ended = true;
      break;
    }
    if (type == "PLTE") {
      if (length % 3 || length / 3 > 256) return false;
      // Clearing means a repeated PLTE replaces the earlier palette rather than adding to it.
      colours.palette.clear();
      for (size_t i = 0; i < length / 3; ++i)
        colours.palette.push_back(Argb(255, uint8_t(body[3 * i]), uint8_t(body[3 * i + 1]), uint8_t(body[3 * i + 2])));
    } else if (type == "tRNS") {
      const PictureBytes t(body);
      if (h.colourType == kIndexed) {
        // Alpha applies only to palette entries already read; entries beyond the tRNS body stay
        // opaque.
        for (size_t i = 0; i < length && i < colours.palette.size(); ++i)
          colours.palette[i] = (colours.palette[i] & 0xFFFFFFu) | uint32_t(t.U8(i)) << 24;
      } else if (h.colourType == kGrey && length >= 2) {
        // A grey key takes 2 bytes and an RGB key 6; a shorter tRNS body is ignored.
        colours.hasKey = true, colours.key[0] = t.U16be(0);
      } else if (h.colourType == kRgb && length >= 6) {
        colours.hasKey = true;
        for (int i = 0; i < 3; ++i) colours.key[i] = t.U16be(2 * i);
      }
    } else if (type == "IHDR") {
      // IHDR was already read by ReadHeader; its CRC was checked above with the other chunks.
      continue;
    } else if (type == "IDAT") {
      // The IDAT bodies are joined into one zlib stream, whatever their number.
      data.append(body);
    } else if (!(type[0] & 0x20)) {
      return false;  // a critical chunk this decoder does not know
    }
  }
  if (data.empty() || (h.colourType == kIndexed && colours.palette.empty())) return false;
  (void)ended;  // pictures whose IEND is missing are shown when their data is whole

  const bool adam7 = h.interlaced;
  const Pass* passes = adam7 ? kAdam7 : kWhole;
  const int passCount = adam7 ? 7 : 1;
  // Each row of a non-empty pass is one filter byte plus RowBytes; a plain 13 by 11 8-bit RGB
  // picture needs 11 * (39 + 1) = 440 bytes.
  size_t expected = 0;
  for (int i = 0; i < passCount; ++i) {
    const int w = PassSize(h.width, passes[i].x0, passes[i].dx), rows = PassSize(h.height, passes[i].y0, passes[i].dy);
    if (w && rows) expected += size_t(rows) * (h.RowBytes(w) + 1);
  }
  // The buffer holds one byte more than expected.
  std::vector<uint8_t> raw(expected + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = raw.data();
  z.avail_out = uInt(raw.size());
  int status = Z_OK;
  while (status == Z_OK && z.avail_out > 0 && z.avail_in > 0) status = inflate(&z, Z_NO_FLUSH);
  const size_t got = raw.size() - z.avail_out;
  inflateEnd(&z);
  // A stream error, or a stream that gives fewer bytes than the passes need, refuses the picture;
  // any bytes beyond them are ignored.
  if ((status != Z_OK && status != Z_STREAM_END) || got < expected) return false;

  Picture p;
  p.width = h.width, p.height = h.height;
  // Every pixel starts at 0; the single whole pass, or the seven Adam7 passes together, cover each
  // pixel once.
  p.pixels.assign(size_t(h.width) * h.height, 0);
  // The filter distance in bytes: 8 for 16-bit RGBA, 3 for 8-bit RGB, and 1 for any depth below 8
  // bits.
  const int bytesPerPixel = std::max(1, h.BitsPerPixel() / 8);
  uint8_t* at = raw.data();
  for (int i = 0; i < passCount; ++i) {
    const Pass& pass = passes[i];
    const int w = PassSize(h.width, pass.x0, pass.dx), rows = PassSize(h.height, pass.y0, pass.dy);
    if (!w || !rows) continue;
    const size_t rowBytes = h.RowBytes(w);
    // Each pass is unfiltered on its own, so the first row of each pass sees a zero row above it.
    if (!Unfilter(at, rows, rowBytes, bytesPerPixel)) return false;
    for (int y = 0; y < rows; ++y)
      PutRow(at + y * (rowBytes + 1) + 1, h, colours, w,
             &p.pixels[size_t(pass.y0 + y * pass.dy) * h.width + pass.x0], pass.dx);
    // Moves on to the rows of the next pass, which follow this pass's rows in the inflated data.
    at += rows * (rowBytes + 1);
  }
  // The picture is set only once every pass has been decoded.
  picture = std::move(p);
  return true;
}

}  // namespace qv::platform::sim
