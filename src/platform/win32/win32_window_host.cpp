/*
 * Creates and drives Win32 top-level windows and child controls for a platform-neutral host
 * interface, turning WindowSpec and ControlSpec options into window classes and styles. Every
 * created window or control gets a record in Impl's maps, keyed by HWND, and most public methods
 * first look the handle up there and do nothing for handles the host did not make. Top windows use
 * a dialog-manager class whose dialog procedure is set to DialogProc after creation, and controls
 * are subclassed onto ControlProc, with the original procedure kept for restoring. Events flow out
 * through Impl::Emit to the sink, and the Quiet scopes around programmatic changes go with Impl's
 * quiet counter, which Emit checks before passing anything on. Fonts and brushes are cached per
 * Impl and freed only when it is destroyed.
 */
#include "platform/win32/win32_window_host.h"

#include "platform/win32/win32_window_records.h"

#include <richedit.h>

#include <algorithm>

#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_system_library.h"

namespace qv::platform::win32 {
namespace {

constexpr const char* kDialogClass = "QuorvaneDialog";
constexpr const char* kDefaultFontName = "MS Shell Dlg 2";  // the system's dialog font
constexpr int kDefaultFontPoints = 8;
constexpr int kComboDropHeight = 200;

namespace opt = control_option;

// A null module name gives the handle of the executable, so classes are registered and windows
// created under the program itself.
HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// The system's classes and libraries, made ready once per process.
void PrepareClasses() {
  // The flag is set before the work, so a later call never retries, even if registration failed
  // the first time.
  static bool done = false;
  if (done) return;
  done = true;
  // Every common-control class the control kinds below may use is initialised in one call. This is
  // needed before the list, tree, tab, up-down, progress, trackbar and animation classes can be
  // created.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES |
                                                     ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_ANIMATE_CLASS};
  InitCommonControlsEx(&controls);
  // Windows of the dialog manager: DefDlgProc with the room it keeps its state in.
  WNDCLASSEXA dialog{};
  dialog.cbSize = sizeof dialog;
  dialog.style = CS_DBLCLKS;
  dialog.lpfnWndProc = DefDlgProcA;
  // DefDlgProc keeps its state in DLGWINDOWEXTRA bytes of window memory. Without that room,
  // setting DWLP_DLGPROC later would write outside the window's extra bytes.
  dialog.cbWndExtra = DLGWINDOWEXTRA;
  dialog.hInstance = Instance();
  dialog.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
  dialog.lpszClassName = kDialogClass;
  RegisterClassExA(&dialog);
}

void PrepareRichEdit() {
  static bool loaded = false;
  // Unlike PrepareClasses, a failed load leaves the flag false, so the next rich text control
  // tries again. A loaded library is never freed.
  if (!loaded) loaded = LoadLibraryA("riched20.dll") != nullptr;
}

struct ClassAndStyle {
  const char* className;
  DWORD style;
  DWORD exStyle;
};

// Maps a control kind and its option bits to a window class, a style and an extended style.
// WS_CHILD, visibility and disabling are added later by CreateControl.
ClassAndStyle StyleOf(const ControlSpec& spec) {
  const uint32_t o = spec.options;
  // Centre wins over right: both bits set give 1. The value is ORed in unchanged because
  // SS_CENTER/ES_CENTER are 1 and SS_RIGHT/ES_RIGHT are 2 in both families.
  DWORD align = (o & opt::kAlignCenter) ? 1u : (o & opt::kAlignRight) ? 2u : 0u;  // SS_ and ES_ agree
  DWORD client = WS_EX_CLIENTEDGE;
  switch (spec.kind) {
    case ControlKind::Label: {
      DWORD s = SS_NOTIFY | align;
      // A left-aligned label without word wrap replaces the alignment with SS_LEFTNOWORDWRAP, so
      // its text is clipped rather than broken. A centred or right-aligned label keeps its plain
      // alignment style and wraps.
      if (!align && !(o & opt::kWordWrap)) s = SS_NOTIFY | SS_LEFTNOWORDWRAP;
      return {"STATIC", s | ((o & opt::kBorder) ? SS_SUNKEN : 0u), 0};
    }
    case ControlKind::Edit:
      return {"EDIT",
              WS_TABSTOP | ES_AUTOHSCROLL | align | ((o & opt::kPassword) ? ES_PASSWORD : 0u) |
                  ((o & opt::kReadOnly) ? ES_READONLY : 0u),
              client};
    case ControlKind::Memo:
    case ControlKind::RichText: {
      DWORD s = WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ((o & opt::kReadOnly) ? ES_READONLY : 0u);
      // Without word wrap the edit scrolls sideways instead of breaking lines at the right edge.
      if (!(o & opt::kWordWrap)) s |= ES_AUTOHSCROLL;
      if (o & opt::kVerticalScroll) s |= WS_VSCROLL;
      if (o & opt::kHorizontalScroll) s |= WS_HSCROLL;
      return {spec.kind == ControlKind::Memo ? "EDIT" : "RichEdit20A", s, client};
    }
    case ControlKind::Button:
      // A flat (speed) button is drawn by the host and, like a speed button, takes no focus.
      if (o & opt::kFlat) return {"BUTTON", BS_OWNERDRAW, 0};
      return {"BUTTON", WS_TABSTOP | DWORD((o & opt::kDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0};
    case ControlKind::CheckBox:
      return {"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX | ((o & opt::kWordWrap) ? BS_MULTILINE : 0u), 0};
    case ControlKind::RadioButton:
      // The host checks the radio buttons itself: one group per parent.
      return {"BUTTON", WS_TABSTOP | BS_RADIOBUTTON | ((o & opt::kWordWrap) ? BS_MULTILINE : 0u), 0};
    // WS_EX_CONTROLPARENT on containers lets the dialog manager's tab and arrow navigation walk
    // into their children.
    case ControlKind::GroupBox: return {"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
    case ControlKind::Panel:
      return {"STATIC", SS_NOTIFY | SS_CENTER | SS_CENTERIMAGE,
              DWORD(WS_EX_CONTROLPARENT | ((o & opt::kBorder) ? WS_EX_STATICEDGE : 0u))};
    case ControlKind::ListBox:
      return {"LISTBOX",
              WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | ((o & opt::kMultiSelect) ? LBS_EXTENDEDSEL : 0u) |
                  ((o & opt::kSorted) ? LBS_SORT : 0u) | ((o & opt::kHorizontalScroll) ? WS_HSCROLL : 0u),
              client};
    case ControlKind::CheckListBox:
      // A check list is a report-mode list view with one headerless column. Its check boxes come
      // from the extended style that CreateControl sets after creation.
      return {WC_LISTVIEWA,
              WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL |
                  ((o & opt::kSorted) ? LVS_SORTASCENDING : 0u),
              client};
    case ControlKind::ListView:
      return {WC_LISTVIEWA,
              WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | ((o & opt::kMultiSelect) ? 0u : LVS_SINGLESEL) |
                  ((o & opt::kSorted) ? LVS_SORTASCENDING : 0u),
              client};
    case ControlKind::ComboBox:
      // CBS_DROPDOWN has an editable field. DropDownList below uses CBS_DROPDOWNLIST, which has
      // none, which is why SetText picks a matching item for it instead of setting text.
      return {"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | ((o & opt::kSorted) ? CBS_SORT : 0u), 0};
    case ControlKind::DropDownList:
      return {"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | ((o & opt::kSorted) ? CBS_SORT : 0u), 0};
    case ControlKind::ProgressBar: return {PROGRESS_CLASSA, (o & opt::kVertical) ? DWORD(PBS_VERTICAL) : 0u, 0};
    case ControlKind::TrackBar:
      return {TRACKBAR_CLASSA, DWORD(WS_TABSTOP | TBS_AUTOTICKS | ((o & opt::kVertical) ? TBS_VERT : TBS_HORZ)), 0};
    case ControlKind::Image:
      return {"STATIC", SS_OWNERDRAW | SS_NOTIFY, (o & opt::kBorder) ? DWORD(WS_EX_STATICEDGE) : 0u};
    case ControlKind::TreeView:
      return {WC_TREEVIEWA, WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS, client};
    case ControlKind::Tabs: return {WC_TABCONTROLA, WS_TABSTOP | WS_CLIPCHILDREN | TCS_TABS, WS_EX_CONTROLPARENT};
    case ControlKind::UpDown:
      return {UPDOWN_CLASSA,
              DWORD(UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_HOTTRACK |
                    ((o & opt::kVertical) ? 0u : DWORD(UDS_HORZ)) | ((o & opt::kWrap) ? DWORD(UDS_WRAP) : 0u)),
              0};
    case ControlKind::Animation:
      return {ANIMATE_CLASSA, DWORD(ACS_TRANSPARENT | ((o & opt::kCenterImage) ? ACS_CENTER : 0)), 0};
    case ControlKind::Bevel: return {"STATIC", SS_OWNERDRAW, 0};
    case ControlKind::Shape: return {"STATIC", SS_OWNERDRAW | SS_NOTIFY, 0};
  }
  // Reached only for a kind value the switch does not list. It gives a plain static window.
  return {"STATIC", 0, 0};
}

struct WindowStyle {
  DWORD style;
  DWORD exStyle;
};

// Every top window is a clipping popup and a control parent. The border style adds caption and
// frame bits, and the caption buttons follow only when there is a border and a system menu.
WindowStyle StyleOf(const WindowSpec& spec) {
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD ex = WS_EX_CONTROLPARENT;
  switch (spec.border) {
    case BorderStyle::None: break;
    case BorderStyle::Single: style |= WS_CAPTION; break;
    case BorderStyle::Dialog:
      style |= WS_CAPTION | DS_MODALFRAME;
      ex |= WS_EX_DLGMODALFRAME;
      break;
    case BorderStyle::Sizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case BorderStyle::ToolWindow:
      style |= WS_CAPTION;
      ex |= WS_EX_TOOLWINDOW;
      break;
  }
  // The minimize and maximize boxes need WS_SYSMENU, so they are dropped whenever the system menu
  // is.
  if (spec.border != BorderStyle::None && spec.systemMenu) {
    style |= WS_SYSMENU;
    if (spec.minimizeBox) style |= WS_MINIMIZEBOX;
    if (spec.maximizeBox) style |= WS_MAXIMIZEBOX;
  }
  // Tool windows never get WS_EX_APPWINDOW, so they stay off the taskbar even when a taskbar
  // button is asked for.
  if (spec.taskbarButton && spec.border != BorderStyle::ToolWindow) ex |= WS_EX_APPWINDOW;
  if (spec.topmost) ex |= WS_EX_TOPMOST;
  return {style, ex};
}

// Grows a client rectangle by the window's current frame, read from its live styles, with no menu
// bar counted. The result's width and height are the outer size to pass to SetWindowPos.
RECT OuterOf(HWND window, int clientWidth, int clientHeight) {
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  return r;
}

std::string WindowText(HWND h) {
  int length = GetWindowTextLengthA(h);
  // One extra byte holds the terminator that GetWindowTextA always writes. The string is then cut
  // back to the count actually copied, which is 0 on failure.
  std::string text(size_t(length) + 1, '\0');
  int got = GetWindowTextA(h, text.data(), length + 1);
  text.resize(size_t(std::max(got, 0)));
  return text;
}

std::string RichPlainText(HWND h) {
  // The length is asked for in bytes of the ANSI code page, with line breaks counted as CRLF, to
  // match the GT_USECRLF read below.
  GETTEXTLENGTHEX length{GTL_USECRLF | GTL_NUMBYTES, CP_ACP};
  LRESULT n = SendMessageA(h, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
  if (n <= 0) return {};
  std::string text(size_t(n) + 1, '\0');
  // cb includes the terminator byte, hence the +1 above. The returned count excludes it, so resize
  // drops the terminator.
  GETTEXTEX get{DWORD(text.size()), GT_USECRLF, CP_ACP, nullptr, nullptr};
  LRESULT got = SendMessageA(h, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(std::max<LRESULT>(got, 0)));
  return text;
}

struct StreamSource {
  const std::string* text;
  size_t at;
};

// Rich edit calls this repeatedly during EM_STREAMIN. Each call copies up to count bytes from the
// current offset and advances it, and a call that reports 0 bytes ends the stream. Example: a
// 10-byte text read with count 4 yields 4, 4, 2, then 0.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* got) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  size_t n = std::min(size_t(count), source->text->size() - source->at);
  std::copy_n(source->text->data() + source->at, n, buffer);
  source->at += n;
  *got = LONG(n);
  // Returning 0 tells the control there was no error, so it keeps reading.
  return 0;
}

}  // namespace

// Decodes the host's colour value. kDefaultColour yields the caller's fallback. With
// kSystemColourBit set, the low byte is a system colour index for GetSysColor. Otherwise the low
// 24 bits are used directly as a COLORREF.
COLORREF ColourRef(Colour colour, COLORREF fallback) {
  if (colour == kDefaultColour) return fallback;
  if (colour & kSystemColourBit) return GetSysColor(int(colour & 0xFF));
  return colour & 0xFFFFFF;
}

Win32WindowHost::Impl::~Impl() {
  // Clearing the sink first means messages sent during the destruction below raise no events.
  sink = nullptr;  // whatever the windows say as they go reaches nobody
  // Windows still there go first, so that their records free what they hold.
  std::vector<HWND> tops;
  // Handles are copied out first because destroying a window runs its procedure, which may erase
  // entries from windows while they are being walked.
  for (const auto& [h, w] : windows) tops.push_back(h);
  for (HWND h : tops)
    if (IsWindow(h)) DestroyWindow(h);
  windows.clear();
  controls.clear();
  // The tray icon is removed before its window is destroyed, and the host pointer is removed from
  // the window before the window goes.
  if (trayVisible) NotifyTray(NIM_DELETE);
  if (trayWindow) {
    RemovePropA(trayWindow, kHostProperty);
    DestroyWindow(trayWindow);
  }
  if (trayIcon) DestroyIcon(trayIcon);
  if (hiddenOwner) DestroyWindow(hiddenOwner);
  // The taskbar interface is released before CoUninitialize, since it must not outlive COM on this
  // thread.
  if (taskbar) taskbar->Release();
  if (comInitialized) CoUninitialize();
  // Fonts and brushes are freed only after every window is gone, so no control is still drawing
  // with them.
  for (const auto& [key, font] : fonts) DeleteObject(font);
  for (const auto& [colour, brush] : brushes) DeleteObject(brush);
  if (hooked) UnhookKeyboard();
}

// Walks up the parent chain from h to the first window that has a control record, and stops at a
// top window. This lets a child the host did not create, such as a combo box's inner edit, report
// its owning control.
ControlRecord* Win32WindowHost::Impl::ControlOf(HWND h, HWND* control) {
  for (; h; h = GetParent(h)) {
    if (ControlRecord* r = Control(h)) {
      if (control) *control = h;
      return r;
    }
    if (Window(h)) break;
  }
  return nullptr;
}

void Win32WindowHost::Impl::Emit(const WindowEvent& event) {
  // Events are dropped while quiet is nonzero or no sink is set.
  if (quiet == 0 && sink) sink->OnWindowEvent(event);
}

// For a control, the event names its top window and the control. Any other handle is taken as the
// window itself, with no control.
WindowEvent Win32WindowHost::Impl::EventFor(WindowEventKind kind, HWND control) {
  WindowEvent e;
  e.kind = kind;
  if (ControlRecord* r = Control(control)) {
    e.window = AsHandle(r->top);
    e.control = AsHandle(control);
  } else {
    e.window = AsHandle(control);
  }
  return e;
}

HFONT Win32WindowHost::Impl::FontOf(const FontSpec& spec) {
  // An empty name or a non-positive size falls back to the default dialog font at 8 points.
  std::string name = spec.name.empty() ? kDefaultFontName : spec.name;
  int points = spec.points > 0 ? spec.points : kDefaultFontPoints;
  // The cache key joins name, size and three 0/1 flags, for example "MS Shell Dlg 2|8|100" for
  // bold, not italic, not underlined. Equal specs therefore share one HFONT.
  std::string key = name + "|" + std::to_string(points) + "|" + char('0' + spec.bold) + char('0' + spec.italic) +
                    char('0' + spec.underline);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  LOGFONTA f{};
  // Points become pixels at the screen's vertical DPI, and the negative height asks for character
  // height rather than cell height. At 96 DPI, 8 points gives -MulDiv(8, 96, 72) = -11.
  f.lfHeight = -MulDiv(points, dpi, 72);
  f.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
  f.lfItalic = spec.italic;
  f.lfUnderline = spec.underline;
  f.lfCharSet = DEFAULT_CHARSET;
  f.lfQuality = DEFAULT_QUALITY;
  lstrcpynA(f.lfFaceName, name.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&f);
  // A failed CreateFontIndirectA is cached too, as a null font, so it is not retried for that key.
  fonts[key] = font;
  return font;
}

HBRUSH Win32WindowHost::Impl::BrushOf(COLORREF colour) {
  if (auto it = brushes.find(colour); it != brushes.end()) return it->second;
  // One brush per distinct COLORREF, created on first use and kept until Impl is destroyed.
  return brushes[colour] = CreateSolidBrush(colour);
}

namespace {

using IsAppThemedFn = BOOL(WINAPI*)();

// The body of a tab strip: white-ish under a visual style, the button face without.
COLORREF TabBodyColour() {
  // IsAppThemed is looked up at run time. If the theme library or the function is missing, the tab
  // body is treated as unthemed.
  auto themed = ProcAddress<IsAppThemedFn>(UxThemeLibrary(), "IsAppThemed");
  return GetSysColor(themed && themed() ? COLOR_WINDOW : COLOR_BTNFACE);
}

}  // namespace

// Finds the colour a control appears on. It walks up from h and uses the first explicit control
// background. A tab control that is an ancestor, not h itself, gives the tab body colour. Reaching
// the top window, it samples the window's fills or glass at the centre of h, and otherwise uses
// the window's background or the button face.
COLORREF Win32WindowHost::Impl::BackgroundOf(HWND h) {
  const HWND start = h;
  for (; h; h = GetParent(h)) {
    if (ControlRecord* r = Control(h)) {
      if (r->background != kDefaultColour) return ColourRef(r->background, 0);
      if (r->kind == ControlKind::Tabs && h != start) return TabBodyColour();
      continue;
    }
    if (WindowRecord* w = Window(h)) {
      // A control on a fill of the window, or on its glass, shows that behind it.
      RECT area;
      COLORREF fill;
      if (start != h && (!w->fills.empty() || w->glassShown) && GetWindowRect(start, &area)) {
        // The sample point is the centre of the starting control's screen rectangle, turned into
        // the top window's client coordinates. Example: a control spanning x 100..140 and y 50..70
        // on screen is sampled at (120, 60) before conversion.
        POINT middle{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
        ScreenToClient(h, &middle);
        if (FillColourAt(h, middle, fill)) return fill;
      }
      return ColourRef(w->spec.background, GetSysColor(COLOR_BTNFACE));
    }
    // A parent that is neither a control nor a top window of this host ends the walk with the
    // button face colour.
    break;
  }
  return GetSysColor(COLOR_BTNFACE);
}

void Win32WindowHost::Impl::ApplyFont(HWND control) {
  ControlRecord* r = Control(control);
  if (!r) return;
  // A control without its own font follows its top window's font. This assumes the record's top
  // window still has a record.
  const FontSpec& spec = r->ownFont ? r->font : Window(r->top)->spec.font;
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(spec)), TRUE);
}

void Win32WindowHost::Impl::ForgetControl(HWND h) {
  auto it = controls.find(h);
  if (it == controls.end()) return;
  ControlRecord& r = it->second;
  if (r.picture) DeleteObject(r.picture);
  if (r.buttonImages) ImageList_Destroy(r.buttonImages);
  // A tree or list view does not destroy the image lists it was given.
  if (r.images) ImageList_Destroy(r.images);
  if (r.stateImages) ImageList_Destroy(r.stateImages);
  // The original window procedure is put back before the record is erased, so the control never
  // calls ControlProc for a record that no longer exists.
  if (r.original) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(r.original));
  RemovePropA(h, kHostProperty);
  controls.erase(it);
}

void Win32WindowHost::Impl::ForgetWindow(HWND h) {
  auto it = windows.find(h);
  if (it == windows.end()) return;
  WindowRecord& w = it->second;
  // Windows disabled for this one's modal display are enabled again if they still exist. This
  // covers a modal window destroyed without EndModal.
  for (HWND d : w.disabled)
    if (IsWindow(d)) EnableWindow(d, TRUE);
  // Program icons are shared, so only icons this window made itself are destroyed.
  if (w.ownIcons) {
    DestroyIcon(w.bigIcon);
    DestroyIcon(w.smallIcon);
  }
  for (HBITMAP b : w.menuBitmaps) DeleteObject(b);
  if (w.thumbnailImages) ImageList_Destroy(w.thumbnailImages);
  RemovePropA(h, kHostProperty);
  windows.erase(it);
}

Win32WindowHost::Win32WindowHost() : impl_(std::make_unique<Impl>()) {}

Win32WindowHost::~Win32WindowHost() = default;

void Win32WindowHost::SetEventSink(WindowEventSink* sink) { impl_->sink = sink; }

WindowHandle Win32WindowHost::CreateTopWindow(const WindowSpec& spec) {
  PrepareClasses();
  // The keyboard hook is installed with the first top window and stays until Impl is destroyed.
  if (!impl_->hooked) {
    HookKeyboard();
    impl_->hooked = true;
  }
  WindowStyle s = StyleOf(spec);
  // The client size in the spec becomes an outer size for the chosen styles. For example, a
  // 300x200 client area grows by the caption and frame thickness.
  RECT outer{0, 0, spec.clientWidth, spec.clientHeight};
  AdjustWindowRectEx(&outer, s.style, FALSE, s.exStyle);
  Quiet quiet(*impl_);
  // An unowned window has a taskbar button whatever its style says: one that wants none
  // gets an owner that is never shown.
  HWND owner = AsHwnd(spec.owner);
  if (!owner && !spec.taskbarButton) {
    // The hidden owner is created once and shared by all unowned windows that want no taskbar
    // button. It is never shown, and is destroyed in Impl's destructor.
    if (!impl_->hiddenOwner)
      impl_->hiddenOwner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance(), nullptr);
    owner = impl_->hiddenOwner;
  }
  HWND window = CreateWindowExA(s.exStyle, kDialogClass, spec.caption.c_str(), s.style, spec.left, spec.top,
                                outer.right - outer.left, outer.bottom - outer.top, owner, nullptr, Instance(),
                                nullptr);
  if (!window) return 0;
  SetPropA(window, kHostProperty, impl_.get());
  WindowRecord& w = impl_->windows[window];
  w.spec = spec;
  if (!spec.icon.Empty()) {
    // Two separate icons are made from the picture, one per WM_SETICON size. They are kept as
    // owned only if both were created.
    w.bigIcon = IconOf(spec.icon);
    w.smallIcon = IconOf(spec.icon);
    w.ownIcons = w.bigIcon && w.smallIcon;
  }
  if (!w.ownIcons) {
    // If either creation failed, whichever one did succeed is destroyed, and both sizes fall back
    // to the program's icon, which ForgetWindow then leaves alone.
    if (w.bigIcon) DestroyIcon(w.bigIcon);
    if (w.smallIcon) DestroyIcon(w.smallIcon);
    w.bigIcon = ProgramIcon(false);
    w.smallIcon = ProgramIcon(true);
  }
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w.bigIcon));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(w.smallIcon));
  // From here on the dialog manager hands the messages to the host.
  SetWindowLongPtrA(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(DialogProc));
  return AsHandle(window);
}

