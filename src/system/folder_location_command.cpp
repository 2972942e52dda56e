// "Get Folder Location": one of 29 numbered folders of the system or the user.
#include "common/win_path.h"
#include "system/system_info.h"
#include "system/system_settings_commands.h"

namespace qv::system {
namespace {

namespace csidl = platform::csidl;

// Where a row's folder comes from: kShell asks SystemInfo::Folder with one of the row's numbers,
// and each other source has a query of its own.
enum class Source { kShell, kBoot, kCdRom, kSystem, kWindows, kQuickLaunch, kWebRoot };

// A row names the shell folder for the user and the one for all users, or where else
// its folder comes from.
struct FolderRow {
  Source source;
  // The shell folder number for the current user; left at zero in rows whose source is not kShell,
  // where it is never read.
  int user = 0;
  // The shell folder number used when the all-users flag is true; also unread outside kShell rows.
  int allUsers = 0;
};

// A shell row whose two choices differ, as in row 2, where the user gets the personal documents
// folder and all users the common one.
constexpr FolderRow Shell(int user, int allUsers) { return {Source::kShell, user, allUsers}; }
// A shell row with one folder for both choices, so the all-users flag changes nothing, as in row
// 0.
constexpr FolderRow Shell(int both) { return {Source::kShell, both, both}; }

// Indexed by the script's folder number, so a row's position is its number; moving or inserting a
// row changes what every later number returns.
constexpr FolderRow kFolders[] = {
    Shell(csidl::kInternetCache),                              // 0
    Shell(csidl::kCookies),                                    // 1
    Shell(csidl::kPersonal, csidl::kCommonDocuments),          // 2
    Shell(csidl::kFavorites, csidl::kCommonFavorites),         // 3
    Shell(csidl::kMyMusic, csidl::kCommonMusic),               // 4
    Shell(csidl::kMyPictures, csidl::kCommonPictures),         // 5
    Shell(csidl::kMyVideo, csidl::kCommonVideo),               // 6
    Shell(csidl::kNetHood),                                    // 7
    Shell(csidl::kPrintHood),                                  // 8
    {Source::kBoot},                                           // 9
    {Source::kCdRom},                                          // 10
    Shell(csidl::kAdminTools, csidl::kCommonAdminTools),       // 11
    Shell(csidl::kStartMenu, csidl::kCommonStartMenu),         // 12
    Shell(csidl::kStartup, csidl::kCommonStartup),             // 13
    Shell(csidl::kPrograms, csidl::kCommonPrograms),           // 14
    Shell(csidl::kAppData, csidl::kCommonAppData),             // 15
    Shell(csidl::kCdBurnArea),                                 // 16
    Shell(csidl::kDesktop, csidl::kCommonDesktopDirectory),    // 17
    Shell(csidl::kFonts),                                      // 18
    Shell(csidl::kProfile, csidl::kProfiles),                  // 19
    // Program Files and Common Files, both from the registry in the command's view.
    Shell(csidl::kProgramFiles, csidl::kProgramFilesCommon),   // 20
    Shell(csidl::kRecent),                                     // 21
    Shell(csidl::kSendTo),                                     // 22
    {Source::kSystem},                                         // 23
    Shell(csidl::kTemplates),                                  // 24
    {Source::kWindows},                                        // 25
    {Source::kQuickLaunch},                                    // 26
    {Source::kWebRoot},                                        // 27
    Shell(csidl::kLocalAppData),                               // 28
};

// Looks the number up in kFolders and asks SystemInfo for that row's folder; win32Target matters
// only to the system folder, and allUsers only to shell rows.
std::string FolderLocation(SystemInfo& info, bool win32Target, int64_t number, bool allUsers) {
  // Checked before indexing: with 29 rows, both 29 and -1 yield an empty folder instead of a read
  // outside the table.
  if (number < 0 || number >= int64_t(std::size(kFolders))) return {};  // not a folder the authoring tool writes
  const FolderRow& row = kFolders[number];
  switch (row.source) {
    // For row 3, the all-users flag picks the common favorites; without it, the user's own.
    case Source::kShell: return info.Folder(allUsers ? row.allUsers : row.user);
    case Source::kBoot: return info.BootFolder();
    case Source::kCdRom: return info.FirstCdRomDrive();
    case Source::kSystem: return info.SystemFolder(win32Target);
    case Source::kWindows: return info.WindowsFolder();
    case Source::kQuickLaunch: return info.QuickLaunchFolder();
    case Source::kWebRoot: return info.WebRootFolder();
  }
  // Reached only when source holds a value outside the enumerators.
  return {};
}

}  // namespace

// Parameter 1 names the result variable, 2 the folder number and 3 the all-users flag.
void GetFolderLocationCommand(script::CommandContext& c) {
  c.EnsureVariable(c.Param(1));
  std::string folder;
  {
    // The scope ends at the closing brace, so the result is set after it has ended.
    auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionThenView);
    const bool allUsers = script::IsTrue(c.Param(3));
    const int64_t number = script::IntegerOrFail(c, c.Param(2), "folder number");
    SystemInfo info(c.Machine(), c.Run().registryView);
    // Only the exact text "Win32" counts as a 32-bit target for the system folder.
    folder = FolderLocation(info, c.Run().targetPlatform == "Win32", number, allUsers);
  }
  // An empty folder stays empty rather than becoming a lone backslash; any other gets a trailing
  // backslash, so C:\Windows is stored as C:\Windows\.
  c.SetResult(c.Param(1), folder.empty() ? folder : winpath::IncludeTrailingBackslash(folder));
}

}  // namespace qv::system
