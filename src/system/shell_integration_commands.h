#pragma once
// The shell integration commands: "Create Games Explorer" and "Delete Games Explorer"
// add a game to the system's Games Explorer and take it out through the Games Explorer
// library the engine carries ("gameux.dll", written into the support folder the first
// time it is needed, called on its worker TGameUX); "Create Media Center" and "Delete
// Media Center" add a program to the Media Center start menu and take it out through
// the registry. They act at once, set no variables and never stop the script.
#include <cstdint>
#include <string_view>

#include "script/command_context.h"

namespace qv::system {

void CreateGamesExplorerCommand(script::CommandContext& c);
void DeleteGamesExplorerCommand(script::CommandContext& c);
void CreateMediaCenterCommand(script::CommandContext& c);
void DeleteMediaCenterCommand(script::CommandContext& c);

// The status of a Games Explorer call when the library or its function is missing.
inline constexpr uint32_t kGamesExplorerUnavailable = 0x7FFFFFFF;
// The name of the library in the support folder and of the resource it comes from.
inline constexpr std::string_view kGamesExplorerLibraryName = "gameux.dll";
inline constexpr std::string_view kGamesExplorerResource = "GAMEUX";

// The Media Center's keys of an application id, below HKEY_LOCAL_MACHINE.
std::string MediaCenterApplicationKey(std::string_view applicationId);
std::string MediaCenterStartMenuKey(std::string_view applicationId);

}  // namespace qv::system
