#pragma once
// The rules by which GetPrivateProfileString finds a value in an INI file: sections in
// brackets, "key=value" lines, names compared without regard to letter case and blanks
// around them, the first section of a name the only one searched, a value in matching
// quotes given without them. A file that starts with a UTF-16 byte order mark is read
// as UTF-16 and given in the machine's ANSI code page.
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/sim_code_page.h"

namespace qv::platform::sim {

// False when the section or the key is not there.
bool FindProfileValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                      const SimCodePage& codePage, std::string& value);

// The text of an ANSI INI file after WritePrivateProfileString: `key` set to `value` in
// the first section of that name (the section is added at the end when missing), or
// the key's line removed when there is no value. Other lines stay as they were.
std::string EditProfileText(std::string_view fileBytes, std::string_view section, std::string_view key,
                            const std::optional<std::string>& value);

}  // namespace qv::platform::sim
