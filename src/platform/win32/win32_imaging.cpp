/*
 * Turns picture bytes into 32-bit pixels, or only measures them. It uses the Windows Imaging
 * Component when useWic_ is set and its factory can be created, and OLE's picture loader
 * otherwise. Each public call opens its own COM scope and creates a fresh factory. OpenFrame wraps
 * the bytes in a memory stream, picks the frame to show and hands back the decoder objects. Both
 * decode paths reject sizes that Allowed refuses and assign the Picture only on success.
 */
#include "platform/win32/win32_imaging.h"

#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>
#include <wincodec.h>

#include <vector>

namespace qv::platform::win32 {
namespace {

// Named here rather than taken from windowscodecs: the engine must start on systems
// that do not have the component, so nothing of it is linked.
constexpr CLSID kImagingFactory = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
constexpr IID kImagingFactoryInterface = {0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};
// kBgrx is only compared with a frame's pixel format; kBgra is the format the converter produces
// for every other frame.
constexpr GUID kBgra = {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};
constexpr GUID kBgrx = {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0e}};
constexpr IID kPictureInterface = {0x7bf80980, 0xbf32, 0x101a, {0x8b, 0xbb, 0x00, 0xaa, 0x00, 0x30, 0x0c, 0xab}};

// COM for the calls of one decode, on whatever thread the engine decodes.
class ComScope {
 public:
  // ok_ records whether this call succeeded, so that only a matching CoInitializeEx is undone.
  // S_FALSE, for a thread already in this apartment, counts as success and also needs its
  // CoUninitialize.
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (ok_) CoUninitialize();
  }

 private:
  bool ok_;
};

// Owns one COM reference and releases it on destruction. put and putVoid hand the pointer's
// address to a creating call without releasing the old pointer, so they are used only on an empty
// Ref.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p_) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** put() { return &p_; }
  void** putVoid() { return reinterpret_cast<void**>(&p_); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The product is taken in 64 bits. For example, 70000 x 70000 = 4.9e9 would wrap in a 32-bit UINT.
// A zero side is always refused.
bool Allowed(UINT width, UINT height) {
  return width > 0 && height > 0 && width <= UINT(kMaxPictureSide) && height <= UINT(kMaxPictureSide) &&
         int64_t(width) * height <= kMaxPicturePixels;
}

// The frame the engine shows: the first, or for an icon the largest image (frames of
// the icon decoder follow its directory).
UINT FrameIndex(std::string_view bytes) {
  if (PictureFormatOf(bytes) != PictureFormat::Icon) return 0;
  const auto images = IconImages(bytes);
  const IconImage* best = LargestIconImage(images);
  // An icon with no usable images falls back to frame 0.
  return best ? UINT(best->index) : 0;
}

bool OpenFrame(IWICImagingFactory* factory, std::string_view bytes, Ref<IWICStream>& stream,
               Ref<IWICBitmapDecoder>& decoder, Ref<IWICBitmapFrameDecode>& frame) {
  // The limit keeps the size within the DWORD and LONG casts used here and in DecodeWithOle.
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), DWORD(bytes.size()))))
    return false;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())))
    return false;
  UINT count = 0;
  const UINT index = FrameIndex(bytes);
  // Fails when the chosen icon index is not among the decoder's frames.
  if (FAILED(decoder->GetFrameCount(&count)) || index >= count) return false;
  return SUCCEEDED(decoder->GetFrame(index, frame.put()));
}

bool MakeFactory(Ref<IWICImagingFactory>& factory) {
  return SUCCEEDED(CoCreateInstance(kImagingFactory, nullptr, CLSCTX_INPROC_SERVER, kImagingFactoryInterface,
                                    factory.putVoid()));
}

bool DecodeWithWic(IWICImagingFactory* factory, std::string_view bytes, Picture& picture) {
  // Declared in creation order so they are released in reverse: frame, then decoder, then stream.
  Ref<IWICStream> stream;
  Ref<IWICBitmapDecoder> decoder;
  Ref<IWICBitmapFrameDecode> frame;
  if (!OpenFrame(factory, bytes, stream, decoder, frame)) return false;
  UINT width = 0, height = 0;
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetSize(&width, &height)) || !Allowed(width, height) || FAILED(frame->GetPixelFormat(&format)))
    return false;
  Picture p;
  p.width = int(width), p.height = int(height);
  p.pixels.resize(size_t(width) * height);
  // Four bytes per pixel with no row padding, because the buffer is the pixel vector itself. For
  // example, a 3x2 frame gives a stride of 12 and a size of 24 bytes.
  const UINT stride = width * 4, size = stride * height;
  auto* buffer = reinterpret_cast<BYTE*>(p.pixels.data());  // BGRA in memory: 0xAARRGGBB
  if (IsEqualGUID(format, kBgrx)) {
    // 32-bit bitmaps whose fourth byte the system calls unused: the engine takes it as
    // alpha when any pixel has one other than 0, as its own decoder does.
    if (FAILED(frame->CopyPixels(nullptr, stride, size, buffer))) return false;
    bool alpha = false;
    // If every top byte is zero, every pixel is made opaque; one nonzero top byte keeps all the
    // bytes as read.
    for (uint32_t v : p.pixels) alpha = alpha || (v >> 24) != 0;
    if (!alpha)
      for (auto& v : p.pixels) v |= 0xFF000000u;
  } else {
    Ref<IWICFormatConverter> converter;
    // Every format except the one matched above goes through a converter, with no dithering and no
    // palette.
    if (FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), kBgra, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->CopyPixels(nullptr, stride, size, buffer)))
      return false;
  }
  picture = std::move(p);
  return true;
}

