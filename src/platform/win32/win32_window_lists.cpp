// Lists, list views, tab strips, tree views and popup menus of the real window host.
#include <algorithm>
#include <cstring>

#include "platform/win32/win32_pictures.h"
#include "platform/win32/win32_window_records.h"

namespace qv::platform::win32 {
namespace {

// Check list boxes are driven by the same list-view messages as list views everywhere in this
// file.
bool IsListView(ControlKind k) { return k == ControlKind::ListView || k == ControlKind::CheckListBox; }
// Both combo kinds take the CB_ messages. Only ComboBox has an edit whose text SetItems keeps.
bool IsCombo(ControlKind k) { return k == ControlKind::ComboBox || k == ControlKind::DropDownList; }

// Column 0 is the item's own text and columns 1 and up are its sub-items. Text longer than the
// 1024-char buffer comes back cut to what fits. The message returns the count of chars copied, so
// a zero or negative result yields an empty string.
std::string ListViewText(HWND h, int item, int column) {
  std::string text(1024, '\0');
  LVITEMA lv{};
  lv.iSubItem = column;
  lv.pszText = text.data();
  lv.cchTextMax = int(text.size());
  LRESULT n = SendMessageA(h, LVM_GETITEMTEXTA, WPARAM(item), reinterpret_cast<LPARAM>(&lv));
  text.resize(size_t(std::max<LRESULT>(n, 0)));
  return text;
}

// With no header the list counts as one column, so SubItems then finds no cells to read.
int ListViewColumns(HWND h) {
  HWND header = reinterpret_cast<HWND>(SendMessageA(h, LVM_GETHEADER, 0, 0));
  return header ? int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
}

// Only the bits in `mask` change. An item of -1 applies the state to every item, which
// SetSelection uses to clear the whole list in one call.
void SetListViewState(HWND h, int item, UINT state, UINT mask) {
  LVITEMA lv{};
  lv.state = state;
  lv.stateMask = mask;
  SendMessageA(h, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&lv));
}

// A TreeNode is the tree's own item handle carried as a number, and 0 stands for no node.
HTREEITEM AsItem(TreeNode node) { return reinterpret_cast<HTREEITEM>(node); }

// The state image a node shows: a check box (1 clear, 2 checked) or one of the tree's own
// state images, which start at 1.
UINT StateIndexOf(const ControlRecord& r, const TreeNodeSpec& spec) {
  // With state images, spec.stateImage 0 becomes index 1 (the first image), and -1 becomes 0 (no
  // state image shown).
  if (r.stateImages) return spec.stateImage >= 0 ? UINT(spec.stateImage + 1) : 0;
  if (r.options & control_option::kCheckBoxes) return spec.checked ? 2 : 1;
  return 0;
}

// A negative index means no picture and is handed to the control as I_IMAGENONE.
int ImageIndexOf(int image) { return image >= 0 ? image : I_IMAGENONE; }

// The control may point pszText at its own storage instead of filling `text`, so the result is
// read through item.pszText. If the message fails, `text` stays empty.
std::string TabText(HWND h, int index) {
  char text[256] = "";
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = int(sizeof text);
  SendMessageA(h, TCM_GETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  return item.pszText ? std::string(item.pszText) : std::string();
}

}  // namespace

// The list is replaced wholesale for list boxes, combos, list views and tab strips. Other kinds
// are left untouched, though their redraw is still switched off and back on.
void Win32WindowHost::SetItems(WindowHandle control, const std::vector<std::string>& items) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r) return;
  // Selection and change notifications raised by the reset and the adds are dropped while this
  // lives, so the engine sees no user events.
  Quiet quiet(*impl_);
  // Redraw stays off during the fill so the control does not repaint after every added item.
  SendMessageA(h, WM_SETREDRAW, FALSE, 0);
  if (r->kind == ControlKind::ListBox) {
    SendMessageA(h, LB_RESETCONTENT, 0, 0);
    for (const auto& item : items) SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  } else if (IsCombo(r->kind)) {
    // Emptying the list empties the edit of a combo box; it keeps its text.
    std::string text = r->kind == ControlKind::ComboBox ? Text(control) : std::string();
    // The reset clears the edit, which is why its text was read into `text` first.
    SendMessageA(h, CB_RESETCONTENT, 0, 0);
    for (const auto& item : items) SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (r->kind == ControlKind::ComboBox) SetWindowTextA(h, text.c_str());
  } else if (IsListView(r->kind)) {
    SendMessageA(h, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < items.size(); ++i) {
      LVITEMA lv{};
      lv.mask = LVIF_TEXT;
      // Items are inserted at index i in ascending order, so each lands at the end and the list
      // keeps the vector's order.
      lv.iItem = int(i);
      lv.pszText = const_cast<char*>(items[i].c_str());
      // Only column 0 is set here; the other columns come from SetSubItems.
      SendMessageA(h, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv));
    }
  } else if (r->kind == ControlKind::Tabs) {
    SendMessageA(h, TCM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < items.size(); ++i) {
      TCITEMA tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = const_cast<char*>(items[i].c_str());
      SendMessageA(h, TCM_INSERTITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&tab));
    }
    // A tab strip always shows one of its tabs.
    if (!items.empty()) SendMessageA(h, TCM_SETCURSEL, 0, 0);
  }
  // Redraw must be switched back on before invalidating, or the repaint requested next would draw
  // nothing.
  SendMessageA(h, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(h, nullptr, TRUE);
}

