/*
 * Tests CheckDialogs by compiling a small script with Build, filling an in-memory support folder
 * per case, and comparing the formatted diagnostics in order with the expected messages.
 * Table-driven cases cover dialogs in text and binary forms that do or do not load, missing files,
 * rule shape, unknown components and properties with their columns, and dotted values. Further
 * tables cover which lines make a dialog required, letter case and subfolders, names that leave
 * the folder, a dialog used twice, and a setup without a support folder. A last test checks that
 * the shipped photo-viewer example passes when read from disk.
 */
#include "tools/qvbuild/dialog_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "support/binary_form.h"
#include "tools/qvbuild/validation_failure_cases.h"

namespace qv::authoring {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The examples are read from the source tree this macro names.
const fs::path kSourceRoot = QV_SOURCE_ROOT;

// A licence page: the Next button waits for the box to be ticked.
const std::string kLicence =
    "object Licence: TForm\n"
    "  Caption = 'Licence'\n"
    "  object memLicence: TMemo\n"
    "    ReadOnly = True\n"
    "  end\n"
    "  object chkAccept: TRzCheckBox\n"
    "    Caption = 'I accept'\n"
    "  end\n"
    "  object btnNext: TButton\n"
    "    Caption = '&Next >'\n"
    "    Enabled = False\n"
    "    Tag = 1\n"
    "  end\n"
    "end\n";
// Both rules name only components and properties kLicence has, and the second uses the " <> "
// form, so a valid dialog with these rules gives no message.
const std::string kRules =
    "IF (chkAccept.Checked = True)  THEN  btnNext.Enabled := True;\r\n"
    "IF (chkAccept.Checked <> True)  THEN  btnNext.Enabled := False;\r\n";

// The same page in the binary form, with `control` as the class of the box.
std::string BinaryLicence(const std::string& control = "TRzCheckBox") {
  // Only the class of the box changes with `control`, so a rejected class is reported at the same
  // byte offset, 36 for TWebBrowser.
  testing::BinaryForm f;
  f.Short("TForm").Short("Licence").Short("Caption").Byte(6).Short("Licence").Byte(0);
  f.Short(control).Short("chkAccept").Short("Caption").Byte(6).Short("I accept").Byte(0).Byte(0);
  f.Short("TButton").Short("btnNext").Short("Enabled").Byte(8).Short("Tag").Byte(2).Byte(1).Byte(0).Byte(0);
  f.Byte(0);
  return f.Bytes();
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // Replaces the first occurrence only; `from` must be present, or find gives npos and replace
  // throws.
  s.replace(s.find(from), from.size(), to);
  return s;
}

Compilation Build(const std::string& body) {
  MemorySourceReader none;
  CompileOptions options;
  options.revisionCode = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}";
  Compilation c = CompileText(testdata::kValidationHeader + body, "setup.qvs", none, options);
  EXPECT_TRUE(c.Ok());
  return c;
}

std::vector<std::string> Messages(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  // FormatDiagnostic writes "file:line:column:", leaving out a column of 0 or a missing position,
  // and puts "warning: " before warning texts, as the expected strings show.
  for (const auto& d : diagnostics) out.push_back(FormatDiagnostic(d));
  return out;
}

