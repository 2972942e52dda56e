// Controls the real window host draws itself: pictures, bevels, shapes and flat (speed)
// buttons, each an owner-drawn control of the system's.
#include "platform/win32/win32_window_records.h"

#include <algorithm>
#include <string>

namespace qv::platform::win32 {
namespace {

// AlphaBlend with AC_SRC_ALPHA uses the picture's own per-pixel alpha, which it expects
// premultiplied; opacity scales every pixel on top of that.
void Blend(HDC dc, const ControlRecord& r, RECT to, BYTE opacity) {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, r.picture);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
  AlphaBlend(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, source, 0, 0, r.pictureWidth,
             r.pictureHeight, blend);
  // The old object goes back before DeleteDC, so the picture bitmap is not left selected in the
  // memory DC.
  SelectObject(source, old);
  DeleteDC(source);
}

void DrawPicture(HDC dc, const ControlRecord& r, RECT area) {
  if (!r.picture) return;
  int width = area.right - area.left, height = area.bottom - area.top;
  // Without an option the picture keeps its size at the top-left corner.
  RECT to{0, 0, r.pictureWidth, r.pictureHeight};
  if (r.options & control_option::kStretch) {
    to = {0, 0, width, height};
  } else if (r.options & control_option::kCenterImage) {
    // A 32x32 picture in a 100x50 area moves by (34, 9); a larger picture gets negative offsets
    // and is cut evenly on both sides.
    OffsetRect(&to, (width - r.pictureWidth) / 2, (height - r.pictureHeight) / 2);
  }
  Blend(dc, r, to, 255);
}

// Lowered: the shadow above and left of the light, as a pressed-in groove; raised the
// other way round.
void DrawBevel(HDC dc, const BevelSpec& b, RECT area) {
  UINT edge = 0, sides = 0;
  switch (b.shape) {
    case BevelShape::Box:
      edge = b.raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER;
      sides = BF_RECT;
      break;
    case BevelShape::Frame:
      edge = b.raised ? EDGE_BUMP : EDGE_ETCHED;
      sides = BF_RECT;
      break;
    case BevelShape::TopLine: sides = BF_TOP; break;
    case BevelShape::BottomLine: sides = BF_BOTTOM; break;
    case BevelShape::LeftLine: sides = BF_LEFT; break;
    case BevelShape::RightLine: sides = BF_RIGHT; break;
    // A spacer draws nothing; the background fill of DrawControl is all it shows.
    case BevelShape::Spacer: return;
  }
  // The line shapes set no edge in the switch, so they take the bump or etched edge here, drawn on
  // their one side.
  if (!edge) edge = b.raised ? EDGE_BUMP : EDGE_ETCHED;
  DrawEdge(dc, &area, edge, sides);
}

void DrawShape(HDC dc, const ShapeSpec& s, RECT area) {
  // The pen's middle runs on the outline, so the outline stays inside the control.
  const int pen = std::max(0, s.penWidth);
  int x = area.left + pen / 2, y = area.top + pen / 2;
  // A pen of 3 in a 50x30 area gives x and y one pixel in and a box of 48 by 28.
  int width = area.right - area.left - pen + 1, height = area.bottom - area.top - pen + 1;
  if (pen == 0) --width, --height;
  const int side = std::min(width, height);
  // These use the shorter side both ways and are centred on the longer: in a 48x28 box the side is
  // 28 and x moves by 10.
  const bool even = s.kind == ShapeKind::Square || s.kind == ShapeKind::RoundSquare || s.kind == ShapeKind::Circle;
  if (even) {
    x += (width - side) / 2;
    y += (height - side) / 2;
    width = height = side;
  }
  HPEN outline = pen > 0 ? CreatePen(PS_INSIDEFRAME, pen, ColourRef(s.pen, 0)) : nullptr;
  HBRUSH inside = s.filled ? CreateSolidBrush(ColourRef(s.brush, RGB(255, 255, 255))) : nullptr;
  HGDIOBJ oldPen = SelectObject(dc, outline ? static_cast<HGDIOBJ>(outline) : GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, inside ? static_cast<HGDIOBJ>(inside) : GetStockObject(NULL_BRUSH));
  switch (s.kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::Square: Rectangle(dc, x, y, x + width, y + height); break;
    case ShapeKind::RoundRect:
    case ShapeKind::RoundSquare: {
      // The corner is a quarter of the shorter side, 7 for a 28-high shape.
      int corner = std::min(width, height) / 4;
      RoundRect(dc, x, y, x + width, y + height, corner, corner);
      break;
    }
    case ShapeKind::Ellipse:
    case ShapeKind::Circle: Ellipse(dc, x, y, x + width, y + height); break;
  }
  // Pen and brush go back before DeleteObject, since an object still selected into a DC cannot be
  // deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (outline) DeleteObject(outline);
  if (inside) DeleteObject(inside);
}

}  // namespace