WindowHandle Win32WindowHost::CreateControl(WindowHandle parent, const ControlSpec& spec) {
  HWND parentWindow = AsHwnd(parent);
  // The parent may be a top window or another control, such as a group box or panel. In both cases
  // the control is filed under the top window, and a parent the host does not know returns 0.
  HWND top = impl_->Window(parentWindow) ? parentWindow : nullptr;
  if (!top) {
    ControlRecord* p = impl_->Control(parentWindow);
    if (!p) return 0;
    top = p->top;
  }
  if (spec.kind == ControlKind::RichText) PrepareRichEdit();
  ClassAndStyle cs = StyleOf(spec);
  DWORD style = WS_CHILD | cs.style | WS_CLIPSIBLINGS;
  if (!(spec.options & opt::kHidden)) style |= WS_VISIBLE;
  if (spec.options & opt::kDisabled) style |= WS_DISABLED;
  WindowRecord& w = *impl_->Window(top);
  // Control IDs are counted per top window. The ID is what DM_SETDEFID below refers to.
  int id = w.nextId++;
  int height = spec.bounds.height;
  // A combo box's window height includes its dropped list, so the requested height gets
  // kComboDropHeight pixels of list added beneath it.
  if (spec.kind == ControlKind::ComboBox || spec.kind == ControlKind::DropDownList) height += kComboDropHeight;
  // Rich text is loaded afterwards through SetRichText so that RTF is parsed rather than shown as
  // source. A drop-down list has no editable text to take at creation.
  std::string text = spec.kind == ControlKind::RichText || spec.kind == ControlKind::DropDownList ? "" : spec.text;
  Quiet quiet(*impl_);
  HWND control = CreateWindowExA(cs.exStyle, cs.className, text.c_str(), style, spec.bounds.left, spec.bounds.top,
                                 spec.bounds.width, height, parentWindow, reinterpret_cast<HMENU>(intptr_t(id)),
                                 Instance(), nullptr);
  if (!control) return 0;
  SetPropA(control, kHostProperty, impl_.get());
  ControlRecord& r = impl_->controls[control];
  r.top = top;
  r.kind = spec.kind;
  r.options = spec.options;
  // Subclassing onto ControlProc keeps the previous procedure in the record, for ForgetControl to
  // put back.
  r.original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
  impl_->ApplyFont(control);
  switch (spec.kind) {
    case ControlKind::Button:
      // DM_SETDEFID is sent only for a button placed directly on the top window. A default button
      // inside a group box or panel is still found later by DefaultButtonOf.
      if ((spec.options & opt::kDefaultButton) && parentWindow == top) SendMessageA(top, DM_SETDEFID, WPARAM(id), 0);
      break;
    case ControlKind::RichText:
      SendMessageA(control, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_LINK);
      SendMessageA(control, EM_AUTOURLDETECT, TRUE, 0);
      if (!spec.text.empty()) SetRichText(AsHandle(control), spec.text);
      break;
    case ControlKind::TreeView:
      // Check boxes only take when set after the tree exists.
      if (spec.options & opt::kCheckBoxes)
        SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | TVS_CHECKBOXES);
      break;
    case ControlKind::CheckListBox:
    case ControlKind::ListView: {
      DWORD ex = LVS_EX_FULLROWSELECT;
      if (spec.kind == ControlKind::CheckListBox || (spec.options & opt::kCheckBoxes)) ex |= LVS_EX_CHECKBOXES;
      // The same mask and value turn on only these extended styles, leaving other extended bits
      // unchanged.
      SendMessageA(control, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
      // One column across the list until the engine gives columns.
      RECT client;
      GetClientRect(control, &client);
      LVCOLUMNA column{};
      column.mask = LVCF_WIDTH;
      // The column leaves room for a vertical scroll bar so that no horizontal bar appears. For
      // example, a 200-pixel client area with a 17-pixel scroll bar gives a 183-pixel column.
      column.cx = client.right - GetSystemMetrics(SM_CXVSCROLL);
      SendMessageA(control, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
      break;
    }
    case ControlKind::ComboBox:
      // A combo box leaves its edit empty whatever text it was made with.
      SetWindowTextA(control, spec.text.c_str());
      break;
    // Progress bars and up-downs start at 0..100, and trackbars at 0..10, until SetRange changes
    // them.
    case ControlKind::ProgressBar: SendMessageA(control, PBM_SETRANGE32, 0, 100); break;
    case ControlKind::TrackBar: SendMessageA(control, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10)); break;
    case ControlKind::UpDown: SendMessageA(control, UDM_SETRANGE32, 0, 100); break;
    default: break;
  }
  // Z-order placement is done last, once the record exists, because KeepDrawnBeneath reads the
  // kinds of this control and its siblings.
  impl_->KeepDrawnBeneath(control);
  return AsHandle(control);
}

