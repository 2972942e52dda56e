#pragma once
// Colours as form files write them: the names of the form library (clBtnFace, clRed) or
// numbers, system colours among them (-16777201), in the window host's terms.
#include <string_view>

#include "platform/window_host.h"

namespace qv::ui {

// kDefaultColour for an empty text, clNone, clDefault or a name no one knows.
platform::Colour ColourOf(std::string_view text);

}  // namespace qv::ui
