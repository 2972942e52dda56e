#pragma once
// What the drawn and pictured controls of a dialog look like in the window host's terms:
// bevels and shapes from their pen, brush and style properties, the common animations
// by their names, the picture a button shows, and the glass of a form with the fills
// that stand in for it where the system shows none.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "ui/dialog_model.h"

namespace qv::ui {

platform::BevelSpec BevelOf(const Component& bevel);
platform::ShapeSpec ShapeOf(const Component& shape);
// aviCopyFiles and the like; nothing for aviNone or a name no one knows.
std::optional<platform::CommonAnimation> CommonAnimationOf(std::string_view name);

// The first of `count` glyphs that lie side by side in a bitmap, with the colour of the
// bitmap's lower-left pixel made transparent.
platform::Picture FirstGlyph(const platform::Picture& bitmap, int64_t count);
// The picture a button of any class shows beside its caption; empty for none.
platform::Picture ButtonPicture(platform::Platform& machine, const Component& button);
// The glyph options of a button (its layout, a flat speed button).
uint32_t ButtonOptions(const Component& button);

// The form's glass, its margins in screen pixels (`scale` turns design pixels into
// them). Disabled when the form has none.
template <typename Scale>
platform::GlassFrame GlassFrameOf(const Component& form, Scale scale) {
  platform::GlassFrame g;
  g.enabled = form.Flag("GlassFrame.Enabled");
  g.sheet = form.Flag("GlassFrame.SheetOfGlass");
  g.left = scale(form.Integer("GlassFrame.Left"));
  g.top = scale(form.Integer("GlassFrame.Top"));
  g.right = scale(form.Integer("GlassFrame.Right"));
  g.bottom = scale(form.Integer("GlassFrame.Bottom"));
  return g;
}

// What a glass form looks like on a system that shows no glass.
struct GlassStandIn {
  bool paintMargins = false;  // the margins in the caption's gradient colour (themes on Vista and later)
  bool windowActive = true;   // the active caption's colour, or the inactive one
  bool themed = false;        // Vista or later with themes: a blue line under the top margin, else grey
};
// The client fills for glass the system does not show: the margins (the whole client
// area for a sheet of glass), then a line along the lower edge of the top margin.
std::vector<platform::ClientFill> GlassFills(const platform::GlassFrame& glass, int clientWidth, int clientHeight,
                                             const GlassStandIn& look);
// The caption's text and icon are hidden on glass that reaches over it.
inline bool GlassHidesCaption(const platform::GlassFrame& g) { return g.enabled && (g.top > 0 || g.sheet); }

}  // namespace qv::ui