void Win32WindowHost::Destroy(WindowHandle handle) {
  HWND h = AsHwnd(handle);
  // Handles the host does not know are ignored, so a foreign window is never destroyed through
  // this method.
  if (!impl_->Window(h) && !impl_->Control(h)) return;
  Quiet quiet(*impl_);
  if (IsWindow(h)) DestroyWindow(h);
  // The window procedures forget each window as it goes; what they missed goes here.
  impl_->ForgetWindow(h);
  impl_->ForgetControl(h);
  // The iterator is advanced before ForgetControl erases its entry. This sweeps every control
  // whose window died with h, such as children of a destroyed top window or panel.
  for (auto it = impl_->controls.begin(); it != impl_->controls.end();) {
    HWND c = (it++)->first;
    if (!IsWindow(c)) impl_->ForgetControl(c);
  }
}

bool Win32WindowHost::Exists(WindowHandle handle) {
  HWND h = AsHwnd(handle);
  return (impl_->Window(h) || impl_->Control(h)) && IsWindow(h);
}

void Win32WindowHost::Show(WindowHandle window, bool modal) {
  HWND h = AsHwnd(window);
  WindowRecord* w = impl_->Window(h);
  if (!w) return;
  // Modality disables every other visible, enabled top window of this host and remembers it, for
  // EndModal to enable again. A second modal Show while that list is non-empty disables nothing
  // more.
  if (modal && w->disabled.empty()) {
    for (auto& [other, record] : impl_->windows) {
      if (other == h || !IsWindowVisible(other) || !IsWindowEnabled(other)) continue;
      EnableWindow(other, FALSE);
      w->disabled.push_back(other);
    }
  }
  // The activation that showing brings is the engine's doing.
  Quiet quiet(*impl_);
  ShowWindow(h, SW_SHOW);
  SetForegroundWindow(h);
  // Shown the first time, the focus goes to its first control that takes it; later the
  // dialog manager gives the focus back to the control that had it.
  HWND focus = GetFocus();
  // The focus is reset when the window is shown for the first time, when nothing has focus, or
  // when focus sits in another top-level window.
  if (!w->shownOnce || !focus || GetAncestor(focus, GA_ROOT) != h) {
    if (HWND first = impl_->NextTabStop(h, nullptr, false)) SetFocus(first);
  }
  w->shownOnce = true;
  // Run after focus is settled, so the default-button look matches the control that now has focus.
  impl_->ShowDefaultFor(h, GetFocus());
  // Painted at once with its controls: a splash is shown before work that pumps nothing.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Win32WindowHost::EndModal(WindowHandle window) {
  WindowRecord* w = impl_->Window(AsHwnd(window));
  if (!w) return;
  // Only windows this one disabled are enabled again, and only those that still exist. The list is
  // then emptied so that a later modal Show can disable afresh.
  for (HWND d : w->disabled)
    if (IsWindow(d)) EnableWindow(d, TRUE);
  w->disabled.clear();
}