TEST(DialogCheck, EachFaultOfADialogOrItsRulesIsReportedInItsFile) {
  const std::string zelf = "support/licence.dfm.zelf";
  const std::string dfm = "support/licence.dfm";
  struct Case {
    const char* what;
    // nullopt leaves the file out of the folder; an empty string gives an empty file, which for
    // rules means a dialog without rules.
    std::optional<std::string> form;   // licence.dfm; none: missing
    std::optional<std::string> rules;  // licence.dfm.zelf; none: missing
    std::vector<std::string> messages;
  } cases[] = {
      {"a dialog that loads, with its rules", kLicence, kRules, {}},
      {"a dialog without rules", kLicence, "", {}},
      {"blank lines hold no rule", kLicence, "\r\n  \r\n" + kRules + "\n", {}},
      {"a binary form that loads", BinaryLicence(), kRules, {}},
      {"a malformed file", Replace(kLicence, "'I accept'", "'I accept"), kRules, {dfm + ":7:24: unterminated string"}},
      {"a text that ends inside an object",
       kLicence.substr(0, kLicence.size() - 4),
       kRules,
       {dfm + ":14:1: the file ends before \"end\" of Licence"}},
      {"a class a dialog may not use",
       Replace(kLicence, "TMemo", "TWebBrowser"),
       kRules,
       {dfm + ":3:3: the class TWebBrowser of memLicence is not one a dialog may use"}},
      {"the same in the binary form",
       BinaryLicence("TWebBrowser"),
       kRules,
       {dfm + ": at byte 36: the class TWebBrowser of chkAccept is not one a dialog may use"}},
      {"a value that does not suit its property",
       Replace(kLicence, "Enabled = False", "Enabled = 'no'"),
       kRules,
       {dfm + ":11:15: the value of Enabled does not suit the property"}},
      {"a missing rules file",
       kLicence,
       std::nullopt,
       {"setup.qvs:5: the field rules file licence.dfm.zelf is not in the support folder support (a dialog without "
        "rules has an empty one)"}},
      {"a missing dialog file",
       std::nullopt,
       kRules,
       {"setup.qvs:5: the dialog file licence.dfm is not in the support folder support"}},
      {"rules that do not have the rule's shape",
       kLicence,
       "IF (chkAccept.Checked = True)  THEN  btnNext.Enabled = True;\n\nIF chkAccept.Checked\n",
       {zelf + ":1: the target has no \" := \"", zelf + ":3: a rule begins with \"IF (\""}},
      {"the shape is checked when the dialog does not load",
       "object Licence: TForm\n  Caption = 'Licence\nend\n",
       "IF chkAccept\n",
       {dfm + ":2:21: unterminated string", zelf + ":1: a rule begins with \"IF (\""}},
      {"a rule naming a control the dialog does not have",
       kLicence,
       "IF (chkAgree.Checked = True)  THEN  btnNext.Enabled := True;\n"
       "IF (chkAccept.Checked = True)  THEN  btnOK.Enabled := True;\n",
       {zelf + ":1:5: the dialog licence.dfm has no component \"chkAgree\"",
        zelf + ":2:38: the dialog licence.dfm has no component \"btnOK\""}},
      {"a rule naming a property the control does not have",
       kLicence,
       "IF (chkAccept.Checkd = True)  THEN  btnNext.Enabled := True;\n"
       "IF (chkAccept.Checked <> True)  THEN  btnNext.Enable := False;\n",
       {zelf + ":1:15: the component chkAccept (TRzCheckBox) has no property \"Checkd\"",
        zelf + ":2:47: the component btnNext (TButton) has no property \"Enable\""}},
      {"names in any letter case, the form and properties the file sets",
       kLicence,
       "IF (CHKACCEPT.checked = True)  THEN  Licence.Caption := memlicence.ReadOnly;\n"
       "IF (btnNext.Tag = 1)  THEN  btnNext.Name := x;\n",
       {}},
      {"a dotted value that is no reference",
       kLicence,
       "IF (chkAccept.Caption = 1.5)  THEN  btnNext.Caption := v2.0;\n"
       "IF (chkAccept.Caption <> chkAccept.Capton)  THEN  btnNext.Caption := chkAccept.Caption;\n",
       {zelf + ":1:25: warning: the value \"1.5\" has a \".\" and so is read as component.property, which the dialog "
               "licence.dfm does not have: the rule compares with the empty text",
        zelf + ":1:56: warning: the value \"v2.0\" has a \".\" and so is read as component.property, which the dialog "
               "licence.dfm does not have: the rule writes the empty text",
        zelf + ":2:26: warning: the value \"chkAccept.Capton\" has a \".\" and so is read as component.property, which "
               "the dialog licence.dfm does not have: the rule compares with the empty text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySupportFiles support;
    // Each case starts from a fresh folder named "support", so file messages read
    // "support/licence.dfm" and "support/licence.dfm.zelf".
    if (c.form) support.files["licence.dfm"] = *c.form;
    if (c.rules) support.files["licence.dfm.zelf"] = *c.rules;
    // Every case uses the same enabled line, so missing-file errors are reported at setup.qvs:5.
    EXPECT_EQ(Messages(CheckDialogs(Build("Display Dialog licence RESULT TRUE\n"), &support)), c.messages);
  }
}

TEST(DialogCheck, TheLinesDecideWhichDialogsMustLoad) {
  const std::string broken = "object Page: TForm\n  object web: TWebBrowser\n  end\nend\n";
  struct Case {
    const char* what;
    std::string body;
    // Keys are setup names, "\" between subfolders, as Lookup compares them.
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
  } cases[] = {
      {"letter case does not matter, as on Windows",
       "Display Dialog Licence RESULT TRUE\n",
       {{"LICENCE.DFM", kLicence}, {"licence.DFM.Zelf", kRules}},
       {}},
      {"a dialog in a subfolder",
       "Display Dialog pages\\licence RESULT TRUE\n",
       {{"pages\\licence.dfm", kLicence}, {"pages\\licence.dfm.zelf", kRules}},
       {}},
      {"a name that climbs out of the support folder names nothing in it",
       "Display Dialog ..\\support\\licence RESULT TRUE\n",
       {{"licence.dfm", kLicence}, {"licence.dfm.zelf", kRules}},
       {"setup.qvs:5: the dialog file ..\\support\\licence.dfm is not in the support folder support",
        "setup.qvs:5: the field rules file ..\\support\\licence.dfm.zelf is not in the support folder support (a "
        "dialog without rules has an empty one)"}},
      {"a switched-off line loads nothing; its broken dialog is a warning",
       "off: Display Dialog page RESULT TRUE\n",
       {{"page.dfm", broken}, {"page.dfm.zelf", ""}},
       {"support/page.dfm:2:3: warning: the class TWebBrowser of web is not one a dialog may use"}},
      {"a dialog no line uses, without rules",
       "Display Dialog licence RESULT TRUE\n",
       {{"licence.dfm", kLicence}, {"licence.dfm.zelf", kRules}, {"spare.dfm", kLicence}},
       {"support/spare.dfm: warning: no Display Dialog line uses this dialog, and its field rules file spare.dfm.zelf "
        "is missing"}},
      {"an empty name is the validation's to report", "Display Dialog \"\" RESULT TRUE\n", {}, {}},
      {"a dialog used twice is read once, and missing rules are missing at each line",
       "Display Dialog page RESULT TRUE\nSet Variable X 1\nDisplay Dialog PAGE RESULT TRUE\n",
       {{"page.dfm", broken}},
       {"setup.qvs:5: the field rules file page.dfm.zelf is not in the support folder support (a dialog without "
        "rules has an empty one)",
        "support/page.dfm:2:3: the class TWebBrowser of web is not one a dialog may use",
        "setup.qvs:7: the field rules file PAGE.dfm.zelf is not in the support folder support (a dialog without "
        "rules has an empty one)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySupportFiles support;
    support.files = c.files;
    // Expected messages follow Run's order: per line as found, then unused dialogs as warnings.
    EXPECT_EQ(Messages(CheckDialogs(Build(c.body), &support)), c.messages);
  }
}

TEST(DialogCheck, WithoutASupportFolderNoDialogCanBeFound) {
  Compilation built = Build("Display Dialog licence RESULT TRUE\noff: Display Dialog other RESULT TRUE\n");
  // The switched-off line adds nothing, and the rules file goes unmentioned without a folder.
  EXPECT_THAT(Messages(CheckDialogs(built, nullptr)),
              ElementsAre("setup.qvs:5: the dialog file licence.dfm cannot be found: the setup has no support folder "
                          "(--support, or support/ beside the source)"));
  // A script with no "Display Dialog" line needs no support folder.
  EXPECT_THAT(CheckDialogs(Build("Set Variable X 1\n"), nullptr), IsEmpty());
}

TEST(DialogCheck, TheExampleDialogsPass) {
  const fs::path example = kSourceRoot / "examples" / "photo-viewer";
  DiskSourceReader disk;
  Compilation built = CompileSource((example / "setup.qvs").string(), disk);
  ASSERT_TRUE(built.Ok());
  DiskSupportFiles support((example / "support").string());
  // The disk listing gives names relative to the folder, so the rules file is listed by its bare
  // name.
  EXPECT_THAT(support.Names(), ::testing::Contains("license.dfm.zelf"));
  EXPECT_THAT(Messages(CheckDialogs(built, &support)), IsEmpty());
}

}  // namespace
}  // namespace qv::authoring
