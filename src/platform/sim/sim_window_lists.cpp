// Lists, list views, tab strips, tree views and popup menus of the simulated window host.
#include "platform/sim/sim_window_records.h"

#include <algorithm>

#include "common/text.h"

namespace qv::platform::sim {
namespace {

// Removes the node's whole subtree, children before parents, so each descendant leaves both nodes
// and nodeOrder, and a selection inside the subtree is cleared.
void RemoveNodes(Item& tree, TreeNode node) {
  // ChildrenOf returns a new vector, so the erasures made by the recursive calls do not disturb
  // this loop.
  for (TreeNode c : ChildrenOf(tree, node)) RemoveNodes(tree, c);
  // Node 0 is the top level and has no entry of its own, so with 0 the loop above empties the tree
  // and nothing more is erased.
  if (!node) return;
  tree.nodes.erase(node);
  tree.nodeOrder.erase(std::remove(tree.nodeOrder.begin(), tree.nodeOrder.end(), node), tree.nodeOrder.end());
  if (tree.selected == node) tree.selected = 0;
}

}  // namespace

// Scans nodeOrder, so siblings come back in the order they were added. It relies on nodes holding
// every id in nodeOrder, which AddNode and RemoveNodes keep by changing both together. Each call
// is linear in the size of the tree.
std::vector<TreeNode> ChildrenOf(const Item& tree, TreeNode parent) {
  std::vector<TreeNode> out;
  for (TreeNode n : tree.nodeOrder)
    if (tree.nodes.at(n).parent == parent) out.push_back(n);
  return out;
}

// Walks depth-first in sibling order and descends only into expanded nodes, so a node's index in
// out is its row on screen. Example: top-level A (expanded, child B) then C (collapsed, child D)
// gives (A,0), (B,1), (C,0).
void VisibleNodes(const Item& tree, TreeNode parent, int depth, std::vector<std::pair<TreeNode, int>>& out) {
  for (TreeNode n : ChildrenOf(tree, parent)) {
    out.push_back({n, depth});
    if (tree.nodes.at(n).spec.expanded) VisibleNodes(tree, n, depth + 1, out);
  }
}

// A combo box takes one item even with kMultiSelect; any other list takes one unless that option
// is set.
bool SingleChoice(const Item& i) { return IsCombo(i.kind) || !(i.options & control_option::kMultiSelect); }

// indexes is taken by value so it can be normalised: sorted, duplicates and out-of-range indexes
// dropped, then cut to the lowest index for a single-choice list. Example with three items: {2, 5,
// 2, -1} becomes {2}, and {2, 0} on a single-choice list becomes {0}.
void Select(Item& i, std::vector<int> indexes) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  std::erase_if(indexes, [&](int x) { return x < 0 || x >= int(i.items.size()); });
  if (SingleChoice(i) && indexes.size() > 1) indexes.resize(1);
  i.selection = indexes;
  // With nothing selected a drop-down list shows no text, while a combo box keeps what was typed.
  if (IsCombo(i.kind)) i.text = indexes.empty() ? (i.kind == ControlKind::DropDownList ? "" : i.text) : i.items[indexes[0]];
}

// Handles that are not list controls are ignored. The sort compares upper-cased copies, so case is
// ignored, and stable_sort keeps the given order of items that differ only in case.
void SimWindowHost::SetItems(WindowHandle control, const std::vector<std::string>& items) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || !IsList(i->kind)) return;
  i->items = items;
  if (i->options & control_option::kSorted)
    std::stable_sort(i->items.begin(), i->items.end(),
                     [](const auto& a, const auto& b) { return text::UpperCase(a) < text::UpperCase(b); });
  // Checks and sub-item cells are reset to one entry per item, since SetItemChecked, SetSubItems
  // and DescribeItem index them by item.
  i->checks.assign(i->items.size(), false);
  i->cells.assign(i->items.size(), {});
  // Old indexes would point at the new items, so the selection starts empty.
  i->selection.clear();
  if (i->kind == ControlKind::DropDownList) i->text.clear();
  // A tab strip always shows one of its tabs.
  if (i->kind == ControlKind::Tabs && !i->items.empty()) i->selection = {0};
}

std::vector<std::string> SimWindowHost::Items(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? i->items : std::vector<std::string>{};
}

// Select filters the indexes. For a tab strip the call is ignored when no index is in range: with
// three tabs, {5, -1} changes nothing, while {5, 1} selects tab 1.
void SimWindowHost::SetSelection(WindowHandle control, const std::vector<int>& indexes) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || !IsList(i->kind)) return;
  // A tab strip keeps showing a tab when given none.
  if (i->kind == ControlKind::Tabs &&
      std::none_of(indexes.begin(), indexes.end(), [&](int x) { return x >= 0 && x < int(i->items.size()); }))
    return;
  Select(*i, indexes);
}

std::vector<int> SimWindowHost::Selection(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? i->selection : std::vector<int>{};
}

// An out-of-range index is ignored. checks has one entry per item, as set by SetItems.
void SimWindowHost::SetItemChecked(WindowHandle control, int index, bool checked) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && index >= 0 && index < int(i->checks.size())) i->checks[size_t(index)] = checked;
}

// False for an unknown control or an index out of range.
bool SimWindowHost::IsItemChecked(WindowHandle control, int index) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i && index >= 0 && index < int(i->checks.size()) && i->checks[size_t(index)];
}

void SimWindowHost::SetColumns(WindowHandle control, const std::vector<ListColumn>& columns) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) i->columns = columns;
}

// Cells exist only for items set by SetItems, so sub-items must come after the items, and a later
// SetItems clears them.
void SimWindowHost::SetSubItems(WindowHandle control, int index, const std::vector<std::string>& cells) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && index >= 0 && index < int(i->cells.size())) i->cells[size_t(index)] = cells;
}

