// The window procedures of the real window host: what the user does becomes the
// host's events, and the dialog keys work in any message loop of the main thread.
#include "platform/win32/win32_window_records.h"

#include <richedit.h>

#include <algorithm>
#include <string>

namespace qv::platform::win32 {
namespace {

// The high word of a WM_COMMAND without a control handle carries this code when a taskbar
// thumbnail button is pressed; the low word is that button's id, which becomes the event's item.
constexpr WORD kThumbnailClicked = 0x1800;  // THBN_CLICKED

// Controls that hold controls, whose notifications they pass on to the window.
bool IsContainer(ControlKind k) {
  // For these kinds ControlMessage hands the command, notify, scroll, draw and colour messages of
  // their children to the top window, and TabStops descends into them.
  return k == ControlKind::GroupBox || k == ControlKind::Panel || k == ControlKind::Tabs;
}
// Kinds whose colour message gets the background behind them and a transparent text mode, so they
// blend with the window or a client fill.
bool IsStaticLike(ControlKind k) {
  return k == ControlKind::Label || k == ControlKind::CheckBox || k == ControlKind::RadioButton ||
         k == ControlKind::GroupBox || k == ControlKind::Panel || k == ControlKind::Image ||
         k == ControlKind::TrackBar || k == ControlKind::Animation;
}
// Kinds that DrawControl paints itself on WM_DRAWITEM; a button counts only with the flat option,
// so other owner-draw buttons are left to the default.
bool IsDrawn(const ControlRecord& r) {
  return r.kind == ControlKind::Image || r.kind == ControlKind::Bevel || r.kind == ControlKind::Shape ||
         (r.kind == ControlKind::Button && (r.options & control_option::kFlat));
}

// On this message ApplyGlass runs again, which extends the frame anew or, with composition off,
// clears glassShown.
constexpr UINT kCompositionChanged = 0x031E;  // WM_DWMCOMPOSITIONCHANGED

// Tree hit-test flags as the host's parts.
TreeHit HitOf(UINT flags) {
  // The flags are tested in this order, so a point reported with several flags maps to the first
  // match; the state icon ranks first because a click there toggles a check.
  if (flags & TVHT_ONITEMSTATEICON) return TreeHit::StateIcon;
  if (flags & TVHT_ONITEMICON) return TreeHit::Icon;
  if (flags & TVHT_ONITEMLABEL) return TreeHit::Label;
  if (flags & TVHT_ONITEMBUTTON) return TreeHit::Button;
  if (flags & TVHT_ONITEMINDENT) return TreeHit::Indent;
  if (flags & TVHT_ONITEMRIGHT) return TreeHit::Right;
  return TreeHit::Nowhere;
}

// Shifting right by 12 turns the TVIS_STATEIMAGEMASK bits into the item's state image index;
// WatchNodeCheck and kNodeCheckMessage compare two such readings.
UINT NodeStateImage(HWND tree, HTREEITEM node) {
  return UINT(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(node), TVIS_STATEIMAGEMASK)) >> 12;
}

// A tree's check box changes after the click or key is reported: look again afterwards.
void WatchNodeCheck(ControlRecord& r, HWND tree, HWND window, HTREEITEM node) {
  // A missing node starts no watch, as for a click beside every item or Space with no caret item.
  if (!node) return;
  // A tree holds one pending node: a second watch before the posted message arrives replaces the
  // first node and its reading.
  r.checkNode = node;
  r.checkBefore = NodeStateImage(tree, node);
  // Posted, not sent, so the tree acts on the click or key first and the comparison in
  // DialogMessage sees the state after it.
  PostMessageA(window, kNodeCheckMessage, reinterpret_cast<WPARAM>(tree), 0);
}

}  // namespace

// Returns FALSE, so the dialog manager does its default, for windows without a host and for every
// message DialogMessage does not take.
INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32WindowHost::Impl* impl = HostOf(window);
  if (!impl) return FALSE;
  if (message == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message a window gets, so its record is dropped here and
    // DialogMessage never sees it.
    impl->ForgetWindow(window);
    return FALSE;
  }
  LRESULT result = 0;
  if (!impl->DialogMessage(window, message, wParam, lParam, result)) return FALSE;
  // The colour messages answer with their brush; the others through the dialog's result.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return INT_PTR(result);
  // A dialog procedure returns its real answer through DWLP_MSGRESULT and TRUE to say the message
  // was handled.
  SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
  return TRUE;
}

