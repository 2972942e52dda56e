#include "media/media_commands.h"

#include "common/text.h"
#include "media/media_state.h"

namespace qv::media {
namespace {

// Names the web media block the file-installing commands after it fetch from: its URLs
// (one per line, tried in order), its archive in the cache root and the archive's
// password. Nothing is downloaded here.
void WebMediaBlockCommand(script::CommandContext& c) {
  WebMediaContext& web = MediaStateOf(c.Run()).web;
  web.blockName = c.Param(1);
  web.urls.clear();
  for (const std::string& line : text::SplitLines(text::TokenToNewlines(c.Expanded(2)))) {
    std::string url(text::Trim(line));
    if (!url.empty()) web.urls.push_back(std::move(url));
  }
  web.archivePath = c.Store().Get("DATADIR") + web.blockName + ".7zip";
  web.password = c.CurrentScript().GetWebMediaPassword(web.blockName);
}

}  // namespace

// Web media and the program runners; their handlers come with the media fetch and the
// workers that run programs.
void RegisterMediaCommands(script::CommandTable& table) {
  using namespace script::param;
  static const script::CommandSpec kCommands[] = {
      {.name = "Web Media Block",
       .parameters = {Text("name"), Text("locations"), Text("unused")},
       .handler = WebMediaBlockCommand},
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