void Win32WindowHost::Hide(WindowHandle window) {
  if (!impl_->Window(AsHwnd(window))) return;
  // Hiding also ends modality, so a modal window that is hidden rather than destroyed does not
  // leave the others disabled.
  EndModal(window);
  Quiet quiet(*impl_);
  ShowWindow(AsHwnd(window), SW_HIDE);
}

void Win32WindowHost::Minimize(WindowHandle window) {
  if (!impl_->Window(AsHwnd(window))) return;
  Quiet quiet(*impl_);
  ShowWindow(AsHwnd(window), SW_MINIMIZE);
}

void Win32WindowHost::Restore(WindowHandle window) {
  HWND h = AsHwnd(window);
  if (!impl_->Window(h)) return;
  Quiet quiet(*impl_);  // the activation too
  // SW_RESTORE brings an iconic window back to its previous size and place. A window that is not
  // minimized is just shown.
  ShowWindow(h, IsIconic(h) ? SW_RESTORE : SW_SHOW);
  SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(h);
}

void Win32WindowHost::BringToFront(WindowHandle window) {
  HWND h = AsHwnd(window);
  if (!impl_->Window(h)) return;
  Quiet quiet(*impl_);
  BringWindowToTop(h);
  SetForegroundWindow(h);
}

bool Win32WindowHost::IsMinimized(WindowHandle window) {
  return impl_->Window(AsHwnd(window)) && IsIconic(AsHwnd(window));
}