// A control without a record has no original procedure to hand on to, so DefWindowProcA answers;
// ControlMessage relies on this check.
LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32WindowHost::Impl* impl = HostOf(control);
  ControlRecord* r = impl ? impl->Control(control) : nullptr;
  if (!r) return DefWindowProcA(control, message, wParam, lParam);
  return impl->ControlMessage(control, message, wParam, lParam);
}

// Turns a press on a control into a Click event; reached from WM_COMMAND and from PreTranslate
// when Enter or Escape presses a button.
void Win32WindowHost::Impl::ClickOf(HWND control) {
  ControlRecord* r = Control(control);
  if (!r) return;
  if (r->kind == ControlKind::RadioButton) {
    // One group per parent: the click checks this one and clears its siblings.
    Quiet q(*this);
    // Only siblings under the same parent are touched, so radio buttons in different group boxes
    // or panels form separate groups; unrecorded windows and other kinds are skipped.
    for (HWND s = GetWindow(GetParent(control), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT)) {
      ControlRecord* sr = Control(s);
      if (sr && sr->kind == ControlKind::RadioButton)
        SendMessageA(s, BM_SETCHECK, s == control ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  // The event goes out after the checks are set, so a handler reading the group sees the new
  // state.
  Emit(EventFor(WindowEventKind::Click, control));
}

// Returns true when the host took the message, with result as its answer; false leaves it to the
// dialog manager's default.
bool Win32WindowHost::Impl::DialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  switch (message) {
    case WM_CLOSE:
      // Closing is only requested: the event goes out and the message counts as handled, so
      // nothing closes the window here.
      Emit(EventFor(WindowEventKind::CloseRequest, window));
      return true;
    case WM_SIZE:
      // False even when minimized, so the default size handling still runs.
      if (wParam == SIZE_MINIMIZED) Emit(EventFor(WindowEventKind::Minimized, window));
      return false;
    case WM_SYSCOMMAND: {
      WindowRecord* w = Window(window);
      // Only ids in the window's menuIds become MenuCommand events; other system commands return
      // false and keep their default.
      for (int id : w->menuIds) {
        if (WPARAM(id) != wParam) continue;
        WindowEvent e = EventFor(WindowEventKind::MenuCommand, window);
        e.item = id;
        Emit(e);
        return true;
      }
      return false;
    }
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      WORD code = HIWORD(wParam), id = LOWORD(wParam);
      // No control handle: the command came from a menu, an accelerator or a thumbnail button.
      if (!from) {
        if (code == kThumbnailClicked) {
          WindowEvent e = EventFor(WindowEventKind::ThumbnailButton, window);
          e.item = id;
          Emit(e);
          return true;
        }
        // Marking IDOK and IDCANCEL handled keeps the dialog manager from acting on them, since
        // PreTranslate answers Enter and Escape itself.
        return id == IDOK || id == IDCANCEL;  // the dialog keys are the host's own (PreTranslate)
      }
      ControlRecord* r = Control(from);
      if (!r) return id == IDOK || id == IDCANCEL;
      switch (r->kind) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::Label:
        case ControlKind::Image:
        case ControlKind::Panel:
        case ControlKind::Shape:
          if (code == BN_CLICKED) ClickOf(from);  // STN_CLICKED has the same number
          break;
        case ControlKind::Edit:
        case ControlKind::Memo:
        case ControlKind::RichText:
          if (code == EN_CHANGE) Emit(EventFor(WindowEventKind::Change, from));
          break;
        case ControlKind::ListBox:
          if (code == LBN_SELCHANGE) Emit(EventFor(WindowEventKind::Select, from));
          break;
        case ControlKind::ComboBox:
        case ControlKind::DropDownList:
          if (code == CBN_SELCHANGE) {
            WindowEvent e = EventFor(WindowEventKind::Select, from);
            // The event's item is the new selection index, -1 when CB_GETCURSEL reports none.
            e.item = int(SendMessageA(from, CB_GETCURSEL, 0, 0));
            Emit(e);
          } else if (code == CBN_EDITCHANGE) {
            Emit(EventFor(WindowEventKind::Change, from));
          }
          break;
        default: break;
      }
      // Every command from a recorded control counts as handled, also codes that no case reports.
      return true;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      ControlRecord* r = Control(header->hwndFrom);
      if (!r) return false;
      HWND from = header->hwndFrom;
      if (r->kind == ControlKind::UpDown) {
        // The position before the arrows move it, as the up-down read it from its buddy.
        if (header->code == UDN_DELTAPOS) r->lastPosition = reinterpret_cast<NMUPDOWN*>(lParam)->iPos;
        // False lets the up-down apply the move; the Change event follows from the scroll message
        // with the new position.
        return false;
      }
      if (r->kind == ControlKind::Tabs) {
        // Only a finished page change is reported; TCN_SELCHANGING and the rest fall to the
        // default.
        if (header->code != TCN_SELCHANGE) return false;
        WindowEvent e = EventFor(WindowEventKind::Select, from);
        e.item = int(SendMessageA(from, TCM_GETCURSEL, 0, 0));
        Emit(e);
        return true;
      }
      if (r->kind == ControlKind::TreeView) {
        // Both the ANSI and wide codes are taken; the item handle sits at the same place in the A
        // and W structures, so reading through NMTREEVIEWA serves both.
        if (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) {
          WindowEvent e = EventFor(WindowEventKind::Select, from);
          e.node = reinterpret_cast<TreeNode>(reinterpret_cast<NMTREEVIEWA*>(lParam)->itemNew.hItem);
          Emit(e);
        } else if (header->code == NM_CLICK || header->code == NM_RCLICK) {
          // NM_CLICK carries no point, so the position of the message is used: screen coordinates,
          // cast through short so positions left of or above the primary screen stay negative.
          DWORD at = GetMessagePos();
          TVHITTESTINFO hit{};
          hit.pt = {short(LOWORD(at)), short(HIWORD(at))};
          ScreenToClient(from, &hit.pt);
          SendMessageA(from, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
          WindowEvent e = EventFor(WindowEventKind::MouseUp, from);
          e.x = hit.pt.x;
          e.y = hit.pt.y;
          e.hit = HitOf(hit.flags);
          e.node = reinterpret_cast<TreeNode>(hit.hItem);
          // 1 for the left button, 2 for the right.
          e.button = header->code == NM_CLICK ? 1 : 2;
          Emit(e);
          // Only a left click on the state icon can toggle a check, so only that starts a watch;
          // the MouseUp goes out first, before any ItemCheck.
          if (header->code == NM_CLICK && e.hit == TreeHit::StateIcon) WatchNodeCheck(*r, from, window, hit.hItem);
        } else if (header->code == TVN_KEYDOWN && reinterpret_cast<NMTVKEYDOWN*>(lParam)->wVKey == VK_SPACE) {
          auto node = reinterpret_cast<HTREEITEM>(SendMessageA(from, TVM_GETNEXTITEM, TVGN_CARET, 0));
          if (node) WatchNodeCheck(*r, from, window, node);
        }
        // Every tree notification returns false, so the tree's default handling of the click, key
        // or selection goes on.
        return false;
      }
      if (r->kind == ControlKind::ListView || r->kind == ControlKind::CheckListBox) {
        if (header->code != LVN_ITEMCHANGED) return false;
        auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
        // An iItem of -1 is a change to all items; those and changes without state bits are
        // ignored.
        if (!(change->uChanged & LVIF_STATE) || change->iItem < 0) return false;
        // XOR keeps only the bits that changed: a checked item that becomes selected keeps its
        // image bits, so only LVIS_SELECTED is set and no ItemCheck goes out.
        UINT changed = change->uNewState ^ change->uOldState;
        if (changed & LVIS_STATEIMAGEMASK) {
          WindowEvent e = EventFor(WindowEventKind::ItemCheck, from);
          e.item = change->iItem;
          Emit(e);
        }
        bool multi = !(GetWindowLongPtrA(from, GWL_STYLE) & LVS_SINGLESEL);
        // In a single-selection list the loss on one item comes with the gain on another, so only
        // the gain is reported; a multi-selection list reports gains and losses.
        if ((changed & LVIS_SELECTED) && ((change->uNewState & LVIS_SELECTED) || multi)) {
          WindowEvent e = EventFor(WindowEventKind::Select, from);
          e.item = change->iItem;
          Emit(e);
        }
        return false;
      }
      if (r->kind == ControlKind::RichText && header->code == EN_LINK) {
        auto* link = reinterpret_cast<ENLINK*>(lParam);
        // Only the button release on a link fires the event; moves and the press return false.
        if (link->msg != WM_LBUTTONUP) return false;
        // One char more for the terminator EM_GETTEXTRANGE writes; the resize then keeps the count
        // it returned.
        std::string text(size_t(link->chrg.cpMax - link->chrg.cpMin) + 1, '\0');
        TEXTRANGEA range{link->chrg, text.data()};
        LRESULT got = SendMessageA(from, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        text.resize(size_t(got));
        WindowEvent e = EventFor(WindowEventKind::Link, from);
        e.text = text;
        Emit(e);
        return true;
      }
      return false;
    }
    case kNodeCheckMessage: {
      HWND tree = reinterpret_cast<HWND>(wParam);
      ControlRecord* r = Control(tree);
      // A message that finds no pending node, as after a replaced watch, does nothing.
      if (!r || !r->checkNode) return true;
      HTREEITEM node = r->checkNode;
      r->checkNode = nullptr;
      // No event when the image is unchanged, as for a click the tree did not act on.
      if (NodeStateImage(tree, node) == r->checkBefore) return true;
      WindowEvent e = EventFor(WindowEventKind::ItemCheck, tree);
      e.node = reinterpret_cast<TreeNode>(node);
      Emit(e);
      return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      HWND from = reinterpret_cast<HWND>(lParam);
      ControlRecord* r = Control(from);
      if (r && r->kind == ControlKind::UpDown) {
        // Sent once the arrows moved the position (and the buddy shows it), also when it
        // stayed at an end.
        if (LOWORD(wParam) != SB_THUMBPOSITION) return true;
        int position = int(SendMessageA(from, UDM_GETPOS32, 0, 0));
        // Pressing an arrow at an end leaves the position, and with it lastPosition, unchanged, so
        // no event goes out.
        if (position == r->lastPosition) return true;
        r->lastPosition = position;
        WindowEvent e = EventFor(WindowEventKind::Change, from);
        e.item = position;
        Emit(e);
        return true;
      }
      // Scroll messages from other controls or unrecorded windows go to the default.
      if (!r || r->kind != ControlKind::TrackBar) return false;
      // A drag sends many scroll codes; comparing with lastPosition emits Change only when the
      // thumb really moved.
      int position = int(SendMessageA(from, TBM_GETPOS, 0, 0));
      if (position != r->lastPosition) {
        r->lastPosition = position;
        Emit(EventFor(WindowEventKind::Change, from));
      }
      return true;
    }
    case WM_CTLCOLORDLG:
      result = reinterpret_cast<LRESULT>(BrushOf(BackgroundOf(window)));
      return true;
    case WM_ERASEBKGND:
      // PaintClient draws the background, the client fills and the glass black; 1 tells the system
      // the background is erased.
      PaintClient(window, reinterpret_cast<HDC>(wParam));
      result = 1;
      return true;
    case WM_NCHITTEST:
      if (!GlassHit(window, lParam)) return false;
      // Returning false elsewhere keeps the normal hit test for the rest of the client area.
      result = HTCAPTION;  // pressing there drags the window
      return true;
    case WM_ACTIVATE: {
      WindowEvent e = EventFor(WindowEventKind::Activated, window);
      // Item is 1 for activation by click or otherwise and 0 for deactivation.
      e.item = LOWORD(wParam) != WA_INACTIVE ? 1 : 0;
      Emit(e);
      return false;  // the dialog manager keeps the focus as it was
    }
    case kCompositionChanged:
      ApplyGlass(window);
      return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      HWND from = reinterpret_cast<HWND>(lParam);
      // From here on from is the handle ControlOf writes back, and the background and enabled
      // tests use it.
      ControlRecord* r = ControlOf(from, &from);
      if (!r) return false;
      // A control without its own font takes the top window's font spec, so a window-wide text
      // colour reaches it.
      const FontSpec& font = r->ownFont ? r->font : Window(r->top)->spec.font;
      if (font.colour != kDefaultColour) SetTextColor(dc, ColourRef(font.colour, 0));
      COLORREF background;
      if (IsStaticLike(r->kind) || r->kind == ControlKind::Button) {
        background = BackgroundOf(from);
        SetBkMode(dc, TRANSPARENT);
      } else if (r->background != kDefaultColour) {
        background = ColourRef(r->background, 0);
      } else if (message == WM_CTLCOLORSTATIC && IsWindowEnabled(from)) {
        background = GetSysColor(COLOR_WINDOW);  // a read-only edit keeps the look of a page
      } else if (font.colour == kDefaultColour) {
        // No colours of its own and default text: false leaves the system's brush.
        return false;
      } else {
        // Custom text on a default background: a disabled edit, which reports through
        // WM_CTLCOLORSTATIC, gets the button face and the others the window colour.
        background = GetSysColor(message == WM_CTLCOLORSTATIC ? COLOR_BTNFACE : COLOR_WINDOW);
      }
      // The text's background matches the returned brush, so text cells and the area around them
      // agree.
      SetBkColor(dc, background);
      result = reinterpret_cast<LRESULT>(BrushOf(background));
      return true;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      ControlRecord* r = Control(item->hwndItem);
      if (!r || !IsDrawn(*r)) return false;
      DrawControl(item->hwndItem, *item);
      result = TRUE;
      return true;
    }
    default: return false;
  }
}

LRESULT Win32WindowHost::Impl::ControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  // Dereferenced without a test, because ControlProc calls this only after finding a record.
  ControlRecord& r = *Control(control);
  // Copied first because ForgetControl drops the record on WM_NCDESTROY.
  WNDPROC original = r.original;
  switch (message) {
    case WM_NCDESTROY: {
      // The original runs before the record goes, so the control cleans up through its own
      // procedure.
      LRESULT result = CallWindowProcA(original, control, message, wParam, lParam);
      ForgetControl(control);
      return result;
    }
    case WM_KEYUP: {
      WindowEvent e = EventFor(WindowEventKind::KeyUp, control);
      e.key = int(wParam);
      // The original handles the key first, so a KeyUp handler sees the control's updated text or
      // state.
      LRESULT result = CallWindowProcA(original, control, message, wParam, lParam);
      Emit(e);
      return result;
    }
    case WM_KEYDOWN:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
      // A vertical track bar or an up-down in a container reports through it too.
      if (message == WM_VSCROLL && lParam && IsContainer(r.kind)) return SendMessageA(r.top, message, wParam, lParam);
      LRESULT result = CallWindowProcA(original, control, message, wParam, lParam);
      // Looked up again because the original procedure may have destroyed the control and dropped
      // its record.
      ControlRecord* still = Control(control);
      if (still && (still->kind == ControlKind::Memo || still->kind == ControlKind::RichText))
        Emit(EventFor(WindowEventKind::Scroll, control));
      return result;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      // What the controls inside a group box or panel tell their parent is the window's.
      if (IsContainer(r.kind)) return SendMessageA(r.top, message, wParam, lParam);
      break;
    case WM_MOUSEMOVE:
      // hot makes tracking start once per entry of the mouse; TME_LEAVE asks for the WM_MOUSELEAVE
      // that clears it.
      if (r.kind == ControlKind::Button && (r.options & control_option::kFlat) && !r.hot) {
        r.hot = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, control, 0};
        TrackMouseEvent(&track);
        // FALSE keeps the background, since DrawControl fills it itself.
        InvalidateRect(control, nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      if (r.hot) {
        r.hot = false;
        InvalidateRect(control, nullptr, FALSE);
      }
      break;
    case WM_ERASEBKGND:
      // Themed buttons inside a container paint their parent's background first; a group
      // box fills none of its own. A tab strip paints its own.
      if (r.kind == ControlKind::GroupBox || r.kind == ControlKind::Panel) {
        RECT area;
        GetClientRect(control, &area);
        // The container takes the colour behind it, a client fill or the window's; TRUE marks the
        // background erased.
        FillRect(reinterpret_cast<HDC>(wParam), &area, BrushOf(BackgroundOf(control)));
        return TRUE;
      }
      break;
    default: break;
  }
  return CallWindowProcA(original, control, message, wParam, lParam);
}

// Decides whether Enter or Escape belongs to the dialog; button receives the button to press, or
// null when there is none.
bool Win32WindowHost::Impl::IsDialogKey(const MSG& message, HWND& button) {
  button = nullptr;
  if (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) return false;
  HWND control = nullptr;
  ControlRecord* r = ControlOf(GetFocus(), &control);
  // An open drop-down list keeps Enter and Escape, which close it.
  if (r && (r->kind == ControlKind::ComboBox || r->kind == ControlKind::DropDownList) &&
      SendMessageA(control, CB_GETDROPPEDSTATE, 0, 0))
    return false;
  // Memos and rich text take Enter as a new line; Escape still goes to the cancel button.
  if (r && message.wParam == VK_RETURN && (r->kind == ControlKind::Memo || r->kind == ControlKind::RichText))
    return false;
  HWND top = GetAncestor(message.hwnd, GA_ROOT);
  // Enter on a focused button presses that button, not the default one.
  if (message.wParam == VK_RETURN && r && r->kind == ControlKind::Button) {
    button = control;
  } else if (message.wParam == VK_RETURN) {
    button = DefaultButtonOf(top);
  } else {
    // All controls of the map are scanned; with several cancel buttons in one window the last one
    // met wins.
    for (auto& [h, cr] : controls)
      if (cr.top == top && (cr.options & control_option::kCancelButton)) button = h;
  }
  // True even without a button, so the key is swallowed all the same.
  return true;
}

namespace {

// Ctrl+Tab turns the pages of the tab strip that holds the focus, else of the window's
// first one that can be used.
HWND TabStripFor(Win32WindowHost::Impl& impl, HWND top) {
  // Walks up from the focus to the top window; the outermost strip on the way wins, since each
  // match overwrites strip.
  HWND strip = nullptr;
  for (HWND h = GetFocus(); h && h != top; h = GetParent(h))
    if (ControlRecord* r = impl.Control(h); r && r->kind == ControlKind::Tabs) strip = h;
  if (strip) return strip;
  // The fallback is the first visible, enabled strip of this window in the order of the controls
  // map.
  for (auto& [h, r] : impl.controls)
    if (r.top == top && r.kind == ControlKind::Tabs && IsWindowVisible(h) && IsWindowEnabled(h)) return h;
  return nullptr;
}

}  // namespace

// Appends stops in GW_HWNDNEXT order; hidden or disabled controls and everything inside them are
// skipped, and only recorded controls count.
void Win32WindowHost::Impl::TabStops(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    ControlRecord* r = Control(c);
    LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE);
    if (!r || !(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
    if (style & WS_TABSTOP) out.push_back(c);
    // A tab strip is a stop itself and holds the controls of its pages.
    if (IsContainer(r->kind)) TabStops(c, out);
  }
}

HWND Win32WindowHost::Impl::NextTabStop(HWND top, HWND from, bool backward) {
  std::vector<HWND> stops;
  TabStops(top, stops);
  // No stop gives null, so PreTranslate hands the Tab to IsDialogMessage.
  if (stops.empty()) return nullptr;
  auto at = std::find(stops.begin(), stops.end(), from);
  // From a window not in the list, Tab goes to the first stop and Shift+Tab to the last.
  if (at == stops.end()) return backward ? stops.back() : stops.front();
  size_t i = size_t(at - stops.begin()), n = stops.size();
  // Wraps both ways: with 3 stops and the focus on index 0, backward gives (0+3-1)%3 = 2, the
  // last; forward from 2 gives 0.
  return stops[backward ? (i + n - 1) % n : (i + 1) % n];
}

bool Win32WindowHost::Impl::PreTranslate(HWND top, MSG& message) {
  // Tab and Shift+Tab walk the controls in the order of creation, into group boxes,
  // panels and tab strips, whose strip the dialog manager would skip.
  const bool control = GetKeyState(VK_CONTROL) & 0x8000;
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && !control) {
    // Unless the focused control takes Tab itself (a memo the user may write in).
    HWND focus = GetFocus(), from = nullptr;
    ControlOf(focus, &from);
    // WM_GETDLGCODE asks the focused control whether it wants this Tab.
    LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&message)) : 0;
    HWND next = (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) ? nullptr : NextTabStop(top, from, GetKeyState(VK_SHIFT) & 0x8000);
    if (next) {
      // TRUE in lParam makes wParam the control to focus, and the dialog manager updates the
      // default button with the focus.
      SendMessageA(top, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
      return true;
    }
  }
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && control) {
    if (HWND strip = TabStripFor(*this, top)) {
      int count = int(SendMessageA(strip, TCM_GETITEMCOUNT, 0, 0));
      if (count > 0) {
        // Shift+Ctrl+Tab steps count-1 forward, one back modulo count: with 4 pages on page 0,
        // (0+3)%4 = 3.
        int step = (GetKeyState(VK_SHIFT) & 0x8000) ? count - 1 : 1;
        int at = int(SendMessageA(strip, TCM_GETCURSEL, 0, 0));
        // Max with 0 treats no selection (-1) as page 0.
        SendMessageA(strip, TCM_SETCURSEL, WPARAM((std::max(at, 0) + step) % count), 0);
        // TCM_SETCURSEL sends no TCN_SELCHANGE, so the Select event is emitted here.
        WindowEvent e = EventFor(WindowEventKind::Select, strip);
        e.item = int(SendMessageA(strip, TCM_GETCURSEL, 0, 0));
        Emit(e);
      }
      // Ctrl+Tab is taken whenever a strip exists, even one without pages.
      return true;
    }
  }
  HWND button = nullptr;
  // Key-up counts too, so the release of Enter or Escape does not reach the control either; only
  // key-down presses.
  if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && IsDialogKey(message, button)) {
    // Enter presses the focused or the default button, Escape the cancel button, when
    // the user could press it; the key itself goes no further.
    if (message.message == WM_KEYDOWN && button && IsWindowVisible(button) && IsWindowEnabled(button)) ClickOf(button);
    return true;
  }
  // Other keys go to the dialog manager, which handles arrows, mnemonics and the rest; its result
  // says whether it used the message.
  return IsDialogMessageA(top, &message);
}

