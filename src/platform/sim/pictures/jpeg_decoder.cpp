// Sequential Huffman JPEG pictures. The integer inverse DCT, the triangle ("fancy")
// upsampling of the chroma and the fixed-point colour conversion are the ones of the IJG
// library that the system's decoders use, so that both agree to a level or two.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/sim/pictures/picture_bytes.h"
#include "platform/sim/pictures/picture_decoders.h"

namespace qv::platform::sim {
namespace {

// kZigZag[k] is the row-major position of the k-th coefficient in file order; quantisation tables
// and AC coefficients are both stored through it.
constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Canonical decoding tables by code length 1 to 16: codes of one length run from minCode to
// maxCode (-1 when there are none), and valueAt indexes the first symbol of that length in values.
struct Huffman {
  bool defined = false;
  int maxCode[18];
  int valueAt[17];
  int minCode[17];
  uint8_t values[256];
};

// Canonical codes: each length's codes follow on from the last, and the next length starts at
// double. Counts 0, 2, 1 give 00 and 01 at length 2, then 100 at length 3.
bool BuildHuffman(const uint8_t counts[16], const uint8_t* values, int total, Huffman& h) {
  if (total > 256) return false;
  std::copy(values, values + total, h.values);
  int code = 0, k = 0;
  for (int len = 1; len <= 16; ++len) {
    const int n = counts[len - 1];
    h.valueAt[len] = k;
    h.minCode[len] = code;
    code += n;
    k += n;
    h.maxCode[len] = n ? code - 1 : -1;
    if (code > (1 << len)) return false;  // more codes than the length can hold
    code <<= 1;
  }
  h.maxCode[17] = INT32_MAX;
  h.defined = true;
  return true;
}

// The bits of entropy-coded data: stuffed zero bytes dropped; at a marker the data ends
// and zeros follow, as the IJG library does for a truncated file.
class BitReader {
 public:
  BitReader(const PictureBytes& b, size_t at) : b_(b), at_(at) {}

  int Bit() { return Bits(1); }
  // acc_ holds count_ bits aligned to its top, and Fill keeps more than 24 there, so n up to 16 is
  // served; top bits 101 with n 3 give 5. n 0 returns before the shift, which by 32 would be
  // undefined.
  int Bits(int n) {
    if (!n) return 0;
    Fill();
    const int v = int(acc_ >> (32 - n));
    acc_ <<= n;
    count_ -= n;
    return v;
  }
  // After a restart interval: the bits left of the byte go, and the restart marker.
  void Restart() {
    // Dropping acc_ discards the padding bits; clearing atMarker_ lets reading go on past the
    // marker Fill stopped at.
    acc_ = 0, count_ = 0, atMarker_ = false;
    while (at_ + 1 < b_.Size()) {
      if (b_.U8(at_) == 0xFF && b_.U8(at_ + 1) >= 0xD0 && b_.U8(at_ + 1) <= 0xD7) {
        at_ += 2;
        return;
      }
      if (b_.U8(at_) == 0xFF && b_.U8(at_ + 1) != 0 && b_.U8(at_ + 1) != 0xFF) return;  // another marker: stay
      ++at_;
    }
  }
  size_t Position() const { return at_; }

 private:
  // 0xFF 00 is a data byte 0xFF with its stuffed zero skipped; 0xFF before anything else, or at
  // the file's end, leaves at_ on the marker and feeds zeros from then on.
  void Fill() {
    while (count_ <= 24) {
      uint32_t byte = 0;
      if (!atMarker_ && at_ < b_.Size()) {
        byte = b_.U8(at_);
        if (byte == 0xFF) {
          const int next = at_ + 1 < b_.Size() ? b_.U8(at_ + 1) : -1;
          if (next == 0) {
            at_ += 2;
          } else {
            atMarker_ = true;
            byte = 0;
          }
        } else {
          ++at_;
        }
      }
      acc_ |= byte << (24 - count_);
      count_ += 8;
    }
  }

