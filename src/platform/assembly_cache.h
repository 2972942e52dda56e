#pragma once
// The .NET global assembly cache (fusion.dll's IAssemblyCache): assemblies installed
// from their files and removed by name, each counted under an install reference.
#include <string>

#include "platform/errors.h"

namespace qv::platform {

struct AssemblyReference {
  std::string scheme{};  // a GUID in braces: the kind of identifier
  std::string identifier{};
  std::string description{};
};

// The opaque-string scheme: the identifier is any text the installer chooses.
inline constexpr const char* kOpaqueStringScheme = "{2EC93463-B0C3-45E1-8364-327E96AEA856}";

class AssemblyCache {
 public:
  virtual ~AssemblyCache() = default;
  // Installs the assembly of `file` (a manifest-bearing module). Refresh replaces an
  // older file of the same assembly; force refresh replaces it whatever its version.
  // kErrorModNotFound when the system has no assembly cache; a failure of the cache
  // itself gives its HRESULT as the code.
  virtual ErrorCode Install(const std::string& file, const AssemblyReference& reference, bool forceRefresh) = 0;
  // Removes the reference from the assembly named `name` ("Name, Version=..., Culture=...,
  // PublicKeyToken=..." or the bare name); the assembly goes when no reference is left.
  // kErrorFileNotFound when it is not in the cache, kErrorNotFound when the reference is
  // not one of its references.
  virtual ErrorCode Uninstall(const std::string& name, const AssemblyReference& reference) = 0;
};

}  // namespace qv::platform
