#pragma once
// Dialogs the engine builds in code: a dialog template in memory (the format of
// DLGTEMPLATE and DLGITEMTEMPLATE) in the system's message font, laid out when it opens.
#include <windows.h>

#include <string>
#include <vector>

namespace qv::platform::win32 {

// The system's message font (Segoe UI 9 on Vista and later, Tahoma or MS Sans Serif
// before), as face name and point size for a template.
void MessageFont(std::wstring& face, WORD& points);

// Atoms of the predefined control classes.
inline constexpr WORD kButtonClass = 0x0080;
inline constexpr WORD kEditClass = 0x0081;
inline constexpr WORD kStaticClass = 0x0082;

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
  // The dialog's header with `items` controls, unplaced and without a caption, in the
  // message font.
  void Dialog(DWORD style, WORD items);
  // A visible child control, placed later (in WM_INITDIALOG).
  void Item(DWORD style, WORD id, WORD classAtom, const wchar_t* title, DWORD exStyle = 0) {
    AlignDword();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(exStyle);
    for (int i = 0; i < 4; ++i) Word(0);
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

// Dialog units of `dialog` in pixels.
struct DialogUnits {
  int cx, cy;
};
DialogUnits DialogUnitsOf(HWND dialog, int x, int y);

}  // namespace qv::platform::win32
