/*
 * Ties a dialog's controls to script variables in both directions. Prepare walks the controls,
 * skipping the designer component. It fills each one from the variable its Hint names, or from a
 * translated, variable-expanded template, according to its class and its Tag role. It also writes
 * handler names into the control's event properties. Event later looks those names up in Handlers
 * or the folder-view table and runs the matching member. Value handlers write the control's state
 * back through WriteBound and then refresh the feature labels, the Tag-100 live controls and the
 * field rules as needed, while button-like controls act by role through ButtonRole.
 */
#include "ui/dialog_binding.h"

#include <algorithm>

#include "common/engine_error.h"
#include "common/text.h"
#include "common/win_path.h"
#include "ui/folder_views.h"

namespace qv::ui {
namespace {

// Put between entries when a list box or check list box joins its selection into one variable;
// BreaksFromToken turns it back into line breaks.
constexpr std::string_view kNewline = "$NEWLINE$";
// Floor for the MaxLength of the readme (Tag 1) and license (Tag 2) memos: a smaller designed
// value is raised to this, a larger one is kept.
constexpr int kLargeMaxLength = 1048576;
// Written into a watched memo's MaxLength as the mark that it has been read to its end;
// ScrolledToEnd compares against this exact text.
constexpr const char* kReadToTheEnd = "2147483647";
// Joined after kProductSuffix into the one ending that PrepareForm adds to or strips from the form
// caption.
constexpr const char* kWizardSuffix = " Wizard";
constexpr const char* kProductSuffix = " - Quorvane";


// Lines of a text, a "$NEWLINE$" counting as a line break.
std::string BreaksFromToken(const std::string& s) { return text::TokenToNewlines(s); }
// The inverse of BreaksFromToken, used when a memo's lines go back into a single variable.
std::string TokenFromBreaks(const std::string& s) { return text::NewlinesToToken(s); }

// The handler of that name in a table of handlers (letter case ignored); null for none.
template <typename Entry>
const Entry* FindHandler(const std::vector<Entry>& table, const std::string& name) {
  // A linear scan where the first match wins, so a duplicate name resolves to the earlier entry.
  for (const Entry& h : table)
    if (text::EqualsNoCase(h.name, name)) return &h;
  return nullptr;
}

}  // namespace

// Collapses each doubled backslash to one. ReplaceAll also halves a leading pair, so that
// backslash is put back: `\\srv\\dir` becomes `\\srv\dir`, and `C:\\x` becomes `C:\x`.
std::string ReduceBackslashes(const std::string& path) {
  std::string out = text::ReplaceAll(path, "\\\\", "\\");
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') out.insert(out.begin(), '\\');
  return out;
}

// Holds references to the model and the run, so both must outlive the binding; the rules are taken
// by value and applied by ApplyRules after each change.
DialogBinding::DialogBinding(DialogModel& model, std::vector<FieldRule> rules, BindingRun& run)
    : model_(model), rules_(std::move(rules)), run_(run) {}

// ---- variables ----------------------------------------------------------------------

std::string DialogBinding::Value(const std::string& variable) const {
  // The stored value is expanded once more, so references inside it such as $TARGETDIR$ come out
  // as text.
  return run_.store.ExpandVariables(run_.store.GetVariable(variable));
}

// A control counts as bound only when its Hint names a variable the store already has; preparation
// then prefers that variable over the designed text.
bool DialogBinding::BoundExists(Component& c) const {
  const std::string hint = c.Text("Hint");
  return !hint.empty() && run_.store.Exists(hint);
}

// Does no existence check; LiveRefresh and the combo box preparation call it without BoundExists.
std::string DialogBinding::BoundValue(Component& c) const { return Value(c.Text("Hint")); }

// The variable named by the control's Hint gets the value; a value that only names the
// variable itself ("$TARGETDIR$" typed into the TARGETDIR field) stores the empty text.
void DialogBinding::WriteBound(Component& c, const std::string& value, const char* origin) {
  // Upper-cased so the store key matches however the Hint is spelled; an empty Hint means the
  // control is unbound and nothing is written.
  const std::string name = text::UpperCase(c.Text("Hint"));
  if (name.empty()) return;
  // The comparison ignores case: with Hint "targetdir", a typed "$TargetDir$" also counts as a
  // self-reference.
  const bool selfReference = text::EqualsNoCase(value, "$" + name + "$");
  run_.store.SetVariable(name, selfReference ? std::string() : value, origin);
}

// ---- text templates -----------------------------------------------------------------

std::string DialogBinding::TemplateOf(Component& c, const std::string& property) {
  // The form's key repeats the file name, for example "welcome.dfm.welcome.dfm"; a control's key
  // is "welcome.dfm.lblTitle". The key carries no property, so one owner keeps one entry whichever
  // property asked first.
  const bool isForm = &c == &model_.Form();
  const std::string owner = model_.FileName() + "." + (isForm ? model_.FileName() : c.Name());
  auto it = run_.templates.find(owner);
  // The first call for an owner stores the designed text, translated if a language is active, in
  // the run's shared table. Later calls reuse it, so text already expanded into the control never
  // becomes the template.
  if (it == run_.templates.end()) {
    std::string design = c.Text(property);
    if (!run_.language.empty() && run_.translate) {
      std::string translated = run_.translate(owner, design);
      if (!translated.empty()) design = translated;
    }
    it = run_.templates.emplace(owner, design).first;
  }
  std::string templ = it->second;
  // Translation is applied on every call; an empty result from translate keeps the text as it was.
  if (!run_.language.empty() && run_.translate) {
    std::string translated = run_.translate(owner, templ);
    if (!translated.empty()) templ = translated;
  }
  return templ;
}

void DialogBinding::SetTextByTemplate(Component& c, const std::string& property) {
  // Expansion runs after translation, so translated texts may hold $VARIABLE$ references too.
  c.Set(property, run_.store.ExpandVariables(TemplateOf(c, property)));
}

// The event property holds only the handler's name; Event resolves it to a member at dispatch
// time.
void DialogBinding::Bind(Component& c, const char* event, const char* handler) { c.Set(event, handler); }

// ---- preparation --------------------------------------------------------------------

void DialogBinding::Prepare() {
  for (Component* c : model_.Controls())
    if (!text::EqualsNoCase(c->Name(), kDesignerComponentName)) PrepareOne(*c);
  // The form is prepared after all of its controls.
  PrepareForm(model_.Form());
  // Labels and rules are set before the initial events below, and each of those events applies the
  // rules again.
  RefreshFeatureLabels();
  ApplyRules();
  // The variables and labels follow the initial state of trees and check lists.
  for (Component* c : model_.Controls()) {
    // Only a tree that already has a selection fires OnChange; -1 is the default when Selected is
    // absent.
    if (c->Kind() == ClassKind::TreeView && c->Integer("Selected", -1) >= 0) Event(*c, "OnChange");
    if (c->Kind() == ClassKind::CheckListBox) {
      Event(*c, "OnClick");
      // OnClickCheck fires for the feature list (Tag 1) or a hinted list, the same condition under
      // which PrepareOne binds that event.
      if (c->Integer("Tag") == 1 || !c->Text("Hint").empty()) Event(*c, "OnClickCheck");
    }
  }
}

void DialogBinding::PrepareForm(Component& form) {
  SetTextByTemplate(form, "Caption");
  std::string caption = form.Text("Caption");
  const std::string suffix = std::string(kProductSuffix) + kWizardSuffix;
  // The combined suffix is added once unless the caption already contains it (case ignored); with
  // plainTitle it is removed wherever it appears.
  if (!run_.plainTitle) {
    if (!text::ContainsNoCase(caption, suffix)) caption += suffix;
  } else {
    caption = text::ReplaceAll(caption, suffix, "");
  }
  form.Set("Caption", caption);
}

void DialogBinding::PrepareOne(Component& c) {
  // Tag is the control's role, and its meaning depends on the class: 1 marks the progress text,
  // the feature tree, the feature list or the document viewer.
  const int role = int(c.Integer("Tag"));
  const bool bound = BoundExists(c);
  // Folder views receive the bound value only if the variable exists, together with TARGETDIR with
  // doubled backslashes reduced.
  if (IsFolderView(c.Kind())) {
    PrepareFolderView(c, bound ? std::optional(BoundValue(c)) : std::nullopt, ReduceBackslashes(Value("TARGETDIR")),
                      run_.files);
    return;
  }
  using K = ClassKind;
  switch (c.Kind()) {
    case K::Label:
      Bind(c, "OnClick", "Label1Click");
      SetTextByTemplate(c, "Caption");
      break;
    case K::GlowLabel:
    case K::StaticText:
      SetTextByTemplate(c, "Caption");
      // Role 1 replaces the template text just set with PROGRESSTEXT as stored, unexpanded.
      if (role == 1) c.Set("Caption", run_.store.GetVariable("PROGRESSTEXT"));
      break;
    case K::Panel:
    case K::GroupBox:
    case K::TabSheet:
      SetTextByTemplate(c, "Caption");
      break;
    case K::ProgressBar:
    case K::Gauge: {
      if (role != 1) break;
      std::string progress;
      // A gauge counts as having progress whenever the variable exists, even if empty; a progress
      // bar only when the value is non-empty.
      const bool have = c.Kind() == K::Gauge ? run_.store.TryGet("PROGRESS", progress)
                                             : !(progress = run_.store.GetVariable("PROGRESS")).empty();
      if (!have) break;
      int64_t n = 0;
      // Numbers are clamped, so "150" gives 100 and "-5" gives 0; text that does not parse, such
      // as an empty gauge value, shows 100.
      int64_t position = text::ParseInt64(progress, n) ? std::clamp<int64_t>(n, 0, 100) : 100;
      c.SetInteger(c.Kind() == K::Gauge ? "Progress" : "Position", position);
      break;
    }
    case K::TrackBar: {
      Bind(c, "OnChange", "TrackBar1Change");
      if (!bound) break;
      int64_t n = 0;
      const std::string value = BoundValue(c);
      // A bound value that is not an integer aborts preparation with an EngineError.
      if (!text::ParseInt64(value, n)) throw EngineError("'" + value + "' is not a valid integer value");
      c.SetInteger("Position", n);
      break;
    }
    case K::Button: {
      static const std::pair<std::string_view, const char*> kClicks[] = {
          {"TAeroButton", "AeroButton1Click"},     {"TAeroBackButton", "AeroBackButton1Click"},
          {"TAeroPngButton", "AeroPngButton1Click"}, {"TSpeedButton", "SpeedButton1Click"},
          {"TBitBtn", "BitBtn1Click"}};
      const char* handler = "Button1Click";
      // Class names are matched exactly but without case; any other button class keeps
      // Button1Click.
      for (const auto& [cls, name] : kClicks)
        if (text::EqualsNoCase(c.Class().name, cls)) handler = name;
      Bind(c, "OnClick", handler);
      SetTextByTemplate(c, "Caption");
      break;
    }
    case K::Image:
      Bind(c, "OnClick", "Image1Click");
      if (!c.Name().empty()) {
        // An image whose name is also a variable holding an existing file's path shows that file.
        // Text that comes back as "$Name$" unchanged means nothing was substituted.
        const std::string path = run_.store.ExpandVariables("$" + c.Name() + "$");
        if (path != "$" + c.Name() + "$" && run_.files.FileExists(path)) c.Set("PictureFile", path);
      }
      break;
    case K::Shape:
      Bind(c, "OnMouseUp", "Shape1MouseUp");
      break;
    case K::Memo:
    case K::RichEdit:
      PrepareMemo(c, c.Kind() == K::RichEdit);
      break;
    case K::CheckBox:
    case K::RadioButton:
      Bind(c, "OnClick", c.Kind() == K::CheckBox ? "CheckBox1Click" : "RadioButton1Click");
      // Checked follows script::IsTrue of the bound value; an unbound box keeps its designed
      // state.
      if (bound) c.SetFlag("Checked", script::IsTrue(BoundValue(c)));
      SetTextByTemplate(c, "Caption");
      break;
    case K::ListBox:
      // Items are prepared first, so the match is against the expanded items. Unlike the combo
      // box, the match is exact and case-sensitive.
      PrepareItems(c);
      Bind(c, "OnClick", "ListBox1Click");
      if (bound) {
        const std::vector<std::string> items = c.Lines("Items");
        auto it = std::find(items.begin(), items.end(), BoundValue(c));
        if (it != items.end()) c.SetInteger("ItemIndex", it - items.begin());
      }
      break;
    case K::HtmlViewer: {
      Bind(c, "OnHotSpotClick", "htmlLite1HotSpotClick");
      Bind(c, "OnMetaRefresh", "htmlLite1MetaRefresh");
      if (role != 1) break;
      std::string found;
      // The language-specific file is tried before the generic one, and the first that exists in
      // the support folder wins. With no language, the first name tried is "index..htm".
      for (const std::string& name : {"index." + run_.language + ".htm", std::string("index.htm")})
        if (found.empty() && run_.files.FileExists(run_.dialogFolder + name)) found = run_.dialogFolder + name;
      if (!found.empty())
        c.Set("Document", found);
      else
        c.Set("Text",
              "Add an index.htm file to your project to display it here, along with any other additional "
              "support/linked files.");
      break;
    }
    case K::FlashFrame: {
      if (role != 1) break;
      std::string found;
      for (const std::string& name : {"movie." + run_.language + ".swf", std::string("movie.swf")})
        if (found.empty() && run_.files.FileExists(run_.dialogFolder + name)) found = run_.dialogFolder + name;
      if (!found.empty())
        c.Set("Movie", found);
      else
        c.Set("Text", "Add a movie.swf file to your project to display it here.");
      break;
    }
    case K::Animate:
      c.SetFlag("Active", true);
      break;
    case K::TreeView: {
      Bind(c, "OnChange", "TreeView1Change");
      // Unbind sets this flag as well.
      c.SetFlag("ReadOnly", true);
      if (role == 1) {
        Bind(c, "OnMouseUp", "TreeView1MouseUp");
        Bind(c, "OnKeyUp", "TreeView1KeyUp");
        if (run_.features) {
          // The feature tree: filled from the feature model, first node selected.
          c.SetFlag("FeatureTree", true);
          FillFeatureTree(c);
          // Selects the first node when there is one; Prepare then fires OnChange for it.
          c.SetInteger("Selected", c.Lines("Items").empty() ? -1 : 0);
        }
        break;
      }
      std::vector<std::string> nodes = c.Lines("Items");
      // Leading tabs give the nesting, so only the text after them is expanded; a line of nothing
      // but tabs is kept as it is.
      for (auto& node : nodes) {
        size_t depth = node.find_first_not_of('\t');
        if (depth == std::string::npos) depth = node.size();
        node = node.substr(0, depth) + run_.store.ExpandVariables(node.substr(depth));
      }
      c.SetLines("Items", nodes);
      break;
    }
    case K::CheckListBox: {
      PrepareItems(c);
      Bind(c, "OnClick", "CheckListBox1Click");
      if (role == 1) {
        Bind(c, "OnClickCheck", "CheckListBox1ClickCheck");
        if (run_.features) {
          std::vector<std::string> checked;
          // FeatureList fills `checked` with the items to tick.
          c.SetLines("Items", run_.features->FeatureList(checked));
          c.SetLines("CheckedItems", checked);
        }
        break;
      }
      if (!c.Text("Hint").empty()) Bind(c, "OnClickCheck", "CheckListBox1ClickCheck");
      if (bound) {
        // The bound value holds items separated by the newline token; only items present in the
        // list are ticked, matched exactly.
        std::vector<std::string> wanted = text::SplitLines(BreaksFromToken(BoundValue(c)));
        std::vector<std::string> checked;
        for (const auto& item : c.Lines("Items"))
          if (std::find(wanted.begin(), wanted.end(), item) != wanted.end()) checked.push_back(item);
        c.SetLines("CheckedItems", checked);
      }
      break;
    }
    case K::ComboBox: {
      PrepareItems(c);
      Bind(c, "OnChange", "ComboBox1Change");
      // An unbound combo box gets only OnChange; OnClick and the preset value need a Hint, which
      // is checked here instead of BoundExists.
      if (c.Text("Hint").empty()) break;
      Bind(c, "OnClick", "ComboBox1Click");
      const std::string value = BoundValue(c);
      // In a drop-down list the value selects the first item equal to it without case, and no
      // match leaves ItemIndex as designed; other styles show the value as free text.
      if (text::EqualsNoCase(c.Text("Style"), "csDropDownList")) {
        const std::vector<std::string> items = c.Lines("Items");
        for (size_t i = 0; i < items.size(); ++i)
          if (text::EqualsNoCase(items[i], value)) {
            c.SetInteger("ItemIndex", int64_t(i));
            break;
          }
      } else {
        c.Set("Text", value);
      }
      break;
    }
    case K::Edit:
    case K::MaskEdit: {
      const bool masked = c.Kind() == K::MaskEdit;
      Bind(c, "OnChange", masked ? "MaskEdit1Change" : "Edit1Change");
      if (masked) Bind(c, "OnKeyUp", "MaskEdit1KeyUp");
      // The translated but unexpanded template is the fallback. A bound value replaces it, keeping
      // its backslashes as stored only in a masked edit.
      std::string value = TemplateOf(c, "Text");
      if (bound) value = masked ? BoundValue(c) : ReduceBackslashes(BoundValue(c));
      if (value.empty()) {
        // Entry 0 is unused so the Tag indexes the array directly: an empty field with Tag 2 shows
        // the expanded $TARGETDIR$ with backslashes reduced.
        static const char* kByRole[] = {nullptr, "$STARTMENU$", "$TARGETDIR$", "$USERNAME$", "$USERCOMPANY$"};
        if (role >= 1 && role <= 4) {
          value = run_.store.ExpandVariables(kByRole[role]);
          if (!masked) value = ReduceBackslashes(value);
        }
      }
      c.Set("Text", value);
      break;
    }
    default:
      break;
  }
}

// A list's items are one template: stored, translated and substituted as one text, and
// the items that come out empty are dropped.
void DialogBinding::PrepareItems(Component& c) {
  // For example, a template "A", "$X$", "B" with X empty yields the items A and B.
  std::vector<std::string> items = text::SplitLines(run_.store.ExpandVariables(TemplateOf(c, "Items")));
  items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
  c.SetLines("Items", items);
}

void DialogBinding::PrepareMemo(Component& c, bool rich) {
  const int role = int(c.Integer("Tag"));
  const std::string templ = TemplateOf(c, "Lines");
  const bool hinted = !c.Text("Hint").empty();
  // A memo without a Hint cannot write back, so it is made read-only and gets no change handler.
  c.SetFlag("ReadOnly", !hinted);
  if (hinted) Bind(c, "OnChange", rich ? "RichEdit1Change" : "Memo1Change");
  if ((role == 1 || role == 2) && c.Integer("MaxLength") < kLargeMaxLength) c.SetInteger("MaxLength", kLargeMaxLength);
  if (BoundExists(c))
    c.Set("Lines", BreaksFromToken(ReduceBackslashes(BoundValue(c))));
  else
    c.Set("Lines", BreaksFromToken(run_.store.ExpandVariables(templ)));
  if (role == 1 || role == 2) {
    const std::string stem = role == 1 ? "readme." : "license.";
    std::vector<std::string> names;
    // For a rich edit with language "en" the order is readme.en.rtf, readme.rtf, readme.en.txt,
    // readme.txt; a plain memo tries only the two .txt names.
    if (rich) names = {stem + run_.language + ".rtf", stem + "rtf"};
    names.push_back(stem + run_.language + ".txt");
    names.push_back(stem + "txt");
    std::string found;
    for (const auto& n : names)
      if (found.empty() && run_.files.FileExists(run_.dialogFolder + n)) found = run_.dialogFolder + n;
    std::string bytes;
    // A file that is found but fails to read falls through to the instruction text. A file that
    // reads replaces the text set above.
    if (!found.empty() && run_.files.ReadWholeFile(found, bytes) == platform::kSuccess) {
      c.Set("Lines", bytes);
    } else {
      const std::string lang = run_.language;
      const std::string kind = role == 1 ? "readme" : "license";
      c.Set("Lines", rich ? "Add a " + kind + "." + lang + ".rtf or " + kind + ".rtf, or " + kind + "." + lang +
                                ".txt or " + kind + ".txt file to your project as a support file/creative to display it here."
                          : "Add a " + kind + "." + lang + ".txt or " + kind +
                                ".txt file to your project as a support file/creative to display it here.");
    }
  }
  if (!hinted) {
    // The first read-only memo (and rich edit) of the dialog is watched for being read to
    // its end.
    std::string& watched = rich ? watchedRichEdit_ : watchedMemo_;
    // The first unhinted memo prepared claims the watch, and preparing it again under the same
    // name keeps it. A memo without a vertical bar is marked as read at once.
    if (watched.empty() || watched == c.Name()) {
      watched = c.Name();
      const std::string bars = c.Text("ScrollBars");
      if (bars != "ssVertical" && bars != "ssBoth") c.Set("MaxLength", kReadToTheEnd);
    }
  }
  // Rich edits always get both bars; plain memos get the bars their text needs.
  if (rich) {
    c.Set("ScrollBars", "ssBoth");
  } else {
    FitScrollBars(c);
  }
}

// Bars are only ever added to the designed setting: horizontal when the widest line
// does not fit (word wrap off), vertical when the lines do not.
void DialogBinding::FitScrollBars(Component& memo) {
  TextMetrics m = run_.services.Metrics(memo);
  const std::vector<std::string> lines = memo.Lines("Lines");
  size_t widest = 0;
  for (const auto& l : lines) widest = std::max(widest, l.size());
  const bool wrap = memo.Flag("WordWrap");
  // Width is the byte length of the longest line times the average width. With width 6 and
  // clientWidth 300, a 60-character line needs 360 and adds the horizontal bar unless WordWrap is
  // on. Likewise, 20 lines of height 13 need 260, which exceeds a clientHeight of 250.
  const bool needHorizontal = !wrap && int64_t(widest) * m.averageCharWidth > m.clientWidth;
  const bool needVertical = int64_t(lines.size()) * m.lineHeight > m.clientHeight;
  const std::string bars = memo.Text("ScrollBars");
  bool horizontal = bars == "ssHorizontal" || bars == "ssBoth" || needHorizontal;
  bool vertical = bars == "ssVertical" || bars == "ssBoth" || needVertical;
  memo.Set("ScrollBars", horizontal && vertical ? "ssBoth"
                         : horizontal           ? "ssHorizontal"
                         : vertical             ? "ssVertical"
                                                : "ssNone");
}

void DialogBinding::Unbind() {
  // The event properties that preparation may set; a control has only those its class knows
  // (TypeOf) cleared.
  static const char* kEvents[] = {"OnChange", "OnClick",  "OnClickCheck", "OnMouseUp",       "OnKeyUp",
                                  "OnFolderChanged", "OnHotSpotClick", "OnMetaRefresh"};
  for (Component* c : model_.Controls()) {
    if (text::EqualsNoCase(c->Name(), kDesignerComponentName)) continue;
    for (const char* e : kEvents)
      if (c->TypeOf(e)) c->Set(e, "");
    if (c->Kind() == ClassKind::TreeView) c->SetFlag("ReadOnly", true);
    if (c->Kind() == ClassKind::FlashFrame) c->Set("Movie", "");
  }
  // Cleared so the next Prepare picks its watched memos afresh.
  watchedMemo_.clear();
  watchedRichEdit_.clear();
  RefreshFeatureLabels();
  ApplyRules();
}

// ---- after a change -----------------------------------------------------------------

void DialogBinding::LiveRefresh() {
  const bool was = run_.suspended;
  // Handlers are suspended while this loop writes into controls, so setting an edit's Text does
  // not reenter Edit1Change. Restoring the earlier value instead of clearing it keeps an outer
  // suspension in place.
  run_.suspended = true;
  for (Component* c : model_.Controls()) {
    // Only Tag 100 controls are live: they follow their bound variable after changes made
    // elsewhere.
    if (c->Integer("Tag") != 100) continue;
    const std::string value = ReduceBackslashes(BoundValue(*c));
    if (IsFolderView(c->Kind()))
      RefreshFolderView(*c, value, run_.store, run_.files);
    else if (c->Kind() == ClassKind::Edit || c->Kind() == ClassKind::MaskEdit)
      c->Set("Text", value);
  }
  run_.suspended = was;
}

void DialogBinding::RefreshFeatureLabels() {
  for (Component* c : model_.Controls()) {
    if (c->Kind() != ClassKind::StaticText && c->Kind() != ClassKind::GlowLabel) continue;
    const int tag = int(c->Integer("Tag"));
    // Tags 2 to 6 pick the text shown: description, component size, required space, free space,
    // and free minus required; without a feature model these labels are blanked.
    if (tag < 2 || tag > 6) continue;
    if (!run_.features) {
      c->Set("Caption", "");
      continue;
    }
    script::FeatureModel& f = *run_.features;
    std::string caption;
    switch (tag) {
      case 2: caption = BreaksFromToken(f.Description(selectedFeature_)); break;
      case 3: caption = f.FormatSize(f.ComponentSize(selectedFeature_)); break;
      case 4: caption = f.FormatSize(f.RequiredSpace()); break;
      case 5: caption = f.FormatSize(f.FreeSpace()); break;
      case 6: caption = f.FormatSize(f.FreeSpace() - f.RequiredSpace()); break;
    }
    c->Set("Caption", caption);
  }
}

// The control argument is unused; the rules always run last, after the labels and live controls.
void DialogBinding::AfterWrite(Component& c, bool labels, bool live) {
  if (labels) RefreshFeatureLabels();
  if (live) LiveRefresh();
  ApplyRules();
}

// ---- the destination fields ---------------------------------------------------------

void DialogBinding::RecordDestination() {
  // A missing TARGETDIR gives an empty base and no tail.
  destinationBase_ = run_.store.Exists("TARGETDIR") ? ReduceBackslashes(Value("TARGETDIR")) : std::string();
  destinationTail_.clear();
  std::string existing = destinationBase_;
  while (!existing.empty() && !run_.files.FolderExists(existing)) {
    std::string parent = winpath::ExtractFilePath(winpath::ExcludeTrailingBackslash(existing));
    // A parent equal to the path, or empty, means the top was reached with nothing existing, so no
    // tail is recorded.
    if (parent == existing || parent.empty()) {
      existing.clear();
      break;
    }
    existing = parent;
  }
  if (!existing.empty() && existing != destinationBase_) {
    const std::string prefix = winpath::IncludeTrailingBackslash(existing);
    if (destinationBase_.size() > prefix.size()) destinationTail_ = destinationBase_.substr(prefix.size());
  }
}

void DialogBinding::SetDestination(const std::string& folder) {
  std::string destination;
  if (!folder.empty()) {
    if (destinationBase_.empty())
      destination = folder;
    else if (text::StartsWithNoCase(text::LowerCase(destinationBase_), text::LowerCase(folder)))
      destination = destinationBase_;
    else
      destination = winpath::IncludeTrailingBackslash(folder) + destinationTail_;
  }
  // Each plain Edit with Tag 2 gets the text, and its handler is called directly so the variable
  // is written without going through Event.
  for (Component* c : model_.Controls()) {
    if (c->Kind() != ClassKind::Edit || c->Integer("Tag") != 2) continue;
    c->Set("Text", destination);
    Edit1Change(*c);
  }
  AfterWrite(model_.Form(), true, false);
}

// ---- the handlers -------------------------------------------------------------------

const std::vector<DialogBinding::HandlerEntry>& DialogBinding::Handlers() {
  // Several names share a member: rich edits use Memo1Change, the combo box's click and change are
  // one handler, tree key-up reuses mouse-up, and the button, label, image and shape names all map
  // to Clicked.
  static const std::vector<HandlerEntry> handlers = {
      {"Edit1Change", &DialogBinding::Edit1Change},
      {"MaskEdit1Change", &DialogBinding::MaskEdit1Change},
      {"MaskEdit1KeyUp", &DialogBinding::MaskEdit1KeyUp},
      {"Memo1Change", &DialogBinding::Memo1Change},
      {"RichEdit1Change", &DialogBinding::Memo1Change},
      {"CheckBox1Click", &DialogBinding::CheckBox1Click},
      {"RadioButton1Click", &DialogBinding::RadioButton1Click},
      {"ListBox1Click", &DialogBinding::ListBox1Click},
      {"ComboBox1Click", &DialogBinding::ComboBox1Change},
      {"ComboBox1Change", &DialogBinding::ComboBox1Change},
      {"TrackBar1Change", &DialogBinding::TrackBar1Change},
      {"CheckListBox1Click", &DialogBinding::CheckListBox1Click},
      {"CheckListBox1ClickCheck", &DialogBinding::CheckListBox1ClickCheck},
      {"TreeView1Change", &DialogBinding::TreeView1Change},
      {"TreeView1MouseUp", &DialogBinding::TreeView1MouseUp},
      {"TreeView1KeyUp", &DialogBinding::TreeView1MouseUp},
      {"Label1Click", &DialogBinding::Clicked},
      {"GlowLabel1Click", &DialogBinding::Clicked},
      {"Button1Click", &DialogBinding::Clicked},
      {"AeroButton1Click", &DialogBinding::Clicked},
      {"AeroBackButton1Click", &DialogBinding::Clicked},
      {"AeroPngButton1Click", &DialogBinding::Clicked},
      {"BitBtn1Click", &DialogBinding::Clicked},
      {"SpeedButton1Click", &DialogBinding::Clicked},
      {"RzBmpButton1Click", &DialogBinding::Clicked},
      {"Image1Click", &DialogBinding::Clicked},
      {"Shape1MouseUp", &DialogBinding::Clicked},
  };
  return handlers;
}

const std::vector<std::string>& DialogBinding::HandlerNames() {
  // Built once from both tables, with the folder-view names after the ones above.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& h : Handlers()) n.push_back(h.name);
    for (const auto& h : FolderViewHandlers()) n.push_back(h.name);
    return n;
  }();
  return names;
}

