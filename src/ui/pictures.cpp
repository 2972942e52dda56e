#include "ui/pictures.h"

#include <cctype>

#include "common/text.h"
#include "platform/imaging.h"
#include "ui/colours.h"
#include "ui/html_document.h"

namespace qv::ui {
namespace {

// Picture files larger than this are no pictures of a dialog.
constexpr uint64_t kLargestPictureFile = 64ull << 20;

uint32_t Le32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
  return v;
}

// The class name a form file's picture data begins with: a short string of an
// identifier. Empty when the data begins with none (a glyph's bitmap data has no name).
std::string_view ClassName(std::string_view data) {
  if (data.empty()) return {};
  const size_t length = uint8_t(data[0]);
  if (length < 2 || length > 63 || data.size() < 1 + length) return {};
  const std::string_view name = data.substr(1, length);
  if (name[0] != 'T') return {};
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return {};
  return name;
}

// The picture's own stream in what follows the class name. Bitmaps, JPEG and GIF
// pictures write their length first, PNG and icon pictures do not; a stream is taken by
// its own signature, so that a class that writes otherwise (or none) still shows.
std::string_view PictureStream(std::string_view data, std::string_view className) {
  const bool lengthFirst = text::EqualsNoCase(className, "TBitmap") || text::EqualsNoCase(className, "TJPEGImage") ||
                           text::EqualsNoCase(className, "TGIFImage");
  std::string_view counted;
  if (data.size() >= 4) {
    const uint32_t length = Le32(data, 0);
    if (length <= data.size() - 4) counted = data.substr(4, length);
  }
  const std::string_view plain = data;
  const bool countedKnown = platform::PictureFormatOf(counted) != platform::PictureFormat::Unknown;
  const bool plainKnown = platform::PictureFormatOf(plain) != platform::PictureFormat::Unknown;
  if (countedKnown && (lengthFirst || !plainKnown)) return counted;
  if (plainKnown) return plain;
  return lengthFirst ? counted : plain;
}

HtmlLook LookOf(const Component& viewer) {
  HtmlLook look;
  const std::string font = viewer.Text("DefFontName");
  if (!font.empty()) look.fontName = font;
  look.fontPoints = int(viewer.Integer("DefFontSize", 12));
  look.text = ColourOf(viewer.Text("DefFontColor"));
  const platform::Colour link = ColourOf(viewer.Text("DefHotSpotColor"));
  if (link != platform::kDefaultColour && !(link & platform::kSystemColourBit)) look.link = link;
  return look;
}

}  // namespace

platform::Picture DecodePictureFile(platform::Platform& machine, const std::string& path) {
  platform::Picture picture;
  uint64_t size = 0;
  std::string bytes;
  if (path.empty() || machine.Files().FileSize(path, size) != platform::kSuccess || size > kLargestPictureFile ||
      machine.Files().ReadWholeFile(path, bytes) != platform::kSuccess)
    return picture;
  if (!machine.Images().Decode(bytes, picture)) picture = {};
  return picture;
}

platform::Picture DecodePictureData(platform::Platform& machine, std::string_view data) {
  const std::string_view className = ClassName(data);
  const std::string_view rest = className.empty() ? data : data.substr(1 + className.size());
  const std::string_view stream = PictureStream(rest, className);
  platform::Picture picture;
  if (stream.empty() || !machine.Images().Decode(stream, picture)) picture = {};
  return picture;
}

std::string HtmlOrText(platform::FileSystem& files, const Component& viewer) {
  const HtmlLook look = LookOf(viewer);
  const std::string document = viewer.Text("Document");
  std::string html;
  if (!document.empty() && files.ReadWholeFile(document, html) == platform::kSuccess) return HtmlToRtf(html, look).rtf;
  // Plain text stays plain, even one that begins like RTF.
  const std::string plain = viewer.Text("Text");
  return plain.starts_with("{\\rtf") ? PlainTextRtf(plain, look) : plain;
}

}  // namespace qv::ui
