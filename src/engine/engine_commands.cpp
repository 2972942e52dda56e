#include "engine/engine_commands.h"

namespace qv::engine {

namespace {

// A file type, registered at once or advertised by the Installer package.
std::vector<script::ParamSpec> FileTypeParameters() {
  using namespace script::param;
  return {Text("type name"),    Path("application"), Text("description"), Path("icon file"),
          Number("icon index"), Text("extensions"),  Text("verbs")};
}

// A shortcut, created at once or advertised by the Installer package.
std::vector<script::ParamSpec> ShortcutParameters() {
  using namespace script::param;
  return {Path("target"),         Text("name"),      Path("folder"),     Text("description"), Text("arguments"),
          Path("working folder"), Path("icon file"), Text("icon index"), Text("show")};
}

// What every plug-in line carries.
std::vector<script::ParamSpec> PlugInParameters() {
  using namespace script::param;
  return {Text("settings"), Text("library")};
}

}  // namespace

// The system-changing commands, Install Files, Apply Changes and the plug-in commands;
// their handlers come with the change spool and the native engine.
void RegisterEngineCommands(script::CommandTable& table) {
  using namespace script::param;
  static const script::CommandSpec kCommands[] = {
      {.name = "Write Registry",
       .parameters = {Number("log option"), Number("root"), Path("key"), Text("value name"), Text("data"),
                      Flag("string"), Text("type")},
       .changesSystem = true},
      {.name = "Create File Type", .parameters = FileTypeParameters(), .changesSystem = true},
      {.name = "Advertised File Type", .parameters = FileTypeParameters(), .changesSystem = true},
      {.name = "Create Folder", .parameters = {Path("folder")}, .changesSystem = true},
      {.name = "Create Shortcut", .parameters = ShortcutParameters(), .changesSystem = true},
      {.name = "Advertised Shortcut", .parameters = ShortcutParameters(), .changesSystem = true},
      {.name = "Copy/Move Local Files",
       .parameters = {Path("source folder"), Text("mask"), Path("target folder"), Text("new name"), Flag("copy"),
                      Text("recurse")},
       .changesSystem = true},
      {.name = "Delete Files",
       .parameters = {Path("folder"), Text("mask"), Flag("first delete mode"), Flag("second delete mode")},
       .changesSystem = true},
      {.name = "Edit INI File",
       .parameters = {Path("folder"), Text("file name"), Number("operation"), Text("section"), Text("key"),
                      Text("value")},
       .changesSystem = true},
      {.name = "Set Environment",
       .parameters = {Text("name"), Text("value"), Number("operation"), Number("position"), Flag("log"),
                      Flag("system")},
       .changesSystem = true},
      {.name = "Install Assembly",
       .parameters = {Text("unused"), Flag("global cache"), Path("target folder")},
       .changesSystem = true},
      {.name = "Install Service",
       .parameters = {Text("unused"), Path("target folder"), Text("unused"), Text("name"), Text("display name"),
                      Text("description"), Number("process type"), Flag("interactive"), Text("reserved"),
                      Text("dependencies"), Number("start"), Number("error control"), Text("account"), Text("password"),
                      Text("arguments")},
       .changesSystem = true},
      {.name = "Control Service",
       .parameters = {Text("service"), Text("arguments"), Number("operation"), Flag("wait")},
       .changesSystem = true},
      {.name = "Create ODBC DSN",
       .parameters = {Text("name"), Text("driver"), Flag("system"), Text("attributes")},
       .changesSystem = true},
      {.name = "Install ODBC Driver",
       .parameters = {Text("driver"), Text("unused"), Text("unused"), Path("target folder"), Text("unused"),
                      Text("attributes")},
       .changesSystem = true},
      {.name = "Is MSI Setup Installed", .parameters = {Text("product code"), Result("result")}},
      {.name = "Terminate Program", .parameters = {Text("caption"), Text("class")}},
      {.name = "Generate Native Images", .parameters = {Text("assembly")}},
      {.name = "Run .NET Installer Class", .parameters = {Path("assembly"), Flag("install")}},
      {.name = "Register Assembly", .parameters = {Text("assembly")}},
      {.name = "Transform Instance"},
      {.name = "Edit XML File",
       .parameters = {Path("file"), Text("encoding"), Number("output format"), Path("element path"),
                      Text("element text"), Text("attributes"), Number("operation"), Flag("all matches"),
                      Flag("keep white space"), Flag("backup")}},
      {.name = "Install Files",
       .parameters = {Text("unused"), Text("unused"), Path("target folder"), Flag("read-only"), Flag("hidden"),
                      Flag("system"), Flag("stop on failure"), Text("unused"), Flag("self-register"), Flag("shared"),
                      Flag("permanent"), Flag("skip existing")},
       .changesSystem = true},
      {.name = "Apply Changes",
       .parameters = {Text("progress dialog"), OptionalResult("result"), Flag("install"), Flag("uninstall")}},
      {.name = "Apply Patch", .parameters = {OptionalResult("result")}},
      {.name = "Remove Assemblies"},
      {.name = "Reboot Computer"},
      {.name = "Reboot and Resume"},
      {.name = "Reboot and Login"},
      {.name = "(Un)Install MSI Setup", .parameters = PlugInParameters()},
      {.name = "File Bag", .parameters = PlugInParameters()},
      {.name = "Windows Installer", .parameters = PlugInParameters()},
  };
  table.Add(kCommands);
}

}  // namespace qv::engine
