/*
 * Builds the simulated machine. The constructor hands each part the shared fault plan, file
 * system, registry and system. It then installs the profile's file-system and registry rules,
 * seeds the folders, and either loads the registry from the host file or seeds it. SetProfile
 * swaps the rules and the profile over the same contents. LoadArchiveComponent consults the fault
 * plan before it looks for the file.
 */
#include "platform/sim/sim_platform.h"

#include <stdexcept>

#include "platform/in_process_archive.h"
#include "platform/sim/base_system.h"
#include "platform/sim/host_files.h"

namespace qv::platform::sim {

// Members are built in the header's order: faults_ first, then files_, registry_ and system_
// before the parts that take them.
SimPlatform::SimPlatform(const std::string& hostRoot, OsProfile profile)
    : files_(hostRoot, &faults_),
      registry_(&faults_),
      system_(profile, files_),
      ui_(&system_.SimTime()),
      installer_(files_.HostRoot() + "/installer.txt"),
      processes_(files_, registry_, system_, &faults_),
      web_(system_.SimTime(), &faults_),
      urlDownloads_(web_, files_, registry_, system_),
      http_(web_),
      restart_(files_, registry_, system_),
      windows_(ui_, system_, system_, files_),
      shell_(files_, ui_, system_),
      services_(registry_, files_),
      odbc_(registry_),
      gac_(files_, system_),
      games_(files_, system_),
      threads_(&ui_) {
  // The engine carries the Games Explorer library as a data resource.
  system_.SetDataResource("GAMEUX", SimGamesExplorer::LibraryImage());
  files_.SetRules(FileSystemRulesOf(profile));
  registry_.SetRules(RegistryRulesOf(profile));
  SeedFolders(files_, profile);
  // A saved registry.reg takes the place of seeding. If reading fails, the throw ends construction
  // and the members already built are destroyed.
  if (host::StatOf(RegistryFile()).exists) {
    std::string error;
    if (!registry_.LoadFrom(RegistryFile(), &error)) throw std::runtime_error("simulated registry: " + error);
  } else {
    SeedRegistry(registry_, profile);
  }
}

SimPlatform::~SimPlatform() = default;

std::unique_ptr<ArchiveComponent> SimPlatform::LoadArchiveComponent(const std::string& libraryPath,
                                                                    ErrorCode& error) {
  // The fault is checked against the full path, so a rule's pattern matches however the caller
  // spelled the path.
  if ((error = faults_.Check(FaultOp::ArchiveLoad, files_.FullPath(libraryPath))) != kSuccess) return nullptr;
  if (!files_.FileExists(libraryPath)) {
    error = kErrorModNotFound;
    return nullptr;
  }
  // The component does not depend on the file's contents; a null result is reported as
  // kErrorProcNotFound.
  auto component = MakeInProcessArchiveComponent(files_, system_);
  error = component ? kSuccess : kErrorProcNotFound;
  return component;
}

std::unique_ptr<GamesExplorerLibrary> SimPlatform::LoadGamesExplorerLibrary(const std::string& libraryPath,
                                                                            ErrorCode& error) {
  return games_.Load(libraryPath, error);
}

std::string SimPlatform::ErrorText(ErrorCode code) { return StandardErrorText(code); }

// The profile is moved only after both rule sets are taken from it; moving it first would leave
// them built from a moved-from value.
void SimPlatform::SetProfile(OsProfile profile) {
  files_.SetRules(FileSystemRulesOf(profile));
  registry_.SetRules(RegistryRulesOf(profile));
  system_.SetProfile(std::move(profile));
  processes_.Reset();
}

std::string SimPlatform::RegistryFile() const { return files_.HostRoot() + "/registry.reg"; }

// The only place the registry reaches the host.
bool SimPlatform::SaveRegistry(std::string* error) { return registry_.SaveTo(RegistryFile(), error); }

}  // namespace qv::platform::sim