namespace {

// Per thread because both hooks are installed on the calling thread only; keyboardHookUsers counts
// HookKeyboard calls not yet matched by UnhookKeyboard.
thread_local HHOOK keyboardHook = nullptr;
thread_local HHOOK focusHook = nullptr;
thread_local int keyboardHookUsers = 0;

// Keys go through the dialog manager of the host's windows before any loop sees them.
LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  // Only messages removed from the queue are translated, so a PeekMessage with PM_NOREMOVE does
  // not act on a key before its real removal.
  if (code == HC_ACTION && wParam == PM_REMOVE && message->hwnd && message->message >= WM_KEYFIRST &&
      message->message <= WM_KEYLAST) {
    HWND top = GetAncestor(message->hwnd, GA_ROOT);
    Win32WindowHost::Impl* impl = top ? HostOf(top) : nullptr;
    // A key the host used becomes WM_NULL, so the loop that pulled it dispatches nothing.
    if (impl && impl->Window(top) && impl->PreTranslate(top, *message)) message->message = WM_NULL;
  }
  return CallNextHookEx(keyboardHook, code, wParam, lParam);
}

// Every change of the focus, by key, mouse or call: the default look follows it.
LRESULT CALLBACK FocusHook(int code, WPARAM wParam, LPARAM lParam) {
  // wParam is the window gaining the focus, null when the focus goes nowhere.
  if (code == HCBT_SETFOCUS && wParam) {
    HWND gaining = reinterpret_cast<HWND>(wParam);
    HWND top = GetAncestor(gaining, GA_ROOT);
    Win32WindowHost::Impl* impl = top ? HostOf(top) : nullptr;
    if (impl && impl->Window(top)) {
      HWND control = nullptr;
      impl->ControlOf(gaining, &control);
      // control may be null when the focus lands on an unrecorded window.
      impl->ShowDefaultFor(top, control);
    }
  }
  return CallNextHookEx(focusHook, code, wParam, lParam);
}

}  // namespace

void HookKeyboard() {
  // The first user installs both hooks; later calls only count.
  if (keyboardHookUsers++ == 0) {
    keyboardHook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    focusHook = SetWindowsHookExA(WH_CBT, FocusHook, nullptr, GetCurrentThreadId());
  }
}

void UnhookKeyboard() {
  // Both hooks go when the last user leaves.
  if (--keyboardHookUsers == 0) {
    if (keyboardHook) UnhookWindowsHookEx(keyboardHook);
    if (focusHook) UnhookWindowsHookEx(focusHook);
    keyboardHook = focusHook = nullptr;
  }
}

}  // namespace qv::platform::win32
