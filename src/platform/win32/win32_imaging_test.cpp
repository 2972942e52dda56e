#include "platform/win32/win32_imaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/sim/pictures/picture_decoders.h"
#include "platform/sim/pictures/test_pictures.h"

namespace qv::platform::win32 {
namespace {

using sim::TestPicture;

// The largest difference of one channel; fully transparent pixels match whatever colour
// they carry.
int LargestDifference(const Picture& a, const Picture& b) {
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    const uint32_t p = a.pixels[i], q = b.pixels[i];
    if ((p >> 24) == 0 && (q >> 24) == 0) continue;
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
  }
  return worst;
}

// The mean difference of the colour channels, in levels.
double MeanDifference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      sum += std::abs(int((a.pixels[i] >> shift) & 255) - int((b.pixels[i] >> shift) & 255));
  return a.pixels.empty() ? 0 : sum / (3.0 * double(a.pixels.size()));
}

bool IsJpeg(std::string_view name) { return name.ends_with(".jpg"); }

// Every test picture, through the system and through the engine's own decoder: the same
// size and the same pixels. JPEG decoders differ in their arithmetic and in how they
// interpolate halved chroma at colour edges: there the pictures agree on average, to a
// few levels.
TEST(Win32ImagingTest, TheSystemDecodesEveryTestPictureAsTheEngineDoes) {
  Win32Imaging system;
  int compared = 0;
  for (const auto& file : sim::TestPictures()) {
    if (file.name.ends_with(".rgba") || file.name == "jpeg_progressive.jpg") continue;
    SCOPED_TRACE(std::string(file.name));
    Picture theirs, ours;
    ASSERT_TRUE(sim::DecodePicture(file.bytes, ours));
    ASSERT_TRUE(system.Decode(file.bytes, theirs));
    ASSERT_EQ(theirs.width, ours.width);
    ASSERT_EQ(theirs.height, ours.height);
    ASSERT_FALSE(theirs.Empty());
    if (IsJpeg(file.name))
      EXPECT_LE(MeanDifference(theirs, ours), 4.0);
    else
      EXPECT_EQ(LargestDifference(theirs, ours), 0);
    int width = 0, height = 0;
    EXPECT_TRUE(system.Measure(file.bytes, width, height));
    EXPECT_EQ(width, ours.width);
    EXPECT_EQ(height, ours.height);
    ++compared;
  }
  EXPECT_GE(compared, 20);
}

// The simulated machine shows a progressive JPEG grey; the system decodes it in full.
TEST(Win32ImagingTest, AProgressiveJpegIsDecodedInFull) {
  Win32Imaging system;
  Picture theirs;
  ASSERT_TRUE(system.Decode(TestPicture("jpeg_progressive.jpg"), theirs));
  const auto reference = sim::ReferencePicture("jpeg_progressive.jpg", 29, 21);
  ASSERT_TRUE(reference);
  ASSERT_EQ(theirs.width, 29);
  ASSERT_EQ(theirs.height, 21);
  EXPECT_LE(MeanDifference(theirs, *reference), 4.0);
}

TEST(Win32ImagingTest, WithoutTheImagingComponentOlePicturesServe) {
  Win32Imaging old(false);
  for (const char* file : {"bmp_24.bmp", "bmp_8.bmp", "ico_4bit.ico", "jpeg_444.jpg"}) {
    SCOPED_TRACE(file);
    Picture theirs, ours;
    ASSERT_TRUE(sim::DecodePicture(TestPicture(file), ours));
    ASSERT_TRUE(old.Decode(TestPicture(file), theirs));
    ASSERT_EQ(theirs.width, ours.width);
    ASSERT_EQ(theirs.height, ours.height);
    if (IsJpeg(file))
      EXPECT_LE(MeanDifference(theirs, ours), 4.0);
    else
      EXPECT_EQ(LargestDifference(theirs, ours), 0);
  }
}

TEST(Win32ImagingTest, DamagedFilesAreRefusedOrWhole) {
  Win32Imaging system;
  uint32_t seed = 7;
  auto random = [&]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (const char* file : {"bmp_rle8.bmp", "png_interlaced.png", "jpeg_420.jpg", "ico_png.ico", "gif_interlaced.gif"}) {
    SCOPED_TRACE(file);
    const std::string_view bytes = TestPicture(file);
    for (int round = 0; round < 40; ++round) {
      std::string damaged(bytes.substr(0, round % 2 ? bytes.size() : random() % bytes.size()));
      if (damaged.empty()) continue;
      for (int flips = int(random() % 4); flips > 0; --flips) damaged[random() % damaged.size()] ^= char(1 << (random() % 8));
      Picture p;
      if (system.Decode(damaged, p))
        EXPECT_FALSE(p.Empty());
      else
        EXPECT_TRUE(p.pixels.empty());
    }
  }
  Picture p;
  EXPECT_FALSE(system.Decode("", p));
  EXPECT_FALSE(system.Decode("plain text, no picture", p));
}

}  // namespace
}  // namespace qv::platform::win32
