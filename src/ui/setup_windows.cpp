/*
 * Builds the windows shown while setup starts: an optional borderless splash showing setup.bmp
 * from the executable's folder, and a small initialization window holding a picture, a preparing
 * message and a progress bar. The constructor shows both windows at once and places the
 * initialization window relative to the splash. The engine's built-in picture is written into the
 * support folder and shown until ReloadPicture decodes that path again. StartCounting sets the
 * bar's range, Counted advances it by one, and the destructor hides and destroys whichever windows
 * exist.
 */
#include "ui/setup_windows.h"

#include <algorithm>

#include "platform/display.h"
#include "ui/pictures.h"

namespace qv::ui {
namespace {

// The engine's picture compiled in as bytes. It is written out as a file so that it goes through
// the same file decoding as any other picture.
const unsigned char kOwnPicture[] = {
#include "ui/quorvane_picture.inc"
};

constexpr const char* kPictureName = "quorvane.png";

}  // namespace

SetupWindows::SetupWindows(platform::Platform& machine, const services::EngineMessages& messages,
                           const std::string& exeFolder, const std::string& supportFolder)
    : machine_(machine), supportFolder_(supportFolder) {
  auto& host = machine_.Windows();
  const int screenWidth = machine_.Screen().SystemMetric(platform::system_metric::kScreenWidth);
  const int screenHeight = machine_.Screen().SystemMetric(platform::system_metric::kScreenHeight);

  // The splash: setup.bmp beside the executable, centred, shown and painted at once.
  platform::Rect splashAt;
  // exeFolder is joined directly to the file name, so it must already end in a separator.
  const std::string splashFile = exeFolder + "setup.bmp";
  if (machine_.Files().FileExists(splashFile)) {
    platform::Picture picture = DecodePictureFile(machine_, splashFile);
    // A file that exists but does not decode shows no splash. splashAt then stays unset, and the
    // initialization window is centred instead.
    if (!picture.Empty()) {
      platform::WindowSpec spec;
      spec.name = "splash";
      spec.border = platform::BorderStyle::None;
      spec.systemMenu = spec.minimizeBox = spec.maximizeBox = false;
      spec.taskbarButton = false;
      spec.clientWidth = picture.width;
      spec.clientHeight = picture.height;
      splash_ = host.CreateTopWindow(spec);
      if (splash_) {
        platform::ControlSpec image;
        image.kind = platform::ControlKind::Image;
        image.bounds = {0, 0, picture.width, picture.height};
        host.SetPicture(host.CreateControl(splash_, image), picture);
        host.CenterOnScreen(splash_);
        host.Show(splash_, false);
        host.Repaint(splash_);
        splashAt = host.Bounds(splash_);
      }
    }
  }

  platform::WindowSpec spec;
  spec.caption = messages.Text(services::msg::kWizardTitle);
  spec.name = "initialization";
  spec.border = platform::BorderStyle::Single;
  spec.systemMenu = spec.minimizeBox = spec.maximizeBox = false;
  spec.clientWidth = kWidth;
  spec.clientHeight = kHeight;
  spec.font.name = "Tahoma";
  init_ = host.CreateTopWindow(spec);
  // Without the initialization window there is nothing to place or show. A splash that was made
  // stays up until destruction.
  if (!init_) return;
  platform::ControlSpec image;
  image.kind = platform::ControlKind::Image;
  image.bounds = {16, 16, 32, 32};
  picture_ = host.CreateControl(init_, image);
  platform::ControlSpec label;
  label.kind = platform::ControlKind::Label;
  label.bounds = {60, 12, 293, 40};
  label.options = platform::control_option::kWordWrap;
  label.text = messages.Text(services::msg::kPreparing);
  host.CreateControl(init_, label);
  platform::ControlSpec bar;
  bar.kind = platform::ControlKind::ProgressBar;
  bar.bounds = {16, 56, 337, 17};
  bar_ = host.CreateControl(init_, bar);

  // The engine's own picture until the setup's is unpacked.
  const std::string own = supportFolder_ + kPictureName;
  // The write's result is not checked; a file that cannot be read back decodes to an empty
  // picture.
  machine_.Files().WriteWholeFile(own, std::string_view(reinterpret_cast<const char*>(kOwnPicture), sizeof kOwnPicture));
  ShowPicture(own);

  if (splash_) {
    // Below and right of the splash's middle, kept on the screen.
    const platform::Rect at = host.Bounds(init_);
    // Example: a splash at left 100, top 100, 400 wide and 300 high gives left 100 + 200 + 50 =
    // 350 and top 100 + 300 + 25 = 425. Each value is then lowered where needed to leave 25 pixels
    // to the right and 45 below within the screen.
    int left = splashAt.left + splashAt.width / 2 + 50;
    int top = splashAt.top + splashAt.height + 25;
    top = std::min(top, screenHeight - at.height - 45);
    left = std::min(left, screenWidth - at.width - 25);
    host.SetBounds(init_, {left, top, at.width, at.height});
  } else {
    host.CenterOnScreen(init_);
  }
  host.Show(init_, false);
  host.Repaint(init_);
}

SetupWindows::~SetupWindows() {
  auto& host = machine_.Windows();
  for (platform::WindowHandle w : {init_, splash_})
    if (w) {
      host.Hide(w);
      host.Destroy(w);
    }
}

void SetupWindows::ShowPicture(const std::string& path) {
  if (!picture_) return;
  machine_.Windows().SetPicture(picture_, DecodePictureFile(machine_, path));
}

void SetupWindows::ReloadPicture() {
  // Decodes the path written at construction again, which by now may hold the setup's own picture.
  ShowPicture(supportFolder_ + kPictureName);
  if (init_) machine_.Windows().Repaint(init_);
}

void SetupWindows::StartCounting(int dialogs) {
  if (!bar_) return;
  // The bar starts at 1 rather than 0, so it shows progress at once. A count below 1 still gets
  // the range 0 to 1.
  position_ = 1;
  machine_.Windows().SetRange(bar_, 0, std::max(dialogs, 1));
  machine_.Windows().SetPosition(bar_, position_);
  machine_.Windows().Repaint(init_);
}

void SetupWindows::Counted() {
  if (!bar_) return;
  // Pre-increments the position, so after StartCounting(3) two calls reach the range's end, 3.
  // Both windows are repainted because the splash may overlap the bar.
  machine_.Windows().SetPosition(bar_, ++position_);
  for (platform::WindowHandle w : {init_, splash_})
    if (w) machine_.Windows().Repaint(w);
}

}  // namespace qv::ui
