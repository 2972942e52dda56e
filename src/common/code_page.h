#pragma once
// The ANSI code page the engine's 8-bit texts are in. It decides the letter case of the
// single-byte characters and, in the double-byte code pages of East Asian systems (932,
// 936, 949, 950), which bytes begin a character of two bytes. The second byte of such a
// character may be any byte from 0x40 up, a backslash or an ASCII letter included, so
// searches and path rules must step over it.
//
// The code page is process-wide, as the system's own is: start-up installs the system's
// once; until then it is 1252.
#include <cstdint>

namespace qv::text {

struct CodePage {
  uint32_t number = 1252;
  // Upper and lower case of each single-byte character; a lead byte maps to itself.
  unsigned char upper[256];
  unsigned char lower[256];
  // The lead bytes of a double-byte code page; none in a single-byte one.
  bool lead[256];
  bool doubleByte = false;

  // Western Windows.
  static CodePage Windows1252();
  // A code page from its tables; lead bytes are left without case, and a case mapping
  // that would turn a single-byte character into a lead byte is dropped.
  static CodePage FromTables(uint32_t number, const unsigned char upper[256], const unsigned char lower[256],
                             const bool lead[256]);
};

namespace detail {
extern CodePage gAnsiCodePage;
}

inline const CodePage& AnsiCodePage() { return detail::gAnsiCodePage; }
void InstallAnsiCodePage(const CodePage& page);

// Another code page for the lifetime of the scope (tests of other systems), then the one
// before it again.
class ScopedAnsiCodePage {
 public:
  explicit ScopedAnsiCodePage(const CodePage& page);
  ~ScopedAnsiCodePage();
  ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
  ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;

 private:
  CodePage saved_;
};

}  // namespace qv::text
