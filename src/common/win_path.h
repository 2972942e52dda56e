#pragma once
// Windows path rules on plain texts (no system calls): backslash and colon delimit,
// the extension starts at the last dot of the file name. Paths are ANSI texts in the
// process's code page: in a double-byte code page the second byte of a character
// ("表" is 0x95 0x5C in code page 932) is not a backslash.
#include <string>
#include <string_view>
#include <vector>

namespace qv::winpath {

// Whether the byte at `index` is a backslash or a colon of its own, not the second byte
// of a double-byte character.
bool IsDelimiter(std::string_view path, size_t index);
bool EndsWithBackslash(std::string_view path);
std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);
// Position of the last delimiter, or npos.
size_t LastDelimiter(std::string_view path);
// Folder part including its trailing backslash (or colon); empty when there is none.
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileName(std::string_view path);
// Extension with its dot, or empty.
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view extension);
// File name without folder and extension.
std::string BaseName(std::string_view path);
std::string Combine(std::string_view folder, std::string_view name);
// "C:\..." or "\\server\..." (a path that does not depend on a current folder).
bool IsAbsolute(std::string_view path);
// Components between separators ("\" or "/"), empty ones dropped.
std::vector<std::string> Components(std::string_view path);

}  // namespace qv::winpath