// Texts come back in the control's own order; kinds other than lists, combos, list views and tabs
// give an empty vector.
std::vector<std::string> Win32WindowHost::Items(WindowHandle control) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  std::vector<std::string> items;
  if (!r) return items;
  if (r->kind == ControlKind::ListBox || IsCombo(r->kind)) {
    bool list = r->kind == ControlKind::ListBox;
    int count = int(SendMessageA(h, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // The length excludes the terminator, hence the +1 below. An error result (-1) is clamped to
      // 0, leaving a one-char buffer.
      LRESULT length = SendMessageA(h, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, WPARAM(i), 0);
      std::string text(size_t(std::max<LRESULT>(length, 0)) + 1, '\0');
      LRESULT got = SendMessageA(h, list ? LB_GETTEXT : CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
      // The string is trimmed to the chars actually copied, so a failed read becomes an empty
      // string rather than one holding a null.
      text.resize(size_t(std::max<LRESULT>(got, 0)));
      items.push_back(text);
    }
  } else if (IsListView(r->kind)) {
    int count = int(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
    // Only column 0 is read; SubItems gives the rest.
    for (int i = 0; i < count; ++i) items.push_back(ListViewText(h, i, 0));
  } else if (r->kind == ControlKind::Tabs) {
    int count = int(SendMessageA(h, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) items.push_back(TabText(h, i));
  }
  return items;
}

// Out-of-range indexes are dropped and the rest sorted. With six items, {5, 2, 9} becomes {2, 5},
// and a single-select control keeps only 2. The count comes from Items, which reads every text.
void Win32WindowHost::SetSelection(WindowHandle control, const std::vector<int>& indexes) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r) return;
  Quiet quiet(*impl_);
  int count = int(Items(control).size());
  std::vector<int> wanted;
  for (int i : indexes)
    if (i >= 0 && i < count) wanted.push_back(i);
  std::sort(wanted.begin(), wanted.end());
  // Combos and check list boxes always take one selection, whatever their options say.
  bool multi = (r->options & control_option::kMultiSelect) && !IsCombo(r->kind) && r->kind != ControlKind::CheckListBox;
  if (!multi && wanted.size() > 1) wanted.erase(wanted.begin() + 1, wanted.end());
  if (r->kind == ControlKind::ListBox) {
    if (multi) {
      // Deselecting with index -1 clears every item before the wanted ones are set.
      SendMessageA(h, LB_SETSEL, FALSE, -1);
      for (int i : wanted) SendMessageA(h, LB_SETSEL, TRUE, i);
    } else {
      // An index of -1 leaves nothing selected when no valid index was given.
      SendMessageA(h, LB_SETCURSEL, wanted.empty() ? WPARAM(-1) : WPARAM(wanted[0]), 0);
    }
  } else if (IsCombo(r->kind)) {
    SendMessageA(h, CB_SETCURSEL, wanted.empty() ? WPARAM(-1) : WPARAM(wanted[0]), 0);
  } else if (IsListView(r->kind)) {
    // Selection and focus are cleared on all items first. Then each wanted item takes both, and
    // since only one item can hold focus, the highest wanted index ends up focused.
    SetListViewState(h, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int i : wanted) SetListViewState(h, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The lowest selected item is scrolled fully into view.
    if (!wanted.empty()) SendMessageA(h, LVM_ENSUREVISIBLE, WPARAM(wanted[0]), FALSE);
  } else if (r->kind == ControlKind::Tabs) {
    if (!wanted.empty()) SendMessageA(h, TCM_SETCURSEL, WPARAM(wanted[0]), 0);  // one tab is always shown
  }
}

// Indexes come back ascending. A list box counts as multi-select only by its kMultiSelect option.
std::vector<int> Win32WindowHost::Selection(WindowHandle control) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  std::vector<int> selected;
  if (!r) return selected;
  if (r->kind == ControlKind::ListBox) {
    if (r->options & control_option::kMultiSelect) {
      // A single-selection list box returns an error here; the clamp below turns that into an
      // empty result.
      int count = int(SendMessageA(h, LB_GETSELCOUNT, 0, 0));
      selected.resize(size_t(std::max(count, 0)));
      if (count > 0) SendMessageA(h, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(selected.data()));
    } else if (LRESULT i = SendMessageA(h, LB_GETCURSEL, 0, 0); i != LB_ERR) {
      selected.push_back(int(i));
    }
  } else if (IsCombo(r->kind)) {
    if (LRESULT i = SendMessageA(h, CB_GETCURSEL, 0, 0); i != CB_ERR) selected.push_back(int(i));
  } else if (IsListView(r->kind)) {
    // The search starts at -1 so the first item is included. Each call finds the next selected
    // item after i, and -1 ends the loop.
    for (int i = -1; (i = int(SendMessageA(h, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0;) selected.push_back(i);
  } else if (r->kind == ControlKind::Tabs) {
    // The tab strip reports -1 when it has no tabs.
    if (LRESULT i = SendMessageA(h, TCM_GETCURSEL, 0, 0); i >= 0) selected.push_back(int(i));
  }
  return selected;
}

// The client area is shrunk by TCM_ADJUSTRECT (FALSE means window rectangle to display area) to
// the part beneath the tabs. A strip too small for its tabs gives a zero width or height rather
// than a negative one.
Rect Win32WindowHost::TabPageArea(WindowHandle control) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r || r->kind != ControlKind::Tabs) return {};
  RECT area;
  GetClientRect(h, &area);
  SendMessageA(h, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  return {area.left, area.top, std::max(0L, area.right - area.left), std::max(0L, area.bottom - area.top)};
}

void Win32WindowHost::SetItemChecked(WindowHandle control, int index, bool checked) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || !IsListView(r->kind)) return;
  Quiet quiet(*impl_);
  // State image 1 is the clear box and 2 the checked one. INDEXTOSTATEIMAGEMASK moves the index
  // into bits 12 to 15, and the mask keeps every other state bit untouched.
  SetListViewState(AsHwnd(control), index, INDEXTOSTATEIMAGEMASK(checked ? 2 : 1), LVIS_STATEIMAGEMASK);
}

bool Win32WindowHost::IsItemChecked(WindowHandle control, int index) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || !IsListView(r->kind) || index < 0) return false;
  UINT state = UINT(SendMessageA(AsHwnd(control), LVM_GETITEMSTATE, WPARAM(index), LVIS_STATEIMAGEMASK));
  // The state image index sits in bits 12 to 15, so a checked item's 0x2000 shifts down to 2.
  return (state >> 12) == 2;
}

