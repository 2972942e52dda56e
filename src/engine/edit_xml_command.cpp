// Edit XML File: changes an XML file at once in both modes (neither spooled nor logged).
#include <algorithm>

#include "common/codepage1252.h"
#include "common/comma_text.h"
#include "common/text.h"
#include "common/utf8.h"
#include "common/xml_document.h"
#include "engine/change_handlers.h"
#include "services/xml_ansi_text.h"
#include "script/system_command_scope.h"

namespace qv::engine {

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

enum Operation { kChangeExisting = 1, kAdd = 2, kDelete = 3, kRemoveAttributes = 4 };

// Whether the operation leaves missing elements and attributes alone.
bool ExistingOnly(int op) { return op == kChangeExisting || op == kDelete || op == kRemoveAttributes; }

struct XmlEdit {
  int op = 0;
  bool all = false;
  std::string text;       // UTF-8
  Attributes attributes;  // UTF-8
};

// The element's text as the script compares it (line feeds as CR LF) and its
// attributes exactly those of the edit.
bool SameAs(const xml::Document& d, size_t element, const XmlEdit& edit) {
  if (text::ReplaceAll(d.Text(element), "\n", "\r\n") != edit.text) return false;
  const Attributes& have = d.At(element).attributes;
  if (have.size() != edit.attributes.size()) return false;
  return std::all_of(edit.attributes.begin(), edit.attributes.end(), [&](const auto& a) {
    const std::string* value = d.Attribute(element, a.first);
    return value && *value == a.second;
  });
}

// The children of `parent` named `name`, from the last to the first.
std::vector<size_t> Matches(const xml::Document& d, size_t parent, const std::string& name) {
  std::vector<size_t> found;
  const auto& children = d.At(parent).children;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (d.At(*it).name == name) found.push_back(*it);
  return found;
}

// Walks the path below the document element; false when the command ends without
// saving. `collected` gets the elements to change.
bool Walk(xml::Document& d, const std::vector<std::string>& path, const XmlEdit& edit, std::vector<size_t>& collected) {
  size_t current = d.Root();
  for (size_t i = 1; i < path.size(); ++i) {
    const bool last = i + 1 == path.size();
    std::vector<size_t> matches = Matches(d, current, path[i]);
    if (!edit.all && matches.size() > 1) matches.erase(matches.begin() + 1, matches.end());
    if (last && edit.op == kDelete) {
      for (size_t m : matches)
        if (SameAs(d, m, edit)) d.RemoveElement(m);
      return true;
    }
    if (last && edit.op == kAdd) {
      if (edit.all && std::any_of(matches.begin(), matches.end(), [&](size_t m) { return SameAs(d, m, edit); }))
        return false;
      matches.clear();
    }
    if (matches.empty()) {
      if (ExistingOnly(edit.op)) return true;
      matches.push_back(d.AppendElement(current, path[i]));
    }
    if (last) {
      collected = matches;
      return true;
    }
    current = matches.back();
  }
  collected.push_back(d.Root());
  return true;
}

void Change(xml::Document& d, size_t element, const XmlEdit& edit) {
  if (!edit.text.empty() && edit.op != kDelete && edit.op != kRemoveAttributes) d.SetText(element, edit.text);
  Attributes& have = d.Edit(element).attributes;
  if (edit.op == kRemoveAttributes && edit.attributes.empty()) have.clear();
  for (const auto& [name, value] : edit.attributes) {
    auto it = std::find_if(have.begin(), have.end(), [&](const auto& a) { return a.first == name; });
    if (it == have.end()) {
      if (!ExistingOnly(edit.op)) have.emplace_back(name, value);
    } else if (edit.op == kDelete || edit.op == kRemoveAttributes) {
      have.erase(it);
    } else if (edit.op != kAdd) {
      it->second = value;
    }
  }
}

// The first free name file + ".backup. " + n.
void Backup(platform::FileSystem& files, const std::string& file) {
  for (int n = 0;; ++n) {
    const std::string name = file + ".backup. " + std::to_string(n);
    if (!files.FileExists(name)) {
      files.CopyFileTo(file, name, false);
      return;
    }
  }
}

}  // namespace

namespace handlers {

void EditXmlFile(CommandContext& c) {
  auto scope = script::CommandScope(c, script::ScopeSteps::kRedirectionOnly);
  platform::FileSystem& files = c.Machine().Files();
  const services::XmlAnsiText ansi(c.Machine().Loc());
  const std::string file = c.Normalized(1);
  int32_t format = 0;
  text::ParseInt32(c.Param(3), format);
  const int indent = format ? 2 : 0;
  std::vector<std::string> path;
  for (const std::string& name : services::XmlElementNames(c.Normalized(4))) path.push_back(ansi.ToUtf8(name));
  XmlEdit edit;
  edit.text = ansi.ToUtf8(c.Expanded(5));
  for (const std::string& item : text::FromCommaText(c.Param(6))) {
    std::vector<std::string> pair = text::FromCommaText(item);
    pair.resize(2);
    edit.attributes.emplace_back(ansi.ToUtf8(c.Store().ExpandVariables(pair[0])),
                                 ansi.ToUtf8(c.Store().ExpandVariables(pair[1])));
  }
  text::ParseInt32(c.Param(7), edit.op);
  edit.all = script::IsTrue(c.Param(8));
  const bool keepWhiteSpace = script::IsTrue(c.Param(9));
  if (path.empty()) return;

  auto decode = [&ansi](std::string_view encoding, std::string_view data, std::u16string& text) {
    return ansi.Decode(encoding, data, text);
  };
  xml::Document document;
  if (files.FileExists(file)) {
    if (script::IsTrue(c.Param(10))) Backup(files, file);
    std::string bytes;
    std::string error;
    if (files.ReadWholeFile(file, bytes) != platform::kSuccess || !document.Parse(bytes, &error, decode)) {
      // What cannot be read is not replaced by a new document: the file stays as it is.
      c.Engine().trace.TraceLine("      Edit XML File: " + file + " cannot be read (" + error + ")");
      return;
    }
    if (!keepWhiteSpace) document.DropWhiteSpaceText();
  } else {
    document.declaration = "version=\"1.0\" encoding=\"" + c.Expanded(2) + "\"";
  }

  if (!document.HasRoot() || document.At(document.Root()).name != path[0]) {
    if (ExistingOnly(edit.op)) return;
    document.NewRoot(path[0]);
  }
  std::vector<size_t> collected;
  if (path.size() == 1 && edit.op == kDelete) {
    document.RemoveElement(document.Root());
  } else {
    if (!Walk(document, path, edit, collected)) return;
    for (size_t element : collected) Change(document, element, edit);
  }

  std::string bytes = ansi.Encode(document, indent);
  if (format != 0 && !keepWhiteSpace) {
    // Laid out once more from the saved text without its white space.
    xml::Document again;
    if (again.Parse(bytes, nullptr, decode)) {
      again.DropWhiteSpaceText();
      bytes = ansi.Encode(again, indent);
    }
  }
  files.WriteWholeFile(file, bytes);
}

}  // namespace handlers

}  // namespace qv::engine
