/*
 * Turns the engine's Picture (width, height and 0xAARRGGBB pixels, rows from the top) into GDI
 * objects. BitmapOf is the base: IconOf and ImageListOf each build straight-alpha DIB sections
 * through it, hand them to the system and delete their own bitmaps afterwards. ProgramIcon instead
 * loads the executable's first icon group, falling back to the stock application icon.
 */
#include "platform/win32/win32_pictures.h"

namespace qv::platform::win32 {

HBITMAP BitmapOf(const Picture& picture, bool premultiplied) {
  if (picture.Empty()) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down, like the picture
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* out = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    uint32_t p = picture.pixels[i];
    if (premultiplied) {
      uint32_t a = p >> 24;
      // Each channel is scaled by alpha/255 with integer division: 0x80FF4020 (a=128) gives
      // r=255*128/255=128, g=64*128/255=32, b=32*128/255=16, so 0x80802010.
      uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
      p = (a << 24) | (r << 16) | (g << 8) | b;
    }
    out[i] = p;  // a DIB's 32-bit pixel is BGRA in memory: 0xAARRGGBB as a number
  }
  // The pixels were written straight into section memory, so batched GDI work is flushed before
  // the handle is used elsewhere.
  GdiFlush();
  return bitmap;
}

HICON IconOf(const Picture& picture) {
  HBITMAP colour = BitmapOf(picture, false);
  if (!colour) return nullptr;
  // The alpha of the colour bitmap decides; the mask only matters to old systems.
  HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not the icon was
  // made.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

namespace {

// Returning FALSE stops the enumeration at the first icon group; its name may be an integer ID
// made with MAKEINTRESOURCE, which LoadImageA accepts as well.
BOOL CALLBACK FirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  *reinterpret_cast<LPSTR*>(found) = name;
  return FALSE;
}

}  // namespace

HICON ProgramIcon(bool small) {
  HMODULE self = GetModuleHandleA(nullptr);
  LPSTR name = nullptr;
  EnumResourceNamesA(self, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, FirstName, reinterpret_cast<LONG_PTR>(&name));
  int size = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  // LR_SHARED lets the system keep one copy per resource, which is why the returned icon is not
  // destroyed by callers.
  HICON icon = name ? static_cast<HICON>(LoadImageA(self, name, IMAGE_ICON, size, size, LR_SHARED)) : nullptr;
  return icon ? icon : LoadIconA(nullptr, MAKEINTRESOURCEA(32512) /* IDI_APPLICATION */);
}

HIMAGELIST ImageListOf(const std::vector<Picture>& pictures, bool blankFirst) {
  if (pictures.empty() || pictures[0].Empty()) return nullptr;
  const int width = pictures[0].width, height = pictures[0].height;
  // Initial room for every picture plus the optional blank image; a grow step of 0 adds nothing
  // beyond that.
  HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32, int(pictures.size()) + 1, 0);
  if (!list) return nullptr;
  auto add = [&](const Picture& p) {
    HBITMAP bitmap = BitmapOf(p, false);
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
  };
  if (blankFirst) add(Picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0)});
  for (const auto& p : pictures) {
    // With blankFirst, pictures[i] ends up at index i + 1, otherwise at i, since every entry adds
    // exactly one image.
    if (p.width == width && p.height == height) add(p);
    else add(Picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0)});  // keeps the indexes
  }
  return list;
}

}  // namespace qv::platform::win32