// Columns are set only on ListView kind, not on check list boxes.
void Win32WindowHost::SetColumns(WindowHandle control, const std::vector<ListColumn>& columns) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r || r->kind != ControlKind::ListView) return;
  Quiet quiet(*impl_);
  // Deleting column 0 until the message fails removes every column.
  while (SendMessageA(h, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = columns[i].width;
    column.pszText = const_cast<char*>(columns[i].title.c_str());
    // Column i shows sub-item i, so column 0 is the item's text and column k the cell SetSubItems
    // wrote at k - 1.
    column.iSubItem = int(i);
    SendMessageA(h, LVM_INSERTCOLUMNA, WPARAM(i), reinterpret_cast<LPARAM>(&column));
  }
}

void Win32WindowHost::SetSubItems(WindowHandle control, int index, const std::vector<std::string>& cells) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r || !IsListView(r->kind)) return;
  Quiet quiet(*impl_);
  for (size_t k = 0; k < cells.size(); ++k) {
    LVITEMA lv{};
    // cells[0] goes to sub-item 1, because sub-item 0 is the item text set by SetItems.
    lv.iSubItem = int(k) + 1;
    lv.pszText = const_cast<char*>(cells[k].c_str());
    SendMessageA(h, LVM_SETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&lv));
  }
}

