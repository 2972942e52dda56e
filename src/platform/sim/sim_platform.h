#pragma once
// A simulated Windows machine for tests and the sandbox runner: a file system rooted at a
// host folder, a registry, the operating system of an OS profile, a headless user and a
// plan of faults that every part consults.
//
// On construction the root gets drive C: and the folders of the profile's Windows; the
// registry is loaded from <root>/registry.reg when that file exists (a machine kept from
// an earlier run), else it is filled with the keys of the profile's Windows. The registry
// is written back only when asked (SaveRegistry); files and their attributes, and the
// Installer's products (<root>/installer.txt), live on the host at once.
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sim/fault_plan.h"
#include "platform/sim/os_profiles.h"
#include "platform/sim/sim_assembly_cache.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_games_explorer.h"
#include "platform/sim/sim_imaging.h"
#include "platform/sim/sim_installer.h"
#include "platform/sim/sim_network.h"
#include "platform/sim/sim_odbc_installer.h"
#include "platform/sim/sim_processes.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_restart.h"
#include "platform/sim/sim_service_manager.h"
#include "platform/sim/sim_shell.h"
#include "platform/sim/sim_system.h"
#include "platform/sim/sim_threads.h"
#include "platform/sim/sim_user_interface.h"
#include "platform/sim/sim_web.h"
#include "platform/sim/sim_window_host.h"

namespace qv::platform::sim {

class SimPlatform : public Platform {
 public:
  // Throws std::runtime_error when <root>/registry.reg exists but cannot be read.
  explicit SimPlatform(const std::string& hostRoot, OsProfile profile = profiles::Default());
  ~SimPlatform() override;

  FileSystem& Files() override { return files_; }
  Registry& Reg() override { return registry_; }
  OsInfo& Os() override { return system_; }
  Clock& Time() override { return system_; }
  Locale& Loc() override { return system_; }
  Token& User() override { return system_; }
  Display& Screen() override { return system_; }
  Environment& Env() override { return system_; }
  SelfProcess& Self() override { return system_; }
  UserInterface& Ui() override { return ui_; }
  Threads& Threading() override { return threads_; }
  WindowHost& Windows() override { return windows_; }
  Imaging& Images() override { return images_; }
  Shell& ShellOps() override { return shell_; }
  Installer& Msi() override { return installer_; }
  Processes& Procs() override { return processes_; }
  UrlDownloadService& UrlDownloads() override { return urlDownloads_; }
  HttpClient& Http() override { return http_; }
  Restart& Reboot() override { return restart_; }
  ServiceManager& Services() override { return services_; }
  OdbcInstaller& Odbc() override { return odbc_; }
  AssemblyCache& Gac() override { return gac_; }
  // The in-process archive code on this file system when the library file exists.
  std::unique_ptr<ArchiveComponent> LoadArchiveComponent(const std::string& libraryPath, ErrorCode& error) override;
  // The simulated Games Explorer's library when the file is one.
  std::unique_ptr<GamesExplorerLibrary> LoadGamesExplorerLibrary(const std::string& libraryPath,
                                                                 ErrorCode& error) override;
  std::string ErrorText(ErrorCode code) override;

  SimFileSystem& SimFiles() { return files_; }
  SimRegistry& SimReg() { return registry_; }
  SimSystem& SimSys() { return system_; }
  SimUserInterface& SimUi() { return ui_; }
  SimThreads& SimThreading() { return threads_; }
  SimWindowHost& SimWindows() { return windows_; }
  SimShell& SimShellOps() { return shell_; }
  SimInstaller& SimMsi() { return installer_; }
  SimProcesses& SimProcs() { return processes_; }
  SimWeb& Web() { return web_; }
  SimUrlDownloadService& SimUrlDownloads() { return urlDownloads_; }
  SimRestart& SimReboot() { return restart_; }
  SimServiceManager& SimServices() { return services_; }
  SimAssemblyCache& SimGac() { return gac_; }
  SimGamesExplorer& SimGames() { return games_; }
  FaultPlan& Faults() { return faults_; }

  OsProfile Profile() const { return system_.Profile(); }
  // Another Windows on the same disk and registry: the rules change, the contents stay.
  void SetProfile(OsProfile profile);

  std::string RegistryFile() const;
  bool SaveRegistry(std::string* error = nullptr);

 private:
  FaultPlan faults_;
  SimFileSystem files_;
  SimRegistry registry_;
  SimSystem system_;
  SimUserInterface ui_;
  SimInstaller installer_;
  SimProcesses processes_;
  SimWeb web_;
  SimUrlDownloadService urlDownloads_;
  SimHttpClient http_;
  SimRestart restart_;
  SimWindowHost windows_;
  SimShell shell_;
  SimImaging images_;
  SimServiceManager services_;
  SimOdbcInstaller odbc_;
  SimAssemblyCache gac_;
  SimGamesExplorer games_;
  // Last, so that its threads end before the rest of the machine goes.
  SimThreads threads_;
};

}  // namespace qv::platform::sim
