/*
 * Checks at build time that every dialog the script displays can be found in the support folder
 * and loaded, and that its field rules fit that dialog. DiskSupportFiles and MemorySupportFiles
 * supply the folder's file names and bytes. DialogChecker walks the compiled script's lines and
 * resolves each dialog name to a stored support file with Lookup. It loads each found file once
 * into the dialog model, then parses each rule line and checks its components, properties and
 * dotted values against that model. Diagnostics collect in one vector in the order found; dialog
 * files no enabled line found are checked last, at warning severity.
 */
#include "tools/qvbuild/dialog_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "common/codepage1252.h"
#include "common/engine_error.h"
#include "common/text.h"
#include "script/script.h"
#include "ui/dialog_model.h"
#include "ui/field_rules.h"
#include "ui/form_file.h"

namespace qv::authoring {
namespace {

namespace fs = std::filesystem;

// Joins the setup's "\" separators as "/" so the name can follow a folder path, e.g.
// "pages\licence.dfm" becomes "pages/licence.dfm".
std::string WithSlashes(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace

// ---- support folders ------------------------------------------------------------------

DiskSupportFiles::DiskSupportFiles(std::string folder) : folder_(std::move(folder)) {
  // The error_code forms keep the walk from throwing: a missing or unreadable folder ends it
  // quietly and keeps whatever names were already gathered.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    // A failed status check counts as "not a regular file", so such an entry is left out rather
    // than stopping the listing.
    if (!it->is_regular_file(ignored)) continue;
    // Names are stored relative to the folder with "\" between subfolders, the form Lookup
    // compares against, e.g. <folder>/pages/a.dfm gives "pages\a.dfm".
    std::string name = it->path().lexically_relative(folder_).generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    names_.push_back(std::move(name));
  }
  // Sorting fixes the order of Names(), and with it the order of the warnings Run gives for
  // dialogs no line uses.
  std::sort(names_.begin(), names_.end());
}

std::optional<std::string> DiskSupportFiles::Read(const std::string& name) const {
  // A file that cannot be opened gives nullopt, which CheckDialog reports as "cannot be read".
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) return std::nullopt;
  // Binary mode keeps the bytes as stored, line ends included, for the form and rule readers.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DiskSupportFiles::PathOf(const std::string& name) const {
  return (fs::path(folder_) / WithSlashes(name)).string();
}

std::vector<std::string> MemorySupportFiles::Names() const {
  // The map's key order makes this byte-wise sorted, like the disk listing.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

std::optional<std::string> MemorySupportFiles::Read(const std::string& name) const {
  auto it = files.find(name);
  // The match is exact here; letter case is ignored only in Lookup, which hands back the stored
  // spelling.
  if (it == files.end()) return std::nullopt;
  return it->second;
}

// The path only names the file in messages, e.g. folder "support" and "pages\a.dfm" give
// "support/pages/a.dfm".
std::string MemorySupportFiles::PathOf(const std::string& name) const { return folder + "/" + WithSlashes(name); }

// ---- the check ------------------------------------------------------------------------

namespace {

using ui::Component;
using ui::DialogModel;
using ui::FieldRule;
using ui::FormError;

// Wide texts of binary forms, as the engine gets them on a western system.
std::string ToAnsi(std::u16string_view wide) {
  std::string out;
  for (char16_t u : wide) {
    // Each UTF-16 unit becomes one code page 1252 byte, and a unit with no such byte becomes "?",
    // so the text keeps its length.
    int b = cp1252::FromUtf16(u);
    out.push_back(b < 0 ? '?' : char(b));
  }
  return out;
}

// The delimiters of a rule line, which give the columns of its parts.
constexpr size_t kSkipped = 4;        // "IF ("
// CheckRules adds these lengths to find each part's column, so they must match the delimiters the
// rule shape check demands or reported columns shift.
constexpr size_t kNegatedLength = 4;  // " <> "
constexpr size_t kEqualsLength = 3;   // " = "
constexpr size_t kThenLength = 9;     // ")  THEN  "
constexpr size_t kAssignLength = 4;   // " := "

// Lives for one CheckDialogs call and borrows the compilation and support folder, which must
// outlive it.
class DialogChecker {
 public:
  DialogChecker(const Compilation& compilation, const SupportFiles* support)
      : compilation_(compilation), support_(support) {
    // Without a support folder names_ stays empty, so Lookup finds nothing and the pass over
    // unused dialogs does nothing.
    if (support_) names_ = support_->Names();
  }

  std::vector<Diagnostic> Run() {
    script::Script script(compilation_.sections);
    std::set<std::string> checked;
    for (size_t i = 0; i < script.LineCount(); ++i) {
      // Only enabled "Display Dialog" lines make a dialog required; switched-off ones fall to the
      // later warning pass.
      if (script.CommandName(i) != "Display Dialog" || script.IsSwitchedOff(i)) continue;
      std::string dialog;
      try {
        // Parameter 1 is the dialog name; a parameter that cannot be read leaves the name empty,
        // and the line is skipped like an empty name.
        dialog = script.GetParameter(script.CommandId(i), 1);
      } catch (const EngineError&) {
      }
      // The validation already says "Dialog name not specified".
      if (dialog.empty()) continue;
      const std::string* found = CheckLine(i, dialog);
      // `checked` holds the stored names, so "page" and "PAGE" resolve to one entry and the dialog
      // is loaded once, while CheckLine still reports missing files at every line.
      if (found && checked.insert(*found).second) CheckDialog(*found, Severity::Error);
    }
    // Files no line loads cannot stop a setup; what is wrong with them is a warning.
    for (const std::string& name : names_)
      if (text::EndsWithNoCase(name, ".dfm") && !checked.count(name)) CheckDialog(name, Severity::Warning);
    // Moves the diagnostics out, so the checker is not meant to be run again.
    return std::move(out_);
  }

 private:
  // A rule line of a dialog that loaded.
  struct RuleSite {
    // References into the caller's objects: a RuleSite is valid only while one rule line is being
    // checked.
    const std::string& path;
    int line;
    const DialogModel& model;
    const std::string& form;
    Severity severity;
  };

  // The files of one "Display Dialog" line: the dialog file when it is there.
  const std::string* CheckLine(size_t line, const std::string& dialog) {
    // Used when the compilation records no source position for this script line.
    std::string file = "(script)";
    Position at;
    if (line < compilation_.lines.size()) {
      file = compilation_.lines[line].file;
      at.line = compilation_.lines[line].line;
    }
    // The rules file name extends this one, e.g. "pages\licence" gives "pages\licence.dfm" and
    // "pages\licence.dfm.zelf".
    const std::string form = dialog + ".dfm";
    // Without a support folder only the dialog file is reported, and nothing is loaded for this
    // line.
    if (!support_) {
      out_.push_back(
          {Severity::Error, file, at,
           "the dialog file " + form +
               " cannot be found: the setup has no support folder (--support, or support/ beside the source)"});
      return nullptr;
    }
    const std::string* found = Lookup(form);
    if (!found)
      out_.push_back({Severity::Error, file, at,
                      "the dialog file " + form + " is not in the support folder " + support_->Where()});
    // Checked apart from the dialog file, so both can be reported at the same line.
    if (!Lookup(form + ".zelf"))
      out_.push_back({Severity::Error, file, at,
                      "the field rules file " + form + ".zelf is not in the support folder " + support_->Where() +
                          " (a dialog without rules has an empty one)"});
    // Null when the dialog file is missing, so Run loads nothing for this line.
    return found;
  }

  // The file of the support folder the engine opens for `wanted` (support folder + name):
  // letter case does not matter on Windows, and a name that climbs out of the folder or
  // names a drive finds nothing the setup carries.
  const std::string* Lookup(std::string wanted) const {
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    size_t start = 0;
    while (true) {
      // Walks the name segment by segment; an empty segment (leading, trailing or doubled "\"),
      // "." or "..", or any ":" refuses the whole name, e.g. "..\support\licence.dfm" fails at its
      // first segment even though "licence.dfm" exists.
      const size_t end = std::min(wanted.find('\\', start), wanted.size());
      const std::string_view part = std::string_view(wanted).substr(start, end - start);
      if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos) return nullptr;
      if (end == wanted.size()) break;
      start = end + 1;
    }
    // The pointer is to the stored name, so callers read and report the folder's own spelling; of
    // names differing only in case, the first in Names() order wins.
    for (const std::string& name : names_)
      if (text::EqualsNoCase(name, wanted)) return &name;
    return nullptr;
  }

  void CheckDialog(const std::string& form, Severity severity) {
    const std::string path = support_->PathOf(form);
    std::unique_ptr<DialogModel> model;
    // The model stays null when the file cannot be read or does not load; CheckRules then checks
    // only each rule's shape.
    if (std::optional<std::string> bytes = support_->Read(form)) {
      try {
        model = DialogModel::Load(ui::ReadForm(*bytes, form, ToAnsi), form, ToAnsi);
      } catch (const FormError& e) {
        if (e.At().line > 0)
          out_.push_back({severity, path, {e.At().line, e.At().column}, e.Reason()});
        else  // the binary form: a byte offset
          out_.push_back({severity, path, {}, "at byte " + std::to_string(e.At().column - 1) + ": " + e.Reason()});
      } catch (const std::exception& e) {
        out_.push_back({severity, path, {}, e.what()});
      }
    } else {
      out_.push_back({severity, path, {}, "cannot be read"});
    }

    // Looked up again because dialogs no line uses never went through CheckLine.
    const std::string* rules = Lookup(form + ".zelf");
    if (!rules) {
      // A line that names the dialog has said so at its own place.
      if (severity == Severity::Warning)
        out_.push_back(
            {severity,
             path,
             {},
             "no Display Dialog line uses this dialog, and its field rules file " + form + ".zelf is missing"});
      return;
    }
    if (std::optional<std::string> text = support_->Read(*rules))
      CheckRules(support_->PathOf(*rules), *text, model.get(), form, severity);
    else
      out_.push_back({severity, support_->PathOf(*rules), {}, "cannot be read"});
  }

  void CheckRules(const std::string& path, const std::string& text, const DialogModel* model, const std::string& form,
                  Severity severity) {
    // Line numbers count every line, blank ones too; blank lines are skipped and hold no rule.
    const std::vector<std::string> lines = text::SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (text::Trim(lines[i]).empty()) continue;
      const int line = int(i + 1);
      // A line with a bad shape gets one message at column 0, which prints without a column, and
      // no further checks.
      if (std::string shape = ui::FieldRuleShapeError(lines[i]); !shape.empty()) {
        out_.push_back({severity, path, {line, 0}, shape});
        continue;
      }
      if (!model) continue;  // the dialog's own messages say why
      const FieldRule r = ui::ParseFieldRules(lines[i]).front();
      // With the shape right every delimiter is there, so the parts follow each other.
      const int a = int(kSkipped) + 1;
      // 1-based columns of the six parts; for "IF (chkAccept.Checked = True)  THEN
      // btnNext.Enabled := True;" they come to a=5, p=15, v=25, b=38, q=46, w=57.
      const int p = a + int(r.component.size()) + 1;
      const int v = p + int(r.property.size()) + int(r.negated ? kNegatedLength : kEqualsLength);
      const int b = v + int(r.value.size()) + int(kThenLength);
      const int q = b + int(r.target.size()) + 1;
      const int w = q + int(r.targetProperty.size()) + int(kAssignLength);
      const RuleSite site{path, line, *model, form, severity};
      // This order of the four checks sets the order of messages within one rule line.
      CheckProperty(site, r.component, a, r.property, p);
      CheckValue(site, r.value, v, "compares with");
      CheckProperty(site, r.target, b, r.targetProperty, q);
      CheckValue(site, r.newValue, w, "writes");
    }
  }

  void CheckProperty(const RuleSite& at, const std::string& component, int componentColumn, const std::string& property,
                     int propertyColumn) {
    const Component* c = at.model.Find(component);
    // An unknown component is reported at its own column and its property is not checked.
    if (!c) {
      out_.push_back({at.severity,
                      at.path,
                      {at.line, componentColumn},
                      "the dialog " + at.form + " has no component \"" + component + "\""});
    } else if (!c->TypeOf(property)) {
      // TypeOf finds no type for the property name, so the message names the component with its
      // class.
      out_.push_back({at.severity,
                      at.path,
                      {at.line, propertyColumn},
                      "the component " + c->Name() + " (" + c->ClassName() + ") has no property \"" + property + "\""});
    }
  }

  // A value with "." is a reference component.property; one the dialog does not have reads
  // as the empty text, which is seldom what the author meant ("1.5").
  void CheckValue(const RuleSite& at, const std::string& value, int column, const char* use) {
    const size_t dot = value.find('.');
    if (dot == std::string::npos) return;
    // Splits at the first ".", so "1.5" asks for component "1" with property "5"; this is always a
    // warning, whatever severity the dialog's other faults get.
    const Component* c = at.model.Find(value.substr(0, dot));
    if (c && c->TypeOf(value.substr(dot + 1))) return;
    out_.push_back({Severity::Warning,
                    at.path,
                    {at.line, column},
                    "the value \"" + value + "\" has a \".\" and so is read as component.property, which the dialog " +
                        at.form + " does not have: the rule " + use + " the empty text"});
  }

  const Compilation& compilation_;
  const SupportFiles* support_;
  std::vector<std::string> names_;
  std::vector<Diagnostic> out_;
};

}  // namespace

// A fresh checker per call, so nothing carries over between builds.
std::vector<Diagnostic> CheckDialogs(const Compilation& compilation, const SupportFiles* support) {
  return DialogChecker(compilation, support).Run();
}

}  // namespace qv::authoring
