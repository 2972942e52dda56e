// The taskbar button (the shell's taskbar list of Windows 7 and later) and the tray icon
// of the real window host.
#include "platform/win32/win32_window_records.h"

#include <shellapi.h>

#include <cstring>

#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_proc_address.h"
#include "platform/win32/win32_wide_text.h"

namespace qv::platform::win32 {
namespace {

// The hidden window's class. Together with that window, kTrayId names the one icon that every add,
// modify and delete acts on.
constexpr const char* kTrayClass = "QuorvaneTray";
constexpr UINT kTrayId = 1;
// NOTIFYICONDATAA as Windows 2000 knows it: later systems take it too, older ones fail.
constexpr DWORD kNotifyIconSize = NOTIFYICONDATAA_V2_SIZE;

using ChangeWindowMessageFilterExFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
// Passed as the action to ChangeWindowMessageFilterEx, which lets the message through the filter.
constexpr DWORD kMessageFilterAllow = 1;

// lstrcpynA copies at most room - 1 characters and always ends the text, so a long tip or balloon
// text is cut to fit the fixed field.
void Copy(char* to, size_t room, const std::string& text) { lstrcpynA(to, text.c_str(), int(room)); }

}  // namespace

// COM is tried once: comTried makes later calls return the cached list, null included, so a
// failure is not retried. The list is kept only when HrInit succeeds; otherwise it is released and
// the result stays null.
ITaskbarList3* Win32WindowHost::Impl::TaskbarList() {
  if (comTried) return taskbar;
  comTried = true;
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // SUCCEEDED also counts S_FALSE, when the thread had COM initialised already.
  comInitialized = SUCCEEDED(init);
  ITaskbarList3* list = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                 reinterpret_cast<void**>(&list)))) {
    if (SUCCEEDED(list->HrInit())) taskbar = list;
    else list->Release();
  }
  return taskbar;
}

bool Win32WindowHost::SetTaskbarProgress(WindowHandle window, TaskbarProgress state) {
  // Only windows the host has a record of get taskbar calls; for any other handle this returns
  // false without touching COM.
  ITaskbarList3* list = impl_->Window(AsHwnd(window)) ? impl_->TaskbarList() : nullptr;
  if (!list) return false;
  // The default stays TBPF_NOPROGRESS for any value the switch does not name.
  TBPFLAG flag = TBPF_NOPROGRESS;
  switch (state) {
    case TaskbarProgress::None: flag = TBPF_NOPROGRESS; break;
    case TaskbarProgress::Indeterminate: flag = TBPF_INDETERMINATE; break;
    case TaskbarProgress::Normal: flag = TBPF_NORMAL; break;
    case TaskbarProgress::Error: flag = TBPF_ERROR; break;
    case TaskbarProgress::Paused: flag = TBPF_PAUSED; break;
  }
  return SUCCEEDED(list->SetProgressState(AsHwnd(window), flag));
}

bool Win32WindowHost::SetTaskbarProgressValue(WindowHandle window, uint64_t done, uint64_t total) {
  ITaskbarList3* list = impl_->Window(AsHwnd(window)) ? impl_->TaskbarList() : nullptr;
  return list && SUCCEEDED(list->SetProgressValue(AsHwnd(window), done, total));
}

bool Win32WindowHost::SetTaskbarOverlay(WindowHandle window, const Picture& icon, const std::string& description) {
  ITaskbarList3* list = impl_->Window(AsHwnd(window)) ? impl_->TaskbarList() : nullptr;
  if (!list) return false;
  // The taskbar keeps a copy of the icon.
  HICON overlay = IconOf(icon);
  bool done = SUCCEEDED(list->SetOverlayIcon(AsHwnd(window), overlay, WideOf(description).c_str()));
  if (overlay) DestroyIcon(overlay);
  return done;
}

bool Win32WindowHost::AddThumbnailButton(WindowHandle window, int id, const Picture& image, const std::string& tooltip) {
  HWND h = AsHwnd(window);
  WindowRecord* w = impl_->Window(h);
  // Buttons are added once per window: after a success, later calls return false.
  ITaskbarList3* list = w && !w->thumbnailAdded ? impl_->TaskbarList() : nullptr;
  if (!list) return false;
  // The click comes from Explorer, which may run below an elevated setup's level.
  if (auto allow = LoadedProcAddress<ChangeWindowMessageFilterExFn>("user32.dll", "ChangeWindowMessageFilterEx"))
    allow(h, WM_COMMAND, kMessageFilterAllow, nullptr);
  THUMBBUTTON button{};
  button.dwMask = THUMBBUTTONMASK(THB_TOOLTIP | THB_FLAGS);
  button.iId = UINT(id);
  button.dwFlags = THUMBBUTTONFLAGS(THBF_ENABLED | THBF_DISMISSONCLICK);
  std::wstring tip = WideOf(tooltip);
  // At most size - 1 characters are copied, and the zeroed button keeps the last one as the end of
  // the text.
  wcsncpy(button.szTip, tip.c_str(), std::size(button.szTip) - 1);
  HIMAGELIST images = ImageListOf({image}, false);
  // Without an image list, or when it cannot be set, the button is added with only its tooltip and
  // flags.
  if (images && SUCCEEDED(list->ThumbBarSetImageList(h, images))) {
    button.dwMask = THUMBBUTTONMASK(button.dwMask | THB_BITMAP);
    button.iBitmap = 0;
  }
  // On failure the new list is destroyed and the record is left as it was.
  if (FAILED(list->ThumbBarAddButtons(h, 1, &button))) {
    if (images) ImageList_Destroy(images);
    return false;
  }
  // From here the record owns the image list; any earlier one is destroyed.
  if (w->thumbnailImages) ImageList_Destroy(w->thumbnailImages);
  w->thumbnailImages = images;
  w->thumbnailAdded = true;
  return true;
}

