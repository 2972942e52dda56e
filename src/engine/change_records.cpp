/*
 * Builds the change record of each system-changing command, whose fields the native engine reads
 * by position, and describes every kind in one table. A row's fields function reads the line's
 * parameters through the CommandContext (raw, expanded, normalized as a path, or translated first)
 * and returns them in record order. BuildChangeRecord joins them as comma text. FindChangeKind
 * looks a row up by command name. SpoolWeight is fixed per row, except for Copy/Move Local Files,
 * whose weight is measured from its record.
 */
#include "engine/change_records.h"

#include "common/comma_text.h"
#include "common/text.h"
#include "common/win_path.h"
#include "engine/file_enumeration.h"

namespace qv::engine {

using script::CommandContext;
using Fields = std::vector<std::string>;

// Slot 0 reads the parameter as written; any other slot reads its translation. Paths go through
// NormalizeText, other text only through ExpandVariables.
std::string LocalizedText(CommandContext& c, int k, int slot, bool asPath) {
  const std::string text = slot ? c.Localized(k, slot) : c.Param(k);
  return asPath ? script::NormalizeText(c.Store(), text) : c.Store().ExpandVariables(text);
}

// With no bar, FindChar gives npos and substr keeps the whole text: "a|b" gives "a", and "a" gives
// "a".
std::string BeforeBar(const std::string& text) { return text.substr(0, text::FindChar(text, '|')); }

std::string AfterBar(const std::string& text) {
  const size_t bar = text::FindChar(text, '|');
  // No bar gives an empty string; "a|b|c" gives "b|c".
  return bar == std::string::npos ? std::string() : text.substr(bar + 1);
}

namespace {

std::string Header(CommandContext& c) { return c.CurrentScript().GetHeaderId(c.Line(), true); }

// ODBC attributes are written with "[NAME]" for a variable reference.
std::string Attributes(CommandContext& c, int k) {
  // Example: "DSN=[NAME]" is expanded as "DSN=$NAME$".
  std::string attributes = c.Param(k);
  for (char& ch : attributes)
    if (ch == '[' || ch == ']') ch = '$';
  return c.Store().ExpandVariables(attributes);
}

Fields WriteRegistry(CommandContext& c) {
  // "4": per machine or per user, as ALLUSERS says.
  const std::string written = c.Param(2);
  // Example: a parameter 2 of "4" becomes "2" when ALLUSERS is true and "1" otherwise; any other
  // value passes unchanged.
  const std::string root = written != "4"                              ? written
                           : script::IsTrue(c.Store().Get("ALLUSERS")) ? std::string("2")
                                                                       : std::string("1");
  // Parameter 6 true gives STRING; otherwise parameter 7 true gives INTEGER; otherwise parameter 7
  // as written is the type.
  const std::string type = script::IsTrue(c.Param(6)) ? "STRING" : script::IsTrue(c.Param(7)) ? "INTEGER" : c.Param(7);
  return {c.Param(1) == "10" ? "TRUE" : "FALSE", root, c.Expanded(3), c.Expanded(4), c.Expanded(5), type};
}

Fields CreateFileType(CommandContext& c) {
  // Parameters 1 and 3 go through translation slots 1 and 2, the same pairs as
  // kFileTypeProperties.
  return {LocalizedText(c, 1, 1, true),
          c.Normalized(2),
          LocalizedText(c, 3, 2, true),
          c.Normalized(4),
          c.Normalized(5),
          c.Param(6),
          c.Param(7)};
}

Fields CreateFolder(CommandContext& c) { return {c.Normalized(1)}; }

Fields CreateShortcut(CommandContext& c) {
  // Parameter 3 comes before parameter 1 in the record, and parameters 8 and 9 keep only the part
  // before their bar. Both shortcut rows use this function.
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

Fields CopyMoveLocalFiles(CommandContext& c) {
  // The recurse flag is the part of parameter 6 after its bar, or "FALSE" when there is none.
  // SpoolWeight reads it back as field 4.
  std::string recurse = AfterBar(c.Param(6));
  if (recurse.empty()) recurse = "FALSE";
  return {c.Normalized(1), c.Expanded(2), c.Normalized(3), c.Param(5), recurse, c.Normalized(4)};
}

Fields DeleteFiles(CommandContext& c) { return {c.Normalized(1), c.Expanded(2)}; }

Fields EditIniFile(CommandContext& c) {
  // The first field joins the folder of parameter 1 and the name of parameter 2: "C:\App" and
  // "a.ini" give "C:\App\a.ini". Parameter 3 goes last.
  return {winpath::IncludeTrailingBackslash(c.Normalized(1)) + c.Expanded(2), c.Expanded(4), c.Expanded(5),
          c.Expanded(6), c.Expanded(3)};
}

Fields SetEnvironment(CommandContext& c) {
  return {c.Expanded(1), c.Expanded(2), c.Param(3), c.Param(4), c.Param(5), c.Param(6)};
}

Fields InstallFiles(CommandContext& c) {
  // Ten fields: the header id, parameter 3 as a path, then parameters 4 to 7 and 9 to 12 as
  // written. Parameters 1, 2 and 8 are not in the record.
  return {Header(c),  c.Normalized(3), c.Param(4),  c.Param(5),  c.Param(6),
          c.Param(7), c.Param(9),      c.Param(10), c.Param(11), c.Param(12)};
}

Fields InstallAssembly(CommandContext& c) { return {Header(c), c.Normalized(3), c.Param(2)}; }

Fields InstallService(CommandContext& c) {
  // Fourteen fields. Every "~" in parameter 10 becomes "$NULL$", as in the row's property marked
  // nullTilde.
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

Fields ControlService(CommandContext& c) {
  return {LocalizedText(c, 1, 1, false), c.Normalized(2), c.Param(3), c.Param(4)};
}

Fields CreateOdbcDsn(CommandContext& c) { return {c.Expanded(1), c.Expanded(2), c.Param(3), Attributes(c, 4)}; }

Fields InstallOdbcDriver(CommandContext& c) { return {Header(c), c.Expanded(1), c.Normalized(4), Attributes(c, 6)}; }

// Shortcut, then file type: both commands of a pair share their description.
const std::vector<PropertySource> kShortcutProperties = {{3}, {1}, {5}, {6}};
// Each pair is {parameter, slot}; slots 1 and 2 match the LocalizedText calls of CreateFileType.
const std::vector<PropertySource> kFileTypeProperties = {{1, 1}, {2}, {3, 2}, {4}, {5}};

// Rows without .weight queue with weight 0. Copy/Move Local Files gets its weight from
// SpoolWeight, and Advertised File Type has neither properties nor a record.
const ChangeKind kKinds[] = {
    {.name = "Write Registry",
     .properties = {{3}, {4}, {5}},
     .fields = WriteRegistry,
     .weight = 512,
     .onlyReferences = true},
    {.name = "Create File Type", .properties = kFileTypeProperties, .fields = CreateFileType, .weight = 5120},
    {.name = "Advertised File Type"},
    {.name = "Create Folder", .properties = {{1}}, .fields = CreateFolder, .weight = 1024},
    {.name = "Create Shortcut", .properties = kShortcutProperties, .fields = CreateShortcut, .weight = 10240},
    {.name = "Advertised Shortcut", .properties = kShortcutProperties, .fields = CreateShortcut, .weight = 10240},
    {.name = "Copy/Move Local Files", .properties = {{1}, {3}}, .fields = CopyMoveLocalFiles},
    {.name = "Delete Files", .properties = {{1}}, .fields = DeleteFiles, .weight = 102400},
    {.name = "Edit INI File", .properties = {{1}, {4}, {5}, {6}}, .fields = EditIniFile, .weight = 10240},
    {.name = "Set Environment", .properties = {{2}}, .fields = SetEnvironment, .weight = 1024},
    {.name = "Install Files", .properties = {{3}}, .fields = InstallFiles, .install = true},
    {.name = "Install Assembly", .properties = {{3}}, .fields = InstallAssembly, .install = true},
    {.name = "Install Service",
     .properties = {{2}, {4, 1}, {5, 2}, {9, 4}, {10, 5, true}, {13}, {14}, {15}, {6, 3}},
     .fields = InstallService,
     .install = true},
    {.name = "Control Service", .properties = {{1, 1}, {2}}, .fields = ControlService, .weight = 2097152},
    {.name = "Create ODBC DSN", .fields = CreateOdbcDsn, .weight = 5120},
    {.name = "Install ODBC Driver", .properties = {{4}}, .fields = InstallOdbcDriver, .install = true},
};

}  // namespace

// The name must match exactly, case included; the first matching row is returned.
const ChangeKind* FindChangeKind(const std::string& name) {
  for (const ChangeKind& kind : kKinds)
    if (name == kind.name) return &kind;
  return nullptr;
}

std::string BuildChangeRecord(CommandContext& c, const ChangeKind& kind) {
  return kind.fields ? text::ToCommaText(kind.fields(c)) : std::string();
}

uint64_t SpoolWeight(CommandContext& c, const ChangeKind& kind, const std::string& record) {
  // The row is recognised by its fields function, so only Copy/Move Local Files is measured.
  if (kind.fields != CopyMoveLocalFiles) return kind.weight;
  // The files as they are when the change is queued.
  const Fields f = text::FromCommaText(record);
  // Fields 0, 1 and 4 are parameter 1 as a path, expanded parameter 2, and the recurse flag.
  return EnumeratedSize(c.Machine().Files(), f[0], f[1], script::IsTrue(f[4]));
}

}  // namespace qv::engine