void DialogBinding::Event(Component& control, const std::string& event, int key) {
  // A suspended run ignores events, including those raised by the engine's own writes into
  // controls.
  if (run_.suspended) return;
  const std::string handler = control.Text(event);
  if (handler.empty()) return;
  // The plain table is searched first, so a name found there never reaches the folder-view table;
  // a name in neither is ignored.
  if (const HandlerEntry* h = FindHandler(Handlers(), handler)) {
    key_ = key;
    (this->*h->handler)(control);
  } else if (const FolderViewHandler* view = FindHandler(FolderViewHandlers(), handler)) {
    // A folder-view handler only reports the choice; FolderViewChosen does the writing.
    FolderViewChosen(control, view->choice(control, run_.files));
  }
}

void DialogBinding::Edit1Change(Component& c) {
  WriteBound(c, c.Text("Text"), "Edit1Change");
  AfterWrite(c, true, true);
}

void DialogBinding::MaskEdit1Change(Component& c) {
  WriteBound(c, c.Text("Text"), "MaskEdit1Change");
  AfterWrite(c, true, true);
}

void DialogBinding::MaskEdit1KeyUp(Component&) {}

void DialogBinding::Memo1Change(Component& c) {
  // Line breaks become the token so a multi-line text fits in one variable.
  WriteBound(c, TokenFromBreaks(c.Text("Lines")), c.Kind() == ClassKind::RichEdit ? "RichEdit1Change" : "Memo1Change");
  // Only the labels refresh; live controls are not touched by memo edits.
  AfterWrite(c, true, false);
}

