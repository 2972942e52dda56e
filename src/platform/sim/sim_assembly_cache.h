#pragma once
// The simulated assembly cache: a folder per assembly under <windows>\assembly\GAC, named
// after the file's name without its extension (the sim does not read .NET metadata), with
// the file and a "references.txt" of its install references (scheme, identifier and
// description on a line, separated by tabs).
#include <string>

#include "platform/assembly_cache.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_system.h"

namespace qv::platform::sim {

class SimAssemblyCache : public AssemblyCache {
 public:
  // Without the folder <windows>\Microsoft.NET the system has no cache
  // (kErrorModNotFound).
  SimAssemblyCache(SimFileSystem& files, SimSystem& system) : files_(files), system_(system) {}
  // Refresh keeps a file that is there; force refresh replaces it.
  ErrorCode Install(const std::string& file, const AssemblyReference& reference, bool forceRefresh) override;
  ErrorCode Uninstall(const std::string& name, const AssemblyReference& reference) override;

  std::string FolderOf(const std::string& assemblyName) const;

 private:
  std::string Windows() const;

  SimFileSystem& files_;
  SimSystem& system_;
};

}  // namespace qv::platform::sim
