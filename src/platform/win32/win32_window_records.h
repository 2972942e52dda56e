#pragma once
// What the real window host keeps beside the system's windows: one record per window
// and control it made, the fonts and brushes they share, the taskbar list and the tray
// icon. Shared by the host's source files only.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32_window_host.h"

namespace qv::platform::win32 {

inline HWND AsHwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }
inline WindowHandle AsHandle(HWND h) { return reinterpret_cast<WindowHandle>(h); }

struct ControlRecord {
  HWND top = nullptr;
  ControlKind kind = ControlKind::Label;
  uint32_t options = 0;
  WNDPROC original = nullptr;
  bool ownFont = false;
  FontSpec font;
  Colour background = kDefaultColour;
  int maxLength = 0;
  int lastPosition = 0;  // a track bar's position last reported
  HBITMAP picture = nullptr;
  int pictureWidth = 0;
  int pictureHeight = 0;
  HIMAGELIST images = nullptr;
  HIMAGELIST stateImages = nullptr;
  // Tree nodes the engine wants expanded; the tree expands a node only once it has
  // children.
  std::map<HTREEITEM, bool> expand;
  // A tree's check box changes after the click is reported: the node and its state image
  // before, looked at again once the click is through.
  HTREEITEM checkNode = nullptr;
  UINT checkBefore = 0;
  // A button's picture as the system's button draws it (common controls 6).
  HIMAGELIST buttonImages = nullptr;
  // A flat button draws its frame while the mouse is over it.
  bool hot = false;
  BevelSpec bevel;
  ShapeSpec shape;
};

struct WindowRecord {
  WindowSpec spec;
  HICON bigIcon = nullptr;  // made from the window's own icon picture, else shared
  HICON smallIcon = nullptr;
  bool ownIcons = false;
  std::vector<HWND> disabled;  // the windows this modal one disabled
  std::vector<int> menuIds;
  std::vector<HBITMAP> menuBitmaps;
  int nextId = 100;  // control ids: never IDOK or IDCANCEL
  HIMAGELIST thumbnailImages = nullptr;
  bool thumbnailAdded = false;
  bool shownOnce = false;
  GlassFrame glass;
  bool glassShown = false;  // the frame reaches into the client area now
  std::vector<ClientFill> fills;
};

struct Win32WindowHost::Impl {
  std::map<HWND, WindowRecord> windows;
  std::map<HWND, ControlRecord> controls;
  WindowEventSink* sink = nullptr;
  // While the host itself changes a control, the notifications that raises are not the
  // user's doing and are dropped.
  int quiet = 0;
  std::map<std::string, HFONT> fonts;
  std::map<COLORREF, HBRUSH> brushes;
  bool hooked = false;
  bool comTried = false;
  bool comInitialized = false;
  ITaskbarList3* taskbar = nullptr;
  HWND trayWindow = nullptr;
  bool trayVisible = false;
  HICON trayIcon = nullptr;  // made from a picture; null for the program's icon
  std::string trayTip;
  // The owner of the windows that want no taskbar button: an unowned window gets one.
  HWND hiddenOwner = nullptr;

  ~Impl();

  ControlRecord* Control(HWND h) {
    auto it = controls.find(h);
    return it == controls.end() ? nullptr : &it->second;
  }
  WindowRecord* Window(HWND h) {
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : &it->second;
  }
  // The control a window of the system belongs to (an edit inside a combo box belongs
  // to the combo box); null for none of the host's.
  ControlRecord* ControlOf(HWND h, HWND* control);

  void Emit(const WindowEvent& event);
  WindowEvent EventFor(WindowEventKind kind, HWND control);

  HFONT FontOf(const FontSpec& spec);
  HBRUSH BrushOf(COLORREF colour);
  // The colour a control shows behind its text: its own, else its nearest container's
  // or window's, else the button face.
  COLORREF BackgroundOf(HWND h);
  void ApplyFont(HWND control);
  // Bevels and shapes lie beneath their sibling controls, as on a form's own canvas.
  void KeepDrawnBeneath(HWND control);
  // The window's default button (kDefaultButton), null for none.
  HWND DefaultButtonOf(HWND top);
  // As a dialog of the system does: the focused push button looks like the default one,
  // else the window's default button does.
  void ShowDefaultFor(HWND top, HWND focus);
  void ForgetControl(HWND h);
  void ForgetWindow(HWND h);

  // Message handling, in win32_window_events.cpp.
  bool DialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  LRESULT ControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
  bool PreTranslate(HWND top, MSG& message);
  // The button Enter or Escape presses in the focused control's window; null when the
  // control takes the key itself (a memo's new line, an open drop-down list).
  bool IsDialogKey(const MSG& message, HWND& button);
  void ClickOf(HWND control);
  // The controls Tab stops at, in order; the one after (or before) `from`, null for none.
  void TabStops(HWND parent, std::vector<HWND>& out);
  HWND NextTabStop(HWND top, HWND from, bool backward);

  // Glass and the client area, in win32_window_glass.cpp.
  void ApplyGlass(HWND window);
  void PaintClient(HWND window, HDC dc);
  // The colour the window's glass or fills give a point of its client area; false for
  // none.
  bool FillColourAt(HWND window, POINT at, COLORREF& colour);
  bool GlassHit(HWND window, LPARAM screenPoint);

  // Drawn controls, in win32_window_graphics.cpp.
  void DrawControl(HWND control, const DRAWITEMSTRUCT& item);

  // The taskbar list, made once; null on systems without one.
  ITaskbarList3* TaskbarList();
  void TrayMessage(LPARAM lParam);
  bool NotifyTray(DWORD action, const char* balloonTitle = nullptr, const char* balloonText = nullptr,
                  DWORD balloonFlags = 0, UINT timeout = 0);
};

// RAII: the host is changing controls.
class Quiet {
 public:
  explicit Quiet(Win32WindowHost::Impl& impl) : impl_(impl) { ++impl_.quiet; }
  ~Quiet() { --impl_.quiet; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  Win32WindowHost::Impl& impl_;
};

COLORREF ColourRef(Colour colour, COLORREF fallback);

// Appends the items to a menu, an item's picture as its bitmap; the bitmaps made are
// added to `bitmaps`, for the caller to delete when the menu goes.
void AppendMenuItems(HMENU menu, const std::vector<MenuItem>& items, std::vector<HBITMAP>& bitmaps);

// Messages of the host's own.
inline constexpr UINT kNodeCheckMessage = WM_APP + 0x51;  // wParam: the tree
inline constexpr UINT kTrayMessage = WM_APP + 0x52;

// Where the window procedures find the host: a property of each window and control.
inline constexpr const char* kHostProperty = "QuorvaneHost";
inline Win32WindowHost::Impl* HostOf(HWND h) {
  return static_cast<Win32WindowHost::Impl*>(GetPropA(h, kHostProperty));
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TrayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The keyboard and focus hooks of the calling thread, shared by its hosts.
void HookKeyboard();
void UnhookKeyboard();

}  // namespace qv::platform::win32