void DialogBinding::CheckBox1Click(Component& c) {
  WriteBound(c, c.Flag("Checked") ? "TRUE" : "FALSE", "CheckBox1Click");
  ApplyRules();
}

void DialogBinding::RadioButton1Click(Component&) {
  // Every hinted radio button is written, not just the clicked one, so those turned off by the
  // click store FALSE.
  for (Component* r : model_.Controls())
    if (r->Kind() == ClassKind::RadioButton && !r->Text("Hint").empty())
      WriteBound(*r, r->Flag("Checked") ? "TRUE" : "FALSE", "RadioButton1Click");
  ApplyRules();
}

void DialogBinding::ListBox1Click(Component& c) {
  // A non-empty Selection is used as it is; otherwise the ItemIndex entry, and an index out of
  // range writes the empty text.
  std::vector<std::string> selected = c.Lines("Selection");
  if (selected.empty()) {
    const std::vector<std::string> items = c.Lines("Items");
    const int64_t index = c.Integer("ItemIndex", -1);
    if (index >= 0 && size_t(index) < items.size()) selected.push_back(items[size_t(index)]);
  }
  WriteBound(c, text::JoinLines(selected, kNewline), "ListBox1Click");
  ApplyRules();
}

void DialogBinding::ComboBox1Change(Component& c) {
  std::string value = c.Text("Text");
  if (text::EqualsNoCase(c.Text("Style"), "csDropDownList")) {
    const std::vector<std::string> items = c.Lines("Items");
    const int64_t index = c.Integer("ItemIndex", -1);
    // A drop-down list stores the selected item's text, or the empty text when nothing is
    // selected.
    value = index >= 0 && size_t(index) < items.size() ? items[size_t(index)] : std::string();
  }
  WriteBound(c, value, "ComboBox1Change");
  ApplyRules();
}