  const PictureBytes& b_;
  size_t at_;
  uint32_t acc_ = 0;
  int count_ = 0;
  bool atMarker_ = false;
};

// A symbol of the table, or -1 for a code no table holds.
int DecodeSymbol(BitReader& bits, const Huffman& h) {
  // Reads one bit per length until the code fits that length's range; the symbol is at valueAt +
  // (code - minCode). With counts 0, 2, 1, bits 100 give values[2] at length 3.
  int code = 0;
  for (int len = 1; len <= 16; ++len) {
    code = code << 1 | bits.Bit();
    if (code <= h.maxCode[len]) return h.values[(h.valueAt[len] + code - h.minCode[len]) & 255];
  }
  return -1;
}

// A size-bit value with its top bit clear is negative: size 3 and v 2 give 2 - 8 + 1 = -5, while v
// 5 stays 5; size 0 gives 0.
int Extend(int v, int size) { return size && v < (1 << (size - 1)) ? v - (1 << size) + 1 : v; }

// h and v are the sampling factors, dc the running DC predictor of the current scan, and dcTable
// and acTable the Huffman tables that scan chose.
struct Component {
  int id = 0;
  int h = 1, v = 1;
  int table = 0;       // quantisation table
  int blocksWide = 0;  // blocks of the coefficient buffer, padded to whole MCUs
  int blocksHigh = 0;
  int width = 0;  // samples of the component itself
  int height = 0;
  std::vector<int16_t> coefficients;
  std::array<uint16_t, 64> quant{};  // the table as it was when the component was first scanned
  bool quantLatched = false;
  int dc = 0;
  int dcTable = 0, acTable = 0;
};

// The IDCT constants carry 13 fraction bits, and the column pass keeps 2 extra bits for the row
// pass.
constexpr int kConstBits = 13, kPass1Bits = 2;

// Shift right by n with rounding: Descale(12, 3) is (12 + 4) >> 3 = 2.
int Descale(int64_t x, int n) { return int((x + (int64_t(1) << (n - 1))) >> n); }

// One pass of the IJG library's integer inverse DCT ("islow") over eight values, a
// column or a row: the eight outputs in order, still to be descaled.
std::array<int64_t, 8> InverseDct8(const std::array<int64_t, 8>& x) {
  // Each constant is its named factor times 8192, rounded: 0.541 × 8192 ≈ 4433.
  constexpr int64_t c0_298 = 2446, c0_390 = 3196, c0_541 = 4433, c0_765 = 6270, c0_899 = 7373, c1_175 = 9633,
                    c1_501 = 12299, c1_847 = 15137, c1_961 = 16069, c2_053 = 16819, c2_562 = 20995, c3_072 = 25172;
  int64_t z2 = x[2], z3 = x[6];
  int64_t z1 = (z2 + z3) * c0_541;
  int64_t tmp2 = z1 + z3 * -c1_847, tmp3 = z1 + z2 * c0_765;
  int64_t tmp0 = (x[0] + x[4]) * (1 << kConstBits), tmp1 = (x[0] - x[4]) * (1 << kConstBits);
  const int64_t t10 = tmp0 + tmp3, t13 = tmp0 - tmp3, t11 = tmp1 + tmp2, t12 = tmp1 - tmp2;
  tmp0 = x[7], tmp1 = x[5], tmp2 = x[3], tmp3 = x[1];
  z1 = tmp0 + tmp3, z2 = tmp1 + tmp2, z3 = tmp0 + tmp2;
  int64_t z4 = tmp1 + tmp3;
  const int64_t z5 = (z3 + z4) * c1_175;
  tmp0 *= c0_298, tmp1 *= c2_053, tmp2 *= c3_072, tmp3 *= c1_501;
  z1 *= -c0_899, z2 *= -c2_562, z3 *= -c1_961, z4 *= -c0_390;
  z3 += z5, z4 += z5;
  tmp0 += z1 + z3, tmp1 += z2 + z4, tmp2 += z2 + z3, tmp3 += z1 + z4;
  // Outputs i and 7 - i are the sum and difference of the same even and odd terms.
  return {t10 + tmp3, t11 + tmp2, t12 + tmp1, t13 + tmp0, t13 - tmp0, t12 - tmp1, t11 - tmp2, t10 - tmp3};
}

// The integer inverse DCT of the IJG library ("islow"), from quantised coefficients to
// samples: the columns into a work block, then its rows.
void InverseDct(const int16_t* in, const uint16_t* quant, uint8_t* out, size_t stride) {
  int work[64];
  for (int col = 0; col < 8; ++col) {
    // Dequantises: the coefficient times the table entry at the same row-major position.
    auto q = [&](int row) { return int64_t(in[row * 8 + col]) * quant[row * 8 + col]; };
    bool acZero = true;
    for (int row = 1; row < 8; ++row) acZero = acZero && in[row * 8 + col] == 0;
    // A column with only its DC term gives that value in every row, scaled by 4 to match the full
    // path; DC 10 with quant 16 gives 160 × 4 = 640.
    if (acZero) {
      const int dc = int(q(0) * (1 << kPass1Bits));
      for (int row = 0; row < 8; ++row) work[row * 8 + col] = dc;
      continue;
    }
    std::array<int64_t, 8> column;
    for (int row = 0; row < 8; ++row) column[row] = q(row);
    const std::array<int64_t, 8> samples = InverseDct8(column);
    // Descaled by 11 bits, keeping the 2 pass-1 bits for the rows.
    for (int row = 0; row < 8; ++row) work[row * 8 + col] = Descale(samples[row], kConstBits - kPass1Bits);
  }
  auto clamp = [](int v) { return uint8_t(std::clamp(v + 128, 0, 255)); };
  for (int row = 0; row < 8; ++row) {
    const int* w = work + row * 8;
    uint8_t* o = out + row * stride;
    if (!w[1] && !w[2] && !w[3] && !w[4] && !w[5] && !w[6] && !w[7]) {
      // A flat row needs only the pass-1 bits and 3 more for the transform's 1/8: 640 becomes (640
      // + 16) >> 5 = 20, and 148 after the level shift.
      const uint8_t v = clamp(Descale(w[0], kPass1Bits + 3));
      std::fill(o, o + 8, v);
      continue;
    }
    const std::array<int64_t, 8> samples = InverseDct8({w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]});
    for (int i = 0; i < 8; ++i) o[i] = clamp(Descale(samples[i], kConstBits + kPass1Bits + 3));
  }
}

// A component's samples brought to the size of the picture, the way the IJG library
// upsamples: triangle filters for halved sampling, copies for the rest.
std::vector<uint8_t> Upsample(const std::vector<uint8_t>& plane, size_t stride, const Component& c, int hr, int vr,
                              int width, int height) {
  // dw and dh are the component's own samples, not the block-padded plane; out holds hr × vr times
  // as many.
  const int dw = c.width, dh = c.height;
  const int outWide = dw * hr;
  std::vector<uint8_t> out(size_t(outWide) * dh * vr);
  // Rows above the top or below the bottom repeat the edge row.
  auto in = [&](int row) { return &plane[size_t(std::clamp(row, 0, dh - 1)) * stride]; };
  for (int r = 0; r < dh; ++r) {
    for (int pass = 0; pass < vr; ++pass) {
      uint8_t* o = &out[(size_t(r) * vr + pass) * outWide];
      const uint8_t* p0 = in(r);
      // 2 × 2: each output row mixes the nearest input row 3:1 with the row above (pass 0) or
      // below (pass 1); columns then mix these sums 3:1, weights totalling 16, biases 8 and 7
      // alternating. Flat 100s give (1200 + 400 + 8) >> 4 = 100.
      if (hr == 2 && vr == 2 && dw > 2) {
        const uint8_t* p1 = in(pass == 0 ? r - 1 : r + 1);
        int thisSum = p0[0] * 3 + p1[0], nextSum = p0[1] * 3 + p1[1], lastSum;
        *o++ = uint8_t((thisSum * 4 + 8) >> 4);
        *o++ = uint8_t((thisSum * 3 + nextSum + 7) >> 4);
        lastSum = thisSum, thisSum = nextSum;
        for (int col = 2; col < dw; ++col) {
          nextSum = p0[col] * 3 + p1[col];
          *o++ = uint8_t((thisSum * 3 + lastSum + 8) >> 4);
          *o++ = uint8_t((thisSum * 3 + nextSum + 7) >> 4);
          lastSum = thisSum, thisSum = nextSum;
        }
        *o++ = uint8_t((thisSum * 3 + lastSum + 8) >> 4);
        *o++ = uint8_t((thisSum * 4 + 7) >> 4);
      } else if (hr == 2 && vr == 1 && dw > 2) {
        *o++ = p0[0];
        *o++ = uint8_t((p0[0] * 3 + p0[1] + 2) >> 2);
        // 2 × 1: each inner sample gives ¾ of itself with ¼ of its left neighbour, then with ¼ of
        // its right, biases 1 and 2; edge samples are copied outward.
        for (int col = 1; col < dw - 1; ++col) {
          const int v = p0[col] * 3;
          *o++ = uint8_t((v + p0[col - 1] + 1) >> 2);
          *o++ = uint8_t((v + p0[col + 1] + 2) >> 2);
        }
        *o++ = uint8_t((p0[dw - 1] * 3 + p0[dw - 2] + 1) >> 2);
        *o++ = p0[dw - 1];
      } else if (hr == 1 && vr == 2) {
        const uint8_t* p1 = in(pass == 0 ? r - 1 : r + 1);
        // 1 × 2: ¾ of this row and ¼ of the one above or below; 100 over 104 gives (300 + 104 + 1)
        // >> 2 = 101 for the upper row.
        const int bias = pass == 0 ? 1 : 2;
        for (int col = 0; col < dw; ++col) *o++ = uint8_t((p0[col] * 3 + p1[col] + bias) >> 2);
      } else {
        // Any other ratio, or a 2× component two samples wide or less, copies each sample hr
        // times; the pass loop repeats the row vr times.
        for (int col = 0; col < dw; ++col)
          for (int i = 0; i < hr; ++i) *o++ = p0[col];
      }
    }
  }
  // Cut to the picture.
  std::vector<uint8_t> cut(size_t(width) * height);
  // Rounding up makes out at least the picture's size: width 7 with hMax 2 gives chroma width 4
  // and outWide 8, cut back to 7.
  for (int y = 0; y < height; ++y)
    std::copy_n(&out[size_t(y) * outWide], width, &cut[size_t(y) * width]);
  return cut;
}

// Walks the markers once: tables and the frame are collected, each scan decodes into its
// components' coefficient buffers, and Finish turns those into pixels.
class JpegDecoder {
 public:
  explicit JpegDecoder(std::string_view bytes) : b_(bytes) {}