void Win32WindowHost::Impl::DrawControl(HWND control, const DRAWITEMSTRUCT& item) {
  ControlRecord* r = Control(control);
  if (!r) return;
  HDC dc = item.hDC;
  RECT area = item.rcItem;
  // Every kind first gets the background behind it, the window's or a client fill's colour.
  FillRect(dc, &area, BrushOf(BackgroundOf(control)));
  switch (r->kind) {
    case ControlKind::Image: DrawPicture(dc, *r, area); return;
    case ControlKind::Bevel: DrawBevel(dc, r->bevel, area); return;
    case ControlKind::Shape: DrawShape(dc, r->shape, area); return;
    case ControlKind::Button: break;
    default: return;
  }
  // A flat button: a frame only while the mouse is over it, pressed in while held.
  const bool pressed = item.itemState & ODS_SELECTED, disabled = item.itemState & ODS_DISABLED;
  if (pressed) DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT);
  else if (r->hot && !disabled) DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
  // The picture beside the caption, the pair in the middle; both move down a pixel when
  // pressed.
  std::string text(size_t(GetWindowTextLengthA(control)) + 1, '\0');
  // The buffer holds the length plus a terminator; the resize keeps the count GetWindowTextA
  // reported, 0 on failure.
  text.resize(size_t(std::max(0, GetWindowTextA(control, text.data(), int(text.size())))));
  const FontSpec& font = r->ownFont ? r->font : Window(r->top)->spec.font;
  HGDIOBJ oldFont = SelectObject(dc, FontOf(font));
  RECT measure{0, 0, 0, 0};
  // DT_CALCRECT only measures: measure receives the text's width and height and nothing is drawn.
  if (!text.empty()) DrawTextA(dc, text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
  const int tw = measure.right, th = measure.bottom, gw = r->picture ? r->pictureWidth : 0,
            gh = r->picture ? r->pictureHeight : 0, gap = gw && tw ? 4 : 0;
  const bool vertical = r->options & (control_option::kGlyphTop | control_option::kGlyphBottom);
  const int width = area.right - area.left, height = area.bottom - area.top, shift = pressed ? 1 : 0;
  RECT glyph, caption;
  if (vertical) {
    // Height 40, picture 16 and text 13 give a gap of 4 and top (40-16-4-13)/2 = 3: the glyph at 3
    // and the caption at 23 when the glyph is on top.
    int top = (height - gh - gap - th) / 2 + shift;
    bool glyphFirst = r->options & control_option::kGlyphTop;
    int gy = glyphFirst ? top : top + th + gap, ty = glyphFirst ? top + gh + gap : top;
    glyph = {(width - gw) / 2 + shift, gy, (width - gw) / 2 + shift + gw, gy + gh};
    caption = {(width - tw) / 2 + shift, ty, (width - tw) / 2 + shift + tw, ty + th};
  } else {
    int left = (width - gw - gap - tw) / 2 + shift;
    // The picture sits left of the text unless kGlyphRight swaps them.
    bool glyphFirst = !(r->options & control_option::kGlyphRight);
    int gx = glyphFirst ? left : left + tw + gap, tx = glyphFirst ? left + gw + gap : left;
    glyph = {gx, (height - gh) / 2 + shift, gx + gw, (height - gh) / 2 + shift + gh};
    caption = {tx, (height - th) / 2 + shift, tx + tw, (height - th) / 2 + shift + th};
  }
  // A disabled button shows its picture at 96 of 255 opacity.
  if (r->picture) Blend(dc, *r, glyph, disabled ? 96 : 255);
  if (!text.empty()) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : ColourRef(font.colour, GetSysColor(COLOR_BTNTEXT)));
    DrawTextA(dc, text.c_str(), -1, &caption, DT_SINGLELINE | DT_NOCLIP);
  }
  SelectObject(dc, oldFont);
}

void Win32WindowHost::SetBevel(WindowHandle control, const BevelSpec& bevel) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  // Ignored for controls of other kinds; the invalidation makes the control draw itself again
  // through WM_DRAWITEM.
  if (!r || r->kind != ControlKind::Bevel) return;
  r->bevel = bevel;
  InvalidateRect(AsHwnd(control), nullptr, TRUE);
}

void Win32WindowHost::SetShape(WindowHandle control, const ShapeSpec& shape) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::Shape) return;
  r->shape = shape;
  InvalidateRect(AsHwnd(control), nullptr, TRUE);
}

}  // namespace qv::platform::win32