void DialogBinding::TrackBar1Change(Component& c) {
  WriteBound(c, std::to_string(c.Integer("Position")), "TrackBar1Change");
  ApplyRules();
}

void DialogBinding::CheckListBox1Click(Component& c) {
  const std::vector<std::string> items = c.Lines("Items");
  const int64_t index = c.Integer("ItemIndex", -1);
  // Only the feature list (Tag 1) changes the selected feature; other check lists just apply the
  // rules here.
  if (index >= 0 && size_t(index) < items.size() && c.Integer("Tag") == 1) {
    selectedFeature_ = items[size_t(index)];
    RefreshFeatureLabels();
  }
  ApplyRules();
}

void DialogBinding::CheckListBox1ClickCheck(Component& c) {
  if (c.Integer("Tag") == 1) {
    // The feature model turns the items and the user's ticks into the final checked set, which
    // replaces the list's.
    if (run_.features) c.SetLines("CheckedItems", run_.features->ApplyCheckMarks(c.Lines("Items"), c.Lines("CheckedItems")));
    RefreshFeatureLabels();
  } else {
    // Other lists store their checked items joined with the newline token.
    WriteBound(c, text::JoinLines(c.Lines("CheckedItems"), kNewline), "CheckListBox1ClickCheck");
  }
  ApplyRules();
}

