#pragma once
// Who the process runs as, and with which rights.
#include <cstdint>
#include <string>

namespace qv::platform {

// The relative identifiers of the built-in groups (S-1-5-32-R).
namespace builtin_group {
inline constexpr uint32_t kAdministrators = 544;
inline constexpr uint32_t kUsers = 545;
inline constexpr uint32_t kGuests = 546;
inline constexpr uint32_t kPowerUsers = 547;
}  // namespace builtin_group

// The account the process runs as; both empty when it cannot be looked up.
struct AccountName {
  std::string user;
  std::string domain;  // empty on Windows 9x
};

class Token {
 public:
  virtual ~Token() = default;
  // A member of Administrators with the rights in force: from Vista on only when the
  // process runs elevated (the filtered token of an administrator does not count);
  // always on Windows 9x, which has no accounts.
  virtual bool RunsAsAdministrator() = 0;
  // The token of the thread (when it impersonates) or else of the process lists the
  // built-in group S-1-5-32-`rid`, whatever the group's attributes: a group kept only
  // for deny checks counts. False when the token cannot be read (always on Windows 9x).
  virtual bool HasBuiltinGroup(uint32_t rid) = 0;
  // The process token's elevation flag; false when the query fails (before Vista).
  virtual bool Elevated() = 0;
  // The user of the process token and its domain (Windows 9x: the logon name, no domain).
  virtual AccountName CurrentAccount() = 0;
};

}  // namespace qv::platform
