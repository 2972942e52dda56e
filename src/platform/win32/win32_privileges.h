#pragma once
// Privileges of the process token.
#include <windows.h>

namespace qv::platform::win32 {

// Enables `name` (SE_..._NAME) in the process token; false when the token lacks it or
// the system has no tokens.
bool EnablePrivilege(const char* name);

}  // namespace qv::platform::win32