// The pixels of a bitmap handle as a top-down 32-bit picture.
bool PixelsOf(HBITMAP bitmap, int width, int height, std::vector<uint32_t>& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks GetDIBits for rows from top to bottom.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.assign(size_t(width) * height, 0);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // Success only when every row was copied.
  return rows == height;
}

// Systems without the imaging component: OLE's picture loader.
bool DecodeWithOle(std::string_view bytes, Picture& picture) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return false;
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  Ref<IStream> stream;
  // If the stream could not be created, the memory is freed here. Otherwise the stream, created
  // with TRUE, frees it on release.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.put()))) {
    GlobalFree(memory);
    return false;
  }
  Ref<IPicture> ole;
  if (FAILED(OleLoadPicture(stream.get(), LONG(bytes.size()), FALSE, kPictureInterface, ole.putVoid()))) return false;
  SHORT type = 0;
  OLE_HANDLE handle = 0;
  if (FAILED(ole->get_Type(&type)) || FAILED(ole->get_Handle(&handle))) return false;
  Picture p;
  if (type == PICTYPE_BITMAP) {
    BITMAP info{};
    const auto bitmap = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(handle));
    // The size is checked before any pixels are fetched.
    if (!GetObjectA(bitmap, sizeof info, &info) || !Allowed(info.bmWidth, info.bmHeight)) return false;
    p.width = info.bmWidth, p.height = info.bmHeight;
    if (!PixelsOf(bitmap, p.width, p.height, p.pixels)) return false;
    // Bitmaps carry no alpha, so every pixel is made opaque.
    for (auto& v : p.pixels) v |= 0xFF000000u;
  } else if (type == PICTYPE_ICON) {
    ICONINFO icon{};
    if (!GetIconInfo(reinterpret_cast<HICON>(static_cast<uintptr_t>(handle)), &icon)) return false;
    BITMAP info{};
    bool ok = icon.hbmColor && GetObjectA(icon.hbmColor, sizeof info, &info) && Allowed(info.bmWidth, info.bmHeight);
    std::vector<uint32_t> mask;
    if (ok) {
      p.width = info.bmWidth, p.height = info.bmHeight;
      ok = PixelsOf(icon.hbmColor, p.width, p.height, p.pixels) && PixelsOf(icon.hbmMask, p.width, p.height, mask);
    }
    // GetIconInfo hands out bitmaps that the caller must delete, so they are freed before any
    // early return.
    if (icon.hbmColor) DeleteObject(icon.hbmColor);
    if (icon.hbmMask) DeleteObject(icon.hbmMask);
    if (!ok) return false;
    bool alpha = false;
    for (uint32_t v : p.pixels) alpha = alpha || (v >> 24) != 0;
    // Without alpha, the mask decides: a set mask pixel becomes a fully transparent 0, and any
    // other pixel becomes opaque.
    if (!alpha)
      for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = (mask[i] & 0xFFFFFF) ? 0 : p.pixels[i] | 0xFF000000u;
  } else {
    return false;  // metafiles are no pictures of a dialog
  }
  picture = std::move(p);
  return true;
}

}  // namespace

bool Win32Imaging::Decode(std::string_view bytes, Picture& picture) {
  picture = {};
  ComScope com;
  Ref<IWICImagingFactory> factory;
  // Once the factory exists, a failed WIC decode is final; OLE is tried only when WIC is off or
  // the factory cannot be created.
  if (useWic_ && MakeFactory(factory)) return DecodeWithWic(factory.get(), bytes, picture);
  return DecodeWithOle(bytes, picture);
}

bool Win32Imaging::Measure(std::string_view bytes, int& width, int& height) {
  ComScope com;
  Ref<IWICImagingFactory> factory;
  // With WIC, only the frame's size is read and no pixels are decoded; the OLE path has to decode
  // the whole picture to learn its size.
  if (useWic_ && MakeFactory(factory)) {
    Ref<IWICStream> stream;
    Ref<IWICBitmapDecoder> decoder;
    Ref<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (!OpenFrame(factory.get(), bytes, stream, decoder, frame) || FAILED(frame->GetSize(&w, &h)) || !Allowed(w, h))
      return false;
    width = int(w), height = int(h);
    return true;
  }
  Picture picture;
  if (!DecodeWithOle(bytes, picture)) return false;
  // width and height are written only on success; on failure they keep the caller's values.
  width = picture.width, height = picture.height;
  return true;
}

}  // namespace qv::platform::win32
