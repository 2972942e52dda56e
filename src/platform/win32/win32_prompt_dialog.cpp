/*
 * Shows a five-button prompt as a modal dialog built from an in-memory template rather than a
 * resource. BuildTemplate writes the icon, the text and one button per kButtons entry.
 * ShowPromptDialog runs the template with a PromptState, and PromptProc fills in the caption, text
 * and icon on WM_INITDIALOG before Layout measures and places every control. When the system's
 * major version is 6 or more, the state is marked modern, and PromptProc paints the message area
 * in the window colour above a band in the button-face colour, split at the bandTop that Layout
 * stores. Button ids are the PromptAnswer values, so the dialog's result maps straight back to an
 * answer.
 */
#include "platform/win32/win32_prompt_dialog.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <vector>

#include "platform/win32/win32_dialog_template.h"

namespace qv::platform::win32 {
namespace {

// Ids of the icon and text statics; each button uses its PromptAnswer value as its id instead.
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
  // Borrowed from ShowPromptDialog's arguments, which outlive the dialog because
  // DialogBoxIndirectParamA returns only once it has ended.
  const std::string* caption;
  const std::string* text;
  bool modern = false;  // Vista and later: a white message area over a band of buttons
  int bandTop = 0;      // client y where the band begins
};

std::vector<WORD> BuildTemplate() {
  TemplateWriter t;
  // The item count, 2 + 5 = 7, must match the number of Item calls below: the icon, the text and
  // one per button.
  t.Dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, WORD(2 + std::size(kButtons)));
  t.Item(SS_ICON, kIconId, kStaticClass, L"");
  t.Item(SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kTextId, kStaticClass, L"");
  bool first = true;
  for (const auto& b : kButtons) {
    // Only the first button, Yes, is the default push button and starts the tab group with
    // WS_GROUP.
    DWORD style = WS_TABSTOP | (first ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
    t.Item(style, WORD(b.answer), kButtonClass, b.label);
    first = false;
  }
  return std::move(t.Words());
}

// Lays the box out as the system's message box does: icon top left, the text beside it
// (wrapped at half the work area, centred on the icon when it is shorter), the buttons of
// equal width below, right-aligned on a band of their own on Vista and later, centred
// before.
void Layout(HWND dialog, PromptState& state) {
  // Uses the owner's monitor, or the primary one without an owner; the full screen size is the
  // fallback if the monitor info cannot be read.
  HMONITOR monitor = MonitorFromWindow(GetWindow(dialog, GW_OWNER), MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoA(monitor, &info)) work = info.rcWork;

  const DialogUnits margin = DialogUnitsOf(dialog, 7, 7);
  const DialogUnits gap = DialogUnitsOf(dialog, 4, 4);
  const DialogUnits minButton = DialogUnitsOf(dialog, 50, 14);
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);

  HWND textControl = GetDlgItem(dialog, kTextId);
  HDC dc = GetDC(dialog);
  // Measures in the dialog's own font, so the sizes match what the controls draw.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  // Wraps at half the work area but never below 100 pixels; a work area 1920 wide wraps at 960.
  RECT textRect{0, 0, std::max<LONG>(100, (work.right - work.left) / 2), 0};
  const std::string& text = *state.text;
  // An empty message is measured as a space, so it still takes one line of height.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &textRect,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
  int buttonWidth = minButton.cx;
  for (const auto& b : kButtons) {
    char label[64];
    GetDlgItemTextA(dialog, int(b.answer), label, sizeof label);
    RECT r{};
    DrawTextA(dc, label, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    // Every button gets the same width: at least the minimum button width, widened to the longest
    // label plus a margin on each side.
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

  // Wide enough for whichever is wider, the icon-and-text row or the button row with its margins.
  int clientWidth = std::max(textLeft + textWidth + outer, rowWidth + 2 * margin.cx);
  // The band starts after the message with the same spacing below it as above.
  state.bandTop = top + messageHeight + top;
  const int bandPad = state.modern ? margin.cy * 3 / 2 : 0;
  int clientHeight = state.bandTop + bandPad + minButton.cy + margin.cy + bandPad / 2;

  MoveWindow(GetDlgItem(dialog, kIconId), outer, top, iconWidth, iconHeight, FALSE);
  // Text shorter than the icon is moved down by half the difference; for example, 16 pixels of
  // text beside a 32-pixel icon starts 8 pixels lower.
  int textTop = top + (textHeight < iconHeight ? (iconHeight - textHeight) / 2 : 0);
  MoveWindow(textControl, textLeft, textTop, textWidth, textHeight, FALSE);
  // Modern boxes put the row at the right margin; older ones centre it in the client area.
  int x = state.modern ? clientWidth - margin.cx - rowWidth : (clientWidth - rowWidth) / 2;
  int y = state.bandTop + bandPad;
  for (const auto& b : kButtons) {
    MoveWindow(GetDlgItem(dialog, int(b.answer)), x, y, buttonWidth, minButton.cy, FALSE);
    x += buttonWidth + gap.cx;
  }

  RECT frame{0, 0, clientWidth, clientHeight};
  // Turns the client size into the outer window size, including the caption and frame.
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  // Centres the box in the work area; the max keeps a box larger than the area at its left or top
  // edge rather than off screen.
  int left = work.left + std::max<int>(0, (work.right - work.left - width) / 2);
  int topEdge = work.top + std::max<int>(0, (work.bottom - work.top - height) / 2);
  SetWindowPos(dialog, nullptr, left, topEdge, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores the state, so handlers that run earlier check it before use.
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
      // Before the state exists, or on older systems, the default background is drawn.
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
      // A dialog procedure reports a message's own result through DWLP_MSGRESULT; TRUE tells the
      // system the background is already erased.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      if (!state || !state->modern) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // The returned brush makes the icon and text statics draw on the same window colour as the
      // message area.
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Only the five button ids end the dialog; any other command falls through to default
      // handling.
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
  // The low byte of GetVersion's low word is the major version, and 6 or more selects the modern
  // look.
  state.modern = LOBYTE(LOWORD(GetVersion())) >= 6;
  INT_PTR pressed = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()),
                                            reinterpret_cast<HWND>(owner), PromptProc, reinterpret_cast<LPARAM>(&state));
  // Any result that is not a button id, such as the failure value when the dialog cannot be made,
  // becomes Cancel.
  for (const auto& b : kButtons)
    if (pressed == INT_PTR(b.answer)) return b.answer;
  return PromptAnswer::Cancel;
}

}  // namespace qv::platform::win32