void Win32WindowHost::CenterOnScreen(WindowHandle window) {
  HWND h = AsHwnd(window);
  if (!impl_->Window(h)) return;
  RECT r;
  GetWindowRect(h, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  // Centres on the primary screen using the window's outer size. Example: an 800-pixel-wide window
  // on a 1920-pixel screen goes to x = 560.
  SetWindowPos(h, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32WindowHost::SetClientSize(WindowHandle window, int width, int height) {
  HWND h = AsHwnd(window);
  if (!impl_->Window(h)) return;
  // The new outer size is computed from the window's current styles, so the client area ends up
  // exactly width by height.
  RECT outer = OuterOf(h, width, height);
  SetWindowPos(h, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32WindowHost::Repaint(WindowHandle window) {
  HWND h = AsHwnd(window);
  if (impl_->Window(h) || impl_->Control(h))
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Win32WindowHost::FreezeDrawing(WindowHandle window, bool frozen) {
  if (!impl_->Window(AsHwnd(window))) return;
  // LockWindowUpdate holds one window at a time, so freezing one window while another is frozen
  // does not freeze both, and unfreezing passes null whichever window was frozen.
  LockWindowUpdate(frozen ? AsHwnd(window) : nullptr);
}

void Win32WindowHost::SetSystemMenu(WindowHandle window, const std::vector<MenuItem>& extras, bool closeEnabled) {
  HWND h = AsHwnd(window);
  WindowRecord* w = impl_->Window(h);
  if (!w) return;
  // Resetting to the system's own menu drops earlier extras before new ones are added, so repeated
  // calls do not pile up items.
  GetSystemMenu(h, TRUE);  // back to the system's own
  HMENU menu = GetSystemMenu(h, FALSE);
  if (!menu) return;
  EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (closeEnabled ? MF_ENABLED : MF_GRAYED));
  // Bitmaps of the previous extras are freed after the reset removed the items that showed them.
  for (HBITMAP b : w->menuBitmaps) DeleteObject(b);
  w->menuBitmaps.clear();
  w->menuIds.clear();
  // The separator is added only when there are extras to separate.
  if (!extras.empty()) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuItems(menu, extras, w->menuBitmaps);
  // menuIds keeps the command IDs of the extras, with separators skipped, for whatever later
  // matches system-menu commands against them.
  for (const auto& item : extras)
    if (!item.separator) w->menuIds.push_back(item.id);
}

void Win32WindowHost::SetText(WindowHandle handle, const std::string& text) {
  HWND h = AsHwnd(handle);
  ControlRecord* r = impl_->Control(h);
  if (!r && !impl_->Window(h)) return;
  Quiet quiet(*impl_);
  if (r && r->kind == ControlKind::DropDownList) {
    // A drop-down list has no free text, so the item with exactly this text is selected. Searching
    // from -1 covers the whole list, and when nothing matches, index -1 clears the selection.
    // Example: "Two" in {"One", "Two"} selects index 1.
    LRESULT index = SendMessageA(h, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(h, CB_SETCURSEL, index == CB_ERR ? WPARAM(-1) : WPARAM(index), 0);
    return;
  }
  if (r && r->kind == ControlKind::RichText) {
    SetRichText(handle, text);
    return;
  }
  SetWindowTextA(h, text.c_str());
}

std::string Win32WindowHost::Text(WindowHandle handle) {
  HWND h = AsHwnd(handle);
  ControlRecord* r = impl_->Control(h);
  if (!r) return impl_->Window(h) ? WindowText(h) : std::string();
  switch (r->kind) {
    case ControlKind::RichText: return RichPlainText(h);
    case ControlKind::TreeView: {
      // For a tree, the text is that of the selected node, or empty when none is selected.
      TreeNode node = SelectedTreeNode(handle);
      return node ? TreeNodeState(handle, node).text : std::string();
    }
    case ControlKind::ListBox:
    case ControlKind::CheckListBox:
    case ControlKind::ListView:
    case ControlKind::Tabs: {
      std::vector<int> selected = Selection(handle);
      // For list-like controls and tabs, the text is that of the first selected item, found by its
      // index into Items.
      return selected.empty() ? std::string() : Items(handle)[size_t(selected[0])];
    }
    default: return WindowText(h);
  }
}

void Win32WindowHost::SetBounds(WindowHandle handle, const Rect& b) {
  HWND h = AsHwnd(handle);
  ControlRecord* r = impl_->Control(h);
  if (!r && !impl_->Window(h)) return;
  int height = b.height;
  // The same drop height as at creation is added, so callers pass the closed height of a combo
  // box.
  if (r && (r->kind == ControlKind::ComboBox || r->kind == ControlKind::DropDownList)) height += kComboDropHeight;
  SetWindowPos(h, nullptr, b.left, b.top, b.width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // A check list's one column spans it.
  if (r && r->kind == ControlKind::CheckListBox) SendMessageA(h, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
}

Rect Win32WindowHost::Bounds(WindowHandle handle) {
  HWND h = AsHwnd(handle);
  if (!impl_->Control(h) && !impl_->Window(h)) return {};
  RECT r;
  GetWindowRect(h, &r);
  // A control's rectangle is turned into its parent's client coordinates by mapping both corners.
  // A top window's rectangle stays in screen coordinates.
  if (impl_->Control(h)) MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Win32WindowHost::SetEnabled(WindowHandle handle, bool enabled) {
  HWND h = AsHwnd(handle);
  if (impl_->Control(h) || impl_->Window(h)) EnableWindow(h, enabled);
}

bool Win32WindowHost::IsEnabled(WindowHandle handle) {
  HWND h = AsHwnd(handle);
  return (impl_->Control(h) || impl_->Window(h)) && IsWindowEnabled(h);
}

void Win32WindowHost::SetVisible(WindowHandle handle, bool visible) {
  HWND h = AsHwnd(handle);
  if (impl_->Window(h)) {
    // Top windows go through Show and Hide, so a hidden window also ends its modality and a shown
    // one gets focus and a repaint.
    if (visible) Show(handle, false);
    else Hide(handle);
  } else if (impl_->Control(h)) {
    // SW_SHOWNA shows a control without activating it.
    ShowWindow(h, visible ? SW_SHOWNA : SW_HIDE);
  }
}

bool Win32WindowHost::IsVisible(WindowHandle handle) {
  HWND h = AsHwnd(handle);
  // Reads the handle's own WS_VISIBLE bit, so a control reports visible even while its top window
  // is hidden.
  return (impl_->Control(h) || impl_->Window(h)) && (GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE);
}

void Win32WindowHost::SetFont(WindowHandle handle, const FontSpec& font) {
  HWND h = AsHwnd(handle);
  if (ControlRecord* r = impl_->Control(h)) {
    r->ownFont = true;
    r->font = font;
    impl_->ApplyFont(h);
  } else if (WindowRecord* w = impl_->Window(h)) {
    w->spec.font = font;
    // Only controls of this window that follow the window's font are updated. Controls given their
    // own font with SetFont keep it.
    for (auto& [c, record] : impl_->controls)
      if (record.top == h && !record.ownFont) impl_->ApplyFont(c);
  }
}

FontSpec Win32WindowHost::Font(WindowHandle handle) {
  HWND h = AsHwnd(handle);
  if (ControlRecord* r = impl_->Control(h)) return r->ownFont ? r->font : impl_->Window(r->top)->spec.font;
  if (WindowRecord* w = impl_->Window(h)) return w->spec.font;
  return {};
}

Size Win32WindowHost::MeasureText(WindowHandle control, const std::string& text, int wrapWidth) {
  HWND h = AsHwnd(control);
  if (!impl_->Control(h)) return {};
  HDC dc = GetDC(h);
  if (!dc) return {};
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(h, WM_GETFONT, 0, 0));
  // The control's font is selected into its DC, and the previous font put back afterwards, so the
  // size matches what the control draws. Without a font the DC's default is measured.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // An empty text is measured as a blank, for the height of its line.
  const std::string measured = text.empty() ? std::string(" ") : text;
  // With wrapWidth above 0 the width is fixed and DT_WORDBREAK breaks lines within it, so
  // DT_CALCRECT grows only the bottom. With 0 the text is measured on one line per line break.
  RECT r{0, 0, std::max(wrapWidth, 0), 0};
  DrawTextA(dc, measured.c_str(), int(measured.size()), &r,
            DT_CALCRECT | DT_EXPANDTABS | (wrapWidth > 0 ? DT_WORDBREAK : 0u));
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  // Empty text reports width 0 with the height of one line of the control's font.
  return {text.empty() ? 0 : int(r.right - r.left), int(r.bottom - r.top)};
}

void Win32WindowHost::SetBackground(WindowHandle handle, Colour colour) {
  HWND h = AsHwnd(handle);
  if (ControlRecord* r = impl_->Control(h)) {
    r->background = colour;
    if (r->kind == ControlKind::RichText) {
      // For rich edit, a nonzero wParam selects the system window colour, so kDefaultColour gives
      // the control's usual background.
      SendMessageA(h, EM_SETBKGNDCOLOR, colour == kDefaultColour, ColourRef(colour, 0));
    } else if (r->kind == ControlKind::TreeView) {
      // -1 returns a tree view to its system background colour.
      SendMessageA(h, TVM_SETBKCOLOR, 0, colour == kDefaultColour ? LPARAM(-1) : LPARAM(ColourRef(colour, 0)));
    } else if (r->kind == ControlKind::ListView || r->kind == ControlKind::CheckListBox) {
      COLORREF c = ColourRef(colour, GetSysColor(COLOR_WINDOW));
      // The item text background is set too, so text cells match the new list background.
      SendMessageA(h, LVM_SETBKCOLOR, 0, LPARAM(c));
      SendMessageA(h, LVM_SETTEXTBKCOLOR, 0, LPARAM(c));
    }
  } else if (WindowRecord* w = impl_->Window(h)) {
    w->spec.background = colour;
  } else {
    return;
  }
  // A window or control that is invalidated repaints with its new background. Controls drawn by
  // the host read it through BackgroundOf.
  InvalidateRect(h, nullptr, TRUE);
}

void Win32WindowHost::Focus(WindowHandle control) {
  if (impl_->Control(AsHwnd(control))) SetFocus(AsHwnd(control));
}

WindowHandle Win32WindowHost::FocusedControl() {
  HWND control = nullptr;
  // Goes through ControlOf, so focus inside a control's own child, such as a combo box's edit,
  // still reports the combo box. Focus outside any host control gives 0.
  return impl_->ControlOf(GetFocus(), &control) ? AsHandle(control) : 0;
}

void Win32WindowHost::SetChecked(WindowHandle control, bool checked) {
  if (!impl_->Control(AsHwnd(control))) return;
  Quiet quiet(*impl_);
  SendMessageA(AsHwnd(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32WindowHost::IsChecked(WindowHandle control) {
  return impl_->Control(AsHwnd(control)) && SendMessageA(AsHwnd(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32WindowHost::SetReadOnly(WindowHandle control, bool readOnly) {
  if (!impl_->Control(AsHwnd(control))) return;
  SendMessageA(AsHwnd(control), EM_SETREADONLY, readOnly, 0);
  InvalidateRect(AsHwnd(control), nullptr, TRUE);
}

bool Win32WindowHost::IsReadOnly(WindowHandle control) {
  return impl_->Control(AsHwnd(control)) && (GetWindowLongPtrA(AsHwnd(control), GWL_STYLE) & ES_READONLY);
}

void Win32WindowHost::SetMaxLength(WindowHandle control, int length) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r) return;
  // Negative lengths become 0. For both EM_LIMITTEXT and CB_LIMITTEXT, 0 sets the control's
  // largest default limit rather than no text at all.
  r->maxLength = std::max(0, length);
  bool combo = r->kind == ControlKind::ComboBox || r->kind == ControlKind::DropDownList;
  // Combo boxes take CB_LIMITTEXT, which limits their edit field. Every other control gets
  // EM_LIMITTEXT.
  SendMessageA(AsHwnd(control), combo ? CB_LIMITTEXT : EM_LIMITTEXT, WPARAM(r->maxLength), 0);
}

int Win32WindowHost::MaxLength(WindowHandle control) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  return r ? r->maxLength : 0;
}

ScrollState Win32WindowHost::VerticalScroll(WindowHandle control) {
  HWND h = AsHwnd(control);
  if (!impl_->Control(h)) return {};
  ScrollState s;
  s.bar = (GetWindowLongPtrA(h, GWL_STYLE) & WS_VSCROLL) != 0;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  // Range and position are read only when the control has a vertical scroll bar style, and
  // otherwise stay at ScrollState's defaults.
  if (s.bar && GetScrollInfo(h, SB_VERT, &info)) {
    s.min = info.nMin;
    s.max = info.nMax;
    s.page = int(info.nPage);
    s.position = info.nPos;
  }
  return s;
}

void Win32WindowHost::SetRichText(WindowHandle control, const std::string& text) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::RichText) return;
  Quiet quiet(*impl_);
  StreamSource source{&text, 0};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, ReadStream};
  // Text that begins with "{\rtf" is streamed in as RTF, and anything else as plain text. A text
  // shorter than five characters simply does not match.
  WPARAM format = text.compare(0, 5, "{\\rtf") == 0 ? SF_RTF : SF_TEXT;
  // The stream reads from the caller's string through ReadStream during this call, so the local
  // source only needs to live until the send returns.
  SendMessageA(AsHwnd(control), EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
}

void Win32WindowHost::SetRange(WindowHandle control, int min, int max) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r) return;
  Quiet quiet(*impl_);
  // A max below min is raised to min. Example: SetRange(10, 5) gives the range 10..10.
  max = std::max(min, max);
  if (r->kind == ControlKind::ProgressBar) {
    SendMessageA(AsHwnd(control), PBM_SETRANGE32, WPARAM(min), LPARAM(max));
  } else if (r->kind == ControlKind::TrackBar) {
    // The minimum is set without redraw and the maximum with it, so the trackbar repaints once.
    // Its position, clamped by the control to the new range, is then stored.
    SendMessageA(AsHwnd(control), TBM_SETRANGEMIN, FALSE, min);
    SendMessageA(AsHwnd(control), TBM_SETRANGEMAX, TRUE, max);
    r->lastPosition = int(SendMessageA(AsHwnd(control), TBM_GETPOS, 0, 0));
  } else if (r->kind == ControlKind::UpDown) {
    // The up-down keeps a position outside a new range; it is brought inside, as bars do.
    int position = int(SendMessageA(AsHwnd(control), UDM_GETPOS32, 0, 0));
    SendMessageA(AsHwnd(control), UDM_SETRANGE32, WPARAM(min), LPARAM(max));
    SendMessageA(AsHwnd(control), UDM_SETPOS32, 0, std::clamp(position, min, max));
    // lastPosition tracks the position the host last set or read, so it is kept in step with every
    // range or position change.
    r->lastPosition = std::clamp(position, min, max);
  }
}

void Win32WindowHost::SetPosition(WindowHandle control, int position) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r) return;
  Quiet quiet(*impl_);
  if (r->kind == ControlKind::ProgressBar) {
    SendMessageA(AsHwnd(control), PBM_SETPOS, WPARAM(position), 0);
  } else if (r->kind == ControlKind::TrackBar) {
    SendMessageA(AsHwnd(control), TBM_SETPOS, TRUE, position);
    // The trackbar clamps out-of-range positions, so the stored value is read back rather than
    // taken from the argument.
    r->lastPosition = int(SendMessageA(AsHwnd(control), TBM_GETPOS, 0, 0));
  } else if (r->kind == ControlKind::UpDown) {
    SendMessageA(AsHwnd(control), UDM_SETPOS32, 0, position);  // also writes the buddy
    r->lastPosition = int(SendMessageA(AsHwnd(control), UDM_GETPOS32, 0, 0));
  }
}

int Win32WindowHost::Position(WindowHandle control) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r) return 0;
  if (r->kind == ControlKind::ProgressBar) return int(SendMessageA(AsHwnd(control), PBM_GETPOS, 0, 0));
  if (r->kind == ControlKind::TrackBar) return int(SendMessageA(AsHwnd(control), TBM_GETPOS, 0, 0));
  // Read again from the buddy, which the user may have typed into.
  if (r->kind == ControlKind::UpDown) return int(SendMessageA(AsHwnd(control), UDM_GETPOS32, 0, 0));
  return 0;
}

void Win32WindowHost::SetMarquee(WindowHandle control, bool on) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::ProgressBar) return;
  HWND h = AsHwnd(control);
  LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
  // The marquee style bit is switched along with the message, since a progress bar animates a
  // marquee only with PBS_MARQUEE set.
  SetWindowLongPtrA(h, GWL_STYLE, on ? style | PBS_MARQUEE : style & ~LONG_PTR(PBS_MARQUEE));
  // The last argument is the marquee's update interval in milliseconds.
  SendMessageA(h, PBM_SETMARQUEE, on, 100);
}

void Win32WindowHost::SetPicture(WindowHandle control, const Picture& picture) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r || (r->kind != ControlKind::Image && r->kind != ControlKind::Button)) return;
  if (r->picture) DeleteObject(r->picture);
  // The bitmap is kept in the record, with its size, for the host's owner drawing of images and
  // flat buttons. The previous one is freed first.
  r->picture = BitmapOf(picture, true);
  r->pictureWidth = picture.width;
  r->pictureHeight = picture.height;
  if (r->kind == ControlKind::Button && !(r->options & opt::kFlat)) {
    // The button of common controls 6 draws its image list's picture beside its caption.
    HIMAGELIST images = ImageListOf({picture}, false);
    BUTTON_IMAGELIST list{};
    list.himl = images;
    list.margin = {2, 0, 2, 0};
    list.uAlign = (r->options & opt::kGlyphRight)    ? BUTTON_IMAGELIST_ALIGN_RIGHT
                  : (r->options & opt::kGlyphTop)    ? BUTTON_IMAGELIST_ALIGN_TOP
                  : (r->options & opt::kGlyphBottom) ? BUTTON_IMAGELIST_ALIGN_BOTTOM
                                                     : BUTTON_IMAGELIST_ALIGN_LEFT;
    // The new image list is attached before the old one is destroyed, so the button never points
    // at a freed list. A flat, owner-drawn button skips this and uses only the bitmap.
    SendMessageA(h, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
    if (r->buttonImages) ImageList_Destroy(r->buttonImages);
    r->buttonImages = images;
  }
  InvalidateRect(h, nullptr, TRUE);
}

