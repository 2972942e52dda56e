#include "platform/win32/win32_dialog_template.h"

#include <cstddef>

namespace qv::platform::win32 {

void MessageFont(std::wstring& face, WORD& points) {
  face = L"MS Shell Dlg";
  points = 8;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  BOOL got = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  if (!got) {
    // Windows before Vista knows the structure without its last field.
    metrics.cbSize = UINT(offsetof(NONCLIENTMETRICSW, lfMessageFont) + sizeof(LOGFONTW));
    got = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  }
  if (!got || !metrics.lfMessageFont.lfFaceName[0]) return;
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  LONG height = metrics.lfMessageFont.lfHeight;
  if (height < 0) points = WORD(MulDiv(-height, 72, dpi));
  else if (height > 0) points = WORD(MulDiv(height, 72, dpi) * 3 / 4);  // cell height: about 3/4 is the em
  if (points == 0) points = 8;
  face = metrics.lfMessageFont.lfFaceName;
}

void TemplateWriter::Dialog(DWORD style, WORD items) {
  std::wstring face;
  WORD points = 8;
  MessageFont(face, points);
  Dword(style | DS_SETFONT);
  Dword(0);
  Word(items);
  for (int i = 0; i < 4; ++i) Word(0);  // sized in WM_INITDIALOG
  Word(0);                               // no menu
  Word(0);                               // the dialog class
  Text(L"");                             // caption: set as ANSI text later
  Word(points);
  Text(face.c_str());
}

DialogUnits DialogUnitsOf(HWND dialog, int x, int y) {
  RECT r{0, 0, x, y};
  MapDialogRect(dialog, &r);
  return {int(r.right), int(r.bottom)};
}

}  // namespace qv::platform::win32
