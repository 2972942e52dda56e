/*
 * Builds the engine's question form as a modal dialog from an in-memory template that holds only
 * the controls the form needs. FormProc fills their texts from the QuestionForm passed through
 * DialogBoxIndirectParamA, and Layout then measures the texts and stacks the controls from top to
 * bottom. The form is both input and output: whether the dialog is closed by a button, Escape, the
 * close box or the timer, Close writes the checked choice and each field's text back into it
 * before the dialog ends. ShowQuestionFormDialog then maps the way the dialog closed to the form's
 * okResult or cancelResult.
 */
#include "platform/win32/win32_question_form.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/win32_dialog_template.h"

namespace qv::platform::win32 {
namespace {

// Fixed ids for the single controls; the choices, field labels and field edits take their index
// added to the bases below, so each range holds 100 ids before it would run into the next.
constexpr WORD kTextId = 100;
constexpr WORD kChoicesLabelId = 101;
constexpr WORD kGroupId = 102;
constexpr WORD kNoteId = 103;
constexpr WORD kChoiceBase = 200;
constexpr WORD kFieldLabelBase = 300;
constexpr WORD kFieldEditBase = 400;
// The only timer the form sets; FormProc ignores timers with any other id.
constexpr UINT_PTR kAwayTimer = 1;

// The form's width in dialog units; its height follows from the texts.
constexpr int kWidth = 272;

struct FormState {
  QuestionForm* form;
};

std::vector<WORD> BuildTemplate(const QuestionForm& form) {
  const bool label = !form.choicesLabel.empty();
  const bool group = !form.fields.empty();
  // Counts the text, note, OK and Cancel, then the optional choices label, one radio per choice,
  // the optional group box and two controls per field; the sample form in the tests gives 4 + 1 +
  // 2 + 1 + 4 = 12. The count must match the Item calls below.
  const WORD items = WORD(2 + 2 + (label ? 1 : 0) + form.choices.size() + (group ? 1 : 0) + 2 * form.fields.size());
  TemplateWriter t;
  t.Dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFOREGROUND, items);
  // Creation order is the tab order: choices, fields, then the buttons.
  t.Item(SS_LEFT, kTextId, kStaticClass, L"");
  if (label) t.Item(SS_LEFT, kChoicesLabelId, kStaticClass, L"");
  for (size_t i = 0; i < form.choices.size(); ++i)
    t.Item(BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), WORD(kChoiceBase + i), kButtonClass, L"");
  // WS_GROUP on the group box ends the radio group, so the arrow keys do not wander into the
  // fields.
  if (group) t.Item(BS_GROUPBOX | WS_GROUP, kGroupId, kButtonClass, L"");
  for (size_t i = 0; i < form.fields.size(); ++i) {
    t.Item(SS_LEFT | WS_GROUP, WORD(kFieldLabelBase + i), kStaticClass, L"");
    // Each edit starts its own group and tab stop; secret fields get ES_PASSWORD so their text is
    // masked.
    t.Item(ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP | (form.fields[i].secret ? ES_PASSWORD : 0),
           WORD(kFieldEditBase + i), kEditClass, L"", WS_EX_CLIENTEDGE);
  }
  t.Item(SS_LEFT | WS_GROUP, kNoteId, kStaticClass, L"");
  // OK is the default button, so Enter answers OK from any control that does not take Enter
  // itself.
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, kButtonClass, L"");
  t.Item(BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, kButtonClass, L"");
  return std::move(t.Words());
}

// The height of `text` wrapped at `width` pixels in the dialog's font ("&" marks a key).
int TextHeight(HWND dialog, const std::string& text, int width) {
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  RECT r{0, 0, width, 0};
  // DT_NOPREFIX is left out so "&" is not measured as a character; an empty text counts as one
  // line.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return int(r.bottom);
}

int TextWidth(HWND dialog, const std::string& text) {
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  RECT r{0, 0, 0, 0};
  // Measured on one line with no wrap width, so r.right is the text's full width.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return int(r.right);
}

void Place(HWND dialog, int id, int x, int y, int width, int height) {
  MoveWindow(GetDlgItem(dialog, id), x, y, width, height, FALSE);
}