void Win32WindowHost::SetBuddy(WindowHandle upDown, WindowHandle edit) {
  ControlRecord* r = impl_->Control(AsHwnd(upDown));
  if (!r || r->kind != ControlKind::UpDown) return;
  Quiet quiet(*impl_);
  // Only an edit the host created can become the buddy. Any other handle passes null, which
  // detaches the current buddy.
  HWND buddy = impl_->Control(AsHwnd(edit)) ? AsHwnd(edit) : nullptr;
  // The up-down moves to the edit's right and takes its room; the position shows in it.
  SendMessageA(AsHwnd(upDown), UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  if (!buddy) return;
  r->lastPosition = int(SendMessageA(AsHwnd(upDown), UDM_GETPOS32, 0, 0));
  // Setting the position it already has makes the up-down write its number into the new buddy's
  // text at once.
  SendMessageA(AsHwnd(upDown), UDM_SETPOS32, 0, r->lastPosition);
}

namespace {

// The shell's animations by their resource numbers.
int ResourceOf(CommonAnimation a) {
  switch (a) {
    case CommonAnimation::FindFolder: return 150;
    case CommonAnimation::FindFile: return 151;
    case CommonAnimation::FindComputer: return 152;
    case CommonAnimation::CopyFiles: return 160;
    case CommonAnimation::CopyOneFile: return 161;
    case CommonAnimation::RecycleFile: return 162;
    case CommonAnimation::EmptyRecycle: return 163;
    case CommonAnimation::DeleteOneFile: return 164;
  }
  return 0;
}

}  // namespace

bool Win32WindowHost::OpenAnimation(WindowHandle control, CommonAnimation animation) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::Animation) return false;
  // shell32 is loaded on the first call and kept for the process. Its handle is where ACM_OPENA
  // finds the animation resources.
  static HMODULE shell = LoadSystemLibrary("shell32.dll");
  if (!shell) return false;
  // An animation value the switch does not list asks for resource 0, and the result reports
  // whether the control opened it.
  return SendMessageA(AsHwnd(control), ACM_OPENA, reinterpret_cast<WPARAM>(shell),
                      reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(ResourceOf(animation)))) != 0;
}