std::vector<std::string> Win32WindowHost::SubItems(WindowHandle control, int index) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  std::vector<std::string> cells;
  // An index outside the item list gives no cells.
  if (!r || !IsListView(r->kind) || index < 0 || index >= int(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0))) return cells;
  // One cell is read per column after the first, with the column count asked again on each pass.
  for (int column = 1; column < ListViewColumns(h); ++column) cells.push_back(ListViewText(h, index, column));
  return cells;
}

void Win32WindowHost::SetTreeImages(WindowHandle control, const std::vector<Picture>& images,
                                    const std::vector<Picture>& stateImages) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r || r->kind != ControlKind::TreeView) return;
  // New lists are made before the old ones are touched, so the tree is never left pointing at a
  // destroyed list.
  HIMAGELIST normal = ImageListOf(images, false), state = ImageListOf(stateImages, true);
  SendMessageA(h, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(normal));
  // Without images of its own a check box tree gets its check boxes back.
  if (state || !(r->options & control_option::kCheckBoxes))
    SendMessageA(h, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(state));
  // The record owns both lists, and the old ones are destroyed only after the tree has been handed
  // the new ones.
  if (r->images) ImageList_Destroy(r->images);
  if (r->stateImages) ImageList_Destroy(r->stateImages);
  r->images = normal;
  // A non-null stateImages switches StateIndexOf and TreeNodeState from check-box meaning to the
  // tree's own state images.
  r->stateImages = state;
}

TreeNode Win32WindowHost::AddTreeNode(WindowHandle control, TreeNode parent, const TreeNodeSpec& spec) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  // A parent of 0 adds a top-level node. Nodes are always appended last among their siblings, and
  // 0 is returned when the insert fails.
  if (!r || r->kind != ControlKind::TreeView) return 0;
  Quiet quiet(*impl_);
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent ? AsItem(parent) : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  TVITEMA& item = insert.item;
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  item.pszText = const_cast<char*>(spec.text.c_str());
  item.iImage = ImageIndexOf(spec.image);
  // A negative selectedImage falls back to the normal image: image 3 with selectedImage -1 shows 3
  // in both states.
  item.iSelectedImage = ImageIndexOf(spec.selectedImage >= 0 ? spec.selectedImage : spec.image);
  item.state = INDEXTOSTATEIMAGEMASK(StateIndexOf(*r, spec));
  item.stateMask = TVIS_STATEIMAGEMASK;
  auto node = reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!node) return 0;
  // The wish to be expanded is recorded even for a node with no children yet, since the tree
  // cannot expand it until one arrives.
  r->expand[node] = spec.expanded;
  // A node expands only once it has children: the parent the engine wanted open opens now.
  if (parent && r->expand[AsItem(parent)]) SendMessageA(h, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(AsItem(parent)));
  return reinterpret_cast<TreeNode>(node);
}

