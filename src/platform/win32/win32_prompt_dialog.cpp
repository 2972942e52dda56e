#include "platform/win32/win32_prompt_dialog.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <vector>

namespace qv::platform::win32 {
namespace {

constexpr int kIconId = 100;
constexpr int kTextId = 101;

struct PromptButton {
  PromptAnswer answer;
  const wchar_t* label;
};
// In the order of the box, with the mnemonics Windows software gives them.
constexpr PromptButton kButtons[] = {
    {PromptAnswer::Yes, L"&Yes"},
    {PromptAnswer::No, L"&No"},
    {PromptAnswer::Cancel, L"Cancel"},
    {PromptAnswer::YesToAll, L"Yes to &All"},
    {PromptAnswer::NoToAll, L"N&o to All"},
};

// What the dialog procedure needs after WM_INITDIALOG.
struct PromptState {
  PromptKind kind;
  const std::string* caption;
  const std::string* text;
  bool modern = false;  // Vista and later: a white message area over a band of buttons
  int bandTop = 0;      // client y where the band begins
};

// The message box's font: the system's message font (Segoe UI 9 on Vista and later, Tahoma
// or MS Sans Serif before), as face name and point size for the template.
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

// Builds an in-memory dialog template (the format of DLGTEMPLATE and DLGITEMTEMPLATE).
class TemplateWriter {
 public:
  void Word(WORD w) { words_.push_back(w); }
  void Text(const wchar_t* s) {
    for (; *s; ++s) words_.push_back(WORD(*s));
    words_.push_back(0);
  }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void AlignDword() {
    if (words_.size() % 2) words_.push_back(0);
  }
  void Item(DWORD style, WORD id, WORD classAtom, const wchar_t* title) {
    AlignDword();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);                            // extended style
    for (int i = 0; i < 4; ++i) Word(0);  // placed in WM_INITDIALOG
    Word(id);
    Word(0xFFFF);
    Word(classAtom);
    Text(title);
    Word(0);  // no creation data
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }
  std::vector<WORD>& Words() { return words_; }

 private:
  std::vector<WORD> words_;
};

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

std::vector<WORD> BuildTemplate() {
  std::wstring face;
  WORD points = 8;
  MessageFont(face, points);
  TemplateWriter t;
  t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK);
  t.Dword(0);
  t.Word(WORD(2 + std::size(kButtons)));
  for (int i = 0; i < 4; ++i) t.Word(0);  // sized in WM_INITDIALOG
  t.Word(0);                               // no menu
  t.Word(0);                               // the dialog class
  t.Text(L"");                             // caption: set as ANSI text later
  t.Word(points);
  t.Text(face.c_str());
  t.Item(SS_ICON, kIconId, kStaticClass, L"");
  t.Item(SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kTextId, kStaticClass, L"");
  bool first = true;
  for (const auto& b : kButtons) {
    DWORD style = WS_TABSTOP | (first ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
    t.Item(style, WORD(b.answer), kButtonClass, b.label);
    first = false;
  }
  return std::move(t.Words());
}

struct Units {
  int cx, cy;
};

Units DialogUnits(HWND dialog, int x, int y) {
  RECT r{0, 0, x, y};
  MapDialogRect(dialog, &r);
  return {int(r.right), int(r.bottom)};
}

// Lays the box out as the system's message box does: icon top left, the text beside it
// (wrapped at half the work area, centred on the icon when it is shorter), the buttons of
// equal width below, right-aligned on a band of their own on Vista and later, centred
// before.
void Layout(HWND dialog, PromptState& state) {
  HMONITOR monitor = MonitorFromWindow(GetWindow(dialog, GW_OWNER), MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoA(monitor, &info)) work = info.rcWork;

  const Units margin = DialogUnits(dialog, 7, 7);
  const Units gap = DialogUnits(dialog, 4, 4);
  const Units minButton = DialogUnits(dialog, 50, 14);
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);

