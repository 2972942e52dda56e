#pragma once
// The engine's own picture decoders: what the simulated machine's imaging decodes with,
// and the reference the Windows tests hold the system's decoding against. Each one gives
// false (and leaves the picture empty) for bytes it cannot read; none trusts a size or
// an offset of the file.
#include <string_view>

#include "platform/window_host.h"

namespace qv::platform::sim {

// Bitmap files: 1, 4 and 8 bits with palettes (run-length compressed or not), 16 and 32
// bits with or without bit fields, 24 bits; either row order; the old OS/2 header.
// 32-bit pixels without an alpha mask carry alpha when any of them has one other than 0.
bool DecodeBitmap(std::string_view bytes, Picture& picture);
bool MeasureBitmap(std::string_view bytes, int& width, int& height);

// An icon's bitmap entry: a DIB of twice the height, the colours, then the 1-bit mask
// that makes pixels transparent (32-bit entries with alpha use their own alpha).
bool DecodeIconDib(std::string_view dib, Picture& picture);

// PNG: every colour type and depth, palettes with transparency, colour keys, interlace.
// 16-bit samples keep their high byte.
bool DecodePng(std::string_view bytes, Picture& picture);
bool MeasurePng(std::string_view bytes, int& width, int& height);

// JPEG: baseline and extended sequential Huffman with 8-bit samples, grey, YCbCr or RGB,
// any sampling of the chroma (4:4:4, 4:2:2, 4:2:0, 4:4:0), restart intervals. A
// progressive, arithmetic-coded or CMYK picture, which the simulated machine does not
// decode, gives a plain grey picture of its size.
bool DecodeJpeg(std::string_view bytes, Picture& picture);
bool MeasureJpeg(std::string_view bytes, int& width, int& height);

// Icons and cursors: the largest image (then the deepest), bitmap or PNG.
bool DecodeIcon(std::string_view bytes, Picture& picture);
bool MeasureIcon(std::string_view bytes, int& width, int& height);

// GIF: the first frame on its logical screen; the transparent colour is transparent.
bool DecodeGif(std::string_view bytes, Picture& picture);
bool MeasureGif(std::string_view bytes, int& width, int& height);

// By the signature of the bytes.
bool DecodePicture(std::string_view bytes, Picture& picture);
bool MeasurePicture(std::string_view bytes, int& width, int& height);

}  // namespace qv::platform::sim
