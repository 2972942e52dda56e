#pragma once
// The service control manager as the install engine uses it: a service is created,
// started, stopped and deleted by its name, and its state is read. Every call gives the
// system's error code (kErrorServiceDoesNotExist, kErrorServiceExists,
// kErrorAccessDenied, ...).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace qv::platform {

// The numbers the service manager takes and gives.
namespace service {
// Type.
inline constexpr uint32_t kOwnProcess = 0x10;
inline constexpr uint32_t kShareProcess = 0x20;
inline constexpr uint32_t kInteractive = 0x100;
// Start type.
inline constexpr uint32_t kAutoStart = 2;
inline constexpr uint32_t kDemandStart = 3;
inline constexpr uint32_t kDisabled = 4;
// Error control.
inline constexpr uint32_t kErrorIgnore = 0;
inline constexpr uint32_t kErrorNormal = 1;
inline constexpr uint32_t kErrorSevere = 2;
// Current state.
inline constexpr uint32_t kStopped = 1;
inline constexpr uint32_t kStartPending = 2;
inline constexpr uint32_t kStopPending = 3;
inline constexpr uint32_t kRunning = 4;
}  // namespace service

struct ServiceDefinition {
  std::string name{};
  std::string displayName{};
  uint32_t type = service::kOwnProcess;
  uint32_t startType = service::kDemandStart;
  uint32_t errorControl = service::kErrorNormal;
  std::string binaryPath{};  // the command line, the program in quotes
  // The system's list: names separated by NUL, load-order groups with "+" in front,
  // ending in two NULs; empty for none.
  std::string dependencies{};
  std::string account{};  // empty: LocalSystem
  std::string password{};
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  virtual ErrorCode Create(const ServiceDefinition& definition) = 0;
  // Marks the service for deletion; a running one goes when it stops.
  virtual ErrorCode Delete(const std::string& name) = 0;
  virtual ErrorCode Start(const std::string& name, const std::vector<std::string>& arguments) = 0;
  // Sends the stop request and returns; the service may still be stopping.
  virtual ErrorCode Stop(const std::string& name) = 0;
  // The current state (service::kStopped, ...).
  virtual ErrorCode QueryState(const std::string& name, uint32_t& state) = 0;
};

}  // namespace qv::platform