// Text, images, state image and expansion are all rewritten. Expanding a childless node has no
// visible effect, but the record keeps the wish for AddTreeNode and TreeNodeState.
void Win32WindowHost::UpdateTreeNode(WindowHandle control, TreeNode node, const TreeNodeSpec& spec) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r || r->kind != ControlKind::TreeView || !node) return;
  Quiet quiet(*impl_);
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  item.hItem = AsItem(node);
  item.pszText = const_cast<char*>(spec.text.c_str());
  item.iImage = ImageIndexOf(spec.image);
  item.iSelectedImage = ImageIndexOf(spec.selectedImage >= 0 ? spec.selectedImage : spec.image);
  item.state = INDEXTOSTATEIMAGEMASK(StateIndexOf(*r, spec));
  item.stateMask = TVIS_STATEIMAGEMASK;
  SendMessageA(h, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  r->expand[AsItem(node)] = spec.expanded;
  SendMessageA(h, TVM_EXPAND, spec.expanded ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(AsItem(node)));
}

TreeNodeSpec Win32WindowHost::TreeNodeState(WindowHandle control, TreeNode node) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  TreeNodeSpec spec;
  if (!r || r->kind != ControlKind::TreeView || !node) return spec;
  std::string text(1024, '\0');
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  item.hItem = AsItem(node);
  item.pszText = text.data();
  item.cchTextMax = int(text.size());
  // Only the state image bits and the expanded bit are asked for.
  item.stateMask = TVIS_STATEIMAGEMASK | TVIS_EXPANDED;
  if (!SendMessageA(h, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return spec;
  // Reading through c_str() stops at the terminator, dropping the buffer's unused tail.
  spec.text = text.c_str();
  spec.image = item.iImage >= 0 ? item.iImage : -1;
  // A selected image equal to the normal one reads back as -1, the same fallback AddTreeNode
  // applies. Image 4 with selected image 4 reports selectedImage -1, so the spec round-trips.
  spec.selectedImage = item.iSelectedImage >= 0 && item.iSelectedImage != item.iImage ? item.iSelectedImage : -1;
  UINT state = (item.state & TVIS_STATEIMAGEMASK) >> 12;
  // State index 0 (none) becomes -1, and index 1 becomes the first image, 0.
  if (r->stateImages) spec.stateImage = int(state) - 1;
  else if (r->options & control_option::kCheckBoxes) spec.checked = state == 2;
  // A node without children is not expanded on screen; what the engine asked for counts.
  bool children = SendMessageA(h, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(AsItem(node))) != 0;
  spec.expanded = children ? (item.state & TVIS_EXPANDED) != 0 : r->expand[AsItem(node)];
  return spec;
}

// A parent of 0 lists the top-level nodes. Siblings are walked with TVGN_NEXT until it returns 0,
// giving them in the tree's order.
std::vector<TreeNode> Win32WindowHost::TreeChildren(WindowHandle control, TreeNode parent) {
  HWND h = AsHwnd(control);
  std::vector<TreeNode> children;
  ControlRecord* r = impl_->Control(h);
  if (!r || r->kind != ControlKind::TreeView) return children;
  LRESULT at = parent ? SendMessageA(h, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(AsItem(parent)))
                      : SendMessageA(h, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  for (; at; at = SendMessageA(h, TVM_GETNEXTITEM, TVGN_NEXT, at)) children.push_back(TreeNode(at));
  return children;
}

void Win32WindowHost::RemoveTreeNode(WindowHandle control, TreeNode node) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  if (!r || r->kind != ControlKind::TreeView) return;
  Quiet quiet(*impl_);
  // A node of 0 deletes every node through TVI_ROOT and forgets every expansion wish.
  SendMessageA(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node ? AsItem(node) : TVI_ROOT));
  if (!node) r->expand.clear();
  else r->expand.erase(AsItem(node));
}

