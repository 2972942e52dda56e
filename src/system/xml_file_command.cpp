/*
 * Answers a script's question about an XML file: it reads and parses the file, walks an element
 * path down from the root and returns the texts or one attribute of the matching elements. Names
 * and values are in the machine's code page on the script's side and UTF-8 inside the document,
 * with XmlAnsiText converting each way. A file that is missing, unreadable or does not parse gives
 * an empty result, and the result variable is set in every case.
 */
#include "system/xml_file_command.h"

#include <algorithm>

#include "common/text.h"
#include "common/utf8.h"
#include "script/system_command_scope.h"
#include "services/xml_ansi_text.h"

namespace qv::system {
namespace {

void GetXmlFileSettingsCommand(script::CommandContext& c) {
  // The result variable is created before anything can fail, so it exists after any outcome.
  c.EnsureVariable(c.Param(1));
  const std::string file = c.Normalized(2);
  const std::string elementPath = c.Normalized(3);
  const std::string attribute = c.Expanded(4);
  std::string result;
  {
    auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
    platform::FileSystem& files = c.Machine().Files();
    const services::XmlAnsiText ansi(c.Machine().Loc());
    std::string bytes;
    xml::Document document;
    // The parser calls this with the declared encoding to turn the document's bytes into UTF-16
    // text.
    auto decode = [&ansi](std::string_view encoding, std::string_view data, std::u16string& text) {
      return ansi.Decode(encoding, data, text);
    };
    // Any of the three steps failing, a folder path included, leaves result empty.
    if (files.FileExists(file) && files.ReadWholeFile(file, bytes) == platform::kSuccess &&
        document.Parse(bytes, nullptr, decode)) {
      std::vector<std::string> names;
      // The path is split in the script's code page before conversion, so a double-byte name whose
      // second byte equals a backslash stays whole.
      for (const auto& name : services::XmlElementNames(elementPath)) names.push_back(ansi.ToUtf8(name));
      std::vector<std::string> values = XmlSettings(document, names, ansi.ToUtf8(attribute));
      for (auto& value : values) value = ansi.FromUtf8(value);
      // Several matches become one text, for example third$NEWLINE$first.
      result = text::JoinLines(values, text::kNewlineToken);
    }
  }
  c.SetResult(c.Param(1), result);
}

}  // namespace

// The root must carry the first name; each middle name picks the first child of that name; the
// last name collects every child of that name. Names compare with letter case.
std::vector<std::string> XmlSettings(const xml::Document& document, const std::vector<std::string>& path,
                                     const std::string& attribute) {
  // An empty path, an empty document or another root name gives no values.
  if (path.empty() || document.Size() == 0 || document.At(document.Root()).name != path[0]) return {};
  size_t node = document.Root();
  std::vector<size_t> matches;
  if (path.size() == 1) {
    matches.push_back(node);
  } else {
    // For Config\Items\Item the loop runs once and moves to the first Items, so a second Items
    // element is never looked at.
    for (size_t level = 1; level + 1 < path.size(); ++level) {
      const auto& children = document.At(node).children;
      auto it = std::find_if(children.begin(), children.end(),
                             [&](size_t child) { return document.At(child).name == path[level]; });
      if (it == children.end()) return {};
      node = *it;
    }
    const auto& children = document.At(node).children;
    // Scanning from the back puts the last matching child first in the result.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (document.At(*it).name == path.back()) matches.push_back(*it);
  }
  std::vector<std::string> values;
  for (size_t element : matches) {
    // An empty attribute asks for the element's text, with each LF turned into the newline token.
    if (attribute.empty()) {
      values.push_back(text::ReplaceAll(document.Text(element), "\n", text::kNewlineToken));
    } else if (const std::string* value = document.Attribute(element, attribute)) {
      values.push_back(*value);
    }
  }
  return values;
}

void RegisterXmlFileCommand(script::CommandTable& table) {
  using namespace script::param;
  static const script::CommandSpec kCommands[] = {
      {.name = "Get XML File Settings",
       .parameters = {Result("result"), Path("file"), Text("element path"), Text("attribute")},
       .handler = GetXmlFileSettingsCommand},
  };
  table.Add(kCommands);
}

}  // namespace qv::system