bool Win32WindowHost::OpenAnimationFile(WindowHandle control, const std::string& path) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::Animation) return false;
  // With no module handle, ACM_OPENA takes the string as a path to an AVI file.
  return SendMessageA(AsHwnd(control), ACM_OPENA, 0, reinterpret_cast<LPARAM>(path.c_str())) != 0;
}

bool Win32WindowHost::PlayAnimation(WindowHandle control, bool playing) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::Animation) return false;
  if (!playing) return SendMessageA(AsHwnd(control), ACM_STOP, 0, 0) != 0;
  return SendMessageA(AsHwnd(control), ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF)) != 0;  // from the first frame to the last, for ever
}

void Win32WindowHost::Impl::KeepDrawnBeneath(HWND control) {
  // A new window goes below its siblings: a bevel or shape goes to the very bottom, any
  // other control right above the bevels and shapes, so that it stays last in the tab
  // order, which is the order of the windows.
  ControlRecord* r = Control(control);
  // Assumes the control has a record, which CreateControl ensures by calling this only after
  // filing it.
  const bool drawn = r->kind == ControlKind::Bevel || r->kind == ControlKind::Shape;
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  if (drawn) {
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, flags);
    return;
  }
  HWND first = nullptr;  // the topmost bevel or shape among the siblings
  // Siblings are walked from the top of the Z order, stopping at the first bevel or shape, which
  // is the highest of them.
  for (HWND s = GetWindow(GetParent(control), GW_CHILD); s && !first; s = GetWindow(s, GW_HWNDNEXT))
    if (ControlRecord* sr = Control(s); sr && (sr->kind == ControlKind::Bevel || sr->kind == ControlKind::Shape))
      first = s;
  if (!first) return;
  HWND above = GetWindow(first, GW_HWNDPREV);
  // Inserting after the window just above the highest bevel puts the control directly over it. If
  // nothing is above it, the control goes to the top. Example: siblings A, B, Bevel, with C new at
  // the bottom, gives A, B, C, Bevel.
  if (above != control) SetWindowPos(control, above ? above : HWND_TOP, 0, 0, 0, 0, flags);
}