  // 1: decoded; 0: a picture this decoder does not decode (its size is known); -1: none.
  int Run(Picture& picture, bool measureOnly) {
    if (b_.U16be(0) != 0xFFD8) return -1;
    size_t at = 2;
    for (;;) {
      while (at < b_.Size() && b_.U8(at) != 0xFF) ++at;  // garbage between segments
      while (at < b_.Size() && b_.U8(at) == 0xFF) ++at;  // fill bytes
      if (at >= b_.Size()) break;
      const int marker = b_.U8(at++);
      if (marker == 0xD9) break;                           // end of image
      if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
      if (!b_.Has(at, 2)) break;
      const size_t length = b_.U16be(at);
      // A length reaching past the file ends parsing: what was decoded is finished, or 1 when only
      // measuring; without a frame there is no picture.
      if (length < 2 || !b_.Has(at, length)) return framed_ && !measureOnly ? Finish(picture) : framed_ ? 1 : -1;
      const PictureBytes seg(b_.View().substr(at + 2, length - 2));
      const size_t next = at + length;
      switch (marker) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF: {
          if (framed_ || !ReadFrame(seg)) return -1;
          // Measuring stops at the first frame header, width and height already set.
          if (measureOnly) return 1;
          const bool sequential = marker == 0xC0 || marker == 0xC1;
          // Only C0 and C1 with one or three components are decoded; the rest give 0, which
          // becomes a grey picture of their size.
          if (!sequential || (components_.size() != 1 && components_.size() != 3)) return 0;
          break;
        }
        case 0xC4:
          if (!ReadHuffman(seg)) return -1;
          break;
        case 0xDB:
          if (!ReadQuant(seg)) return -1;
          break;
        case 0xDD:
          restartInterval_ = seg.U16be(0);
          break;
        case 0xEE:
          // The transform byte sits at offset 11 of the Adobe payload; Finish reads 0 as RGB.
          if (seg.View().substr(0, 5) == "Adobe" && seg.Size() >= 12) adobe_ = true, adobeTransform_ = seg.U8(11);
          break;
        case 0xE0:
          if (seg.View().substr(0, 5) == std::string_view("JFIF\0", 5)) jfif_ = true;
          break;
        case 0xDA: {
          if (!framed_) return -1;
          size_t end = next;
          // Broken scan data still gives a picture from the coefficients decoded so far.
          if (!DecodeScan(seg, next, end)) return Finish(picture);
          // Scan data has no length, so parsing goes on where the bit reader stopped.
          at = end;
          continue;
        }
        default:
          break;
      }
      at = next;
    }
    if (!framed_) return -1;
    return measureOnly ? 1 : Finish(picture);
  }

