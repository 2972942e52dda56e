/*
 * Builds the engine's code page from the locale's number, its case tables and its lead-byte table.
 */
#include "platform/locale.h"

namespace qv::platform {

text::CodePage SystemCodePage(Locale& locale) {
  unsigned char upper[256], lower[256];
  bool lead[256];
  locale.AnsiCaseTables(upper, lower);
  locale.AnsiLeadBytes(lead);
  return text::CodePage::FromTables(locale.AnsiCodePage(), upper, lower, lead);
}

}  // namespace qv::platform
