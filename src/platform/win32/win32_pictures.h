#pragma once
// The engine's decoded pictures as the system's bitmaps, icons and image lists.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/window_host.h"

namespace qv::platform::win32 {

// A 32-bit top-down DIB section of the picture; with premultiplied alpha for AlphaBlend
// and menus, straight for icons and image lists. Null for an empty picture.
HBITMAP BitmapOf(const Picture& picture, bool premultiplied);
// An icon of the picture's size (the caller destroys it); null for an empty picture.
HICON IconOf(const Picture& picture);
// The program's own icon (its first icon resource), else the system's application icon;
// shared, never destroyed.
HICON ProgramIcon(bool small);
// An image list of pictures of the first one's size. With `blankFirst`, image 0 is
// empty: state image lists start at 1. Null when there is no picture.
HIMAGELIST ImageListOf(const std::vector<Picture>& pictures, bool blankFirst);

}  // namespace qv::platform::win32
