#pragma once
// The simulated service control manager. Services live in the registry as Windows keeps
// them (HKLM\SYSTEM\CurrentControlSet\Services\<name>: Type, Start, ErrorControl,
// ImagePath, DisplayName, ObjectName, DependOnService, DependOnGroup), so a test and the
// engine's own registry reads see them; whether one runs is kept in memory. A service
// starts and stops at once, when its program (the quoted path at the start of ImagePath,
// or its first word; environment references are not expanded) is on the disk. Only an
// elevated administrator may change them, as the registry's rules say.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/service_manager.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_registry.h"

namespace qv::platform::sim {

inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

class SimServiceManager : public ServiceManager {
 public:
  SimServiceManager(SimRegistry& registry, SimFileSystem& files) : registry_(registry), files_(files) {}

  ErrorCode Create(const ServiceDefinition& definition) override;
  // A running service is marked and goes when it stops; until then its name cannot be
  // used again (kErrorServiceMarkedForDelete).
  ErrorCode Delete(const std::string& name) override;
  // kErrorServiceDisabled for a disabled service, kErrorServiceAlreadyRunning,
  // kErrorFileNotFound when its program is missing.
  ErrorCode Start(const std::string& name, const std::vector<std::string>& arguments) override;
  // kErrorServiceNotActive when it does not run.
  ErrorCode Stop(const std::string& name) override;
  ErrorCode QueryState(const std::string& name, uint32_t& state) override;

  // The arguments of the service's last start.
  std::vector<std::string> StartArguments(const std::string& name) const;

 private:
  struct Running {
    bool running = false;
    bool markedForDelete = false;
    std::vector<std::string> arguments;
  };
  std::string KeyOf(const std::string& name) const { return std::string(kServicesKey) + "\\" + name; }
  bool Exists(const std::string& name);
  ErrorCode DeleteTree(const std::string& key);
  static std::string Upper(const std::string& name);

  SimRegistry& registry_;
  SimFileSystem& files_;
  mutable std::mutex mutex_;
  std::map<std::string, Running> states_;  // by upper-cased name
};

}  // namespace qv::platform::sim