LRESULT CALLBACK TrayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The number is registered once; the shell broadcasts the same name after it restarts.
  static const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  auto* impl = HostOf(window);
  if (impl && message == kTrayMessage) {
    impl->TrayMessage(lParam);
    return 0;
  }
  // Explorer started again: the icon has to be added again.
  if (impl && message == taskbarCreated && impl->trayVisible) impl->NotifyTray(NIM_ADD);
  return DefWindowProcA(window, message, wParam, lParam);
}

void Win32WindowHost::Impl::TrayMessage(LPARAM lParam) {
  WindowEvent e;
  // Only a left-button release and a left double click become events; every other mouse message is
  // dropped.
  if (LOWORD(lParam) == WM_LBUTTONUP) e.kind = WindowEventKind::TrayClick;
  else if (LOWORD(lParam) == WM_LBUTTONDBLCLK) e.kind = WindowEventKind::TrayDoubleClick;
  else return;
  Emit(e);
}

bool Win32WindowHost::Impl::NotifyTray(DWORD action, const char* balloonTitle, const char* balloonText,
                                       DWORD balloonFlags, UINT timeout) {
  // The hidden window is made on the first call, and SetPropA ties it to this Impl so that
  // TrayProc finds it through HostOf.
  if (!trayWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TrayProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kTrayClass;
    RegisterClassA(&wc);
    trayWindow = CreateWindowExA(0, kTrayClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    if (!trayWindow) return false;
    SetPropA(trayWindow, kHostProperty, this);
  }
  NOTIFYICONDATAA data;
  // Everything the code does not set, balloon fields included, stays zero.
  std::memset(&data, 0, sizeof data);
  data.cbSize = kNotifyIconSize;
  data.hWnd = trayWindow;
  data.uID = kTrayId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  // Until ShowTrayIcon gives one, the program's icon is shown.
  data.hIcon = trayIcon ? trayIcon : ProgramIcon(true);
  Copy(data.szTip, sizeof data.szTip, trayTip);
  // Balloon fields are sent only with a text, so the plain add from ShowBalloon shows just the
  // icon.
  if (balloonText) {
    data.uFlags |= NIF_INFO;
    Copy(data.szInfo, sizeof data.szInfo, balloonText);
    Copy(data.szInfoTitle, sizeof data.szInfoTitle, balloonTitle);
    data.dwInfoFlags = balloonFlags;
    data.uTimeout = timeout;
  }
  return Shell_NotifyIconA(action, &data);
}

void Win32WindowHost::ShowTrayIcon(const Picture& icon, const std::string& tip) {
  // The earlier icon is destroyed before its replacement is stored.
  if (impl_->trayIcon) DestroyIcon(impl_->trayIcon);
  impl_->trayIcon = IconOf(icon);
  impl_->trayTip = tip;
  // The first call adds the icon and later ones modify it; trayVisible turns true only on success
  // and stays true when a modify fails.
  bool shown = impl_->NotifyTray(impl_->trayVisible ? NIM_MODIFY : NIM_ADD);
  impl_->trayVisible = impl_->trayVisible || shown;
}

void Win32WindowHost::RemoveTrayIcon() {
  // The icon is deleted only if it was added, and the flag is cleared either way.
  if (impl_->trayVisible) impl_->NotifyTray(NIM_DELETE);
  impl_->trayVisible = false;
}

bool Win32WindowHost::TrayIconVisible() { return impl_->trayVisible; }

bool Win32WindowHost::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                                  uint32_t timeoutMs) {
  // A balloon needs the icon, so it is added first with the stored icon and tip; a failed add
  // returns false.
  if (!impl_->trayVisible) {
    impl_->trayVisible = impl_->NotifyTray(NIM_ADD);
    if (!impl_->trayVisible) return false;
  }
  DWORD flags = NIIF_NONE;
  switch (icon) {
    case BalloonIcon::None: flags = NIIF_NONE; break;
    case BalloonIcon::Info: flags = NIIF_INFO; break;
    case BalloonIcon::Warning: flags = NIIF_WARNING; break;
    case BalloonIcon::Error: flags = NIIF_ERROR; break;
  }
  return impl_->NotifyTray(NIM_MODIFY, title.c_str(), text.c_str(), flags, timeoutMs);
}

}  // namespace qv::platform::win32
