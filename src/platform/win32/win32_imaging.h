#pragma once
// Pictures decoded by the system: the Windows Imaging Component where it exists (Vista
// on, XP with its service pack 2 and the component), else what OLE's picture loader
// reads (bitmaps, icons, JPEG and GIF).
#include "platform/imaging.h"

namespace qv::platform::win32 {

class Win32Imaging final : public Imaging {
 public:
  // `useImagingComponent` false takes the older path even where the component exists
  // (tests of systems without it).
  explicit Win32Imaging(bool useImagingComponent = true) : useWic_(useImagingComponent) {}

  bool Decode(std::string_view bytes, Picture& picture) override;
  bool Measure(std::string_view bytes, int& width, int& height) override;

 private:
  bool useWic_;
};

}  // namespace qv::platform::win32