// Top to bottom: the text, the choices under their label, the group of fields with their
// labels in one column, the note, and the buttons at the bottom right; centred on the
// owner (or the work area).
void Layout(HWND dialog, const QuestionForm& form) {
  const DialogUnits margin = DialogUnitsOf(dialog, 7, 7);
  const DialogUnits width = DialogUnitsOf(dialog, kWidth, 0);
  const DialogUnits gap = DialogUnitsOf(dialog, 4, 6);
  const DialogUnits radio = DialogUnitsOf(dialog, 10, 11);
  const DialogUnits edit = DialogUnitsOf(dialog, 0, 12);
  const DialogUnits row = DialogUnitsOf(dialog, 0, 17);
  const DialogUnits groupTop = DialogUnitsOf(dialog, 8, 13);
  const DialogUnits button = DialogUnitsOf(dialog, 50, 14);
  // The width left for content after a margin on each side; every full-width control uses it.
  const int inner = width.cx - 2 * margin.cx;

  int y = margin.cy;
  int h = TextHeight(dialog, form.text, inner);
  Place(dialog, kTextId, margin.cx, y, inner, h);
  y += h + gap.cy;
  if (!form.choicesLabel.empty()) {
    h = TextHeight(dialog, form.choicesLabel, inner);
    Place(dialog, kChoicesLabelId, margin.cx, y, inner, h);
    y += h + gap.cy / 2;
  }
  for (size_t i = 0; i < form.choices.size(); ++i) {
    // Radios are indented by one radio step and are one pixel shorter than their row pitch.
    Place(dialog, int(kChoiceBase + i), margin.cx + radio.cx, y, inner - radio.cx, radio.cy - 1);
    y += radio.cy;
  }
  if (!form.choices.empty()) y += gap.cy / 2;
  if (!form.fields.empty()) {
    int labelWidth = 0;
    // The widest label sets the label column, so all edits start at the same x.
    for (const auto& field : form.fields) labelWidth = std::max(labelWidth, TextWidth(dialog, field.label));
    const int labelX = margin.cx + groupTop.cx;
    const int editX = labelX + labelWidth + margin.cx;
    // margin.cx + inner is the group box's right edge, so each edit ends groupTop.cx inside it.
    const int editWidth = margin.cx + inner - groupTop.cx - editX;
    const int top = y;
    y += groupTop.cy;
    // The height of a single line, used to centre each label on its edit.
    const int labelHeight = TextHeight(dialog, "X", inner);
    for (size_t i = 0; i < form.fields.size(); ++i) {
      Place(dialog, int(kFieldLabelBase + i), labelX, y + (edit.cy - labelHeight) / 2, labelWidth, labelHeight);
      Place(dialog, int(kFieldEditBase + i), editX, y, editWidth, edit.cy);
      y += row.cy;
    }
    y += gap.cy / 2;
    // The group box is placed last because its height is known only after its rows are stacked.
    Place(dialog, kGroupId, margin.cx, top, inner, y - top);
    y += gap.cy;
  }
  h = TextHeight(dialog, form.note, inner);
  Place(dialog, kNoteId, margin.cx, y, inner, h);
  y += h + gap.cy + margin.cy / 2;
  // Cancel sits at the right margin, and OK sits one button and one gap to its left.
  Place(dialog, IDCANCEL, width.cx - margin.cx - button.cx, y, button.cx, button.cy);
  Place(dialog, IDOK, width.cx - margin.cx - 2 * button.cx - gap.cx, y, button.cx, button.cy);
  y += button.cy + margin.cy;

  RECT frame{0, 0, width.cx, y};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
  const int frameWidth = frame.right - frame.left;
  const int frameHeight = frame.bottom - frame.top;
  HWND owner = GetWindow(dialog, GW_OWNER);
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &info)) area = info.rcWork;
  RECT around = area;
  // Centres the dialog on the owner only when the owner is visible and not minimised; otherwise it
  // centres on the work area.
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
  int left = around.left + (around.right - around.left - frameWidth) / 2;
  int top = around.top + (around.bottom - around.top - frameHeight) / 2;
  // Clamps the box into the work area; an owner near the right edge would otherwise push it off
  // screen.
  left = std::max<int>(area.left, std::min<int>(left, area.right - frameWidth));
  top = std::max<int>(area.top, std::min<int>(top, area.bottom - frameHeight));
  SetWindowPos(dialog, nullptr, left, top, frameWidth, frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The choice and the fields as the user left them.
void Collect(HWND dialog, QuestionForm& form) {
  for (size_t i = 0; i < form.choices.size(); ++i)
    if (IsDlgButtonChecked(dialog, int(kChoiceBase + i)) == BST_CHECKED) form.chosen = int(i);
  for (size_t i = 0; i < form.fields.size(); ++i) {
    HWND control = GetDlgItem(dialog, int(kFieldEditBase + i));
    // Sizes the buffer with room for the terminator, then shrinks it to the count actually copied.
    std::string value(size_t(GetWindowTextLengthA(control)) + 1, '\0');
    value.resize(size_t(GetWindowTextA(control, value.data(), int(value.size()))));
    form.fields[i].value = value;
  }
}

void Check(HWND dialog, const QuestionForm& form, int choice) {
  if (form.choices.empty()) return;
  // Brings any index into range; with two choices, -1 checks the first and 5 checks the second.
  choice = std::clamp(choice, 0, int(form.choices.size()) - 1);
  CheckRadioButton(dialog, kChoiceBase, int(kChoiceBase + form.choices.size() - 1), kChoiceBase + choice);
}

void Close(HWND dialog, QuestionForm& form, int id) {
  // The timer is killed first so it cannot fire while the dialog is closing; Collect runs before
  // EndDialog while the controls still hold their values.
  KillTimer(dialog, kAwayTimer);
  Collect(dialog, form);
  EndDialog(dialog, id);
}

INT_PTR CALLBACK FormProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores the form passed as lParam.
  auto* form = reinterpret_cast<QuestionForm*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      form = reinterpret_cast<QuestionForm*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, form->caption.c_str());
      SetDlgItemTextA(dialog, kTextId, form->text.c_str());
      if (!form->choicesLabel.empty()) SetDlgItemTextA(dialog, kChoicesLabelId, form->choicesLabel.c_str());
      for (size_t i = 0; i < form->choices.size(); ++i)
        SetDlgItemTextA(dialog, int(kChoiceBase + i), form->choices[i].c_str());
      if (!form->fields.empty()) SetDlgItemTextA(dialog, kGroupId, form->fieldsGroup.c_str());
      for (size_t i = 0; i < form->fields.size(); ++i) {
        SetDlgItemTextA(dialog, int(kFieldLabelBase + i), form->fields[i].label.c_str());
        SetDlgItemTextA(dialog, int(kFieldEditBase + i), form->fields[i].value.c_str());
      }
      SetDlgItemTextA(dialog, kNoteId, form->note.c_str());
      SetDlgItemTextA(dialog, IDOK, form->okText.c_str());
      SetDlgItemTextA(dialog, IDCANCEL, form->cancelText.c_str());
      // The radio is checked before Layout and before the timer starts, so a timeout always finds
      // a checked choice to replace.
      Check(dialog, *form, form->chosen);
      Layout(dialog, *form);
      // A timeoutMs of zero sets no timer, and the form then waits for the user.
      if (form->timeoutMs) SetTimer(dialog, kAwayTimer, form->timeoutMs, nullptr);
      // The checked choice has the focus, as in any dialog with radio buttons; without
      // choices the default button has it.
      HWND focus = form->choices.empty() ? GetDlgItem(dialog, IDOK)
                                         : GetDlgItem(dialog, int(kChoiceBase) + std::max(0, form->chosen));
      SetFocus(focus);
      // FALSE keeps the focus set just above instead of letting the system choose its own.
      return FALSE;
    }
    case WM_TIMER:
      if (wParam != kAwayTimer) break;
      // Nobody answered: the form answers OK with the choice meant for that.
      Check(dialog, *form, form->timeoutChoice);
      Close(dialog, *form, IDOK);
      return TRUE;
    case WM_COMMAND:
      // Escape and the close box come as IDCANCEL.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // The control id, IDOK or IDCANCEL, becomes the dialog's result.
        Close(dialog, *form, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int ShowQuestionFormDialog(WindowHandle owner, QuestionForm& form) {
  std::vector<WORD> words = BuildTemplate(form);
  INT_PTR closed = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()),
                                           reinterpret_cast<HWND>(owner), FormProc, reinterpret_cast<LPARAM>(&form));
  // Any result other than IDOK, including the failure value, gives cancelResult.
  return closed == IDOK ? form.okResult : form.cancelResult;
}

}  // namespace qv::platform::win32
