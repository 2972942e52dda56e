#pragma once
// The two pictures of the feature tree and of its popup menu: a feature that will be
// installed on the local hard drive (a drive), and one that will not (a red cross).
#include "platform/window_host.h"

namespace qv::ui {

platform::Picture FeaturePicture(bool installed);

}  // namespace qv::ui