std::vector<std::string> SimWindowHost::SubItems(WindowHandle control, int index) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i || index < 0 || index >= int(i->cells.size())) return {};
  return i->cells[size_t(index)];
}

// The page lies inside a 2-pixel frame under a 21-pixel tab row, relative to the control. Example:
// a 200 by 100 strip gives {2, 23, 196, 75}. std::max keeps a small strip from getting negative
// sizes.
Rect SimWindowHost::TabPageArea(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i || i->kind != ControlKind::Tabs) return {};
  constexpr int kRow = 21, kFrame = 2;
  return {kFrame, kRow + kFrame, std::max(0, i->bounds.width - 2 * kFrame),
          std::max(0, i->bounds.height - kRow - 2 * kFrame)};
}

void SimWindowHost::SetTreeImages(WindowHandle control, const std::vector<Picture>& images,
                                  const std::vector<Picture>& stateImages) {
  std::lock_guard lock(state_->mutex);
  if (Item* i = state_->Control(control)) {
    i->images = images;
    i->stateImages = stateImages;
  }
}

// Returns 0 when the control is not a tree or the parent is not one of its nodes; parent 0 adds
// the node at the top level. Ids come from the host-wide nextNode counter, so no two trees share
// one.
TreeNode SimWindowHost::AddTreeNode(WindowHandle control, TreeNode parent, const TreeNodeSpec& spec) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (!i || i->kind != ControlKind::TreeView || (parent && !i->nodes.count(parent))) return 0;
  return state_->AddNode(*i, parent, spec);
}

// Replaces the whole spec, including expansion and check state; the node keeps its parent and its
// place among its siblings.
void SimWindowHost::UpdateTreeNode(WindowHandle control, TreeNode node, const TreeNodeSpec& spec) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && i->nodes.count(node)) i->nodes[node].spec = spec;
}

TreeNodeSpec SimWindowHost::TreeNodeState(WindowHandle control, TreeNode node) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i || !i->nodes.count(node)) return {};
  return i->nodes.at(node).spec;
}

std::vector<TreeNode> SimWindowHost::TreeChildren(WindowHandle control, TreeNode parent) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? ChildrenOf(*i, parent) : std::vector<TreeNode>{};
}

// Node 0 empties the tree; an unknown node leaves it as it is.
void SimWindowHost::RemoveTreeNode(WindowHandle control, TreeNode node) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && (!node || i->nodes.count(node))) RemoveNodes(*i, node);
}

// Node 0 clears the selection; an unknown node is ignored.
void SimWindowHost::SelectTreeNode(WindowHandle control, TreeNode node) {
  std::lock_guard lock(state_->mutex);
  Item* i = state_->Control(control);
  if (i && (!node || i->nodes.count(node))) i->selected = node;
}

TreeNode SimWindowHost::SelectedTreeNode(WindowHandle control) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  return i ? i->selected : 0;
}

// Finds the node among the visible rows, so a node under a collapsed parent gets an empty rect.
// Left is (depth + 1) indents, plus 16 for a check box or state image column, plus the first
// image's width and 3. Example: "Docs" at depth 1 in row 2, with check boxes and no images, gives
// {54, 36, 32, 18}.
Rect SimWindowHost::TreeNodeBounds(WindowHandle control, TreeNode node) {
  std::lock_guard lock(state_->mutex);
  const Item* i = state_->Control(control);
  if (!i) return {};
  std::vector<std::pair<TreeNode, int>> rows;
  VisibleNodes(*i, 0, 0, rows);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].first != node) continue;
    int left = (rows[r].second + 1) * kTreeIndent;
    if ((i->options & control_option::kCheckBoxes) || !i->stateImages.empty()) left += 16;
    if (!i->images.empty()) left += i->images[0].width + 3;
    const std::string& t = i->nodes.at(node).spec.text;
    return {left, int(r) * kTreeRow, int(t.size()) * kTreeCharWidth + 4, kTreeRow};
  }
  return {};
}

// The record's text lists the captions of items that have both text and an id, without accelerator
// marks, one per line. The script's answer is looked up by that text.
int SimWindowHost::ShowPopupMenu(WindowHandle control, int x, int y, const std::vector<MenuItem>& items) {
  UiRecord r;
  r.kind = UiKind::Menu;
  {
    // The lock covers only the lookup of the owner window; the scripted answer is taken and the
    // record is made without it.
    std::lock_guard lock(state_->mutex);
    r.owner = state_->WindowOf(control);
  }
  for (const auto& item : items)
    if (!item.text.empty() && item.id) r.text += (r.text.empty() ? "" : "\n") + WithoutAccelerator(item.text);
  // Escape, unless the user's script names an item.
  if (auto answer = ui_.TakeAnswer(UiKind::Menu, r.text)) {
    // An answer with no value names an item by its id. Otherwise its value is compared with the
    // captions, ignoring case and accelerator marks, and the first match wins.
    auto it = std::find_if(items.begin(), items.end(), [&](const MenuItem& m) {
      if (!m.id || m.text.empty()) return false;
      return answer->value.empty() ? m.id == answer->code
                                   : text::EqualsNoCase(WithoutAccelerator(m.text), WithoutAccelerator(answer->value));
    });
    // An answer that names no item, or names a greyed one, is noted on the record and sets no
    // answer.
    if (it == items.end()) {
      r.note = "the scripted answer names no item of the menu";
    } else if (!it->enabled) {
      r.note = "the scripted answer names a greyed item";
    } else {
      r.answer = it->id;
      r.source = UiRecord::Source::Scripted;
    }
  }
  // Every menu is recorded, answered or not, and the caller gets the record's answer.
  ui_.Record(r);
  return r.answer;
}

}  // namespace qv::platform::sim
