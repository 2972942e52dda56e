/*
 * Win32Platform holds one concrete object per platform interface as a value member and hands each
 * out by reference through its accessors, so every reference lives exactly as long as the
 * Win32Platform. A single Win32System serves seven interfaces (Os, Time, Loc, User, Screen, Env,
 * Self), so they share its state. Only the two library loaders and ErrorText do work of their own,
 * in the matching .cpp file.
 */
#pragma once
// The real Windows behind the platform interfaces. Made once by the program entry;
// free of system headers, so that the entry code need not include them.
#include "platform/platform.h"
#include "platform/win32/win32_assembly_cache.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_imaging.h"
#include "platform/win32/win32_installer.h"
#include "platform/win32/win32_network.h"
#include "platform/win32/win32_odbc_installer.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_restart.h"
#include "platform/win32/win32_service_manager.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_threads.h"
#include "platform/win32/win32_user_interface.h"
#include "platform/win32/win32_window_host.h"

namespace qv::platform::win32 {

class Win32Platform final : public Platform {
 public:
  // Switches the file functions of the process to the ANSI code page, in which the
  // engine keeps all its paths.
  Win32Platform();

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
  std::unique_ptr<ArchiveComponent> LoadArchiveComponent(const std::string& libraryPath, ErrorCode& error) override;
  std::unique_ptr<GamesExplorerLibrary> LoadGamesExplorerLibrary(const std::string& libraryPath,
                                                                 ErrorCode& error) override;
  std::string ErrorText(ErrorCode code) override;

 private:
  Win32FileSystem files_;
  Win32Registry registry_;
  Win32System system_;
  Win32UserInterface ui_;
  Win32Threads threads_;
  Win32Installer installer_;
  Win32Processes processes_;
  Win32UrlDownloadService urlDownloads_;
  Win32HttpClient http_;
  // Members are constructed in declaration order, so files_ and registry_, declared above, are
  // already built when restart_ is made from them; declaring restart_ before them would pass it
  // objects not yet constructed.
  Win32Restart restart_{files_, registry_};
  Win32WindowHost windows_;
  Win32Shell shell_;
  Win32Imaging images_;
  Win32ServiceManager services_;
  Win32OdbcInstaller odbc_;
  Win32AssemblyCache gac_;
};

}  // namespace qv::platform::win32