void DialogBinding::TreeView1Change(Component& c) {
  const std::vector<std::string> nodes = c.Lines("Items");
  const int64_t selected = c.Integer("Selected", -1);
  if (selected >= 0 && size_t(selected) < nodes.size()) {
    // The node's text, and its path from the root down.
    std::vector<std::string> path;
    // Walking upward, each earlier line with fewer tabs is the next ancestor, and the walk stops
    // at depth 0. With lines "A", "\tB", "\t\tC" and C selected, the path is A, B, C.
    size_t depth = nodes[size_t(selected)].find_first_not_of('\t');
    path.push_back(nodes[size_t(selected)].substr(depth));
    for (int64_t i = selected - 1; i >= 0 && depth > 0; --i) {
      size_t d = nodes[size_t(i)].find_first_not_of('\t');
      if (d < depth) {
        path.insert(path.begin(), nodes[size_t(i)].substr(d));
        depth = d;
      }
    }
    // The bound variable gets only the node's own text.
    WriteBound(c, path.back(), "TreeView1Change");
    if (c.Integer("Tag") == 1) {
      std::string feature;
      // The feature name is the path joined with backslashes, for example A\B\C.
      for (size_t i = 0; i < path.size(); ++i) feature += (i ? "\\" : "") + path[i];
      selectedFeature_ = feature;
      RefreshFeatureLabels();
    }
  }
  ApplyRules();
}

