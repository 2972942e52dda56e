#include "media/media_commands.h"

namespace qv::media {

// Web media and the program runners; their handlers come with the media fetch and the
// workers that run programs.
void RegisterMediaCommands(script::CommandTable& table) {
  using namespace script::param;
  static const script::CommandSpec kCommands[] = {
      {.name = "Web Media Block", .parameters = {Text("name"), Text("locations"), Text("unused")}},
      {.name = "Run Program",
       .parameters = {Path("program"), Flag("hidden"), Text("arguments"), Flag("wait"), OptionalResult("exit code")}},
      {.name = "Run Program As",
       .parameters = {Path("program"), Path("working folder"), Text("arguments"), Number("show"), Text("user"),
                      Text("password"), Text("domain"), OptionalResult("exit code"), Flag("wait"),
                      Text("environment")}},
      {.name = "Run Light Mode Setup",
       .parameters = {Path("package"), OptionalResult("exit code"), Text("arguments"), Flag("wait")}},
      {.name = "Extract 7Zip Archive",
       .parameters = {Path("archive"), Path("destination"), OptionalResult("result"), Text("password"),
                      Flag("overwrite"), Flag("mode")}},
      {.name = "Register Library", .parameters = {Path("file"), Flag("register"), OptionalResult("result")}},
  };
  table.Add(kCommands);
}

}  // namespace qv::media