  int width = 0;
  int height = 0;

 private:
  bool ReadFrame(const PictureBytes& s) {
    if (s.U8(0) != 8) return false;  // 12-bit samples
    height = s.U16be(1), width = s.U16be(3);
    const int count = s.U8(5);
    if (!SizeAllowed(width, height) || count < 1 || count > 4 || !s.Has(6, size_t(count) * 3)) return false;
    for (int i = 0; i < count; ++i) {
      Component c;
      c.id = s.U8(6 + 3 * i);
      c.h = s.U8(7 + 3 * i) >> 4, c.v = s.U8(7 + 3 * i) & 15;
      c.table = s.U8(8 + 3 * i);
      if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.table > 3) return false;
      components_.push_back(c);
    }
    for (const auto& c : components_) hMax_ = std::max(hMax_, c.h), vMax_ = std::max(vMax_, c.v);
    // An MCU covers 8·hMax × 8·vMax pixels: 100 × 50 with Y at 2 × 2 gives 16 × 16 MCUs, 7 wide
    // and 4 high.
    mcusWide_ = (width + 8 * hMax_ - 1) / (8 * hMax_);
    mcusHigh_ = (height + 8 * vMax_ - 1) / (8 * vMax_);
    for (auto& c : components_) {
      if (hMax_ % c.h || vMax_ % c.v) return false;
      c.blocksWide = mcusWide_ * c.h, c.blocksHigh = mcusHigh_ * c.v;
      // Continuing: Y gets 14 × 8 blocks and 100 × 50 samples, a 1 × 1 chroma 7 × 4 blocks and 50
      // × 25 samples.
      c.width = (width * c.h + hMax_ - 1) / hMax_;
      c.height = (height * c.v + vMax_ - 1) / vMax_;
    }
    framed_ = true;
    return true;
  }

  bool ReadHuffman(const PictureBytes& s) {
    for (size_t at = 0; at < s.Size();) {
      const int info = s.U8(at);
      // One segment may hold several tables: class (0 DC, 1 AC) in the high nibble, id 0 to 3 in
      // the low, then 16 counts and the values.
      if ((info >> 4) > 1 || (info & 15) > 3 || !s.Has(at + 1, 16)) return false;
      uint8_t counts[16];
      int total = 0;
      for (int i = 0; i < 16; ++i) total += counts[i] = s.U8(at + 1 + i);
      if (!s.Has(at + 17, total)) return false;
      Huffman& h = (info >> 4 ? ac_ : dc_)[info & 15];
      if (!BuildHuffman(counts, reinterpret_cast<const uint8_t*>(s.View().data() + at + 17), total, h)) return false;
      at += 17 + total;
    }
    return true;
  }

  bool ReadQuant(const PictureBytes& s) {
    for (size_t at = 0; at < s.Size();) {
      const int info = s.U8(at), wide = info >> 4, id = info & 15;
      if (wide > 1 || id > 3 || !s.Has(at + 1, wide ? 128 : 64)) return false;
      for (int k = 0; k < 64; ++k)
        quant_[id][kZigZag[k]] = wide ? s.U16be(at + 1 + 2 * k) : s.U8(at + 1 + k);
      at += 1 + (wide ? 128 : 64);
    }
    return true;
  }

  // Decodes one scan; false when its data is broken (what came before stays).
  bool DecodeScan(const PictureBytes& s, size_t data, size_t& end) {
    const int count = s.U8(0);
    if (count < 1 || count > 4 || !s.Has(1, size_t(count) * 2 + 3)) return false;
    std::vector<Component*> scan;
    for (int i = 0; i < count; ++i) {
      const int id = s.U8(1 + 2 * i), tables = s.U8(2 + 2 * i);
      Component* found = nullptr;
      for (auto& c : components_)
        if (c.id == id) found = &c;
      if (!found || (tables >> 4) > 3 || (tables & 15) > 3) return false;
      found->dcTable = tables >> 4, found->acTable = tables & 15;
      if (!dc_[found->dcTable].defined || !ac_[found->acTable].defined) return false;
      if (!found->quantLatched) found->quant = quant_[found->table], found->quantLatched = true;
      // Allocated once; a later scan of the same component writes over the blocks it decodes.
      if (found->coefficients.empty())
        found->coefficients.assign(size_t(found->blocksWide) * found->blocksHigh * 64, 0);
      found->dc = 0;
      scan.push_back(found);
    }
    BitReader bits(b_, data);
    int mcu = 0;
    auto restart = [&]() {
      // Runs before every MCU: after each restartInterval_ of them, never before the first, the
      // reader skips to the restart marker and the DC predictors go back to 0. Interval 4 restarts
      // before MCUs 4, 8, 12.
      if (restartInterval_ && mcu > 0 && mcu % restartInterval_ == 0) {
        bits.Restart();
        for (auto* c : scan) c->dc = 0;
      }
      ++mcu;
    };
    bool whole = true;
    // A single-component scan is not interleaved: its blocks cover the component's own size
    // rounded up to 8, not the MCU grid, and each block counts as an MCU; 50 samples give 7
    // blocks.
    if (scan.size() == 1) {
      Component& c = *scan[0];
      const int wide = (c.width + 7) / 8, high = (c.height + 7) / 8;
      for (int by = 0; by < high && whole; ++by)
        for (int bx = 0; bx < wide && whole; ++bx) {
          restart();
          whole = DecodeBlock(bits, c, by, bx);
        }
    } else {
      for (int my = 0; my < mcusHigh_ && whole; ++my)
        for (int mx = 0; mx < mcusWide_ && whole; ++mx) {
          restart();
          for (auto* c : scan)
            for (int v = 0; v < c->v && whole; ++v)
              for (int h = 0; h < c->h && whole; ++h) whole = DecodeBlock(bits, *c, my * c->v + v, mx * c->h + h);
        }
    }
    end = bits.Position();
    return whole;
  }

  bool DecodeBlock(BitReader& bits, Component& c, int by, int bx) {
    int16_t* block = &c.coefficients[(size_t(by) * c.blocksWide + bx) * 64];
    const int t = DecodeSymbol(bits, dc_[c.dcTable]);
    // The DC symbol is the bit count of the difference to the predictor, at most 11 for 8-bit
    // samples.
    if (t < 0 || t > 11) return false;
    c.dc += Extend(bits.Bits(t), t);
    block[0] = int16_t(c.dc);
    // Each AC symbol is a zero run (high nibble) and a bit count (low); size 0 with run 15 skips
    // 16 zeros, any other size 0 ends the block.
    for (int k = 1; k < 64;) {
      const int rs = DecodeSymbol(bits, ac_[c.acTable]);
      if (rs < 0) return false;
      const int r = rs >> 4, size = rs & 15;
      if (!size) {
        if (r != 15) break;
        k += 16;
        continue;
      }
      k += r;
      if (k > 63 || size > 10) return false;
      block[kZigZag[k]] = int16_t(Extend(bits.Bits(size), size));
      ++k;
    }
    return true;
  }

  int Finish(Picture& picture) {
    if (!framed_) return -1;
    std::vector<std::vector<uint8_t>> planes;
    for (auto& c : components_) {
      const size_t stride = size_t(c.blocksWide) * 8;
      // Components never scanned stay at 128, mid grey.
      std::vector<uint8_t> plane(stride * c.blocksHigh * 8, 128);
      if (!c.coefficients.empty()) {
        for (int by = 0; by < c.blocksHigh; ++by)
          for (int bx = 0; bx < c.blocksWide; ++bx)
            InverseDct(&c.coefficients[(size_t(by) * c.blocksWide + bx) * 64], c.quant.data(),
                       &plane[size_t(by) * 8 * stride + size_t(bx) * 8], stride);
      }
      // Y at 2 × 2 over chroma at 1 × 1 upsamples the chroma by 2 and 2.
      planes.push_back(Upsample(plane, stride, c, hMax_ / c.h, vMax_ / c.v, width, height));
    }
    Picture p;
    p.width = width, p.height = height;
    p.pixels.resize(size_t(width) * height);
    if (planes.size() == 1) {
      for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = Argb(255, planes[0][i], planes[0][i], planes[0][i]);
    } else {
      // With an Adobe segment, transform 0 means RGB; without one, RGB needs no JFIF segment and
      // the ids 'R', 'G', 'B'.
      const bool rgb = adobe_ ? adobeTransform_ == 0
                              : !jfif_ && components_[0].id == 'R' && components_[1].id == 'G' && components_[2].id == 'B';
      for (size_t i = 0; i < p.pixels.size(); ++i) {
        const int y = planes[0][i], cb = planes[1][i], cr = planes[2][i];
        if (rgb) {
          p.pixels[i] = Argb(255, y, cb, cr);
          continue;
        }
        // The fixed-point tables of the IJG colour converter, 16 fraction bits.
        constexpr int64_t kHalf = int64_t(1) << 15;
        const int64_t x = cr - 128, z = cb - 128;
        // With 128 removed: R = Y + 1.402 Cr, G = Y - 0.344 Cb - 0.714 Cr, B = Y + 1.772 Cb, each
        // factor times 65536. Y 100 with Cr 228 gives 100 + 140 = 240 red.
        const int r = y + int((91881 * x + kHalf) >> 16);
        const int g = y + int((-22554 * z + kHalf - 46802 * x) >> 16);
        const int bl = y + int((116130 * z + kHalf) >> 16);
        p.pixels[i] = Argb(255, std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(bl, 0, 255));
      }
    }
    picture = std::move(p);
    return 1;
  }

  const PictureBytes b_;
  std::vector<Component> components_;
  Huffman dc_[4]{}, ac_[4]{};
  std::array<uint16_t, 64> quant_[4]{};
  int restartInterval_ = 0;
  int hMax_ = 1, vMax_ = 1, mcusWide_ = 0, mcusHigh_ = 0;
  bool framed_ = false, adobe_ = false, jfif_ = false;
  int adobeTransform_ = -1;
};

}  // namespace

// Succeeds only on 1, which Run gives as soon as a frame header is read, so no scan is decoded.
bool MeasureJpeg(std::string_view bytes, int& width, int& height) {
  JpegDecoder d(bytes);
  Picture unused;
  if (d.Run(unused, true) != 1) return false;
  width = d.width, height = d.height;
  return true;
}

bool DecodeJpeg(std::string_view bytes, Picture& picture) {
  picture = {};
  JpegDecoder d(bytes);
  Picture p;
  const int result = d.Run(p, false);
  if (result < 0) return false;
  // 0 is a kind this decoder leaves undecoded: a flat grey picture of the frame's size.
  if (result == 0) {
    p.width = d.width, p.height = d.height;
    p.pixels.assign(size_t(d.width) * d.height, Argb(255, 128, 128, 128));
  }
  picture = std::move(p);
  return true;
}

}  // namespace qv::platform::sim
