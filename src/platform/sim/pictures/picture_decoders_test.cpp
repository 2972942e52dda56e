#include "platform/sim/pictures/picture_decoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/imaging.h"
#include "platform/sim/pictures/test_pictures.h"

namespace qv::platform::sim {
namespace {

// The largest difference of one channel between two pictures of one size; a fully
// transparent pixel matches any other (its colour shows nowhere).
int LargestDifference(const Picture& a, const Picture& b) {
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const uint32_t p = a.pixels[i], q = b.pixels[i];
    if ((p >> 24) == 0 && (q >> 24) == 0) continue;
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
  }
  return worst;
}

// The references were read by ImageMagick; its JPEG reading is the IJG library's, whose
// arithmetic the engine's decoder follows, so JPEG pictures match exactly too.
struct Case {
  const char* file;
  int width;
  int height;
};

const Case kCases[] = {
    {"bmp_1.bmp", 13, 11},          {"bmp_4.bmp", 13, 11},          {"bmp_8.bmp", 29, 21},
    {"bmp_rle8.bmp", 13, 11},       {"bmp_24.bmp", 13, 11},         {"bmp_565.bmp", 13, 11},
    {"bmp_32_alpha.bmp", 13, 11},   {"bmp_os2.bmp", 13, 11},        {"png_rgba8.png", 13, 11},
    {"png_rgba16.png", 13, 11},     {"png_palette.png", 13, 11},    {"png_rgb8.png", 13, 11},
    {"png_interlaced.png", 13, 11}, {"png_grey4.png", 29, 21},      {"png_grey_alpha.png", 13, 11},
    {"gif_transparent.gif", 13, 11}, {"gif_interlaced.gif", 13, 11}, {"ico_sizes.ico", 32, 32},
    {"ico_png.ico", 13, 11},        {"ico_4bit.ico", 13, 11},       {"jpeg_444.jpg", 29, 21},
    {"jpeg_420.jpg", 29, 21},       {"jpeg_422.jpg", 29, 21},       {"jpeg_440.jpg", 29, 21},
    {"jpeg_grey.jpg", 29, 21},      {"jpeg_restart.jpg", 29, 21},
};

TEST(PictureDecoders, EveryFormatDecodesToThePixelsAnotherDecoderReads) {
  for (const Case& c : kCases) [&] {
    SCOPED_TRACE(c.file);
    const std::string_view bytes = TestPicture(c.file);
    ASSERT_FALSE(bytes.empty());
    int width = 0, height = 0;
    ASSERT_TRUE(MeasurePicture(bytes, width, height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    Picture picture;
    ASSERT_TRUE(DecodePicture(bytes, picture));
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    ASSERT_FALSE(picture.Empty());
    const auto reference = ReferencePicture(c.file, c.width, c.height);
    ASSERT_TRUE(reference);
    EXPECT_EQ(LargestDifference(picture, *reference), 0);
  }();
}

TEST(PictureDecoders, AProgressiveJpegIsAGreyPictureOfItsSize) {
  Picture picture;
  ASSERT_TRUE(DecodePicture(TestPicture("jpeg_progressive.jpg"), picture));
  EXPECT_EQ(picture.width, 29);
  EXPECT_EQ(picture.height, 21);
  EXPECT_EQ(picture.pixels, std::vector<uint32_t>(29 * 21, 0xFF808080u));
}

// A bitmap file of 32-bit pixels, the given rows from the top; `height` negative for a
// file whose rows run from the top.
std::string Bitmap32(const std::vector<std::vector<uint32_t>>& rows, bool topDown) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
    return s;
  };
  const int width = int(rows[0].size()), height = int(rows.size());
  std::string pixels;
  for (int i = 0; i < height; ++i)
    for (uint32_t p : rows[topDown ? i : height - 1 - i]) pixels += le(p, 4);
  return "BM" + le(54 + uint32_t(pixels.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(width, 4) +
         le(uint32_t(topDown ? -height : height), 4) + le(1, 2) + le(32, 2) + le(0, 4) + le(0, 4) + le(0, 4) +
         le(0, 4) + le(0, 4) + le(0, 4) + pixels;
}

TEST(PictureDecoders, BitmapRowsInEitherOrderAndTheAlphaOf32BitPixels) {
  const std::vector<std::vector<uint32_t>> rows = {{0x80FF0000u, 0xFF00FF00u}, {0x000000FFu, 0x40FFFFFFu}};
  for (bool topDown : {false, true}) {
    Picture p;
    ASSERT_TRUE(DecodeBitmap(Bitmap32(rows, topDown), p));
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0x40FFFFFFu}));
  }
  // Writers that leave the fourth byte 0 mean opaque pixels.
  Picture p;
  ASSERT_TRUE(DecodeBitmap(Bitmap32({{0x00FF0000u, 0x00000010u}}, false), p));
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF000010u}));
}

