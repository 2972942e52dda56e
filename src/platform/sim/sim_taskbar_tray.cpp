// The taskbar button (Windows 7 and later) and the tray icon of the simulated window host,
// with the balloons of the tray (Windows 2000 and ME and later).
#include "platform/sim/sim_window_records.h"

#include <algorithm>

namespace qv::platform::sim {
namespace {

bool HasTaskbarList(OsInfo& os) {
  OsVersion v = os.Version();
  return v.IsNtFamily() && (v.major > 6 || (v.major == 6 && v.minor >= 1));
}

}  // namespace

bool SimWindowHost::SetTaskbarProgress(WindowHandle window, TaskbarProgress state) {
  if (!HasTaskbarList(os_)) return false;
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return false;
  w->taskbar.progress = state;
  return true;
}

bool SimWindowHost::SetTaskbarProgressValue(WindowHandle window, uint64_t done, uint64_t total) {
  if (!HasTaskbarList(os_)) return false;
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return false;
  w->taskbar.done = std::min(done, total);
  w->taskbar.total = total;
  // Like the taskbar: a value shows the normal state unless a state was chosen.
  if (w->taskbar.progress == TaskbarProgress::None || w->taskbar.progress == TaskbarProgress::Indeterminate)
    w->taskbar.progress = TaskbarProgress::Normal;
  return true;
}

bool SimWindowHost::SetTaskbarOverlay(WindowHandle window, const Picture& icon, const std::string& description) {
  if (!HasTaskbarList(os_)) return false;
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  if (!w) return false;
  w->taskbar.overlay = !icon.Empty();
  w->taskbar.overlayDescription = icon.Empty() ? "" : description;
  return true;
}

bool SimWindowHost::AddThumbnailButton(WindowHandle window, int id, const Picture& image, const std::string& tooltip) {
  if (!HasTaskbarList(os_)) return false;
  std::lock_guard lock(state_->mutex);
  Item* w = state_->Top(window);
  // The taskbar has a button for a window once it was shown, and takes the thumbnail
  // buttons of a window only once.
  if (!w || !w->shown || w->taskbar.thumbnailButton >= 0) return false;
  w->taskbar.thumbnailButton = id;
  w->taskbar.thumbnailTooltip = tooltip;
  return true;
}

void SimWindowHost::ShowTrayIcon(const Picture& icon, const std::string& tip) {
  std::lock_guard lock(state_->mutex);
  state_->tray.visible = true;
  state_->tray.tip = tip;
}

void SimWindowHost::RemoveTrayIcon() {
  std::lock_guard lock(state_->mutex);
  state_->tray = {};
}

bool SimWindowHost::TrayIconVisible() {
  std::lock_guard lock(state_->mutex);
  return state_->tray.visible;
}

bool SimWindowHost::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon,
                                uint32_t timeoutMs) {
  OsVersion v = os_.Version();
  // Balloons came with Windows 2000 and ME.
  bool balloons = v.IsNtFamily() ? v.major >= 5 : (v.major > 4 || (v.major == 4 && v.minor >= 90));
  if (!balloons) return false;
  {
    std::lock_guard lock(state_->mutex);
    state_->tray.visible = true;
  }
  UiRecord r;
  r.kind = UiKind::Balloon;
  r.caption = title;
  r.text = text;
  r.style = uint32_t(icon);
  r.note = "shown for " + std::to_string(timeoutMs) + " ms";
  ui_.Record(std::move(r));
  return true;
}

SimTaskbarButton SimWindowHost::TaskbarButton(WindowHandle window) const {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Find(window);
  return i ? i->taskbar : SimTaskbarButton{};
}

SimTray SimWindowHost::Tray() const {
  std::lock_guard lock(state_->mutex);
  return state_->tray;
}

}  // namespace qv::platform::sim
