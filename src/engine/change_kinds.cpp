#include "engine/change_kinds.h"

#include "common/comma_text.h"
#include "common/text.h"
#include "common/win_path.h"
#include "engine/change_actions.h"
#include "engine/file_enumeration.h"
#include "engine/payload_actions.h"
#include "engine/reverse_actions.h"

namespace qv::engine {

using script::CommandContext;

const std::string& Field(const Fields& record, size_t i) {
  static const std::string kEmpty;
  return i < record.size() ? record[i] : kEmpty;
}

std::string LocalizedText(CommandContext& c, int k, int slot, bool asPath) {
  const std::string text = slot ? c.Localized(k, slot) : c.Param(k);
  return asPath ? script::NormalizeText(c.Store(), text) : c.Store().ExpandVariables(text);
}

std::string BeforeBar(const std::string& text) { return text.substr(0, text::FindChar(text, '|')); }

std::string AfterBar(const std::string& text) {
  const size_t bar = text::FindChar(text, '|');
  return bar == std::string::npos ? std::string() : text.substr(bar + 1);
}

namespace {

std::string Header(CommandContext& c) { return c.CurrentScript().GetHeaderId(c.Line(), true); }

// ODBC attributes are written with "[NAME]" for a variable reference.
std::string Attributes(CommandContext& c, int k) {
  std::string attributes = c.Param(k);
  for (char& ch : attributes)
    if (ch == '[' || ch == ']') ch = '$';
  return c.Store().ExpandVariables(attributes);
}

// The record builders, one per kind; the rows below say what each field holds.

Fields WriteRegistryRecord(CommandContext& c) {
  // "4": per machine or per user, as ALLUSERS says.
  const std::string written = c.Param(2);
  const std::string root = written != "4"                              ? written
                           : script::IsTrue(c.Store().Get("ALLUSERS")) ? std::string("2")
                                                                       : std::string("1");
  const std::string type = script::IsTrue(c.Param(6)) ? "STRING" : script::IsTrue(c.Param(7)) ? "INTEGER" : c.Param(7);
  return {c.Param(1) == "10" ? "TRUE" : "FALSE", root, c.Expanded(3), c.Expanded(4), c.Expanded(5), type};
}

Fields CreateFileTypeRecord(CommandContext& c) {
  return {LocalizedText(c, 1, 1, true),
          c.Normalized(2),
          LocalizedText(c, 3, 2, true),
          c.Normalized(4),
          c.Normalized(5),
          c.Param(6),
          c.Param(7)};
}

Fields CreateFolderRecord(CommandContext& c) { return {c.Normalized(1)}; }

Fields ShortcutRecord(CommandContext& c) {
  return {LocalizedText(c, 2, 1, false),
          LocalizedText(c, 4, 2, false),
          c.Normalized(3),
          c.Normalized(1),
          c.Normalized(5),
          c.Normalized(6),
          c.Normalized(7),
          BeforeBar(c.Param(8)),
          BeforeBar(c.Param(9))};
}

Fields CopyMoveLocalFilesRecord(CommandContext& c) {
  std::string recurse = AfterBar(c.Param(6));
  if (recurse.empty()) recurse = "FALSE";
  return {c.Normalized(1), c.Expanded(2), c.Normalized(3), c.Param(5), recurse, c.Normalized(4)};
}

// The matching files as they are when the change is queued.
uint64_t CopyMoveLocalFilesWeight(platform::FileSystem& files, const Fields& f) {
  return EnumeratedSize(files, f[0], f[1], script::IsTrue(f[4]));
}

Fields DeleteFilesRecord(CommandContext& c) { return {c.Normalized(1), c.Expanded(2)}; }

Fields EditIniFileRecord(CommandContext& c) {
  return {winpath::IncludeTrailingBackslash(c.Normalized(1)) + c.Expanded(2), c.Expanded(4), c.Expanded(5),
          c.Expanded(6), c.Expanded(3)};
}

Fields SetEnvironmentRecord(CommandContext& c) {
  return {c.Expanded(1), c.Expanded(2), c.Param(3), c.Param(4), c.Param(5), c.Param(6)};
}

Fields InstallFilesRecord(CommandContext& c) {
  return {Header(c),  c.Normalized(3), c.Param(4),  c.Param(5),  c.Param(6),
          c.Param(7), c.Param(9),      c.Param(10), c.Param(11), c.Param(12)};
}

Fields InstallAssemblyRecord(CommandContext& c) { return {Header(c), c.Normalized(3), c.Param(2)}; }

Fields InstallServiceRecord(CommandContext& c) {
  return {Header(c),
          LocalizedText(c, 4, 1, false),
          LocalizedText(c, 5, 2, false),
          LocalizedText(c, 6, 3, false),
          LocalizedText(c, 9, 4, false),
          text::ReplaceAll(LocalizedText(c, 10, 5, false), "~", "$NULL$"),
          c.Normalized(2),
          c.Param(7),
          c.Param(8),
          c.Param(11),
          c.Param(12),
          c.Expanded(13),
          c.Expanded(14),
          c.Expanded(15)};
}

Fields ControlServiceRecord(CommandContext& c) {
  return {LocalizedText(c, 1, 1, false), c.Normalized(2), c.Param(3), c.Param(4)};
}

Fields CreateOdbcDsnRecord(CommandContext& c) { return {c.Expanded(1), c.Expanded(2), c.Param(3), Attributes(c, 4)}; }

Fields InstallOdbcDriverRecord(CommandContext& c) {
  return {Header(c), c.Expanded(1), c.Normalized(4), Attributes(c, 6)};
}

}  // namespace

// Each row: the command's parameters (p1, p2, ...), then
//   Installer: P_k = the parameter property k carries; tables: what the package holds
//   record:    field n = what it holds (as path: NormalizeText; expanded: ExpandVariables;
//              localized: through the line's translation slot first; raw: as written)
//   weight:    the spool weight
//   undone by: the entries the action logs
namespace change {

// p1 log option, p2 root, p3 key, p4 value name, p5 data, p6 string flag, p7 type
//   Installer: P_1 = p3, P_2 = p4, P_3 = p5, each only when written with a "$"; Registry
//   record:    0 "TRUE" (nothing logged) when p1 is "10"; 1 root code: p2, and for "4"
//              "2" with ALLUSERS true else "1"; 2 key, 3 value name, 4 data: p3..p5
//              expanded; 5 type: "STRING" when p6 is true, "INTEGER" when p7 is true,
//              else p7 raw (EXPANDSTRING, APPEND, PREPEND, BINARY)
//   weight 512; undone by Delete Registry (the value and the keys it made)
const ChangeKind kWriteRegistry{
    .name = "Write Registry",
    .properties = {{3}, {4}, {5}},
    .onlyReferences = true,
    .installerTables = {"Registry"},
    .fields = WriteRegistryRecord,
    .weight = 512,
    .action = WriteRegistryAction,
    .undoneBy = {&reverse::kDeleteRegistry},
};

// p1 type name, p2 application, p3 description, p4 icon file, p5 icon index,
// p6 extensions, p7 verbs
//   Installer: P_1 = p1 (localized), P_2 = p2, P_3 = p3 (localized), P_4 = p4, P_5 = p5;
//              ProgId, Extension, Verb, Registry
//   record:    0 type name, 1 application, 2 description, 3 icon file, 4 icon index (as
//              paths; 0 and 2 localized); 5 extensions: comma text, raw; 6 verbs: comma
//              text of comma texts (verb, arguments, DDE message, application, topic), raw
//   weight 5120; undone by Delete Registry (each key written as the engine's own write)
const ChangeKind kCreateFileType{
    .name = "Create File Type",
    .properties = {{1, 1}, {2}, {3, 2}, {4}, {5}},
    .installerTables = {"ProgId", "Extension", "Verb", "Registry"},
    .fields = CreateFileTypeRecord,
    .weight = 5120,
    .action = CreateFileTypeAction,
    .undoneBy = {&reverse::kDeleteRegistry},
};

// The parameters of Create File Type; advertised by the package alone. Its texts are kept
// in both modes (for the package's language) and its component switched on.
const ChangeKind kAdvertisedFileType{
    .name = "Advertised File Type",
    .installerTables = {"ProgId", "Extension", "Verb"},
};

// p1 folder
//   Installer: P_1 = p1; CreateFolder
//   record:    0 folder (as path)
//   weight 1024; undone by Delete Folder (the levels it made)
const ChangeKind kCreateFolder{
    .name = "Create Folder",
    .properties = {{1}},
    .installerTables = {"CreateFolder"},
    .fields = CreateFolderRecord,
    .weight = 1024,
    .action = CreateFolderAction,
    .undoneBy = {&reverse::kDeleteFolder},
};

// p1 target, p2 name, p3 folder, p4 description, p5 arguments, p6 working folder,
// p7 icon file, p8 icon index "|" application user model id, p9 show "|" pin flags
//   Installer: P_1 = p3, P_2 = p1, P_3 = p5, P_4 = p6; Shortcut; and the Installer's
//              short|long name text kept for the package's language
//   record:    0 name, 1 description (localized, expanded); 2 folder, 3 target,
//              4 arguments, 5 working folder, 6 icon file (as paths); 7 icon index and
//              8 show command: p8 and p9 up to their "|", raw
//   weight 10240; undone by Delete File (the .lnk) and Delete Folder
// Advertised Shortcut is the same row; the package advertises it.
static ChangeKind ShortcutKind(std::string_view name) {
  return {
      .name = name,
      .properties = {{3}, {1}, {5}, {6}},
      .installerTables = {"Shortcut"},
      .fields = ShortcutRecord,
      .weight = 10240,
      .action = CreateShortcutAction,
      .undoneBy = {&reverse::kDeleteFile, &reverse::kDeleteFolder},
  };
}
const ChangeKind kCreateShortcut = ShortcutKind("Create Shortcut");
const ChangeKind kAdvertisedShortcut = ShortcutKind("Advertised Shortcut");

// p1 source folder, p2 mask, p3 target folder, p4 new name, p5 copy flag,
// p6 "|" recurse flag
//   Installer: P_1 = p1, P_2 = p3; MoveFile
//   record:    0 source folder (as path), 1 mask (expanded), 2 target folder (as path),
//              3 copy flag (raw; false moves), 4 recurse flag: p6 after its "|", "FALSE"
//              when empty, 5 new name (as path; dropped when it or the mask has a wildcard)
//   weight: the size of the matching files when queued; undone by Delete File (a copy),
//   Move File Back (a move) and Delete Folder
const ChangeKind kCopyMoveLocalFiles{
    .name = "Copy/Move Local Files",
    .properties = {{1}, {3}},
    .installerTables = {"MoveFile"},
    .fields = CopyMoveLocalFilesRecord,
    .weigh = CopyMoveLocalFilesWeight,
    .action = CopyMoveLocalFilesAction,
    .undoneBy = {&reverse::kDeleteFile, &reverse::kMoveFileBack, &reverse::kDeleteFolder},
};

// p1 folder, p2 mask, p3 and p4 delete modes
//   Installer: P_1 = p1; RemoveFile
//   record:    0 folder (as path), 1 mask (expanded)
//   weight 102400; nothing to undo: a deleted file is gone
const ChangeKind kDeleteFiles{
    .name = "Delete Files",
    .properties = {{1}},
    .installerTables = {"RemoveFile"},
    .fields = DeleteFilesRecord,
    .weight = 102400,
    .action = DeleteFilesAction,
};

// p1 folder, p2 file name, p3 operation, p4 section, p5 key, p6 value
//   Installer: P_1 = p1, P_2 = p4, P_3 = p5, P_4 = p6; IniFile
//   record:    0 file: p1 as path with a backslash, then p2 expanded; 1 section, 2 key,
//              3 value, 4 operation (expanded): 0 write, 1 write when missing, 2 remove,
//              3 add to the front of a list, 4 remove from a list
//   weight 10240; undone by Remove INI Entry and Delete File (an INI file it made)
const ChangeKind kEditIniFile{
    .name = "Edit INI File",
    .properties = {{1}, {4}, {5}, {6}},
    .installerTables = {"IniFile"},
    .fields = EditIniFileRecord,
    .weight = 10240,
    .action = EditIniFileAction,
    .undoneBy = {&reverse::kRemoveIniEntry, &reverse::kDeleteFile},
};

// p1 name, p2 value, p3 operation, p4 position, p5 log flag, p6 system flag
//   Installer: P_1 = p2; Environment
//   record:    0 name, 1 value (expanded); 2 operation (1 only when missing, 2 delete),
//              3 position (0 before, 2 replace, else after), 4 log flag, 5 system flag (raw)
//   weight 1024; undone by Delete Environment
const ChangeKind kSetEnvironment{
    .name = "Set Environment",
    .properties = {{2}},
    .installerTables = {"Environment"},
    .fields = SetEnvironmentRecord,
    .weight = 1024,
    .action = SetEnvironmentAction,
    .undoneBy = {&reverse::kDeleteEnvironment},
};

// p3 target folder, p4 read-only, p5 hidden, p6 system, p7 stop on failure,
// p9 self-register, p10 shared, p11 permanent, p12 skip existing (p1, p2, p8 unused)
//   Installer: P_1 = p3; Directory, Component, File, SelfReg
//   record:    0 header id (its file group), 1 target folder (as path), 2..9 = p4, p5,
//              p6, p7, p9, p10, p11, p12 raw
//   weight: none when queued (the copied bytes count while it runs); undone by Delete
//   File, Delete Folder, Unregister File, Unshare File, Unshare Self Registering File
const ChangeKind kInstallFiles{
    .name = "Install Files",
    .properties = {{3}},
    .installerTables = {"Directory", "Component", "File", "SelfReg"},
    .fields = InstallFilesRecord,
    .action = InstallFilesAction,
    .undoneBy = {&reverse::kDeleteFile, &reverse::kDeleteFolder, &reverse::kUnregisterFile, &reverse::kUnshareFile,
                 &reverse::kUnshareSelfRegisteringFile},
    .install = true,
};

// p2 into the assembly cache, p3 target folder
//   Installer: P_1 = p3; MsiAssembly, MsiAssemblyName, File
//   record:    0 header id, 1 target folder (as path), 2 = p2 raw
//   weight: none when queued; undone by Remove Assembly, Delete File, Delete Folder
const ChangeKind kInstallAssembly{
    .name = "Install Assembly",
    .properties = {{3}},
    .installerTables = {"MsiAssembly", "MsiAssemblyName", "File"},
    .fields = InstallAssemblyRecord,
    .action = InstallAssemblyAction,
    .undoneBy = {&reverse::kRemoveAssembly, &reverse::kDeleteFile, &reverse::kDeleteFolder},
    .install = true,
};

// p2 target folder, p4 name, p5 display name, p6 description, p7 process type,
// p8 interactive, p9 reserved, p10 dependencies, p11 start, p12 error control,
// p13 account, p14 password, p15 arguments (p1, p3 unused)
//   Installer: P_1 = p2, P_2 = p4, P_3 = p5, P_4 = p9, P_5 = p10 ("~" as "$NULL$"),
//              P_6 = p13, P_7 = p14, P_8 = p15, P_9 = p6 (p4, p5, p6, p9, p10
//              localized); ServiceInstall, File
//   record:    0 header id; 1 name, 2 display name, 3 description, 4 = p9,
//              5 dependencies with "~" as "$NULL$" (localized, expanded); 6 target
//              folder (as path); 7 = p7, 8 = p8, 9 = p11, 10 = p12 raw; 11 account,
//              12 password, 13 arguments (expanded)
//   weight: none when queued; undone by Delete Service, Delete Registry (its
//   description), Delete File, Delete Folder
const ChangeKind kInstallService{
    .name = "Install Service",
    .properties = {{2}, {4, 1}, {5, 2}, {9, 4}, {10, 5, true}, {13}, {14}, {15}, {6, 3}},
    .installerTables = {"ServiceInstall", "File"},
    .fields = InstallServiceRecord,
    .action = InstallServiceAction,
    .undoneBy = {&reverse::kDeleteService, &reverse::kDeleteRegistry, &reverse::kDeleteFile, &reverse::kDeleteFolder},
    .install = true,
};

// p1 service, p2 arguments, p3 operation, p4 wait flag
//   Installer: P_1 = p1 (localized), P_2 = p2; ServiceControl
//   record:    0 service (localized, expanded), 1 arguments (as path), 2 operation
//              (0 start, 1 stop, 2 stop and delete; raw), 3 wait flag (raw)
//   weight 2097152; nothing to undo
const ChangeKind kControlService{
    .name = "Control Service",
    .properties = {{1, 1}, {2}},
    .installerTables = {"ServiceControl"},
    .fields = ControlServiceRecord,
    .weight = 2097152,
    .action = ControlServiceAction,
};

// p1 name, p2 driver, p3 system flag, p4 attributes ("[NAME]" for a variable)
//   Installer: no properties, only the switch; ODBCDataSource
//   record:    0 name, 1 driver (expanded), 2 system flag (raw), 3 attributes (brackets
//              as "$", expanded; one "NAME=value" a line)
//   weight 5120; undone by Remove ODBC DSN
const ChangeKind kCreateOdbcDsn{
    .name = "Create ODBC DSN",
    .installerTables = {"ODBCDataSource"},
    .fields = CreateOdbcDsnRecord,
    .weight = 5120,
    .action = CreateOdbcDsnAction,
    .undoneBy = {&reverse::kRemoveOdbcDsn},
};

// p1 driver, p4 target folder, p6 attributes (p2, p3, p5 unused)
//   Installer: P_1 = p4; ODBCDriver, File
//   record:    0 header id, 1 driver (expanded), 2 target folder (as path), 3 attributes
//              (brackets as "$", expanded; "NAME=value" items joined by "$NEWLINE$")
//   weight: none when queued; undone by Delete ODBC Driver, Delete File, Delete Folder
const ChangeKind kInstallOdbcDriver{
    .name = "Install ODBC Driver",
    .properties = {{4}},
    .installerTables = {"ODBCDriver", "File"},
    .fields = InstallOdbcDriverRecord,
    .action = InstallOdbcDriverAction,
    .undoneBy = {&reverse::kDeleteOdbcDriver, &reverse::kDeleteFile, &reverse::kDeleteFolder},
    .install = true,
};

}  // namespace change

std::span<const ChangeKind* const> AllChangeKinds() {
  static const ChangeKind* const kRows[] = {
      &change::kWriteRegistry,      &change::kCreateFileType,     &change::kAdvertisedFileType,
      &change::kCreateFolder,       &change::kCreateShortcut,     &change::kAdvertisedShortcut,
      &change::kCopyMoveLocalFiles, &change::kDeleteFiles,        &change::kEditIniFile,
      &change::kSetEnvironment,     &change::kInstallFiles,       &change::kInstallAssembly,
      &change::kInstallService,     &change::kControlService,     &change::kCreateOdbcDsn,
      &change::kInstallOdbcDriver};
  return kRows;
}

const ChangeKind* FindChangeKind(std::string_view name) {
  for (const ChangeKind* kind : AllChangeKinds())
    if (kind->name == name) return kind;
  return nullptr;
}

std::string BuildChangeRecord(CommandContext& c, const ChangeKind& kind) {
  return kind.fields ? text::ToCommaText(kind.fields(c)) : std::string();
}

uint64_t SpoolWeight(platform::FileSystem& files, const ChangeKind& kind, const std::string& record) {
  return kind.weigh ? kind.weigh(files, text::FromCommaText(record)) : kind.weight;
}

}  // namespace qv::engine