void Win32WindowHost::SelectTreeNode(WindowHandle control, TreeNode node) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::TreeView) return;
  Quiet quiet(*impl_);
  // A node of 0 becomes a null item, which clears the tree's selection.
  SendMessageA(AsHwnd(control), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(AsItem(node)));
}

TreeNode Win32WindowHost::SelectedTreeNode(WindowHandle control) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::TreeView) return 0;
  // This gives 0 when no node is selected.
  return TreeNode(SendMessageA(AsHwnd(control), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

Rect Win32WindowHost::TreeNodeBounds(WindowHandle control, TreeNode node) {
  ControlRecord* r = impl_->Control(AsHwnd(control));
  if (!r || r->kind != ControlKind::TreeView || !node) return {};
  RECT area{};
  HTREEITEM item = AsItem(node);
  std::memcpy(&area, &item, sizeof item);  // the message takes the node in the rectangle
  // TRUE asks for the text's rectangle only, in the tree's client coordinates. The message fails
  // for a node that is not visible, giving an empty Rect.
  if (!SendMessageA(AsHwnd(control), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&area))) return {};
  return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

void AppendMenuItems(HMENU menu, const std::vector<MenuItem>& items, std::vector<HBITMAP>& bitmaps) {
  for (const auto& item : items) {
    // A separator ignores the item's text, id, state and picture.
    if (item.separator) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // A grayed item cannot be chosen, so its id is never returned by ShowPopupMenu.
    AppendMenuA(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), UINT_PTR(item.id), item.text.c_str());
    // Destroying a menu does not free its item bitmaps, hence the list handed back for the caller
    // to delete.
    if (HBITMAP b = BitmapOf(item.image, true)) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_BITMAP;
      info.hbmpItem = b;
      // FALSE finds the item by its command id.
      SetMenuItemInfoA(menu, UINT(item.id), FALSE, &info);
      bitmaps.push_back(b);
    }
  }
}

int Win32WindowHost::ShowPopupMenu(WindowHandle control, int x, int y, const std::vector<MenuItem>& items) {
  HWND h = AsHwnd(control);
  ControlRecord* r = impl_->Control(h);
  // A control's menu is owned by its top window. A host window owns its own menu; any other handle
  // gives no owner and the function returns 0.
  HWND owner = r ? r->top : (impl_->Window(h) ? h : nullptr);
  if (!owner) return 0;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  std::vector<HBITMAP> bitmaps;
  AppendMenuItems(menu, items, bitmaps);
  POINT at{x, y};
  // The point arrives in the control's client coordinates and TrackPopupMenuEx wants screen
  // coordinates.
  ClientToScreen(h, &at);
  // The owner must be in front, or the menu stays open when the user clicks elsewhere.
  SetForegroundWindow(owner);
  // TPM_RETURNCMD returns the chosen id instead of sending WM_COMMAND, and TPM_NONOTIFY suppresses
  // the menu's notifications. A dismissed menu returns 0, so an item with id 0 cannot be told
  // apart from no choice.
  int chosen = int(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, owner, nullptr));
  // The empty posted message lets the owner's queue move on after the foreground switch, so the
  // next menu closes normally.
  PostMessageA(owner, WM_NULL, 0, 0);
  // Bitmaps are deleted only after the menu that used them is gone.
  DestroyMenu(menu);
  for (HBITMAP b : bitmaps) DeleteObject(b);
  return chosen;
}

}  // namespace qv::platform::win32