TEST(PictureDecoders, RunLengthCodesOfFourBitBitmapsWithADeltaSkip) {
  // 4 by 2, bottom row first: a run of colours 1 and 2 over the whole row; then on the
  // top row a delta of 2 (pixels 0 and 1 keep colour 0) and an absolute run of 3, 1.
  std::string rle = std::string("\x04\x12", 2) + std::string("\x00\x00", 2) + std::string("\x00\x02\x02\x00", 4) +
                    std::string("\x00\x03\x31\x00", 4) + std::string("\x00\x01", 2);
  std::string palette;
  for (uint32_t c : {0x000000u, 0x0000FFu, 0x00FF00u, 0xFF0000u}) palette += std::string{char(c), char(c >> 8), char(c >> 16), 0};
  palette += std::string(12 * 4, '\0');
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
    return s;
  };
  const uint32_t offset = 14 + 40 + uint32_t(palette.size());
  std::string file = "BM" + le(offset + uint32_t(rle.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) + le(4, 4) +
                     le(2, 4) + le(1, 2) + le(4, 2) + le(2, 4) + le(uint32_t(rle.size()), 4) + le(0, 4) + le(0, 4) +
                     le(16, 4) + le(0, 4) + palette + rle;
  Picture p;
  ASSERT_TRUE(DecodeBitmap(file, p));
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFF000000u, 0xFF000000u, 0xFFFF0000u, 0xFF0000FFu,  // top
                                             0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u}));
}

TEST(PictureDecoders, TheLargestImageOfAnIconIsShown) {
  const auto images = IconImages(TestPicture("ico_sizes.ico"));
  ASSERT_EQ(images.size(), 2u);
  const IconImage* largest = LargestIconImage(images);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->index, 1);
  EXPECT_EQ(largest->width, 32);
  // The PNG image beats the 1 by 1 bitmap before it.
  const auto withPng = IconImages(TestPicture("ico_png.ico"));
  ASSERT_EQ(withPng.size(), 2u);
  EXPECT_TRUE(LargestIconImage(withPng)->png);
}

TEST(PictureDecoders, SizesBeyondWhatTheEngineHoldsAreRefused) {
  std::string bmp(TestPicture("bmp_24.bmp"));
  bmp[18] = 0, bmp[19] = 0, bmp[20] = 0x10, bmp[21] = 0;  // 1048576 pixels wide
  Picture p;
  int w = 0, h = 0;
  EXPECT_FALSE(DecodeBitmap(bmp, p));
  EXPECT_FALSE(MeasureBitmap(bmp, w, h));
  EXPECT_TRUE(p.Empty());
  std::string png(TestPicture("png_rgb8.png"));
  png[16] = 0x7F;  // 2 gigapixels wide (the CRC no longer matters: the header is refused first)
  EXPECT_FALSE(MeasurePng(png, w, h));
  EXPECT_FALSE(DecodePng(png, p));
}

// Damaged files: every truncation and bits flipped all over. A decoder may refuse them
// or show something, but what it gives is a whole picture of an allowed size.
TEST(PictureDecoders, TruncatedAndDamagedFilesAreRefusedOrWhole) {
  uint32_t seed = 12345;
  auto random = [&]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (const auto& file : TestPictures()) {
    if (file.name.ends_with(".rgba")) continue;
    SCOPED_TRACE(std::string(file.name));
    auto check = [](std::string_view bytes) {
      Picture p;
      if (DecodePicture(bytes, p)) {
        ASSERT_FALSE(p.Empty());
        ASSERT_LE(int64_t(p.width) * p.height, kMaxPicturePixels);
      } else {
        ASSERT_TRUE(p.pixels.empty());
      }
      int w = 0, h = 0;
      MeasurePicture(bytes, w, h);
    };
    for (size_t n = 0; n < file.bytes.size(); n += 1 + n / 64) check(file.bytes.substr(0, n));
    for (int round = 0; round < 200; ++round) {
      std::string damaged(file.bytes);
      for (int flips = 1 + int(random() % 4); flips > 0; --flips) damaged[random() % damaged.size()] ^= char(1 << (random() % 8));
      check(damaged);
    }
  }
}

}  // namespace
}  // namespace qv::platform::sim
