#pragma once
// The operating-system boundary. Everything outside src/platform talks to the machine
// through these interfaces; win32/ implements them with the real calls, sim/ with a
// simulated Windows that keeps state.
#include <memory>
#include <string>

#include "platform/archive_component.h"
#include "platform/assembly_cache.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/games_explorer.h"
#include "platform/imaging.h"
#include "platform/installer.h"
#include "platform/locale.h"
#include "platform/network.h"
#include "platform/odbc_installer.h"
#include "platform/os_info.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/restart.h"
#include "platform/self_process.h"
#include "platform/service_manager.h"
#include "platform/shell.h"
#include "platform/threads.h"
#include "platform/token.h"
#include "platform/user_interface.h"
#include "platform/window_host.h"

namespace qv::platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual FileSystem& Files() = 0;
  virtual Registry& Reg() = 0;
  // The system itself, by concern.
  virtual OsInfo& Os() = 0;
  virtual Clock& Time() = 0;
  virtual Locale& Loc() = 0;
  virtual Token& User() = 0;
  virtual Display& Screen() = 0;
  virtual Environment& Env() = 0;
  virtual SelfProcess& Self() = 0;
  virtual UserInterface& Ui() = 0;
  virtual Threads& Threading() = 0;
  // Windows and their controls, the taskbar button and the tray icon.
  virtual WindowHost& Windows() = 0;
  // Decoding pictures (bitmaps, icons, PNG, JPEG, GIF).
  virtual Imaging& Images() = 0;
  // Shortcuts, the folder browser, shell verbs and change notices.
  virtual Shell& ShellOps() = 0;
  // The Windows Installer service.
  virtual Installer& Msi() = 0;
  // Programs and processes; web downloads; file operations at restart and the restart.
  virtual Processes& Procs() = 0;
  virtual UrlDownloadService& UrlDownloads() = 0;
  virtual HttpClient& Http() = 0;
  virtual Restart& Reboot() = 0;
  // The service control manager; ODBC data sources; the .NET assembly cache.
  virtual ServiceManager& Services() = 0;
  virtual OdbcInstaller& Odbc() = 0;
  virtual AssemblyCache& Gac() = 0;
  // Loads the archive component library at `libraryPath`; null (with the error) when it
  // is missing or lacks one of the four functions.
  virtual std::unique_ptr<ArchiveComponent> LoadArchiveComponent(const std::string& libraryPath,
                                                                 ErrorCode& error) = 0;
  // Loads the Games Explorer library at `libraryPath`; null (with the error) when it is
  // missing or cannot be loaded.
  virtual std::unique_ptr<GamesExplorerLibrary> LoadGamesExplorerLibrary(const std::string& libraryPath,
                                                                         ErrorCode& error) = 0;
  // The system's text for an error number.
  virtual std::string ErrorText(ErrorCode code) = 0;
};

}  // namespace qv::platform
