#include "ui/control_looks.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "ui/colours.h"
#include "ui/pictures.h"

namespace qv::ui {
namespace {

namespace option = platform::control_option;

// Case-insensitive scan of a table of names and values. The first match wins, and an unknown name
// gives nullopt, which callers turn into their defaults.
template <typename T, size_t N>
std::optional<T> Lookup(const std::pair<std::string_view, T> (&table)[N], std::string_view name) {
  for (const auto& [word, value] : table)
    if (text::EqualsNoCase(word, name)) return value;
  return std::nullopt;
}

constexpr platform::Colour kSystem = platform::kSystemColourBit;
// GlassFills paints the margins in one of these two, chosen by whether the window is active.
constexpr platform::Colour kActiveCaptionGradient = kSystem | 27;
constexpr platform::Colour kInactiveCaptionGradient = kSystem | 28;
constexpr platform::Colour kThemedLine = 0xD6BFA9;  // red 169, green 191, blue 214
constexpr platform::Colour kPlainLine = 0xDFDFDF;

}  // namespace

platform::BevelSpec BevelOf(const Component& bevel) {
  using B = platform::BevelShape;
  static const std::pair<std::string_view, B> kShapes[] = {
      {"bsBox", B::Box},         {"bsFrame", B::Frame},         {"bsTopLine", B::TopLine}, {"bsBottomLine", B::BottomLine},
      {"bsLeftLine", B::LeftLine}, {"bsRightLine", B::RightLine}, {"bsSpacer", B::Spacer}};
  platform::BevelSpec spec;
  // An unknown or empty Shape gives a box. Style counts as raised only for bsRaised; anything else
  // is lowered.
  spec.shape = Lookup(kShapes, bevel.Text("Shape")).value_or(B::Box);
  spec.raised = text::EqualsNoCase(bevel.Text("Style"), "bsRaised");
  return spec;
}

platform::ShapeSpec ShapeOf(const Component& shape) {
  using S = platform::ShapeKind;
  static const std::pair<std::string_view, S> kKinds[] = {
      {"stRectangle", S::Rectangle}, {"stSquare", S::Square},   {"stRoundRect", S::RoundRect},
      {"stRoundSquare", S::RoundSquare}, {"stEllipse", S::Ellipse}, {"stCircle", S::Circle}};
  platform::ShapeSpec spec;
  spec.kind = Lookup(kKinds, shape.Text("Shape")).value_or(S::Rectangle);
  spec.brush = ColourOf(shape.Text("Brush.Color"));
  spec.filled = !text::EqualsNoCase(shape.Text("Brush.Style"), "bsClear");
  // Example: Pen.Width 0 becomes 1, 250 becomes 100, and psClear gives width 0 whatever Pen.Width
  // says.
  spec.pen = ColourOf(shape.Text("Pen.Color"));
  // A pen of width 0 still draws one pixel, as the system's pens do.
  spec.penWidth = text::EqualsNoCase(shape.Text("Pen.Style"), "psClear")
                      ? 0
                      : int(std::clamp<int64_t>(shape.Integer("Pen.Width", 1), 1, 100));
  return spec;
}

std::optional<platform::CommonAnimation> CommonAnimationOf(std::string_view name) {
  using A = platform::CommonAnimation;
  static const std::pair<std::string_view, A> kAnimations[] = {
      {"aviFindFolder", A::FindFolder},   {"aviFindFile", A::FindFile},         {"aviFindComputer", A::FindComputer},
      {"aviCopyFiles", A::CopyFiles},     {"aviCopyFile", A::CopyOneFile},      {"aviRecycleFile", A::RecycleFile},
      {"aviEmptyRecycle", A::EmptyRecycle}, {"aviDeleteFile", A::DeleteOneFile}};
  return Lookup(kAnimations, name);
}

platform::Picture FirstGlyph(const platform::Picture& bitmap, int64_t count) {
  if (bitmap.Empty()) return {};
  // A count of 0 becomes 1 and 7 becomes 4. A 64-wide bitmap with count 4 gives a 16-wide glyph,
  // and the max keeps a 3-wide one from giving width 0.
  const int glyphs = int(std::clamp<int64_t>(count, 1, 4));
  platform::Picture glyph;
  glyph.width = std::max(1, bitmap.width / glyphs);
  glyph.height = bitmap.height;
  glyph.pixels.reserve(size_t(glyph.width) * size_t(glyph.height));
  // The key is the first pixel of the last row, RGB only. Matching pixels are stored as the key
  // with the top byte cleared, and all others are copied unchanged.
  const uint32_t transparent = bitmap.pixels[size_t(bitmap.height - 1) * size_t(bitmap.width)] & 0xFFFFFF;
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x) {
      const uint32_t p = bitmap.pixels[size_t(y) * size_t(bitmap.width) + size_t(x)];
      glyph.pixels.push_back((p & 0xFFFFFF) == transparent ? transparent : p);
    }
  return glyph;
}

platform::Picture ButtonPicture(platform::Platform& machine, const Component& button) {
  // Glyph is tried first, then Image, then Bitmaps.Up; the first one TypeOf reports decides the
  // picture.
  if (button.TypeOf("Glyph"))
    return FirstGlyph(DecodePictureData(machine, button.Text("Glyph")), button.Integer("NumGlyphs", 1));
  for (const char* property : {"Image", "Bitmaps.Up"})
    if (button.TypeOf(property)) return DecodePictureData(machine, button.Text(property));
  return {};
}

uint32_t ButtonOptions(const Component& button) {
  uint32_t o = 0;
  const std::string layout = button.Text("Layout");
  if (text::EqualsNoCase(layout, "blGlyphRight")) o |= option::kGlyphRight;
  if (text::EqualsNoCase(layout, "blGlyphTop")) o |= option::kGlyphTop;
  if (text::EqualsNoCase(layout, "blGlyphBottom")) o |= option::kGlyphBottom;
  if (button.Flag("Flat")) o |= option::kFlat;
  return o;
}

std::vector<platform::ClientFill> GlassFills(const platform::GlassFrame& g, int width, int height,
                                             const GlassStandIn& look) {
  std::vector<platform::ClientFill> fills;
  if (!g.enabled) return fills;
  if (look.paintMargins) {
    const platform::Colour colour = look.windowActive ? kActiveCaptionGradient : kInactiveCaptionGradient;
    auto add = [&](int left, int top, int w, int h) {
      if (w > 0 && h > 0) fills.push_back({{left, top, w, h}, colour, platform::kDefaultColour});
    };
    if (g.sheet) {
      add(0, 0, width, height);
    } else {
      // Margins are clamped to the client area. With height 100, top 30 and bottom 90, bottom
      // becomes 70 and the middle 0, so add skips the side fills.
      const int top = std::clamp(g.top, 0, height), bottom = std::clamp(g.bottom, 0, height - top);
      const int middle = height - top - bottom;
      add(0, 0, width, top);
      add(0, height - bottom, width, bottom);
      add(0, top, std::clamp(g.left, 0, width), middle);
      const int right = std::clamp(g.right, 0, width);
      add(width - right, top, right, middle);
    }
  }
  // The line is drawn whether or not the margins are painted; a top beyond the client height gives
  // no line.
  if (g.top > 0 && !g.sheet && g.top <= height)
    fills.push_back({{0, g.top - 1, width, 1}, look.themed ? kThemedLine : kPlainLine, platform::kDefaultColour});
  return fills;
}

}  // namespace qv::ui
