/*
 * Builds one static table of command specifications for the engine's system-changing, install,
 * apply, reboot and plug-in commands and hands it to a CommandTable in a single Add call. Each
 * entry pairs a script command name with its ordered parameter kinds and, for most, a handler.
 * Commands routed through the shared SystemChange handler also name a change kind, which is what
 * distinguishes them to that handler. Script lines supply values by position, so each parameter
 * list's order is part of the script format; the tests pass Edit XML File's ten values in exactly
 * the order declared here.
 */
#include "engine/engine_commands.h"

#include "engine/change_handlers.h"
#include "engine/change_kinds.h"

namespace qv::engine {

namespace {

// A file type, registered at once or advertised by the Installer package.
std::vector<script::ParamSpec> FileTypeParameters() {
  using namespace script::param;
  // Seven parameters shared by Create File Type and Advertised File Type, so both commands read
  // their script lines the same way; the icon index is a Number here but Text in the shortcut
  // list.
  return {Text("type name"),    Path("application"), Text("description"), Path("icon file"),
          Number("icon index"), Text("extensions"),  Text("verbs")};
}

// A shortcut, created at once or advertised by the Installer package.
std::vector<script::ParamSpec> ShortcutParameters() {
  using namespace script::param;
  // Nine parameters shared by Create Shortcut and Advertised Shortcut, which also share the
  // Shortcut handler and differ only in their change kind.
  return {Path("target"),         Text("name"),      Path("folder"),     Text("description"), Text("arguments"),
          Path("working folder"), Path("icon file"), Text("icon index"), Text("show")};
}

// What every plug-in line carries.
std::vector<script::ParamSpec> PlugInParameters() {
  using namespace script::param;
  // The two text parameters of each of the three plug-in commands at the end of the table.
  return {Text("settings"), Text("library")};
}

}  // namespace

// The system-changing commands, Install Files, Apply Changes and the plug-in commands.
void RegisterEngineCommands(script::CommandTable& table) {
  using namespace script::param;
  // Static, so the specs and the vectors returned by the helper functions are built once, on the
  // first call; later calls pass the same array again. Fields not named in an entry keep their
  // defaults: change is set only beside SystemChange, AdvertisedFileType and Shortcut, parameters
  // is omitted for Transform Instance, Remove Assemblies and the three reboot commands, and the
  // three plug-in entries name no handler.
  static const script::CommandSpec kCommands[] = {
      {.name = "Write Registry",
       .parameters = {Number("log option"), Number("root"), Path("key"), Text("value name"), Text("data"),
                      Flag("string"), Text("type")},
       .handler = handlers::SystemChange,
       .change = &change::kWriteRegistry},
      {.name = "Create File Type",
       .parameters = FileTypeParameters(),
       .handler = handlers::SystemChange,
       .change = &change::kCreateFileType},
      {.name = "Advertised File Type",
       .parameters = FileTypeParameters(),
       .handler = handlers::AdvertisedFileType,
       .change = &change::kAdvertisedFileType},
      {.name = "Create Folder",
       .parameters = {Path("folder")},
       .handler = handlers::SystemChange,
       .change = &change::kCreateFolder},
      {.name = "Create Shortcut",
       .parameters = ShortcutParameters(),
       .handler = handlers::Shortcut,
       .change = &change::kCreateShortcut},
      {.name = "Advertised Shortcut",
       .parameters = ShortcutParameters(),
       .handler = handlers::Shortcut,
       .change = &change::kAdvertisedShortcut},
      {.name = "Copy/Move Local Files",
       .parameters = {Path("source folder"), Text("mask"), Path("target folder"), Text("new name"), Flag("copy"),
                      Text("recurse")},
       .handler = handlers::SystemChange,
       .change = &change::kCopyMoveLocalFiles},
      {.name = "Delete Files",
       .parameters = {Path("folder"), Text("mask"), Flag("first delete mode"), Flag("second delete mode")},
       .handler = handlers::SystemChange,
       .change = &change::kDeleteFiles},
      {.name = "Edit INI File",
       .parameters = {Path("folder"), Text("file name"), Number("operation"), Text("section"), Text("key"),
                      Text("value")},
       .handler = handlers::SystemChange,
       .change = &change::kEditIniFile},
      {.name = "Set Environment",
       .parameters = {Text("name"), Text("value"), Number("operation"), Number("position"), Flag("log"),
                      Flag("system")},
       .handler = handlers::SystemChange,
       .change = &change::kSetEnvironment},
      {.name = "Install Assembly",
       .parameters = {Text("unused"), Flag("global cache"), Path("target folder")},
       .handler = handlers::SystemChange,
       .change = &change::kInstallAssembly},
      {.name = "Install Service",
       .parameters = {Text("unused"), Path("target folder"), Text("unused"), Text("name"), Text("display name"),
                      Text("description"), Number("process type"), Flag("interactive"), Text("reserved"),
                      Text("dependencies"), Number("start"), Number("error control"), Text("account"), Text("password"),
                      Text("arguments")},
       .handler = handlers::SystemChange,
       .change = &change::kInstallService},
      {.name = "Control Service",
       .parameters = {Text("service"), Text("arguments"), Number("operation"), Flag("wait")},
       .handler = handlers::SystemChange,
       .change = &change::kControlService},
      {.name = "Create ODBC DSN",
       .parameters = {Text("name"), Text("driver"), Flag("system"), Text("attributes")},
       .handler = handlers::SystemChange,
       .change = &change::kCreateOdbcDsn},
      {.name = "Install ODBC Driver",
       .parameters = {Text("driver"), Text("unused"), Text("unused"), Path("target folder"), Text("unused"),
                      Text("attributes")},
       .handler = handlers::SystemChange,
       .change = &change::kInstallOdbcDriver},
      {.name = "Is MSI Setup Installed",
       .parameters = {Text("product code"), Result("result")},
       .handler = handlers::IsMsiSetupInstalled},
      {.name = "Terminate Program", .parameters = {Text("caption"), Text("class")}, .handler = handlers::TerminateProgram},
      {.name = "Generate Native Images", .parameters = {Text("assembly")}, .handler = handlers::GenerateNativeImages},
      {.name = "Run .NET Installer Class",
       .parameters = {Path("assembly"), Flag("install")},
       .handler = handlers::RunDotNetInstallerClass},
      {.name = "Register Assembly", .parameters = {Text("assembly")}, .handler = handlers::RegisterAssembly},
      {.name = "Transform Instance", .handler = handlers::TransformInstance},
      {.name = "Edit XML File",
       .parameters = {Path("file"), Text("encoding"), Number("output format"), Path("element path"),
                      Text("element text"), Text("attributes"), Number("operation"), Flag("all matches"),
                      Flag("keep white space"), Flag("backup")},
       .handler = handlers::EditXmlFile},
      {.name = "Install Files",
       .parameters = {Text("unused"), Text("unused"), Path("target folder"), Flag("read-only"), Flag("hidden"),
                      Flag("system"), Flag("stop on failure"), Text("unused"), Flag("self-register"), Flag("shared"),
                      Flag("permanent"), Flag("skip existing")},
       .handler = handlers::SystemChange,
       .change = &change::kInstallFiles},
      {.name = "Apply Changes",
       .parameters = {Text("progress dialog"), OptionalResult("result"), Flag("install"), Flag("uninstall")},
       .handler = handlers::ApplyChanges},
      {.name = "Apply Patch", .parameters = {OptionalResult("result")}, .handler = handlers::ApplyPatch},
      {.name = "Remove Assemblies", .handler = handlers::RemoveAssemblies},
      {.name = "Reboot Computer", .handler = handlers::RebootComputer},
      {.name = "Reboot and Resume", .handler = handlers::RebootAndResume},
      {.name = "Reboot and Login", .handler = handlers::RebootAndLogin},
      {.name = "(Un)Install MSI Setup", .parameters = PlugInParameters()},
      {.name = "File Bag", .parameters = PlugInParameters()},
      {.name = "Windows Installer", .parameters = PlugInParameters()},
  };
  // All entries are registered in one call, in the order listed above.
  table.Add(kCommands);
}

}  // namespace qv::engine
