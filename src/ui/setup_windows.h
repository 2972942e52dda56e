#pragma once
// The two small windows the user sees while start-up unpacks the setup and makes the
// wizard's dialogs: the splash picture ("setup.bmp" beside the executable, when there is
// one) and the initialisation window with its waiting message and a bar that counts the
// dialogs made. Start-up makes them (not in a silent run or an update) and they go when
// the dialogs are made.
#include <string>

#include "platform/platform.h"
#include "services/engine_messages.h"

namespace qv::ui {

class SetupWindows {
 public:
  // Shows the splash (when `exeFolder` holds setup.bmp) and the initialisation window,
  // whose picture is the engine's own until the setup's is unpacked.
  SetupWindows(platform::Platform& machine, const services::EngineMessages& messages, const std::string& exeFolder,
               const std::string& supportFolder);
  ~SetupWindows();
  SetupWindows(const SetupWindows&) = delete;
  SetupWindows& operator=(const SetupWindows&) = delete;

  // The support files are unpacked: the setup's own "quorvane.png" replaces the picture.
  void ReloadPicture();
  // The bar runs from 0 to the number of dialogs, starting at 1.
  void StartCounting(int dialogs);
  void Counted();
  // The owner of start-up's messages while the windows are up.
  platform::WindowHandle Owner() const { return init_; }
  platform::WindowHandle Splash() const { return splash_; }

  // The initialisation window's client size and the places of its parts.
  static constexpr int kWidth = 369;
  static constexpr int kHeight = 89;

 private:
  void ShowPicture(const std::string& path);

  platform::Platform& machine_;
  std::string supportFolder_;
  platform::WindowHandle splash_ = 0;
  platform::WindowHandle init_ = 0;
  platform::WindowHandle picture_ = 0;
  platform::WindowHandle bar_ = 0;
  int position_ = 0;
};

}  // namespace qv::ui