HWND Win32WindowHost::Impl::DefaultButtonOf(HWND top) {
  // Returns the first record found that is a default button of this top window, or null when none
  // is marked.
  for (auto& [h, r] : controls)
    if (r.top == top && r.kind == ControlKind::Button && (r.options & control_option::kDefaultButton)) return h;
  return nullptr;
}

void Win32WindowHost::Impl::ShowDefaultFor(HWND top, HWND focus) {
  ControlRecord* f = Control(focus);
  // A focused push button of this window takes the default look itself. Otherwise the declared
  // default button gets it. Flat buttons are owner drawn and never take part.
  bool button = f && f->top == top && f->kind == ControlKind::Button && !(f->options & control_option::kFlat);
  HWND wanted = button ? focus : DefaultButtonOf(top);
  for (auto& [h, r] : controls) {
    if (r.top != top || r.kind != ControlKind::Button || (r.options & control_option::kFlat)) continue;
    LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
    DWORD type = DWORD(style & BS_TYPEMASK), want = h == wanted ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // BM_SETSTYLE gets only the button style bits with the type nibble replaced, and is sent only
    // when the type has to change, which avoids needless repaints.
    if (type != want) SendMessageA(h, BM_SETSTYLE, WPARAM((style & 0xFFF0) | want), TRUE);
  }
}

uint32_t Win32WindowHost::ModifierKeys() {
  uint32_t keys = 0;
  // The high bit of GetKeyState marks a key held down. The state is that of the thread's message
  // queue at the time of the call.
  if (GetKeyState(VK_SHIFT) & 0x8000) keys |= modifier_key::kShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) keys |= modifier_key::kControl;
  if (GetKeyState(VK_MENU) & 0x8000) keys |= modifier_key::kAlt;
  return keys;
}

}  // namespace qv::platform::win32
