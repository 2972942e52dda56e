/*
 * Maps a language identifier to its short date and long time pictures, and expands such pictures
 * against a wall time. It does this in one left-to-right pass, treating each run of one repeated
 * letter as a single field.
 */
#include "platform/sim/locale_formats.h"

namespace qv::platform::sim {
namespace {

std::string Number(int value, size_t width) {
  std::string digits = std::to_string(value);
  // Pads with zeros to the width but never cuts: Number(7, 2) is "07", while Number(2024, 2) stays
  // "2024".
  return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}

}  // namespace

LocaleFormats LocaleFormatsOf(uint16_t language) {
  switch (language) {
    case 0x0809: return {"dd/MM/yyyy", "HH:mm:ss"};        // English (United Kingdom)
    case 0x0407: return {"dd.MM.yyyy", "HH:mm:ss"};        // German (Germany)
    case 0x040C: return {"dd/MM/yyyy", "HH:mm:ss"};        // French (France)
    case 0x0410: return {"dd/MM/yyyy", "HH:mm:ss"};        // Italian (Italy)
    case 0x0C0A: return {"dd/MM/yyyy", "H:mm:ss"};         // Spanish (Spain)
    case 0x0413: return {"d-M-yyyy", "H:mm:ss"};           // Dutch (Netherlands)
    case 0x0419: return {"dd.MM.yyyy", "H:mm:ss"};         // Russian (Russia)
    case 0x0411: return {"yyyy/MM/dd", "H:mm:ss"};         // Japanese (Japan)
    default: return {"M/d/yyyy", "h:mm:ss tt"};           // English (United States)
  }
}

std::string FormatPicture(std::string_view picture, const WallTime& t, const LocaleFormats& formats) {
  std::string out;
  size_t i = 0;
  while (i < picture.size()) {
    char c = picture[i];
    if (c == '\'') {
      // Quoted text; a doubled quote inside or outside stands for one quote.
      size_t j = i + 1;
      // A doubled quote outside quoted text gives one quote.
      if (j < picture.size() && picture[j] == '\'') {
        out += '\'';
        i = j + 1;
        continue;
      }
      while (j < picture.size()) {
        if (picture[j] == '\'') {
          // A doubled quote inside quoted text gives one quote and stays inside.
          if (j + 1 < picture.size() && picture[j + 1] == '\'') {
            out += '\'';
            j += 2;
            continue;
          }
          break;
        }
        out += picture[j++];
      }
      // Steps past the closing quote. An unclosed quote copies the rest, and i then passes the
      // end.
      i = j + 1;
      continue;
    }
    // "dd.MM" splits into the runs dd, ".", MM. Any run of two or more d, M, h, H, m or s pads to
    // two digits.
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case 'd': out += Number(t.day, run >= 2 ? 2 : 1); break;
      case 'M': out += Number(t.month, run >= 2 ? 2 : 1); break;
      case 'y':
        // A run of three or more y gives four digits. For 2007, yy gives 07 and y gives 7.
        out += run >= 3 ? Number(t.year, 4) : run == 2 ? Number(t.year % 100, 2) : std::to_string(t.year % 100);
        break;
      // Hours 0 and 12 show as 12, and 13 shows as 1.
      case 'h': out += Number(t.hour % 12 == 0 ? 12 : t.hour % 12, run >= 2 ? 2 : 1); break;
      case 'H': out += Number(t.hour, run >= 2 ? 2 : 1); break;
      case 'm': out += Number(t.minute, run >= 2 ? 2 : 1); break;
      case 's': out += Number(t.second, run >= 2 ? 2 : 1); break;
      case 't': {
        const std::string& marker = t.hour < 12 ? formats.am : formats.pm;
        // A single t gives the marker's first character, A or P with the default markers.
        out += run >= 2 ? marker : marker.substr(0, 1);
        break;
      }
      // Other characters are copied as the whole run.
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

}  // namespace qv::platform::sim
