/*
 * Holds the process-wide ANSI code page that AnsiCodePage() reads, builds the Windows 1252 case
 * tables at compile time and builds other code pages from given tables. InstallAnsiCodePage
 * overwrites the global. ScopedAnsiCodePage saves the current page before installing its own and
 * writes the saved one back when it ends, so nested scopes restore correctly only if they end in
 * reverse order.
 */
#include "common/code_page.h"

namespace qv::text {
namespace {

// Built at compile time, so that the process starts with it before any constructor runs.
constexpr CodePage MakeWindows1252() {
  CodePage p{};
  p.number = 1252;
  // Every byte starts as its own upper and lower case and none is a lead byte; the pairs below
  // overwrite only the bytes that have another case.
  for (int i = 0; i < 256; ++i) {
    p.upper[i] = p.lower[i] = static_cast<unsigned char>(i);
    p.lead[i] = false;
  }
  auto pair = [&p](int lower, int upper) {
    p.upper[lower] = static_cast<unsigned char>(upper);
    p.lower[upper] = static_cast<unsigned char>(lower);
  };
  // For example 'a' (0x61) pairs with 0x41, so upper[0x61] is 0x41 and lower[0x41] is 0x61.
  for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
  // Latin-1 letters, except the division and multiplication signs.
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) pair(c, c - 32);
  // Pairs outside the two ranges, whose cases are not 32 apart.
  pair(0x9A, 0x8A);
  pair(0x9C, 0x8C);
  pair(0x9E, 0x8E);
  pair(0xFF, 0x9F);
  p.doubleByte = false;
  return p;
}

}  // namespace

namespace detail {
// constinit makes the build fail unless this initializer is evaluated at compile time.
constinit CodePage gAnsiCodePage = MakeWindows1252();
}

CodePage CodePage::Windows1252() { return MakeWindows1252(); }

CodePage CodePage::FromTables(uint32_t number, const unsigned char upper[256], const unsigned char lower[256],
                              const bool lead[256]) {
  CodePage p;
  p.number = number;
  p.doubleByte = false;
  for (int i = 0; i < 256; ++i) {
    p.lead[i] = lead[i];
    p.doubleByte = p.doubleByte || lead[i];
  }
  // A second pass is needed because upper[i] may name a byte whose lead flag the first pass sets
  // later; for example, if upper[0x61] were a lead byte, 0x61 would keep itself as its upper case.
  for (int i = 0; i < 256; ++i) {
    const auto self = static_cast<unsigned char>(i);
    p.upper[i] = lead[i] || lead[upper[i]] ? self : upper[i];
    p.lower[i] = lead[i] || lead[lower[i]] ? self : lower[i];
  }
  return p;
}

void InstallAnsiCodePage(const CodePage& page) { detail::gAnsiCodePage = page; }

// saved_ is copied before the install overwrites the global.
ScopedAnsiCodePage::ScopedAnsiCodePage(const CodePage& page) : saved_(AnsiCodePage()) { InstallAnsiCodePage(page); }

ScopedAnsiCodePage::~ScopedAnsiCodePage() { InstallAnsiCodePage(saved_); }

}  // namespace qv::text
