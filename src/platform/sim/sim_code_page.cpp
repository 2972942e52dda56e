#include "platform/sim/sim_code_page.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <stdexcept>

#include "common/codepage1252.h"
#include "common/utf8.h"

namespace qv::platform::sim {
namespace {

// What MultiByteToWideChar gives for a byte pair code page 932 does not define.
constexpr char16_t kUndefinedPair = 0x30FB;

// The host's converter for one code page (glibc's iconv); only used while the tables are
// built.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("the host cannot convert ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The whole input converted, or nothing.
  bool Convert(const void* in, size_t inSize, std::string& out) {
    char buffer[16];
    char* inPtr = static_cast<char*>(const_cast<void*>(in));
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &inPtr, &inSize, &outPtr, &outLeft) == size_t(-1) || inSize != 0) return false;
    out.assign(buffer, sizeof buffer - outLeft);
    return true;
  }

 private:
  iconv_t cd_;
};

// One UTF-16 unit from its little-endian bytes; false for anything else.
bool OneUnit(const std::string& utf16, char16_t& unit) {
  if (utf16.size() != 2) return false;
  unit = char16_t(static_cast<unsigned char>(utf16[0]) | static_cast<unsigned char>(utf16[1]) << 8);
  return true;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

SimCodePage::SimCodePage(uint32_t number) : fromUnit_(0x10000, kNone) {
  for (int i = 0; i < 256; ++i) description_.lead[i] = false;
  switch (number) {
    case 1251: LoadSingleByte("CP1251"); break;
    case 932: Load932(); break;
    default: Load1252(); number = 1252; break;
  }
  description_.number = number;
  if (number != 1252) DeriveCase();
  description_ = text::CodePage::FromTables(number, description_.upper, description_.lower, description_.lead);
}

void SimCodePage::Load1252() {
  for (int b = 0; b < 256; ++b) {
    single_[b] = cp1252::ToUtf16(static_cast<unsigned char>(b));
    fromUnit_[single_[b]] = uint16_t(b);
  }
  cp1252::CaseTables(description_.upper, description_.lower);
}

// A byte the code page leaves undefined stands for the C1 control of its number, as the
// system's tables have it.
void SimCodePage::LoadSingleByte(const char* name) {
  Converter decode("UTF-16LE", name);
  for (int b = 0; b < 256; ++b) {
    const char byte = char(b);
    std::string utf16;
    char16_t unit = char16_t(b);
    if (decode.Convert(&byte, 1, utf16)) OneUnit(utf16, unit);
    single_[b] = unit;
    if (fromUnit_[unit] == kNone) fromUnit_[unit] = uint16_t(b);
  }
}

void SimCodePage::Load932() {
  auto isLead = [](int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
  Converter decode("UTF-16LE", "CP932");
  pairs_.assign(0x10000, 0);
  for (int b = 0; b < 256; ++b) {
    description_.lead[b] = isLead(b);
    if (isLead(b)) continue;
    // The few bytes without a character of their own map into the private use area.
    char16_t unit = b == 0x80 ? 0x80 : b == 0xA0 ? 0xF8F0 : b >= 0xFD ? char16_t(0xF8F1 + (b - 0xFD)) : 0;
    const char byte = char(b);
    std::string utf16;
    if (unit == 0 && decode.Convert(&byte, 1, utf16)) OneUnit(utf16, unit);
    single_[b] = unit;
    if (fromUnit_[unit] == kNone) fromUnit_[unit] = uint16_t(b);
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isLead(lead)) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const char pair[2] = {char(lead), char(trail)};
      std::string utf16;
      char16_t unit = 0;
      if (decode.Convert(pair, 2, utf16) && OneUnit(utf16, unit)) pairs_[lead << 8 | trail] = unit;
    }
  }
  // Where several byte pairs give one character, the system writes the one its own
  // tables name; so does the host's converter.
  Converter encode("CP932", "UTF-16LE");
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (IsSurrogate(c) || fromUnit_[c] != kNone) continue;
    const char unit[2] = {char(c & 0xFF), char(c >> 8)};
    std::string bytes;
    if (!encode.Convert(unit, 2, bytes)) continue;
    if (bytes.size() == 2 && isLead(static_cast<unsigned char>(bytes[0])))
      fromUnit_[c] = uint16_t(static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]));
  }
}

// Simple Unicode case mapping of each single-byte character whose other case the code
// page also has.
void SimCodePage::DeriveCase() {
  locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (!unicode) throw std::runtime_error("the host has no C.UTF-8 locale for letter case");
  for (int b = 0; b < 256; ++b) {
    description_.upper[b] = description_.lower[b] = static_cast<unsigned char>(b);
    if (description_.lead[b]) continue;
    auto map = [&](wint_t other) {
      uint16_t to = other < 0x10000 ? fromUnit_[other] : kNone;
      return to < 0x100 ? static_cast<unsigned char>(to) : static_cast<unsigned char>(b);
    };
    description_.upper[b] = map(towupper_l(single_[b], unicode));
    description_.lower[b] = map(towlower_l(single_[b], unicode));
  }
  freelocale(unicode);
}

std::u16string SimCodePage::ToUtf16(std::string_view ansi) const {
  std::u16string out;
  out.reserve(ansi.size());
  for (size_t i = 0; i < ansi.size(); ++i) {
    const auto b = static_cast<unsigned char>(ansi[i]);
    if (!description_.lead[b]) {
      out.push_back(single_[b]);
    } else if (i + 1 < ansi.size()) {
      const char16_t unit = pairs_[b << 8 | static_cast<unsigned char>(ansi[++i])];
      out.push_back(unit ? unit : kUndefinedPair);
    } else {
      out.push_back(kUndefinedPair);  // a lead byte without its second byte
    }
  }
  return out;
}

std::string SimCodePage::FromUtf16(std::u16string_view text) const {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A character beyond the basic plane is one "?", both halves of its pair.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ++i;
    const uint16_t to = fromUnit_[unit];
    if (to == kNone) {
      out.push_back('?');
    } else if (to >= 0x100) {
      out.push_back(char(to >> 8));
      out.push_back(char(to & 0xFF));
    } else {
      out.push_back(char(to));
    }
  }
  return out;
}

std::string SimCodePage::ToUtf8(std::string_view ansi) const { return utf8::FromUtf16(ToUtf16(ansi)); }

std::string SimCodePage::FromUtf8(std::string_view text) const { return FromUtf16(utf8::ToUtf16(text)); }

const SimCodePage& SimCodePageOf(uint32_t number) {
  static const SimCodePage western(1252);
  switch (number) {
    case 1251: {
      static const SimCodePage cyrillic(1251);
      return cyrillic;
    }
    case 932: {
      static const SimCodePage japanese(932);
      return japanese;
    }
    default: return western;
  }
}

}  // namespace qv::platform::sim
