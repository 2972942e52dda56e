#pragma once
// The .NET assembly cache of the real system: fusion.dll of the runtime, found through
// mscoree's LoadLibraryShim and loaded for each call; IAssemblyCache from
// CreateAssemblyCache.
#include "platform/assembly_cache.h"

namespace qv::platform::win32 {

class Win32AssemblyCache final : public AssemblyCache {
 public:
  // kErrorModNotFound without mscoree.dll or fusion.dll, kErrorProcNotFound without
  // CreateAssemblyCache.
  ErrorCode Install(const std::string& file, const AssemblyReference& reference, bool forceRefresh) override;
  // A reference the assembly does not hold gives kErrorNotFound, an assembly the cache
  // does not have kErrorFileNotFound.
  ErrorCode Uninstall(const std::string& name, const AssemblyReference& reference) override;
};

}  // namespace qv::platform::win32
