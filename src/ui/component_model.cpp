/*
 * Holds the setup's components as lists that share an index with `names_` (states as
 * "TRUE"/"FALSE" text, descriptions), plus name lists for deleted, hidden and locked components
 * and a flat list of name and size lines. Every name comparison ignores case, through `Same`.
 * Dialogs read the model as a tree of nodes or a flat list of top-level names, and their changes
 * come back through `ApplyFeatureAction` and `ApplyCheckMarks`, which set states but never touch
 * locked components. The selections file writes all of this as six sections, each ended by a "$"
 * line, then the target variables, a data-folder line and name/value pairs of variables;
 * `LoadSelections` reads it either by merging into the defined components or by appending.
 */
#include "ui/component_model.h"

#include <algorithm>

#include "common/text.h"
#include "common/win_path.h"

namespace qv::ui {

namespace {

// The origin given to `SetVariable` for every variable that is set from a loaded file.
constexpr const char* kOrigin = "LoadComponents";
// The unit words of the space figures in the engine messages.
constexpr int kBytesSlot = 6, kKilobytesSlot = 7, kMegabytesSlot = 8;

// "docs" matches "Docs", so names, marks and size lines are found whatever their case.
bool Same(const std::string& a, const std::string& b) { return text::EqualsNoCase(a, b); }

// "1,234,567": a comma before every group of three digits from the right.
std::string Grouped(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 there are 7 digits: at i=1, 6 digits remain and 6%3==0; at i=4, 3 remain; this
    // gives "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// "C:\" of "C:\Program Files\App", "\\server\share\" of a network path.
std::string DrivePart(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
  if (path.rfind("\\\\", 0) == 0) {
    const std::vector<std::string> parts = winpath::Components(path);
    if (parts.size() >= 2) return "\\\\" + parts[0] + "\\" + parts[1] + "\\";
  }
  // A relative path, or a network path with fewer than two components, comes back unchanged.
  return path;
}

}  // namespace

ComponentModel::ComponentModel(platform::Platform& machine, script::VariableStore& store,
                               services::EngineMessages& messages, const script::Script& script)
    : machine_(machine), store_(store), messages_(messages), script_(script) {}

// The script's sizes are copied in on the first call only, so later additions are kept, and
// `Clear` keeps them too.
std::vector<std::string>& ComponentModel::Sizes() {
  if (!sizesRead_) {
    sizes_.insert(sizes_.begin(), script_.Sections().componentSizes.begin(), script_.Sections().componentSizes.end());
    sizesRead_ = true;
  }
  return sizes_;
}

// The index returned here also addresses `states_` and `descriptions_`; -1 means the name is not
// defined.
int ComponentModel::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (Same(names_[i], name)) return int(i);
  return -1;
}

bool ComponentModel::Contains(const std::vector<std::string>& list, const std::string& name) {
  for (const auto& entry : list)
    if (Same(entry, name)) return true;
  return false;
}

// "App\Plugins\Extra" is checked against the list as itself, then "App\Plugins", then "App",
// cutting at the last backslash each time.
bool ComponentModel::ContainsWithAncestors(const std::vector<std::string>& list, const std::string& name) {
  std::string path = name;
  for (;;) {
    if (Contains(list, path)) return true;
    const size_t cut = text::FindLastChar(path, '\\');
    if (cut == std::string::npos) return false;
    path.resize(cut);
  }
}

// Deleted falls through to the return after the switch, so any value not matched above also gives
// `deleted_`.
std::vector<std::string>& ComponentModel::List(Mark mark) {
  switch (mark) {
    case Mark::Locked:
      return locked_;
    case Mark::Hidden:
      return hidden_;
    case Mark::Deleted:
      break;
  }
  return deleted_;
}

void ComponentModel::DefineComponent(const std::string& name, const std::string& description, bool selected) {
  int at = IndexOf(name);
  if (at >= 0) {
    // A redefinition undeletes, and keeps the user's or a loaded choice.
    RemoveMark(Mark::Deleted, name);
  } else {
    names_.push_back(name);
    at = int(names_.size() - 1);
  }
  // States and descriptions can be shorter than names, for example after a load appended names
  // with fewer states, so they are grown before being indexed.
  if (descriptions_.size() <= size_t(at)) descriptions_.resize(at + 1);
  descriptions_[at] = description;
  // A size line "name", "0" is added only when the name has no size line, so a size set earlier
  // survives a redefinition.
  if (SizeLine(name) == std::string::npos) Sizes().insert(Sizes().end(), {name, "0"});
  if (states_.size() <= size_t(at)) states_.resize(at + 1);
  // Only an empty state takes the default, so a state set by the user or loaded from a file
  // survives a redefinition.
  if (states_[at].empty()) states_[at] = selected ? "TRUE" : "FALSE";
}

bool ComponentModel::IsComponentSelected(const std::string& name) {
  const int at = IndexOf(name);
  // A deleted component reports false but keeps its state, so defining it again restores that
  // state.
  return at >= 0 && !Contains(deleted_, name) && size_t(at) < states_.size() && script::IsTrue(states_[at]);
}

size_t ComponentModel::SizeLine(const std::string& name) {
  const auto& sizes = Sizes();
  for (size_t i = 0; i < sizes.size(); ++i)
    if (Same(sizes[i], name)) return i;
  return std::string::npos;
}

int64_t ComponentModel::ComponentSize(const std::string& name) {
  const auto& sizes = Sizes();
  const size_t at = SizeLine(name);
  int64_t size = 0;
  // The size is the line after the name's first line; a missing line or text that is not an
  // integer gives 0.
  return at != std::string::npos && at + 1 < sizes.size() && text::ParseInt64(sizes[at + 1], size) ? size : 0;
}

// Hidden components count here; deleted ones do not.
int64_t ComponentModel::SelectedSize() {
  int64_t total = 0;
  for (const std::string& name : names_)
    if (IsComponentSelected(name)) total += ComponentSize(name);
  return total;
}

// Negative when less is selected than was installed: with a base of 6000, deselecting Docs of 1000
// gives 5000 - 6000 = -1000.
int64_t ComponentModel::RequiredSpace() { return SelectedSize() - installedBase_; }

// Gives -1 when TARGETDIR is missing, expands to nothing, or its drive's space cannot be read.
int64_t ComponentModel::FreeSpace() {
  if (!store_.Exists("TARGETDIR")) return -1;
  const std::string target = store_.ExpandVariables(store_.Get("TARGETDIR"));
  if (target.empty()) return -1;
  uint64_t available = 0, total = 0;
  if (machine_.Files().DiskSpace(DrivePart(target), available, total) != platform::kSuccess) return -1;
  return int64_t(available);
}

std::string ComponentModel::Description(const std::string& name) {
  const int at = IndexOf(name);
  return at >= 0 && size_t(at) < descriptions_.size() ? descriptions_[at] : std::string();
}

// A value of 1 GiB or more is shown in MB and one of 1 MiB or more in KB. For example 1234567 /
// 1024 = 1205, shown as "1,205 KB". A negative value fails both tests, so -1048576 stays
// "-1,048,576 bytes".
std::string ComponentModel::FormatSize(int64_t bytes) {
  int slot = kBytesSlot;
  int64_t value = bytes;
  if (bytes >= 1073741824) {
    value = bytes / 1048576;
    slot = kMegabytesSlot;
  } else if (bytes >= 1048576) {
    value = bytes / 1024;
    slot = kKilobytesSlot;
  }
  // The value is negated in unsigned arithmetic, so even the smallest int64 gets a magnitude to
  // print.
  const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  return (value < 0 ? "-" : "") + Grouped(magnitude) + " " + messages_.Text(slot);
}

// An unknown name is ignored; deletion and locks are not checked here.
void ComponentModel::SetState(const std::string& name, bool selected) {
  const int at = IndexOf(name);
  if (at < 0) return;
  if (states_.size() <= size_t(at)) states_.resize(at + 1);
  states_[at] = selected ? "TRUE" : "FALSE";
}

void ComponentModel::SetSize(const std::string& name, int64_t size) {
  if (!Exists(name)) return;
  auto& sizes = Sizes();
  const size_t at = SizeLine(name);
  // When the name is the last line and has no value line after it, nothing changes.
  if (at == std::string::npos)
    sizes.insert(sizes.end(), {name, std::to_string(size)});
  else if (at + 1 < sizes.size())
    sizes[at + 1] = std::to_string(size);
}

// Only defined components are marked, and each at most once; `RemoveMark` drops only the first
// match and also accepts names that are not defined.
void ComponentModel::AddMark(Mark mark, const std::string& name) {
  auto& list = List(mark);
  if (Exists(name) && !Contains(list, name)) list.push_back(name);
}

void ComponentModel::RemoveMark(Mark mark, const std::string& name) {
  auto& list = List(mark);
  const auto it = std::find_if(list.begin(), list.end(), [&](const std::string& entry) { return Same(entry, name); });
  if (it != list.end()) list.erase(it);
}

// The line is appended even when the translated name already has one, and `SizeLine` finds the
// earlier line first; a size of 0 is not copied.
void ComponentModel::AddTranslatedSize(const std::string& translated, const std::string& untranslated) {
  const int64_t size = ComponentSize(untranslated);
  if (size != 0) Sizes().insert(Sizes().end(), {translated, std::to_string(size)});
}

// `sizes_` and `installedBase_` keep their values.
void ComponentModel::Clear() {
  for (auto* list : {&names_, &states_, &descriptions_, &deleted_, &hidden_, &locked_}) list->clear();
}

void ComponentModel::StartFirstInstallation() {
  Clear();
  // The predefined component starts selected, and with a base of 0 `RequiredSpace` equals
  // `SelectedSize`.
  DefineComponent(kPredefinedComponent, "", true);
  installedBase_ = 0;
}

namespace {

// `component` is the index in `names_` plus one; 0 marks a node made only as the parent of
// another.
struct Branch {
  std::string text;
  int component = 0;
  std::vector<Branch> children;
};

// Depth-first and pre-order, so a node's whole subtree follows it directly with greater depths.
// `SetNodeState` and `ApplyFeatureAction` rely on this order.
void Flatten(const std::vector<Branch>& branches, size_t depth, std::vector<script::FeatureModel::TreeNode>& nodes) {
  for (const Branch& b : branches) {
    nodes.push_back({b.text, depth, b.component, false});
    Flatten(b.children, depth + 1, nodes);
  }
}

}  // namespace

std::vector<script::FeatureModel::TreeNode> ComponentModel::FeatureTreeNodes() {
  std::vector<Branch> roots;
  for (size_t i = 0; i < names_.size(); ++i) {
    const std::string& name = names_[i];
    // Hiding "Secret" also drops "Secret\Inner"; the predefined name is skipped by exact
    // comparison.
    if (name == kPredefinedComponent || Contains(deleted_, name) || ContainsWithAncestors(hidden_, name)) continue;
    // Each segment of the name is a node below the one before, made when missing; the
    // last one stands for the component.
    std::vector<Branch>* level = &roots;
    Branch* node = nullptr;
    for (const std::string& segment : winpath::Components(name)) {
      auto at = std::find_if(level->begin(), level->end(), [&](const Branch& b) { return Same(b.text, segment); });
      if (at == level->end()) at = level->insert(level->end(), Branch{segment, 0, {}});
      node = &*at;
      level = &node->children;
    }
    // A component defined after its child takes over the node made for that child's parent:
    // "Docs\Samples" makes "Docs" with 0, and a later "Docs" sets it.
    if (node) node->component = int(i) + 1;
  }
  std::vector<TreeNode> nodes;
  Flatten(roots, 0, nodes);
  for (TreeNode& n : nodes)
    n.selected = n.component > 0 && size_t(n.component) <= states_.size() && states_[size_t(n.component) - 1] == "TRUE";
  return nodes;
}

// False for an index out of range, a node without a component, or a component that is locked
// itself or through an ancestor.
bool ComponentModel::MayChangeFeature(const std::vector<TreeNode>& nodes, size_t index) {
  if (index >= nodes.size() || nodes[index].component <= 0 || size_t(nodes[index].component) > names_.size())
    return false;
  return !ContainsWithAncestors(locked_, names_[size_t(nodes[index].component) - 1]);
}

// The index must be in range; `ApplyFeatureAction` checks it, and the recursion stays inside the
// subtree.
void ComponentModel::SetNodeState(const std::vector<TreeNode>& nodes, size_t index, bool withSubNodes, bool selected) {
  const TreeNode& node = nodes[index];
  if (node.component > 0 && size_t(node.component) <= names_.size())
    SetState(names_[size_t(node.component) - 1], selected);
  if (!withSubNodes) return;
  // The subtree is the run of following nodes deeper than this one. Only direct children recurse,
  // and each of them handles its own children. A locked child is skipped together with everything
  // below it.
  for (size_t child = index + 1; child < nodes.size() && nodes[child].depth > node.depth; ++child) {
    if (nodes[child].depth != node.depth + 1) continue;
    const int component = nodes[child].component;
    // A locked sub-tree keeps its states; a node without a component passes the change on.
    if (component > 0 && size_t(component) <= names_.size() &&
        ContainsWithAncestors(locked_, names_[size_t(component) - 1]))
      continue;
    SetNodeState(nodes, child, true, selected);
  }
}

void ComponentModel::ApplyFeatureAction(const std::vector<TreeNode>& nodes, size_t index, FeatureAction action) {
  if (index >= nodes.size()) return;
  // InstallWithSubFeatures and InstallOnly select, NotWithSubFeatures deselects with the
  // sub-nodes, and any other action deselects the node alone.
  const bool install = action == FeatureAction::InstallWithSubFeatures || action == FeatureAction::InstallOnly;
  const bool withSubNodes =
      action == FeatureAction::InstallWithSubFeatures || action == FeatureAction::NotWithSubFeatures;
  SetNodeState(nodes, index, withSubNodes, install);
  if (!install) return;
  // A selected feature never sits below one that is not: its ancestors come along, each
  // without its other children.
  size_t depth = nodes[index].depth;
  // Each earlier node shallower than the last one found is the next ancestor. For Samples at depth
  // 1 this finds Docs at depth 0, selects it, and stops. Locks are not checked for ancestors.
  for (size_t i = index; i-- > 0 && depth > 0;)
    if (nodes[i].depth < depth) {
      depth = nodes[i].depth;
      SetNodeState(nodes, i, false, true);
    }
}

std::vector<std::string> ComponentModel::FeatureList(std::vector<std::string>& checked) {
  std::vector<std::string> items;
  checked.clear();
  for (size_t i = 0; i < names_.size(); ++i) {
    const std::string& name = names_[i];
    // Only top-level names, which have no backslash, are listed; sub-components follow their item
    // in `ApplyCheckMarks`.
    if (name == kPredefinedComponent || Contains(deleted_, name) || Contains(hidden_, name) ||
        name.find('\\') != std::string::npos)
      continue;
    items.push_back(name);
    if (i < states_.size() && states_[i] == "TRUE") checked.push_back(name);
  }
  return items;
}

// The returned marks show the states that result, so a locked item the user unchecked comes back
// checked.
std::vector<std::string> ComponentModel::ApplyCheckMarks(const std::vector<std::string>& items,
                                                         const std::vector<std::string>& checked) {
  std::vector<std::string> nowChecked;
  for (const std::string& item : items) {
    const bool on = Contains(checked, item);
    bool mark = on;
    const std::string prefix = text::UpperCase(item);
    for (size_t i = 0; i < names_.size(); ++i) {
      const std::string upper = text::UpperCase(names_[i]);
      // The item's own component and its sub-components.
      if (upper != prefix && upper.rfind(prefix + "\\", 0) != 0) continue;
      if (!ContainsWithAncestors(locked_, names_[i])) SetState(names_[i], on);
      // The mark shows the item's own component's state.
      if (upper == prefix) mark = i < states_.size() && states_[i] == "TRUE";
    }
    if (mark) nowChecked.push_back(item);
  }
  return nowChecked;
}

std::string ComponentModel::VariableLines(script::RunState& run) {
  std::string out;
  for (const std::string& name : run.savedVariables)
    out += name + "\r\n" + text::ReplaceAll(store_.Get(name), "\r\n", "$NEWLINE$") + "\r\n";
  // The KORV64WOW line is what `LoadSelections` looks for to set the target platform and to stop
  // recording saved variables.
  out += "KORV64WOW\r\n" + run.targetPlatform + "\r\n";
  out += "OVERRIDECACHE\r\n" + store_.Get("OVERRIDECACHE") + "\r\n";
  out += "NATIVE_ENGINE\r\n" + store_.Get("NATIVE_ENGINE") + "\r\n";
  return out;
}

bool ComponentModel::SaveSelections(script::RunState& run, const std::string& path, const std::string& dataFolderLine) {
  std::string out;
  auto section = [&](const std::vector<std::string>& lines) {
    for (const auto& line : lines) out += line + "\r\n";
    out += "$\r\n";
  };
  section(names_);
  std::vector<std::string> states = states_;
  // Padded or cut to the number of names, so line i of the states section belongs to line i of the
  // names section.
  states.resize(names_.size());
  section(states);
  section(deleted_);
  section(hidden_);
  section(locked_);
  section(Sizes());
  for (const char* name : {"TARGETDIR", "ALLUSERS", "STARTMENU"}) out += store_.Get(name) + "\r\n";
  out += dataFolderLine + "\r\n";
  out += VariableLines(run);
  return machine_.Files().WriteWholeFile(path, out) == platform::kSuccess;
}

void ComponentModel::LoadSelections(script::RunState& run, const std::string& path, LoadMode mode,
                                    std::string* previousDataFolder, bool withSizes) {
  std::string bytes;
  // A missing or unreadable file leaves the model and the variables unchanged.
  if (!machine_.Files().FileExists(path) || machine_.Files().ReadWholeFile(path, bytes) != platform::kSuccess) return;
  const std::vector<std::string> lines = text::SplitLines(bytes);
  std::vector<std::string> sections[6];
  size_t at = 0, section = 0;
  // After the sixth "$", `at` points at the first line after the sections. A file with fewer "$"
  // lines leaves the later sections empty and no lines to read.
  for (; at < lines.size() && section < 6; ++at) {
    if (lines[at] == "$")
      ++section;
    else
      sections[section].push_back(lines[at]);
  }
  // Merge takes states only for names already defined, pairing by position in the file; a name
  // without a state line gets an empty state. The mark lists are replaced whole, and the file's
  // names and sizes are not added.
  if (mode == LoadMode::Merge) {
    for (size_t i = 0; i < sections[0].size(); ++i)
      for (size_t k = 0; k < names_.size(); ++k)
        if (Same(names_[k], sections[0][i])) {
          if (states_.size() <= k) states_.resize(k + 1);
          states_[k] = i < sections[1].size() ? sections[1][i] : std::string();
        }
    deleted_ = sections[2];
    hidden_ = sections[3];
    locked_ = sections[4];
  } else {
    // Appended without checking for duplicates; states stay in step with names only if both lists
    // had the same length before.
    names_.insert(names_.end(), sections[0].begin(), sections[0].end());
    states_.insert(states_.end(), sections[1].begin(), sections[1].end());
    deleted_.insert(deleted_.end(), sections[2].begin(), sections[2].end());
    hidden_.insert(hidden_.end(), sections[3].begin(), sections[3].end());
    locked_.insert(locked_.end(), sections[4].begin(), sections[4].end());
    if (withSizes) Sizes().insert(Sizes().end(), sections[5].begin(), sections[5].end());
  }
  for (const char* name : {"TARGETDIR", "ALLUSERS", "STARTMENU"}) {
    // A file that ends before these three lines stops the load here, so no variables after it are
    // read.
    if (at >= lines.size()) return;
    store_.SetVariable(name, lines[at++], kOrigin);
  }
  if (at < lines.size()) {
    // The data-folder line is always skipped but is reported only in saved-data mode.
    if (mode == LoadMode::SavedData && previousDataFolder) *previousDataFolder = lines[at];
    ++at;
  }
  bool closing = false;
  // Names before KORV64WOW are recorded as saved variables again, and the names after it are set
  // but not recorded. KORV64WOW itself sets only the platform; an unpaired last line is ignored.
  for (; at + 1 < lines.size(); at += 2) {
    const std::string& name = lines[at];
    const std::string& value = lines[at + 1];
    if (name == "KORV64WOW") {
      run.targetPlatform = value;
      closing = true;
      continue;
    }
    if (!closing) run.savedVariables.push_back(name);
    store_.SetVariable(name, value, kOrigin);
  }
}

// The six sections and the four lines after them (the three variables and the data folder) are
// copied unchanged, then the variable lines are written with the current values. The new file is
// written as path + ".dat" and moved over the old one; if that write fails, the old file stays.
void ComponentModel::RefreshSavedData(script::RunState& run, const std::string& path) {
  std::string bytes;
  auto& files = machine_.Files();
  if (!files.FileExists(path) || files.ReadWholeFile(path, bytes) != platform::kSuccess) return;
  const std::vector<std::string> lines = text::SplitLines(bytes);
  std::string out;
  size_t at = 0;
  for (int dollars = 0; at < lines.size() && dollars < 6; ++at) {
    out += lines[at] + "\r\n";
    if (lines[at] == "$") ++dollars;
  }
  for (int i = 0; i < 4 && at < lines.size(); ++i, ++at) out += lines[at] + "\r\n";
  out += VariableLines(run);
  const std::string fresh = path + ".dat";
  if (files.WriteWholeFile(fresh, out) != platform::kSuccess) return;
  files.RemoveFile(path);
  files.MoveFileTo(fresh, path);
}

}  // namespace qv::ui
