#pragma once
// Resources in the bytes of an executable image: the simulated system reads version
// resources as GetFileVersionInfo does (string tables through pe::StringResource), and
// puts both into the system files it seeds.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_info.h"

namespace qv::platform::sim {

// The fixed file version and the first translation of the image's version resource
// (VS_VERSIONINFO, resource type 16 id 1); false when the bytes are not an image or it
// has no such resource.
bool ParseVersionResource(std::string_view file, FileVersionInfo& info);

// A small PE32 image whose one resource is a version resource with `info`'s file
// version (also as its product version) and, when `info.hasTranslation`, its translation.
std::string ImageWithVersionResource(const FileVersionInfo& info);

// A small PE32 image whose resources are the string table of `strings` (by string id),
// in the language `language`.
std::string ImageWithStringTable(const std::map<uint32_t, std::u16string>& strings, uint16_t language = 0x0409);

// One resource of an image, with an integer type and id.
struct ImageResource {
  uint32_t type = 0;
  uint32_t id = 0;
  uint16_t language = 0;
  std::string data;
};
// A small PE32 image that holds these resources and nothing else.
std::string ImageWithResources(std::vector<ImageResource> resources);

}  // namespace qv::platform::sim