  HWND textControl = GetDlgItem(dialog, kTextId);
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  RECT textRect{0, 0, std::max<LONG>(100, (work.right - work.left) / 2), 0};
  const std::string& text = *state.text;
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &textRect,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
  int buttonWidth = minButton.cx;
  for (const auto& b : kButtons) {
    char label[64];
    GetDlgItemTextA(dialog, int(b.answer), label, sizeof label);
    RECT r{};
    DrawTextA(dc, label, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    buttonWidth = std::max(buttonWidth, int(r.right) + 2 * margin.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);

  const int textWidth = int(textRect.right);
  const int textHeight = int(textRect.bottom);
  // A larger margin around the message on Vista and later, as its message box has.
  const int outer = state.modern ? margin.cx * 3 / 2 : margin.cx;
  const int top = state.modern ? margin.cy * 3 / 2 : margin.cy;
  const int textLeft = outer + iconWidth + margin.cx * 3 / 2;
  const int messageHeight = std::max(textHeight, iconHeight);
  const int count = int(std::size(kButtons));
  const int rowWidth = count * buttonWidth + (count - 1) * gap.cx;

  int clientWidth = std::max(textLeft + textWidth + outer, rowWidth + 2 * margin.cx);
  state.bandTop = top + messageHeight + top;
  const int bandPad = state.modern ? margin.cy * 3 / 2 : 0;
  int clientHeight = state.bandTop + bandPad + minButton.cy + margin.cy + bandPad / 2;

  MoveWindow(GetDlgItem(dialog, kIconId), outer, top, iconWidth, iconHeight, FALSE);
  int textTop = top + (textHeight < iconHeight ? (iconHeight - textHeight) / 2 : 0);
  MoveWindow(textControl, textLeft, textTop, textWidth, textHeight, FALSE);
  int x = state.modern ? clientWidth - margin.cx - rowWidth : (clientWidth - rowWidth) / 2;
  int y = state.bandTop + bandPad;
  for (const auto& b : kButtons) {
    MoveWindow(GetDlgItem(dialog, int(b.answer)), x, y, buttonWidth, minButton.cy, FALSE);
    x += buttonWidth + gap.cx;
  }

  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  int left = work.left + std::max<int>(0, (work.right - work.left - width) / 2);
  int topEdge = work.top + std::max<int>(0, (work.bottom - work.top - height) / 2);
  SetWindowPos(dialog, nullptr, left, topEdge, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<PromptState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<PromptState*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, state->caption->c_str());
      SetDlgItemTextA(dialog, kTextId, state->text->c_str());
      HICON icon = LoadIconA(nullptr, state->kind == PromptKind::Error ? IDI_ERROR : IDI_QUESTION);
      SendDlgItemMessageA(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
      Layout(dialog, *state);
      MessageBeep(state->kind == PromptKind::Error ? MB_ICONERROR : MB_ICONQUESTION);
      SetFocus(GetDlgItem(dialog, int(PromptAnswer::Yes)));
      return FALSE;  // the focus is set
    }
    case WM_ERASEBKGND: {
      if (!state || !state->modern) break;
      RECT client;
      GetClientRect(dialog, &client);
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT message = client;
      message.bottom = state->bandTop;
      FillRect(dc, &message, GetSysColorBrush(COLOR_WINDOW));
      RECT band = client;
      band.top = state->bandTop;
      FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      if (!state || !state->modern) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      for (const auto& b : kButtons)
        if (id == int(b.answer)) {
          EndDialog(dialog, id);
          return TRUE;
        }
      break;
    }
  }
  return FALSE;
}

}  // namespace

PromptAnswer ShowPromptDialog(WindowHandle owner, PromptKind kind, const std::string& caption,
                              const std::string& text) {
  std::vector<WORD> words = BuildTemplate();
  PromptState state{kind, &caption, &text};
  state.modern = LOBYTE(LOWORD(GetVersion())) >= 6;
  INT_PTR pressed = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()),
                                            reinterpret_cast<HWND>(owner), PromptProc, reinterpret_cast<LPARAM>(&state));
  for (const auto& b : kButtons)
    if (pressed == INT_PTR(b.answer)) return b.answer;
  return PromptAnswer::Cancel;
}

}  // namespace qv::platform::win32
