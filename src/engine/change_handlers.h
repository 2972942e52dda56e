#pragma once
// The handlers of the system-changing commands and of the commands of their group that
// act at once.
#include "script/command_context.h"

namespace qv::engine::handlers {

using script::CommandContext;

// The system-changing commands, each by the kind of change of its command table entry:
// in Windows Installer mode the line's component is switched on and its values passed as
// Installer properties; in native mode its change record is queued or carried out at
// once. The install commands fetch their web media block first.
void SystemChange(CommandContext& c);
// Create Shortcut and Advertised Shortcut: besides, the Installer's name text, the
// application user model id and the pin record of the shortcut.
void Shortcut(CommandContext& c);
// Advertised by the package alone; its texts are kept in both modes.
void AdvertisedFileType(CommandContext& c);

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
