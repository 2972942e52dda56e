/*
 * Turns a colour as a form file writes it into the window host's colour value. A name from the
 * table, matched without regard to letter case, wins first; otherwise the trimmed text is read as
 * a decimal number or as hexadecimal after "$". Numbers whose top byte is FF become system colours
 * by their low byte, two reserved numbers give the default colour, and any other number keeps its
 * low 24 bits.
 */
#include "ui/colours.h"

#include "common/text.h"

namespace qv::ui {
namespace {

struct Named {
  std::string_view name;
  platform::Colour colour;
};

// Sets the host's system bit on an index, which is the low byte of a 0xFF0000nn form number.
constexpr platform::Colour System(uint32_t index) { return platform::kSystemColourBit | index; }

// clSilver and clLtGray share a value, as do clGray and clDkGray; system index 25 has no name
// here.
constexpr Named kNames[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},       {"clGreen", 0x008000},
    {"clOlive", 0x008080},      {"clNavy", 0x800000},         {"clPurple", 0x800080},
    {"clTeal", 0x808000},       {"clGray", 0x808080},         {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},        {"clLime", 0x00FF00},         {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},      {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},      {"clLtGray", 0xC0C0C0},       {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},      {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},    {"clScrollBar", System(0)},   {"clBackground", System(1)},
    {"clActiveCaption", System(2)},  {"clInactiveCaption", System(3)}, {"clMenu", System(4)},
    {"clWindow", System(5)},    {"clWindowFrame", System(6)}, {"clMenuText", System(7)},
    {"clWindowText", System(8)}, {"clCaptionText", System(9)}, {"clActiveBorder", System(10)},
    {"clInactiveBorder", System(11)}, {"clAppWorkSpace", System(12)}, {"clHighlight", System(13)},
    {"clHighlightText", System(14)}, {"clBtnFace", System(15)}, {"clBtnShadow", System(16)},
    {"clGrayText", System(17)}, {"clBtnText", System(18)},    {"clInactiveCaptionText", System(19)},
    {"clBtnHighlight", System(20)}, {"cl3DDkShadow", System(21)}, {"cl3DLight", System(22)},
    {"clInfoText", System(23)}, {"clInfoBk", System(24)},     {"clHotLight", System(26)},
    {"clGradientActiveCaption", System(27)}, {"clGradientInactiveCaption", System(28)},
    {"clMenuHighlight", System(29)}, {"clMenuBar", System(30)},
};

}  // namespace

platform::Colour ColourOf(std::string_view text) {
  // Names are compared with the untrimmed text, and the first match in the table wins.
  for (const auto& n : kNames)
    if (text::EqualsNoCase(n.name, text)) return n.colour;
  int64_t value = 0;
  std::string_view t = text::Trim(text);
  // Decimal with a sign, such as "-16777201".
  bool parsed = text::ParseInt64(t, value);
  // A lone "$" is not a number and ends with the default colour.
  if (!parsed && t.size() > 1 && t[0] == '$') {
    // The hex sum starts from zero whatever the failed decimal parse left in value.
    value = 0;
    parsed = true;
    for (char ch : t.substr(1)) {
      // Digits of either letter case count; any other character fails the whole text.
      int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
      if (digit < 0) {
        parsed = false;
        break;
      }
      // "$FF" gives 15 after the first digit, then 15 * 16 + 15 = 255.
      value = value * 16 + digit;
    }
  }
  if (!parsed) return platform::kDefaultColour;
  // The conversion keeps the low 32 bits, so -16777201 becomes 0xFF00000F, which the next line
  // turns into System(15), clBtnFace in the table.
  const uint32_t v = uint32_t(value);
  // The form library writes a system colour as 0xFF0000nn; clNone and clDefault are none.
  if ((v & 0xFF000000u) == 0xFF000000u) return System(v & 0xFF);
  if (v == 0x1FFFFFFFu || v == 0x20000000u) return platform::kDefaultColour;
  // A top byte other than FF is dropped, so 0x01000005 gives 5.
  return v & 0x00FFFFFFu;
}

}  // namespace qv::ui
