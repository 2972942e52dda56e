/*
 * Registers the integration commands in one table: accounts and groups, shares and access control,
 * web server sites and properties, processes and services, restore points, scheduled tasks, Games
 * Explorer and Media Center. Each entry gives a command's name and its ordered parameter list, and
 * the kinds Result, OptionalResult, Text, Path, Number and Flag tell the table how each parameter
 * is taken. Only the two Games Explorer and two Media Center entries name a handler here, all of
 * them from the shell integration commands.
 */
#include "system/integration_commands.h"

#include "system/shell_integration_commands.h"

namespace qv::system {

// Accounts and access control, web server administration, services and processes, and
// shell integration; their handlers come with the integration commands.
void RegisterIntegrationCommands(script::CommandTable& table) {
  using namespace script::param;
  // Static, so the array is built on the first call and the same entries are handed to the table
  // on any later call. A parameter's place in its list is its number: the Games Explorer handler
  // reads the definition as parameter 1 and the install folder as parameter 2. Entries such as Get
  // IIS Property and System Restore keep a parameter named "unused", so the parameters after it
  // stay at their numbers. Terminate Process is the only entry whose result is optional.
  static const script::CommandSpec kCommands[] = {
      {.name = "Create Group", .parameters = {Text("group"), Text("description"), Text("server")}},
      {.name = "Create User",
       .parameters = {Text("user"), Text("full name"), Text("description"), Text("password"),
                      Flag("cannot change password"), Flag("password never expires"), Flag("disabled"), Text("server"),
                      Text("groups")}},
      {.name = "Delete User", .parameters = {Text("user"), Text("server")}},
      {.name = "Delete Group", .parameters = {Text("group"), Text("server")}},
      {.name = "Create Share", .parameters = {Path("folder"), Text("share"), Text("remark")}},
      {.name = "Delete Share", .parameters = {Text("share")}},
      {.name = "Set Access Control",
       .parameters = {Text("object"), Flag("everyone"), Flag("current user"), Flag("authenticated users"),
                      Flag("named account"), Text("account"), Flag("read"), Flag("full"), Flag("modify entries"),
                      Flag("deny all"), Flag("allow all"), Flag("file or folder"), Flag("share"), Flag("registry key"),
                      Flag("service"), Flag("printer")}},
      {.name = "Get IIS Site List", .parameters = {Result("result")}},
      {.name = "Get IIS Site Index", .parameters = {Text("site name"), Result("result")}},
      {.name = "Get IIS Property",
       .parameters = {Flag("site level"), Text("unused"), Text("site"), Text("virtual folder"), Text("property"),
                      Result("result")}},
      {.name = "Set IIS Property",
       .parameters = {Flag("site level"), Text("unused"), Text("site"), Text("virtual folder"), Text("property"),
                      Text("value")}},
      {.name = "Create IIS Site",
       .parameters = {Text("site name"), Text("site number"), Text("address"), Text("host header"), Number("port"),
                      Number("SSL port"), Number("timeout"), Flag("keep alive"), Flag("logging"), Flag("ASP"),
                      Flag("allow programs"), Flag("unlimited connections"), Flag("library flag"),
                      Number("maximum connections"), Number("server size")}},
      {.name = "Create Virtual Folder",
       .parameters = {Text("path"), Path("physical folder"), Flag("source access"), Flag("read"), Flag("write"),
                      Flag("browsing"), Flag("logging"), Flag("index"), Text("protection"), Text("script permission"),
                      Flag("default documents on"), Text("default documents"), Text("footer"), Flag("anonymous"),
                      Flag("integrated"), Flag("basic"), Text("MIME map"), Number("site")}},
      {.name = "Delete IIS Site", .parameters = {Number("site")}},
      {.name = "Delete Virtual Folder", .parameters = {Number("site"), Text("path")}},
      {.name = "Control IIS Site", .parameters = {Number("site"), Number("action")}},
      {.name = "IIS Anonymous User", .parameters = {Result("result")}},
      {.name = "Check Process", .parameters = {Text("program"), Result("result")}},
      {.name = "Terminate Process", .parameters = {Text("program"), OptionalResult("result")}},
      {.name = "Check Service", .parameters = {Text("service"), Text("computer"), Result("result")}},
      {.name = "System Restore",
       .parameters = {Flag("begin"), Text("unused"), Result("result"), Text("description"), Number("type"),
                      Number("sequence"), Flag("remove")}},
      {.name = "Schedule Task",
       .parameters = {Text("task"), Text("computer"), Flag("at start"), Flag("at logon"), Flag("timed"), Text("days"),
                      Text("start time"), Flag("internet"), Text("interactive"), Path("program"),
                      Path("working folder"), Text("arguments"), Text("account"), Text("password")}},
      {.name = "Delete Scheduled Task", .parameters = {Text("task"), Text("computer")}},
      {.name = "Create Games Explorer",
       .parameters = {Path("definition"), Path("install folder")},
       .handler = CreateGamesExplorerCommand},
      {.name = "Delete Games Explorer", .parameters = {Path("definition")}, .handler = DeleteGamesExplorerCommand},
      {.name = "Create Media Center",
       .parameters = {Path("program"), Text("context"), Path("image"), Text("application id"), Text("title")},
       .handler = CreateMediaCenterCommand},
      {.name = "Delete Media Center", .parameters = {Text("application id")}, .handler = DeleteMediaCenterCommand},
  };
  // The whole array of 27 entries is passed at once.
  table.Add(kCommands);
}

}  // namespace qv::system
