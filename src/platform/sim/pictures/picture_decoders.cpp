/*
 * Sends picture bytes to the decoder or measurer of the format PictureFormatOf finds in them; an
 * unknown format fails.
 */
#include "platform/sim/pictures/picture_decoders.h"

#include "platform/imaging.h"

namespace qv::platform::sim {

bool DecodePicture(std::string_view bytes, Picture& picture) {
  switch (PictureFormatOf(bytes)) {
    case PictureFormat::Bitmap: return DecodeBitmap(bytes, picture);
    case PictureFormat::Png: return DecodePng(bytes, picture);
    case PictureFormat::Jpeg: return DecodeJpeg(bytes, picture);
    case PictureFormat::Icon: return DecodeIcon(bytes, picture);
    case PictureFormat::Gif: return DecodeGif(bytes, picture);
    case PictureFormat::Unknown: break;
  }
  // No decoder ran to clear the picture, so an unknown format clears it here.
  picture = {};
  return false;
}

bool MeasurePicture(std::string_view bytes, int& width, int& height) {
  switch (PictureFormatOf(bytes)) {
    case PictureFormat::Bitmap: return MeasureBitmap(bytes, width, height);
    case PictureFormat::Png: return MeasurePng(bytes, width, height);
    case PictureFormat::Jpeg: return MeasureJpeg(bytes, width, height);
    case PictureFormat::Icon: return MeasureIcon(bytes, width, height);
    case PictureFormat::Gif: return MeasureGif(bytes, width, height);
    case PictureFormat::Unknown: break;
  }
  // An unknown format leaves width and height as they were.
  return false;
}

}  // namespace qv::platform::sim