void DialogBinding::FillFeatureTree(Component& tree) {
  // The nodes are kept so MayChangeFeature and FeatureAction can hand them back to the model with
  // a line index.
  featureNodes_ = run_.features->FeatureTreeNodes();
  std::vector<std::string> lines, pictures;
  for (const auto& node : featureNodes_) {
    lines.push_back(std::string(node.depth, '\t') + node.text);
    // Picture 1: the feature will be installed; 0: it will not; none for a node that
    // only holds sub-features.
    pictures.push_back(node.component > 0 ? (node.selected ? "1" : "0") : "-1");
  }
  tree.SetLines("ImageIndexes", pictures);
  tree.SetLines("Items", lines);
}

bool DialogBinding::MayChangeFeature(Component& tree, size_t index) {
  // False without a feature model or on a tree that PrepareOne did not mark as the feature tree.
  return run_.features && tree.Flag("FeatureTree") && run_.features->MayChangeFeature(featureNodes_, index);
}

void DialogBinding::FeatureAction(Component& tree, size_t index, script::FeatureModel::FeatureAction action) {
  if (!MayChangeFeature(tree, index)) return;
  run_.features->ApplyFeatureAction(featureNodes_, index, action);
  // The selection is saved and restored because refilling replaces the lines.
  const int64_t selected = tree.Integer("Selected", -1);
  FillFeatureTree(tree);
  tree.SetInteger("Selected", selected);
  RefreshFeatureLabels();
  ApplyRules();
}

