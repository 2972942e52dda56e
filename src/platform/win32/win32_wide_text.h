#pragma once
// The engine's ANSI texts and the UTF-16 of the system's wide calls (COM, the taskbar).
#include <windows.h>

#include <string>
#include <string_view>

namespace qv::platform::win32 {

inline std::wstring WideOf(std::string_view text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), n);
  return wide;
}

inline std::string AnsiOf(std::wstring_view text) {
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), ansi.data(), n, nullptr, nullptr);
  return ansi;
}

}  // namespace qv::platform::win32
