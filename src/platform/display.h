#pragma once
// The screen and the look of the desktop.

namespace qv::platform {

// GetSystemMetrics indexes the engine asks for.
namespace system_metric {
inline constexpr int kScreenWidth = 0;
inline constexpr int kScreenHeight = 1;
inline constexpr int kTabletPc = 86;
inline constexpr int kMediaCenter = 87;
}  // namespace system_metric

class Display {
 public:
  virtual ~Display() = default;
  // Desktop composition (Aero glass) is on; false on systems without it.
  virtual bool DesktopCompositionEnabled() = 0;
  // A visual style is in use; false on systems without visual styles.
  virtual bool VisualThemesActive() = 0;
  // GetSystemMetrics(index); 0 for an index the system does not know.
  virtual int SystemMetric(int index) = 0;
  // Bits per pixel of a "DISPLAY" device context; 0 when there is none.
  virtual int BitsPerPixel() = 0;
  // Horizontal dots per inch of the screen's device context; -1 when there is none.
  virtual int ScreenDpi() = 0;
};

}  // namespace qv::platform