void DialogBinding::TreeView1MouseUp(Component&) {
  // Bound to both mouse-up and key-up; the feature state itself changes only through
  // FeatureAction.
  RefreshFeatureLabels();
  ApplyRules();
}

// What a folder view's handler found the user chose goes into the bound variable, and
// with role 1 into the destination fields.
void DialogBinding::FolderViewChosen(Component& c, const FolderViewChoice& choice) {
  // A choice without a value leaves the variable alone, but the live controls still refresh.
  if (choice.value) WriteBound(c, *choice.value, choice.origin);
  LiveRefresh();
  // Role 1 passes the chosen destination to the Tag 2 edits through SetDestination.
  if (c.Integer("Tag") == 1) SetDestination(choice.destination);
  ApplyRules();
}

void DialogBinding::Clicked(Component& c) {
  ButtonRole(c);
  ApplyRules();
}

void DialogBinding::ButtonRole(Component& c) {
  // Reset first, so a role that does not end the dialog leaves kWaiting.
  resultCode = result_code::kWaiting;
  switch (c.Integer("Tag")) {
    case 1: resultCode = result_code::kNext; break;
    case 2: resultCode = result_code::kBack; break;
    case 3:
      // A confirmed cancel sets KORV_IsCancelled and disables the button. The dialog ends with
      // kCancel only when no install worker was started from it; otherwise only the flag is set.
      if (run_.services.ConfirmCancel(model_)) {
        run_.store.SetVariable("KORV_IsCancelled", "TRUE", "ShowDesign");
        c.SetFlag("Enabled", false);
        if (!workerStarted) resultCode = result_code::kCancel;
      }
      break;
    case 4:
      // A cancelled or empty browse changes nothing.
      if (auto folder = run_.services.BrowseForFolder(model_); folder && !folder->empty()) SetDestination(*folder);
      break;
    case 5:
      resultCode = result_code::kCustom;
      // The pressed control's name tells the caller which custom button ended the dialog.
      pressedName = c.Name();
      break;
    case 6:
      if (auto folder = run_.services.BrowseForFolder(model_); folder && !folder->empty()) {
        // Role 6 stores the folder, with a trailing backslash, in the variable named after the
        // button itself.
        run_.store.SetVariable(text::UpperCase(c.Name()), winpath::IncludeTrailingBackslash(*folder),
                               "SetCustomDirectoryEditText");
        AfterWrite(c, true, true);
      }
      break;
    default: break;
  }
}

void DialogBinding::ScrolledToEnd(Component& memo) {
  // An already marked memo returns at once, so the rules are applied once per memo.
  if (memo.Text("MaxLength") == kReadToTheEnd) return;
  memo.Set("MaxLength", kReadToTheEnd);
  ApplyRules();
}

}  // namespace qv::ui
