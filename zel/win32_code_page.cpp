/*
 * Builds byte-by-byte case and lead-byte tables for the system ANSI code page by passing each of
 * the 256 byte values to Windows one at a time.
 */
#include "zel/win32_code_page.h"

#include <windows.h>

namespace zel {

void SystemCaseTables(unsigned char upper[256], unsigned char lower[256]) {
  for (int c = 0; c < 256; ++c) {
    char u = char(c), l = char(c);
    CharUpperBuffA(&u, 1);
    CharLowerBuffA(&l, 1);
    upper[c] = static_cast<unsigned char>(u);
    lower[c] = static_cast<unsigned char>(l);
  }
}

void SystemLeadBytes(bool lead[256]) {
  for (int c = 0; c < 256; ++c) lead[c] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(c)) != FALSE;
}

}  // namespace zel
