#pragma once
// Text helpers for the engine's 8-bit texts in the system ANSI code page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::text {

// Letter case and characters follow the process's ANSI code page (common/code_page.h).
// In a double-byte code page only single-byte characters change case, and no search
// matches from the second byte of a character.
unsigned char UpperChar(unsigned char c);
unsigned char LowerChar(unsigned char c);

// Characters of a double-byte code page: a lead byte and the byte after it make one.
bool IsLeadByte(unsigned char c);
// The bytes of the character at `at`: 2 for a lead byte with a byte after it, else 1.
size_t CharLength(std::string_view s, size_t at);
// Whether `at` begins a character (the end of the text counts), not the second byte of one.
bool IsCharStart(std::string_view s, size_t at);
// The single-byte character `c` at or after `from` (taken forward to a character start),
// or npos; the last one, or the last of any character of `set`.
size_t FindChar(std::string_view s, char c, size_t from = 0);
size_t FindLastChar(std::string_view s, char c);
size_t FindCharOf(std::string_view s, std::string_view set, size_t from = 0);
size_t FindLastCharOf(std::string_view s, std::string_view set);
// A text at or after `from`, starting and ending at character bounds; the last such.
size_t Find(std::string_view haystack, std::string_view needle, size_t from = 0);
size_t FindLast(std::string_view haystack, std::string_view needle);

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
bool EndsWithNoCase(std::string_view s, std::string_view suffix);
// Position of the first occurrence at or after `from`, or npos.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);
bool ContainsNoCase(std::string_view haystack, std::string_view needle);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string ReplaceAllNoCase(std::string_view s, std::string_view from, std::string_view to);
// A hash that agrees with EqualsNoCase.
uint64_t HashNoCase(std::string_view s);

std::string_view Trim(std::string_view s);

// Lines of a text; a line ends at CR LF, LF or CR. A last line without an ending counts.
std::vector<std::string> SplitLines(std::string_view s);
std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator = "\r\n");

// Decimal integers with an optional sign and surrounding blanks; false on anything else
// or on overflow.
bool ParseInt64(std::string_view s, int64_t& value);
bool ParseInt32(std::string_view s, int32_t& value);

// The "$NEWLINE$" token and real line breaks: CR LF becomes the token, the token (in any
// letter case) becomes CR LF.
inline constexpr std::string_view kNewlineToken = "$NEWLINE$";
std::string NewlinesToToken(std::string_view s);
std::string TokenToNewlines(std::string_view s);

// UTF-16 little-endian bytes of a UTF-16 text.
std::string Utf16LeBytes(std::u16string_view s);

}  // namespace qv::text
