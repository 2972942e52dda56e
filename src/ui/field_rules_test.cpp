/*
 * Exercises the field rules end to end on a small licence dialog loaded from form text: parsing by
 * position, rules run once in file order after each change, references and missing names reading
 * as empty text, and the builder's shape messages. Each test builds its own model through
 * Licence(), so writes in one test never reach another.
 */
#include "ui/field_rules.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

// Both chkAccept and btnNext start disabled, memLicence has MaxLength 0, and lblVersion's caption
// is 1.5, which the reference cases read.
std::unique_ptr<DialogModel> Licence() {
  return DialogModel::Load(ReadTextForm(R"(object Licence: TPoolTemplate
  object memLicence: TMemo
    MaxLength = 0
  end
  object chkAccept: TRzCheckBox
    Enabled = False
  end
  object btnNext: TButton
    Enabled = False
  end
  object lblVersion: TLabel
    Caption = '1.5'
  end
end
)",
                                       "licence.dfm", nullptr),
                           "licence.dfm");
}

TEST(FieldRulesTest, LinesAreReadByPosition) {
  std::vector<FieldRule> rules = ParseFieldRules(
      "IF (chkAccept.Checked = True)  THEN  btnNext.Enabled := True;\r\n"
      "\r\n"
      "IF (chkAccept.Checked <> True)  THEN  btnNext.Enabled := False;\r\n"
      "xxxxmemLicence.MaxLength = 2147483647)  THEN  chkAccept.Enabled := lblVersion.Caption;\r\n");
  // Four lines but three rules: the empty second line is skipped.
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].component, "chkAccept");
  EXPECT_EQ(rules[0].property, "Checked");
  EXPECT_EQ(rules[0].value, "True");
  EXPECT_FALSE(rules[0].negated);
  EXPECT_EQ(rules[0].target, "btnNext");
  EXPECT_EQ(rules[0].targetProperty, "Enabled");
  EXPECT_EQ(rules[0].newValue, "True");
  EXPECT_TRUE(rules[1].negated);
  EXPECT_EQ(rules[1].line, 3);
  // The first four characters are skipped whatever they are.
  EXPECT_EQ(rules[2].component, "memLicence");
  // The new value stays raw text here; it is read as a reference only when the rule is applied.
  EXPECT_EQ(rules[2].newValue, "lblVersion.Caption");
}

TEST(FieldRulesTest, RulesSwitchPropertiesInFileOrder) {
  auto model = Licence();
  std::vector<FieldRule> rules = ParseFieldRules(
      "IF (memLicence.MaxLength = 2147483647)  THEN  chkAccept.Enabled := True;\n"
      "IF (chkAccept.Checked = True)  THEN  btnNext.Enabled := True;\n"
      "IF (chkAccept.Checked <> True)  THEN  btnNext.Enabled := False;\n");
  Component& accept = *model->Find("chkAccept");
  Component& next = *model->Find("btnNext");
  struct Step {
    const char* doing;
    std::function<void()> act;
    bool acceptEnabled;
    bool nextEnabled;
  } steps[] = {
      {"nothing read yet", [] {}, false, false},
      {"licence scrolled to its end", [&] { model->Find("memLicence")->Set("MaxLength", "2147483647"); }, true, false},
      {"accepted", [&] { accept.Set("Checked", "True"); }, true, true},
      {"accepted no more", [&] { accept.Set("Checked", "False"); }, true, false},
  };
  // Each step changes one property and then runs all rules once. Before anything, MaxLength is 0,
  // so chkAccept stays disabled, while Checked is absent, reads as empty, and the negated rule
  // writes False. Setting Checked to False later skips rule two, and rule three disables btnNext
  // again.
  for (const auto& s : steps) {
    s.act();
    ApplyFieldRules(rules, *model);
    EXPECT_EQ(accept.Flag("Enabled"), s.acceptEnabled) << s.doing;
    EXPECT_EQ(next.Flag("Enabled"), s.nextEnabled) << s.doing;
  }
}

TEST(FieldRulesTest, ValuesWithAPointAreReferencesAndWhatIsMissingReadsEmpty) {
  auto model = Licence();
  struct Case {
    const char* rule;
    bool nextEnabled;
  } cases[] = {
      // "1.5" names a component "1" that does not exist: it compares as the empty text.
      {"IF (lblVersion.Caption = 1.5)  THEN  btnNext.Enabled := True;", false},
      {"IF (lblVersion.Caption = lblVersion.Caption)  THEN  btnNext.Enabled := True;", true},
      {"IF (missing.Caption = )  THEN  btnNext.Enabled := True;", true},
      {"IF (lblVersion.NoSuchProperty = )  THEN  btnNext.Enabled := True;", true},
      {"IF (lblVersion.Caption <> 1.5)  THEN  btnNext.Enabled := True;", true},
      {"IF (lblVersion.Caption = )  THEN  btnNext.Enabled := True;", false},
  };
  for (const auto& c : cases) {
    // Reset before each case so that a case shows only its own write. The missing component and
    // the missing property read as empty and so equal the empty V; an empty V against the caption
    // 1.5 does not.
    model->Find("btnNext")->Set("Enabled", "False");
    ApplyFieldRules(ParseFieldRules(c.rule), *model);
    EXPECT_EQ(model->Find("btnNext")->Flag("Enabled"), c.nextEnabled) << c.rule;
  }
  // Writes to what does not exist, or values a property cannot take, change nothing.
  ApplyFieldRules(ParseFieldRules("IF (lblVersion.Caption = 1.5)  THEN  ghost.Enabled := True;\n"
                                  "IF (lblVersion.Caption <> x)  THEN  btnNext.Enabled := maybe;\n"),
                  *model);
  // ghost matches no component, and although 1.5 differs from x, writing maybe leaves Enabled
  // false.
  EXPECT_FALSE(model->Find("btnNext")->Flag("Enabled"));
  // A reference as the new value copies the property.
  ApplyFieldRules(ParseFieldRules("IF (lblVersion.Caption = lblVersion.Caption)  THEN  btnNext.Caption := "
                                  "lblVersion.Caption;"),
                  *model);
  // Resolve reads lblVersion.Caption and writes 1.5 into the button's caption.
  EXPECT_EQ(model->Find("btnNext")->Text("Caption"), "1.5");
}

TEST(FieldRulesTest, TheBuilderLearnsWhatIsWrongWithALine) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"IF (a.Checked = True)  THEN  b.Enabled := True;", ""},
      {"IF (a.Checked <> True)  THEN  b.Enabled := True;", ""},
      {"WHEN a.Checked = True", "a rule begins with \"IF (\""},
      {"IF (aChecked = True)  THEN  b.Enabled := True;", "the condition has no component.property before its operator"},
      {"IF (a.Checked == True) THEN b.Enabled := True;", "the condition has no \" = \" or \" <> \""},
      {"IF (a.Checked = True) THEN b.Enabled := True;", "the condition is not closed by \")  THEN  \""},
      {"IF (a.Checked = True)  THEN  bEnabled := True;", "the target is not a component.property"},
      {"IF (a.Checked = True)  THEN  b.Enabled = True;", "the target has no \" := \""},
      {"IF (a.Checked = True)  THEN  b.Enabled := True", "the rule does not end with \";\""},
  };
  // The checks run in a fixed order and the first failure gives the message. aChecked fails at the
  // dot because the only dot, in b.Enabled, lies after the operator; == contains no
  // space-equals-space.
  for (const auto& c : cases) EXPECT_EQ(FieldRuleShapeError(c.line), c.error) << c.line;
}

}  // namespace
}  // namespace qv::ui
