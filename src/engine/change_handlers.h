#pragma once
// The handlers of the system-changing commands and of the commands of their group that
// act at once.
#include "script/command_context.h"

namespace qv::engine::handlers {

using script::CommandContext;

void WriteRegistry(CommandContext& c);
void CreateFileType(CommandContext& c);
void AdvertisedFileType(CommandContext& c);
void CreateFolder(CommandContext& c);
void CreateShortcut(CommandContext& c);
void AdvertisedShortcut(CommandContext& c);
void CopyMoveLocalFiles(CommandContext& c);
void DeleteFiles(CommandContext& c);
void EditIniFile(CommandContext& c);
void SetEnvironment(CommandContext& c);
void InstallFiles(CommandContext& c);
void InstallAssembly(CommandContext& c);
void InstallService(CommandContext& c);
void ControlService(CommandContext& c);
void CreateOdbcDsn(CommandContext& c);
void InstallOdbcDriver(CommandContext& c);

void IsMsiSetupInstalled(CommandContext& c);
void TransformInstance(CommandContext& c);
void GenerateNativeImages(CommandContext& c);
void RunDotNetInstallerClass(CommandContext& c);
void RegisterAssembly(CommandContext& c);
void EditXmlFile(CommandContext& c);
void TerminateProgram(CommandContext& c);

void ApplyChanges(CommandContext& c);
void ApplyPatch(CommandContext& c);
void RemoveAssemblies(CommandContext& c);
void RebootComputer(CommandContext& c);
void RebootAndResume(CommandContext& c);
void RebootAndLogin(CommandContext& c);

// The keys that start a program after the next logon: once, or every time.
inline constexpr const char* kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";
inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\";
// The value a resume entry has: the eight hex digits after the product code's brace.
std::string ResumeValueName(const std::string& productCode);

}  // namespace qv::engine::handlers
