#pragma once
// How a dialog's controls are tied to script variables: preparation fills the controls
// from the variables (by class, role and bound variable) and binds the dialog's event
// handlers; every handler writes the user's change straight back into the bound
// variable, refreshes the live controls and the feature labels, and applies the field
// rules; the button roles end the dialog, ask the cancel question or browse for a
// folder. Everything works on the dialog model; what needs a window (the cancel
// question, the folder browser, text metrics) goes through DialogServices.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "script/slots/feature_model.h"
#include "script/variable_store.h"
#include "ui/dialog_model.h"
#include "ui/field_rules.h"

namespace qv::ui {

struct FolderViewChoice;

// Result codes of a dialog.
namespace result_code {
inline constexpr int kWaiting = -1;
inline constexpr int kNotModal = 0;
inline constexpr int kFinished = 1;
inline constexpr int kCancel = 2;
inline constexpr int kNext = 6;
inline constexpr int kBack = 7;
inline constexpr int kCustom = 8;
}  // namespace result_code

// A memo's measurements, for fitting its scroll bars to its text.
struct TextMetrics {
  int averageCharWidth = 6;
  int lineHeight = 13;
  // The client area with both scroll bars shown.
  int clientWidth = 0;
  int clientHeight = 0;
};

// What binding asks of the windows and the user.
class DialogServices {
 public:
  virtual ~DialogServices() = default;
  // "Are you sure you want to cancel?", owned by the dialog: true for Yes.
  virtual bool ConfirmCancel(DialogModel& dialog) = 0;
  // The folder browser owned by the dialog; nothing when cancelled.
  virtual std::optional<std::string> BrowseForFolder(DialogModel& dialog) = 0;
  virtual TextMetrics Metrics(Component& memo) = 0;
};

// What every dialog of a run shares.
struct BindingRun {
  script::VariableStore& store;
  platform::FileSystem& files;
  DialogServices& services;
  // The support folder, with a trailing backslash.
  std::string dialogFolder = {};
  // The active language's name; empty when none is active.
  std::string language = {};
  // The translation of a dialog text (owner: dialog file name "." control name); empty
  // when the tables lack it.
  std::function<std::string(const std::string& owner, const std::string& text)> translate = {};
  script::FeatureModel* features = nullptr;
  // The template table: "welcome.dfm.lblTitle" -> the first text of that control.
  std::map<std::string, std::string> templates = {};
  // While set, every handler returns at once (the engine itself writes into controls).
  bool suspended = false;
  // KORVLOGO at the last line refresh: the plain-title case of the wizard caption.
  bool plainTitle = false;
};

class DialogBinding {
 public:
  DialogBinding(DialogModel& model, std::vector<FieldRule> rules, BindingRun& run);

  DialogModel& Model() { return model_; }
  // Variables into controls, and the handlers bound.
  void Prepare();
  // The handlers unbound: a dialog left on screen writes no more into variables.
  void Unbind();
  // An event of a control ("OnClick", "OnChange", "OnClickCheck", "OnKeyUp", "OnMouseUp",
  // "OnFolderChanged"): the handler its event property names runs, if any.
  void Event(Component& control, const std::string& event, int key = 0);
  // A watched memo or rich edit shows its last line.
  void ScrolledToEnd(Component& memo);

  void ApplyRules() { ApplyFieldRules(rules_, model_); }
  // The caption made again from its template (the progress refresh).
  void RefreshCaption(Component& c) { SetTextByTemplate(c, "Caption"); }
  void RefreshFeatureLabels();
  // The feature tree's popup: whether it may open on node `index` (in the order of the
  // tree's lines), and the action chosen there (the tree and the labels follow).
  bool MayChangeFeature(Component& tree, size_t index);
  void FeatureAction(Component& tree, size_t index, script::FeatureModel::FeatureAction action);
  void LiveRefresh();

  // Set by the button roles; kWaiting while the dialog waits.
  int resultCode = result_code::kWaiting;
  std::string pressedName;
  // The install worker was started from this dialog (a Cancel then only sets the flag).
  bool workerStarted = false;
  // The destination base and its missing tail, recorded when the dialog is shown.
  void RecordDestination();

  // The names of the handlers dialogs may bind.
  static const std::vector<std::string>& HandlerNames();

 private:
  using Handler = void (DialogBinding::*)(Component&);
  struct HandlerEntry {
    const char* name;
    Handler handler;
  };
  static const std::vector<HandlerEntry>& Handlers();

  std::string Value(const std::string& variable) const;
  bool BoundExists(Component& c) const;
  std::string BoundValue(Component& c) const;
  void WriteBound(Component& c, const std::string& value, const char* origin);
  std::string TemplateOf(Component& c, const std::string& property);
  void SetTextByTemplate(Component& c, const std::string& property);
  void Bind(Component& c, const char* event, const char* handler);
  void PrepareOne(Component& c);
  void PrepareForm(Component& form);
  void PrepareMemo(Component& c, bool rich);
  void PrepareItems(Component& c);
  void FitScrollBars(Component& memo);
  void SetDestination(const std::string& folder);
  // Fills the feature tree from the model: its lines, and the picture of each node.
  void FillFeatureTree(Component& tree);
  void ButtonRole(Component& c);
  void AfterWrite(Component& c, bool labels, bool live);

  // The handlers, by the names dialog files bind them with.
  void Edit1Change(Component& c);
  void MaskEdit1Change(Component& c);
  void MaskEdit1KeyUp(Component& c);
  void Memo1Change(Component& c);
  void CheckBox1Click(Component& c);
  void RadioButton1Click(Component& c);
  void ListBox1Click(Component& c);
  void ComboBox1Change(Component& c);
  void TrackBar1Change(Component& c);
  void CheckListBox1Click(Component& c);
  void CheckListBox1ClickCheck(Component& c);
  void TreeView1Change(Component& c);
  void TreeView1MouseUp(Component& c);
  void Clicked(Component& c);
  // The handlers of the folder views (folder_views.h) say what the user chose there.
  void FolderViewChosen(Component& c, const FolderViewChoice& choice);

  DialogModel& model_;
  std::vector<FieldRule> rules_;
  BindingRun& run_;
  std::string destinationBase_;
  std::string destinationTail_;
  std::string selectedFeature_;
  std::vector<script::FeatureModel::TreeNode> featureNodes_;
  std::string watchedMemo_;
  std::string watchedRichEdit_;
  int key_ = 0;  // the key of the key-up being handled
};

// "\\" reduced to "\", a leading pair kept (a share path).
std::string ReduceBackslashes(const std::string& path);

}  // namespace qv::ui
