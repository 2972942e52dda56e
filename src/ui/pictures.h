#pragma once
// Pictures a dialog shows: a file the engine loads at run time (BMP, PNG, JPEG, ICO),
// the picture data of a form file (its class name, then the picture's own stream), and
// the documents of the HTML viewer shown as formatted text.
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "ui/dialog_model.h"

namespace qv::ui {

// The picture in a file, decoded by the platform's imaging; empty when the file is
// missing or no picture the platform can read.
platform::Picture DecodePictureFile(platform::Platform& machine, const std::string& path);
// The picture of a form file's picture data ("Picture.Data": the class name as a short
// string, then the picture's stream); empty when it holds none the platform can read.
platform::Picture DecodePictureData(platform::Platform& machine, std::string_view data);
// What an HTML viewer shows: its document (a simple HTML file) as RTF, or its text.
std::string HtmlOrText(platform::FileSystem& files, const Component& viewer);

}  // namespace qv::ui
