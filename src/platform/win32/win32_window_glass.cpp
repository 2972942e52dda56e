// Glass and the client area of the real window host: the frame extended into the client
// area by the desktop window manager (Vista and later, dwmapi looked up at run time),
// the glass parts that drag the window, the caption drawn without text and icon, and the
// fills the engine paints where the system shows no glass.
#include "platform/win32/win32_window_records.h"

#include <algorithm>

#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_system_library.h"

namespace qv::platform::win32 {
namespace {

struct Margins {
  int left, right, top, bottom;  // MARGINS
};
using DwmExtendFrameIntoClientAreaFn = HRESULT(WINAPI*)(HWND, const Margins*);

struct ThemeOptions {
  DWORD flags, mask;  // WTA_OPTIONS
};
using SetWindowThemeAttributeFn = HRESULT(WINAPI*)(HWND, int, void*, DWORD);
constexpr int kNonClientAttribute = 1;   // WTA_NONCLIENT
constexpr DWORD kNoCaptionTextAndIcon = 3;  // WTNCA_NODRAWCAPTION | WTNCA_NODRAWICON

// The glass parts of a client area: the margins, or all of it.
bool OnGlass(const GlassFrame& g, const RECT& client, POINT p) {
  if (!g.enabled || !PtInRect(&client, p)) return false;
  return g.sheet || p.x < g.left || p.y < g.top || p.x >= client.right - g.right || p.y >= client.bottom - g.bottom;
}

COLORREF Mix(COLORREF from, COLORREF to, int at, int of) {
  if (of <= 0) return from;
  auto channel = [&](int shift) {
    int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return (a + (b - a) * at / of) & 0xFF;
  };
  return RGB(channel(0), channel(8), channel(16));
}

RECT AsRect(const Rect& r) { return {r.left, r.top, r.left + r.width, r.top + r.height}; }

}  // namespace

void Win32WindowHost::Impl::ApplyGlass(HWND window) {
  WindowRecord* w = Window(window);
  if (!w) return;
  bool want = w->glass.enabled && DesktopCompositionOn();
  auto extend = ProcAddress<DwmExtendFrameIntoClientAreaFn>(DwmApiLibrary(), "DwmExtendFrameIntoClientArea");
  if (!extend || (!want && !w->glassShown)) {
    w->glassShown = false;
    return;
  }
  const GlassFrame& g = w->glass;
  Margins margins = !want ? Margins{0, 0, 0, 0}
                    : g.sheet ? Margins{-1, -1, -1, -1}
                              : Margins{g.left, g.right, g.top, g.bottom};
  w->glassShown = SUCCEEDED(extend(window, &margins)) && want;
  InvalidateRect(window, nullptr, TRUE);
}

bool Win32WindowHost::SetGlassFrame(WindowHandle window, const GlassFrame& glass) {
  WindowRecord* w = impl_->Window(AsHwnd(window));
  if (!w) return false;
  w->glass = glass;
  impl_->ApplyGlass(AsHwnd(window));
  return w->glassShown;
}

bool Win32WindowHost::SetCaptionHidden(WindowHandle window, bool hidden) {
  if (!impl_->Window(AsHwnd(window))) return false;
  auto set = ProcAddress<SetWindowThemeAttributeFn>(UxThemeLibrary(), "SetWindowThemeAttribute");
  ThemeOptions options{hidden ? kNoCaptionTextAndIcon : 0, kNoCaptionTextAndIcon};
  return set && SUCCEEDED(set(AsHwnd(window), kNonClientAttribute, &options, sizeof options));
}

void Win32WindowHost::SetClientFills(WindowHandle window, const std::vector<ClientFill>& fills) {
  WindowRecord* w = impl_->Window(AsHwnd(window));
  if (!w || w->fills == fills) return;
  w->fills = fills;
  // The controls on a fill take its colour behind them too.
  InvalidateRect(AsHwnd(window), nullptr, TRUE);
  RedrawWindow(AsHwnd(window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool Win32WindowHost::Impl::FillColourAt(HWND window, POINT at, COLORREF& colour) {
  WindowRecord* w = Window(window);
  if (!w) return false;
  // On glass the system shows black as glass: a themed button there keeps round corners.
  RECT client;
  GetClientRect(window, &client);
  if (w->glassShown && OnGlass(w->glass, client, at)) {
    colour = RGB(0, 0, 0);
    return true;
  }
  for (auto it = w->fills.rbegin(); it != w->fills.rend(); ++it) {
    RECT area = AsRect(it->area);
    if (!PtInRect(&area, at)) continue;
    COLORREF from = ColourRef(it->colour, GetSysColor(COLOR_BTNFACE));
    colour = it->gradientTo == kDefaultColour
                 ? from
                 : Mix(from, ColourRef(it->gradientTo, from), at.y - area.top, area.bottom - area.top - 1);
    return true;
  }
  return false;
}

void Win32WindowHost::Impl::PaintClient(HWND window, HDC dc) {
  WindowRecord* w = Window(window);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, BrushOf(BackgroundOf(window)));
  if (!w) return;
  for (const ClientFill& fill : w->fills) {
    RECT area = AsRect(fill.area);
    COLORREF from = ColourRef(fill.colour, GetSysColor(COLOR_BTNFACE));
    if (fill.gradientTo == kDefaultColour) {
      FillRect(dc, &area, BrushOf(from));
      continue;
    }
    COLORREF to = ColourRef(fill.gradientTo, from);
    TRIVERTEX corners[2] = {
        {area.left, area.top, COLOR16(GetRValue(from) << 8), COLOR16(GetGValue(from) << 8),
         COLOR16(GetBValue(from) << 8), 0},
        {area.right, area.bottom, COLOR16(GetRValue(to) << 8), COLOR16(GetGValue(to) << 8),
         COLOR16(GetBValue(to) << 8), 0},
    };
    GRADIENT_RECT rect{0, 1};
    GradientFill(dc, corners, 2, &rect, 1, GRADIENT_FILL_RECT_V);
  }
  if (!w->glassShown) return;
  // Where the frame reaches in, black lets the glass through.
  const GlassFrame& g = w->glass;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  if (g.sheet) {
    FillRect(dc, &client, black);
    return;
  }
  RECT parts[4] = {{0, 0, client.right, g.top},
                   {0, client.bottom - g.bottom, client.right, client.bottom},
                   {0, 0, g.left, client.bottom},
                   {client.right - g.right, 0, client.right, client.bottom}};
  for (RECT& part : parts)
    if (part.right > part.left && part.bottom > part.top) FillRect(dc, &part, black);
}

bool Win32WindowHost::Impl::GlassHit(HWND window, LPARAM screenPoint) {
  WindowRecord* w = Window(window);
  if (!w || !w->glass.enabled) return false;
  POINT p{short(LOWORD(screenPoint)), short(HIWORD(screenPoint))};
  ScreenToClient(window, &p);
  RECT client;
  GetClientRect(window, &client);
  return OnGlass(w->glass, client, p);
}

}  // namespace qv::platform::win32
