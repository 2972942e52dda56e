#include "ui/pictures.h"

// Until the platform decodes pictures, dialogs show none, and an HTML viewer its text.
namespace qv::ui {

platform::Picture DecodePictureFile(platform::Platform&, const std::string&) { return {}; }
platform::Picture DecodePictureData(platform::Platform&, std::string_view) { return {}; }
std::string HtmlOrText(platform::FileSystem&, const Component& viewer) { return viewer.Text("Text"); }

}  // namespace qv::ui
