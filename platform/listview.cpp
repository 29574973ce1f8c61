// The list view's window procedure and CListCtrl.
//
// Sections: the control's data; geometry; item states; scrolling;
// notifications and painting; the mouse; the keyboard; messages; CListCtrl.
#include "platform/listview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/text.h"

namespace {

// ---------------------------------------------------------------------------
// The control's data

// What LVM_SETICONSPACING gives back before anyone set a spacing, and what
// -1 (0xFFFF in the packed parameter) asks for.
constexpr LONG kDefaultIconSpacingX = 75;
constexpr LONG kDefaultIconSpacingY = 75;
constexpr unsigned kDefaultSpacingRequest = 0xFFFF;

// One item's data. state holds LVIS_ bits and changes only through SetItemStates. position is the
// icon's top-left corner in view coordinates, and ViewRect derives every rectangle of the item
// from it.
struct ListItem {
  std::string text;  // UTF-8
  // Handed back to the parent as lParam in NM_CLICK, NM_RCLICK and LVN_BEGINDRAG, and as
  // lItemlParam during custom drawing.
  LPARAM data = 0;
  UINT state = 0;
  // Stays I_IMAGENONE unless an insert or LVM_SETITEM carries LVIF_IMAGE.
  int image = I_IMAGENONE;
  POINT position;  // view coordinates
};

// The left button from its press on the control to its release.
struct Press {
  // Set by a left press inside the client area; EndPress clears the whole Press.
  bool active = false;
  int item = -1;                 // the item pressed; -1 for empty space
  POINT point;                   // client coordinates
  // Set only for a press without Ctrl or Shift on an already selected item. OnLeftButtonUp then
  // narrows the selection to that item, unless a drag began in between.
  bool selectOnRelease = false;  // pressed on a selected item: select it alone unless dragged
  bool dragging = false;         // LVN_BEGINDRAG has been sent
};

// All the state of one control. It is owned by the shared_ptr in the procedure's closure. anchor
// and press.item are indices, so InsertItem, DeleteItem and LVM_DELETEALLITEMS adjust or reset
// them to keep them on the same item.
struct ListView {
  std::vector<ListItem> items;
  HIMAGELIST images = nullptr;  // the normal image list; not owned
  // ScrollTo keeps it between 0,0 and the extent less the client size. A client point is the view
  // point minus origin.
  POINT origin;                 // the view point at the client area's top-left corner
  SIZE spacing{kDefaultIconSpacingX, kDefaultIconSpacingY};
  int anchor = -1;  // the last item clicked without Shift: where Shift ranges start
  Press press;
  // Set by a right press in the client area, so that only a release after such a press sends
  // NM_RCLICK.
  bool rightPressed = false;
  // Set around each CDDS_ITEMPREPAINT notification in Paint and -1 otherwise; LabelDrawnNext
  // compares against it.
  int painting = -1;  // the item whose custom drawing is under way

  int Count() const { return static_cast<int>(items.size()); }
  // -1, the usual "no item", is never valid here.
  bool Valid(int index) const { return index >= 0 && index < Count(); }
};

// Goes through intptr_t so that a WPARAM holding -1 (all bits set) comes back as -1. SetItemStates
// reads that as "every item", and GetNextItem reads it as "before the first item".
int IndexParam(WPARAM wParam) { return static_cast<int>(static_cast<std::intptr_t>(wParam)); }

// Mouse coordinates are signed 16-bit halves: a captured pointer can be left
// of or above the window.
POINT PointParam(LPARAM lParam) {
  // Example: a low word of 0xFFF6 becomes x = -10 through the int16_t cast, where LOWORD alone
  // would give 65526.
  const auto packed = static_cast<std::uintptr_t>(lParam);
  return POINT{static_cast<std::int16_t>(LOWORD(packed)),
               static_cast<std::int16_t>(HIWORD(packed))};
}

// Copies text into a buffer of size bytes with a terminator, never cutting a
// UTF-8 sequence in two; returns the bytes copied.
int CopyText(const std::string& text, char* buffer, int size) {
  // A null or empty buffer gets nothing written and 0 returned; LVM_GETITEMTEXT relies on this for
  // a caller without a buffer.
  if (buffer == nullptr || size <= 0) return 0;
  // At most size - 1 bytes, which leaves room for the terminator.
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
  // Only when the text is cut: step back over continuation bytes (10xxxxxx) so the cut lands on a
  // sequence start. Example: "hé" is bytes 68 C3 A9; with size 3, count starts at 2, text[2] = A9
  // is a continuation byte, so count becomes 1 and only "h" is copied.
  if (count < text.size()) {
    while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) --count;
  }
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

// ---------------------------------------------------------------------------
// Geometry

SIZE IconSize(const ListView& view) {
  int cx = 0;
  int cy = 0;
  // Without an image list, or when the size query fails, the icon size is 0 by 0. Every item
  // rectangle is then zero wide.
  if (view.images == nullptr || !ImageList_GetIconSize(view.images, &cx, &cy)) return SIZE{};
  return SIZE{cx, cy};
}

// An item's rectangle of a kind in view coordinates; the layout of the
// header comment.
RECT ViewRect(const ListView& view, int index, int kind) {
  // index must be valid; no caller-side check happens here.
  const POINT p = view.items[static_cast<std::size_t>(index)].position;
  const SIZE icon = IconSize(view);
  // Example with 32 by 32 icons and position (10, 20): LVIR_ICON is {10, 20, 42, 52}, LVIR_LABEL
  // is {10, 52, 42, 52 + kListLabelHeight}, and any other kind gives the union of the two.
  switch (kind) {
    case LVIR_ICON:
      return RECT{p.x, p.y, p.x + icon.cx, p.y + icon.cy};
    case LVIR_LABEL:
      return RECT{p.x, p.y + icon.cy, p.x + icon.cx, p.y + icon.cy + kListLabelHeight};
    default:
      return RECT{p.x, p.y, p.x + icon.cx, p.y + icon.cy + kListLabelHeight};
  }
}

RECT ClientItemRect(const ListView& view, int index, int kind) {
  // Example: with origin (0, 100), an item whose view top is 150 appears at client y 50.
  RECT rect = ViewRect(view, index, kind);
  OffsetRect(&rect, -view.origin.x, -view.origin.y);
  return rect;
}

// A change a person would see: the item paints again, or the whole list.
void InvalidateItem(HWND hwnd, const ListView& view, int index) {
  // A hidden control changes its data without queuing any paint.
  if (!view.Valid(index) || !IsWindowVisible(hwnd)) return;
  const RECT bounds = ClientItemRect(view, index, LVIR_BOUNDS);
  InvalidateRect(hwnd, &bounds, TRUE);
}

// True while the item's custom drawing is under way: its label is drawn
// next, with the text its handler leaves, so a new text needs no repaint.
bool LabelDrawnNext(const ListView& view, int index) { return index == view.painting; }

void InvalidateList(HWND hwnd) {
  if (IsWindowVisible(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
}

// The item at a client point: the highest index wins where items overlap,
// as it is drawn last.
int HitTestItem(const ListView& view, POINT client, UINT* flags) {
  // From client to view coordinates: with origin (0, 100), a click at (5, 5) tests view point (5,
  // 105).
  const POINT point{client.x + view.origin.x, client.y + view.origin.y};
  // The icon's bottom edge is the label's top, and PtInRect excludes the bottom edge, so a hit
  // sets exactly one of the two flags.
  for (int i = view.Count() - 1; i >= 0; --i) {
    const RECT icon = ViewRect(view, i, LVIR_ICON);
    const RECT label = ViewRect(view, i, LVIR_LABEL);
    UINT where = 0;
    if (PtInRect(&icon, point)) where |= LVHT_ONITEMICON;
    if (PtInRect(&label, point)) where |= LVHT_ONITEMLABEL;
    if (where != 0) {
      if (flags != nullptr) *flags = where;
      return i;
    }
  }
  if (flags != nullptr) *flags = LVHT_NOWHERE;
  return -1;
}

// The view reaches from 0, 0 to the furthest right and bottom item edge.
SIZE ViewExtent(const ListView& view) {
  SIZE extent;
  // Only right and bottom edges count. Since ScrollTo never takes the origin below 0, items placed
  // at negative positions cannot be scrolled to.
  for (int i = 0; i < view.Count(); ++i) {
    const RECT bounds = ViewRect(view, i, LVIR_BOUNDS);
    extent.cx = std::max(extent.cx, bounds.right);
    extent.cy = std::max(extent.cy, bounds.bottom);
  }
  return extent;
}

// ---------------------------------------------------------------------------
// Item states. Every change, whoever asks for it (LVM_SETITEMSTATE, LVM_SETITEM,
// the mouse, the keyboard), goes through SetItemStates.

bool SetItemStates(HWND hwnd, ListView& view, int index, UINT state, UINT mask) {
  // -1 means every item. Any other invalid index fails and changes nothing. A valid call returns
  // true even when no bit actually changed.
  if (index < -1 || index >= view.Count()) return false;
  bool changed = false;
  // Changes only the bits in bits. Example: state SELECTED|FOCUSED, bits SELECTED, values 0 gives
  // FOCUSED. Each item that really changes repaints on its own.
  auto apply = [&](int i, UINT bits, UINT values) {
    ListItem& item = view.items[static_cast<std::size_t>(i)];
    const UINT updated = (item.state & ~bits) | (values & bits);
    if (updated != item.state) {
      item.state = updated;
      changed = true;
      InvalidateItem(hwnd, view, i);
    }
  };
  if (index == -1) {
    // One item at most has the focus: -1 can take it from every item but
    // not give it to all of them.
    const UINT bits = (state & LVIS_FOCUSED) != 0 ? mask & ~LVIS_FOCUSED : mask;
    for (int i = 0; i < view.Count(); ++i) apply(i, bits, state);
  } else {
    // Giving the focus first takes it from every other item, so FocusedItem's single answer stays
    // true.
    if ((mask & state & LVIS_FOCUSED) != 0) {
      for (int i = 0; i < view.Count(); ++i) {
        if (i != index) apply(i, LVIS_FOCUSED, 0);
      }
    }
    apply(index, mask, state);
  }
  // At most one kStateChanged per call, however many items changed.
  if (changed) NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
  return true;
}

// 0 for an invalid index, so LVM_GETITEMSTATE on a bad index answers 0.
UINT ItemState(const ListView& view, int index) {
  return view.Valid(index) ? view.items[static_cast<std::size_t>(index)].state : 0;
}

// A linear scan that returns the lowest focused index, or -1 when no item has the focus.
int FocusedItem(const ListView& view) {
  for (int i = 0; i < view.Count(); ++i) {
    if ((ItemState(view, i) & LVIS_FOCUSED) != 0) return i;
  }
  return -1;
}

// Moves only the focus; selections stay as they are.
void FocusItem(HWND hwnd, ListView& view, int index) {
  SetItemStates(hwnd, view, index, LVIS_FOCUSED, LVIS_FOCUSED);
}

void SelectOnly(HWND hwnd, ListView& view, int index) {
  // Clears every selection first, then selects and focuses index. These are two SetItemStates
  // calls, so up to two kStateChanged notifications.
  SetItemStates(hwnd, view, -1, 0, LVIS_SELECTED);
  SetItemStates(hwnd, view, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ToggleSelection(HWND hwnd, ListView& view, int index) {
  // The mask limits the change to LVIS_SELECTED. Callers pass a valid item: -1 would reach
  // SetItemStates as "every item".
  SetItemStates(hwnd, view, index, ItemState(view, index) ^ LVIS_SELECTED, LVIS_SELECTED);
}

// Selects the items from the anchor to index in index order and focuses
// index; the others lose their selection unless it is kept (Ctrl).
void SelectRangeTo(HWND hwnd, ListView& view, int index, bool keepOthers) {
  // Example: anchor 2, index 5, keepOthers false selects items 2 to 5, clears the rest and focuses
  // 5. Without a valid anchor the range is index alone. The anchor itself does not move, so
  // repeated Shift moves all measure from the same item.
  const int anchor = view.Valid(view.anchor) ? view.anchor : index;
  const int first = std::min(anchor, index);
  const int last = std::max(anchor, index);
  for (int i = 0; i < view.Count(); ++i) {
    if (i >= first && i <= last) {
      SetItemStates(hwnd, view, i, LVIS_SELECTED, LVIS_SELECTED);
    } else if (!keepOthers) {
      SetItemStates(hwnd, view, i, 0, LVIS_SELECTED);
    }
  }
  FocusItem(hwnd, view, index);
}

// ---------------------------------------------------------------------------
// Scrolling

// Moves the origin to target, kept within the view; repaints when it moved.
void ScrollTo(HWND hwnd, ListView& view, POINT target) {
  RECT client;
  // The client size already reflects whatever scroll bars are shown at the moment.
  GetClientRect(hwnd, &client);
  const SIZE extent = ViewExtent(view);
  // Example: extent 500 wide in a 300-wide client allows x from 0 to 200. An extent narrower than
  // the client pins x at 0.
  target.x = std::clamp<LONG>(target.x, 0, std::max<LONG>(0, extent.cx - client.right));
  target.y = std::clamp<LONG>(target.y, 0, std::max<LONG>(0, extent.cy - client.bottom));
  // An unchanged origin neither repaints nor does anything else.
  if (target.x == view.origin.x && target.y == view.origin.y) return;
  view.origin = target;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Shows the scroll bars the view needs and keeps the origin within it. Run
// whenever the items, their size or the window's size change.
void UpdateScrollBars(HWND hwnd, ListView& view) {
  const DWORD style = GetWindowStyle(hwnd);
  const DWORD bars = WS_HSCROLL | WS_VSCROLL;
  // The client area without scroll bars first (a style change sends nothing).
  SetWindowStyle(hwnd, style & ~bars);
  RECT full;
  GetClientRect(hwnd, &full);
  const SIZE extent = ViewExtent(view);
  // Example: a 300 by 200 client with a 290 by 205 extent starts with only a vertical bar.
  bool horizontal = extent.cx > full.right;
  bool vertical = extent.cy > full.bottom;
  // Each bar takes room from the other direction, which may then need its
  // bar too; twice settles it.
  for (int pass = 0; pass < 2; ++pass) {
    horizontal =
        horizontal || extent.cx > full.right - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    vertical =
        vertical || extent.cy > full.bottom - (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  }
  DWORD updated = style & ~bars;
  if (horizontal) updated |= WS_HSCROLL;
  if (vertical) updated |= WS_VSCROLL;
  SetWindowStyle(hwnd, updated);
  if (updated != style && IsWindowVisible(hwnd)) {
    // New bars: a new frame, and the client area has another size.
    RedrawWindow(hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  }
  // Re-clamps the origin against the new client size and extent; for example, a larger window can
  // pull a scrolled view back toward 0.
  ScrollTo(hwnd, view, view.origin);
}

// WM_HSCROLL / WM_VSCROLL.
void OnScroll(HWND hwnd, ListView& view, bool vertical, WPARAM wParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  const SIZE extent = ViewExtent(view);
  // A page is one client width or height.
  const LONG page = vertical ? client.bottom : client.right;
  const LONG last = std::max<LONG>(0, (vertical ? extent.cy : extent.cx) - page);
  LONG position = vertical ? view.origin.y : view.origin.x;
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      position -= kListScrollLine;
      break;
    case SB_LINEDOWN:
      position += kListScrollLine;
      break;
    case SB_PAGEUP:
      position -= page;
      break;
    case SB_PAGEDOWN:
      position += page;
      break;
    case SB_THUMBPOSITION:
      // HIWORD gives 0 to 65535. SB_THUMBTRACK falls to the default branch, so the view moves only
      // when the thumb is released.
      position = static_cast<LONG>(HIWORD(wParam));
      break;
    case SB_TOP:
      position = 0;
      break;
    case SB_BOTTOM:
      position = last;
      break;
    default:
      return;  // SB_ENDSCROLL, and codes that mean nothing here
  }
  POINT target = view.origin;
  (vertical ? target.y : target.x) = position;
  // ScrollTo clamps. For example, SB_LINEUP at the top leaves the origin at 0 and paints nothing.
  ScrollTo(hwnd, view, target);
}

void EnsureVisible(HWND hwnd, ListView& view, int index, bool partialOk) {
  if (!view.Valid(index)) return;
  RECT client;
  GetClientRect(hwnd, &client);
  const RECT shown = ClientItemRect(view, index, LVIR_BOUNDS);
  RECT common;
  // With partialOk, any overlap between the item and the client area counts as visible.
  if (partialOk && IntersectRect(&common, &shown, &client)) return;
  // In view coordinates: far edges first, so that an item larger than the
  // client area shows its top-left corner.
  const RECT bounds = ViewRect(view, index, LVIR_BOUNDS);
  POINT target = view.origin;
  // Example: a 300 by 200 client at origin 0,0 and an item spanning view y 250 to 300 gives
  // target.y = 100, so the item shows at client y 150 to 200. With bounds y 50 to 300, the top
  // test then lowers target.y to 50.
  if (bounds.right > target.x + client.right) target.x = bounds.right - client.right;
  if (bounds.left < target.x) target.x = bounds.left;
  if (bounds.bottom > target.y + client.bottom) target.y = bounds.bottom - client.bottom;
  if (bounds.top < target.y) target.y = bounds.top;
  ScrollTo(hwnd, view, target);
}

// ---------------------------------------------------------------------------
// Notifications and painting

// Sends a notification to the parent; header is the first member of the
// notification's structure. The parent may destroy the control meanwhile.
LRESULT Notify(HWND hwnd, NMHDR& header, UINT code) {
  // idFrom is the control's id as its parent knows it. The return value is the parent's answer,
  // for example the CDRF_ flags during custom drawing.
  header.hwndFrom = hwnd;
  header.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID(hwnd));
  header.code = code;
  return SendMessage(GetParent(hwnd), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void NotifyClick(HWND hwnd, const ListView& view, UINT code, POINT point) {
  NMITEMACTIVATE click;
  // -1 and no lParam when the point misses every item.
  click.iItem = HitTestItem(view, point, nullptr);
  click.ptAction = point;
  if (view.Valid(click.iItem)) {
    click.lParam = view.items[static_cast<std::size_t>(click.iItem)].data;
  }
  Notify(hwnd, click.hdr, code);
}

// The label under the icon: the text centred on one line (with an ellipsis
// when it does not fit), on COLOR_HIGHLIGHT when selected, in a focus
// rectangle when focused. An item without text has no label to draw.
void DrawLabel(HDC dc, const ListView& view, int index) {
  const ListItem& item = view.items[static_cast<std::size_t>(index)];
  // No label is drawn, so an empty item shows neither a highlight nor a focus rectangle.
  if (item.text.empty()) return;
  const RECT label = ClientItemRect(view, index, LVIR_LABEL);
  const int room = label.right - label.left;
  SIZE extent;
  GetTextExtentPoint32(dc, item.text.c_str(), static_cast<int>(item.text.size()), &extent);
  // Example: a 32-wide label and text 60 wide: width is 32, the box fills the label, and DrawText
  // ends the text with an ellipsis. Text 10 wide with a padding of 2 gives width 14, centred with
  // box.left = label.left + 9.
  const int width = std::min<int>(extent.cx + 2 * kListLabelPadding, room);
  RECT box = label;
  box.left = label.left + (room - width) / 2;
  box.right = box.left + width;
  const bool selected = (item.state & LVIS_SELECTED) != 0;
  if (selected) FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
  RECT text = box;
  InflateRect(&text, -kListLabelPadding, 0);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
           DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if ((item.state & LVIS_FOCUSED) != 0) DrawFocusRect(dc, &box);
}

// The background, then the custom-draw conversation with the parent, then
// the labels the parent leaves to the control.
void Paint(HWND hwnd, ListView& view) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  // Only the invalid area is cleared; items outside it keep their pixels.
  FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_WINDOW));
  NMLVCUSTOMDRAW draw;
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  draw.nmcd.hdc = paint.hdc;
  GetClientRect(hwnd, &draw.nmcd.rc);
  // CDDS_PREPAINT for the whole client area. The answer decides whether items are drawn at all
  // (CDRF_SKIPDEFAULT) and whether each one is offered to the parent (CDRF_NOTIFYITEMDRAW).
  const LRESULT answer = Notify(hwnd, draw.nmcd.hdr, NM_CUSTOMDRAW);
  // The parent destroyed the control while handling the notification. The closure's reference
  // keeps view alive, but nothing more is drawn.
  if (!IsWindow(hwnd)) {
    EndPaint(hwnd, &paint);
    return;
  }
  if ((answer & CDRF_SKIPDEFAULT) == 0) {
    // By index, re-reading the items each time: a handler may change them.
    for (int i = 0; i < view.Count(); ++i) {
      const RECT bounds = ClientItemRect(view, i, LVIR_BOUNDS);
      RECT common;
      // Items outside the invalid area get no item notification and no label.
      if (!IntersectRect(&common, &bounds, &paint.rcPaint)) continue;
      LRESULT itemAnswer = CDRF_DODEFAULT;
      if ((answer & CDRF_NOTIFYITEMDRAW) != 0) {
        const ListItem& item = view.items[static_cast<std::size_t>(i)];
        NMLVCUSTOMDRAW itemDraw;
        itemDraw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        itemDraw.nmcd.hdc = paint.hdc;
        itemDraw.nmcd.rc = bounds;
        itemDraw.nmcd.dwItemSpec = static_cast<std::uintptr_t>(i);
        // Maps the item's LVIS_ bits to the CDIS_ bits custom drawing reports.
        itemDraw.nmcd.uItemState = ((item.state & LVIS_SELECTED) != 0 ? CDIS_SELECTED : 0) |
                                   ((item.state & LVIS_FOCUSED) != 0 ? CDIS_FOCUS : 0);
        itemDraw.nmcd.lItemlParam = item.data;
        // painting marks this item, so a handler setting its text via LVM_SETITEMTEXT or
        // LVM_SETITEM does not invalidate it and start another paint.
        view.painting = i;
        itemAnswer = Notify(hwnd, itemDraw.nmcd.hdr, NM_CUSTOMDRAW);
        view.painting = -1;
        if (!IsWindow(hwnd)) {
          EndPaint(hwnd, &paint);
          return;
        }
      }
      // Re-checked because the item handler may have deleted items, including this one.
      if ((itemAnswer & CDRF_SKIPDEFAULT) == 0 && view.Valid(i)) DrawLabel(dc, view, i);
    }
  }
  EndPaint(hwnd, &paint);
}

// ---------------------------------------------------------------------------
// The mouse

bool InClientArea(HWND hwnd, POINT point) {
  RECT client;
  GetClientRect(hwnd, &client);
  return PtInRect(&client, point) != FALSE;
}

void OnLeftButtonDown(HWND hwnd, ListView& view, WPARAM keys, POINT point) {
  // Press notes nothing here, so the matching release sends no NM_CLICK.
  if (!InClientArea(hwnd, point)) return;  // the frame or a scroll bar
  // SetFocus runs focus handlers, which may destroy the control.
  SetFocus(hwnd);
  if (!IsWindow(hwnd)) return;
  // Capture sends moves and the release here even when the pointer leaves the window, which a drag
  // and a release outside need.
  SetCapture(hwnd);
  const bool ctrl = (keys & MK_CONTROL) != 0;
  const bool shift = (keys & MK_SHIFT) != 0;
  const int item = HitTestItem(view, point, nullptr);
  // The press is recorded before any selection changes. Every handler below only adjusts it.
  view.press = Press{true, item, point, false, false};
  if (item < 0) {
    // A plain click on empty space clears the selection but leaves the focus. With Ctrl or Shift,
    // nothing changes.
    if (!ctrl && !shift) SetItemStates(hwnd, view, -1, 0, LVIS_SELECTED);
    return;
  }
  if (shift) {
    // The anchor stays put for Shift; with Ctrl the other selections survive too.
    SelectRangeTo(hwnd, view, item, ctrl);
    return;
  }
  // Every click on an item without Shift becomes the start of later Shift ranges.
  view.anchor = item;
  if (ctrl) {
    ToggleSelection(hwnd, view, item);
    FocusItem(hwnd, view, item);
  } else if ((ItemState(view, item) & LVIS_SELECTED) != 0) {
    // Keep the selection so that it can be dragged; the release decides.
    view.press.selectOnRelease = true;
    FocusItem(hwnd, view, item);
  } else {
    SelectOnly(hwnd, view, item);
  }
}

void EndPress(HWND hwnd, ListView& view) {
  // Cleared before releasing capture, so nothing that runs during ReleaseCapture sees the old
  // press.
  view.press = Press{};
  if (GetCapture() == hwnd) ReleaseCapture();
}

void OnMouseMove(HWND hwnd, ListView& view, WPARAM keys, POINT point) {
  Press& press = view.press;
  if (!press.active) return;
  // keys comes from the message itself, giving the buttons as they were when the move happened.
  if ((keys & MK_LBUTTON) == 0) {
    // The release went somewhere else (a drag loop took it, say).
    EndPress(hwnd, view);
    return;
  }
  // Sends one drag per press and never a drag from empty space.
  if (press.dragging || !view.Valid(press.item)) return;
  // Example: with a drag distance of 4 and a press at (100, 100), a move to (104, 101) is still a
  // click; a move to (105, 100) starts the drag.
  if (std::abs(point.x - press.point.x) <= GetSystemMetrics(SM_CXDRAG) &&
      std::abs(point.y - press.point.y) <= GetSystemMetrics(SM_CYDRAG)) {
    return;
  }
  // Set before notifying, so a move handled during the parent's drag code cannot send
  // LVN_BEGINDRAG again.
  press.dragging = true;
  NMLISTVIEW drag;
  drag.iItem = press.item;
  // The press point, not the current one, so the parent starts the drag where it was grabbed.
  drag.ptAction = press.point;
  drag.lParam = view.items[static_cast<std::size_t>(press.item)].data;
  Notify(hwnd, drag.hdr, LVN_BEGINDRAG);
}

void OnLeftButtonUp(HWND hwnd, ListView& view, POINT point) {
  // Copied because EndPress resets view.press.
  const Press press = view.press;
  EndPress(hwnd, view);
  // No click after a drag, or after a release whose press began outside the client area.
  if (!press.active || press.dragging) return;
  if (press.selectOnRelease && view.Valid(press.item)) SelectOnly(hwnd, view, press.item);
  // Hit-tests the release point, which may lie on another item than the press.
  NotifyClick(hwnd, view, NM_CLICK, point);
}

void OnRightButtonDown(HWND hwnd, ListView& view, POINT point) {
  // No capture is taken for the right button.
  if (!InClientArea(hwnd, point)) return;
  SetFocus(hwnd);
  if (!IsWindow(hwnd)) return;
  view.rightPressed = true;
  const int item = HitTestItem(view, point, nullptr);
  // A right press on empty space clears the selection whatever modifiers are down. On an
  // unselected item it selects only that item; on a selected item it keeps the selection and moves
  // only the focus.
  if (item < 0) {
    SetItemStates(hwnd, view, -1, 0, LVIS_SELECTED);
  } else if ((ItemState(view, item) & LVIS_SELECTED) == 0) {
    SelectOnly(hwnd, view, item);
    view.anchor = item;
  } else {
    FocusItem(hwnd, view, item);
  }
}

void OnRightButtonUp(HWND hwnd, ListView& view, POINT point) {
  // Tests and clears together, so one press gives at most one NM_RCLICK.
  if (!std::exchange(view.rightPressed, false)) return;
  NotifyClick(hwnd, view, NM_RCLICK, point);
}

// ---------------------------------------------------------------------------
// The keyboard

// The nearest item from index in the direction of an arrow key, by icon
// positions: the distance along the direction plus twice the distance
// across it, so that the neighbour in the same row or column wins over a
// nearer one on a diagonal. -1 when no item lies that way.
int NearestItem(const ListView& view, int index, WPARAM key) {
  // index must be valid; OnKeyDown passes the focused item.
  const POINT from = view.items[static_cast<std::size_t>(index)].position;
  int best = -1;
  long long bestCost = std::numeric_limits<long long>::max();
  for (int i = 0; i < view.Count(); ++i) {
    if (i == index) continue;
    const POINT to = view.items[static_cast<std::size_t>(i)].position;
    // long long keeps differences of extreme LONG positions from overflowing.
    const long long dx = static_cast<long long>(to.x) - from.x;
    const long long dy = static_cast<long long>(to.y) - from.y;
    long long along = 0;
    long long across = 0;
    switch (key) {
      case VK_LEFT:
        along = -dx;
        across = dy;
        break;
      case VK_RIGHT:
        along = dx;
        across = dy;
        break;
      case VK_UP:
        along = -dy;
        across = dx;
        break;
      default:  // VK_DOWN
        along = dy;
        across = dx;
        break;
    }
    // Only items strictly ahead count. An item in the same column is never a VK_LEFT or VK_RIGHT
    // target.
    if (along <= 0) continue;
    // Example for VK_RIGHT from (0, 0): A at (100, 0) costs 100, and B at (60, 40) costs 60 + 80 =
    // 140. A wins although B is nearer. On equal cost, the lower index is kept.
    const long long cost = along + 2 * std::llabs(across);
    if (cost < bestCost) {
      bestCost = cost;
      best = i;
    }
  }
  return best;
}

void OnKeyDown(HWND hwnd, ListView& view, UINT message, WPARAM key) {
  NMLVKEYDOWN keyDown;
  keyDown.wVKey = static_cast<WORD>(key);
  // The parent hears of every key, for WM_SYSKEYDOWN too, before the control acts and even on an
  // empty list.
  Notify(hwnd, keyDown.hdr, LVN_KEYDOWN);
  // Navigation comes only from WM_KEYDOWN, and only with items and a live window.
  if (!IsWindow(hwnd) || message != WM_KEYDOWN || view.Count() == 0) return;

  // GetKeyState is negative while the key is down, and reports the modifiers as they were when
  // this key message was made.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const int focus = FocusedItem(view);
  int target = -1;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      // With no focused item, any arrow goes to item 0.
      target = focus < 0 ? 0 : NearestItem(view, focus, key);
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = view.Count() - 1;
      break;
    case VK_SPACE:
      // Ctrl+Space toggles the focused item; Space alone does nothing.
      if (ctrl && focus >= 0) ToggleSelection(hwnd, view, focus);
      return;
    default:
      return;
  }
  // No item lies in the arrow's direction: nothing changes and nothing scrolls.
  if (target < 0) return;
  if (shift) {
    SelectRangeTo(hwnd, view, target, ctrl);
  } else if (ctrl) {
    // Ctrl alone moves only the focus, leaving both the selection and the anchor.
    FocusItem(hwnd, view, target);
  } else {
    SelectOnly(hwnd, view, target);
    view.anchor = target;
  }
  // Scrolls until the whole item shows, not just part of it.
  EnsureVisible(hwnd, view, target, false);
}

// ---------------------------------------------------------------------------
// Messages

void AdjustIndexAfterInsert(int& index, int inserted) {
  // Example: anchor 3 and an insert at 3 gives 4; an insert at 5 leaves 3. -1 stays -1 because
  // inserted is never negative.
  if (index >= inserted) ++index;
}

void AdjustIndexAfterDelete(int& index, int deleted) {
  // Example: deleting item 3 turns 3 into -1 and 5 into 4, and leaves 1 and -1 as they are.
  if (index == deleted) {
    index = -1;
  } else if (index > deleted) {
    --index;
  }
}

LRESULT InsertItem(HWND hwnd, ListView& view, const LVITEM* item) {
  // -1 for a null item, a negative position or any subitem.
  if (item == nullptr || item->iItem < 0 || item->iSubItem != 0) return -1;
  // A position past the end appends: iItem 99 with 3 items inserts at 3.
  const int index = std::min(item->iItem, view.Count());
  ListItem inserted;
  if ((item->mask & LVIF_TEXT) != 0 && item->pszText != nullptr) inserted.text = item->pszText;
  if ((item->mask & LVIF_PARAM) != 0) inserted.data = item->lParam;
  if ((item->mask & LVIF_IMAGE) != 0) inserted.image = item->iImage;
  view.items.insert(view.items.begin() + index, std::move(inserted));
  AdjustIndexAfterInsert(view.anchor, index);
  AdjustIndexAfterInsert(view.press.item, index);
  // States are applied after insertion, so focus given to the new item is taken from the others.
  if ((item->mask & LVIF_STATE) != 0) {
    SetItemStates(hwnd, view, index, item->state, item->stateMask);
  }
  UpdateScrollBars(hwnd, view);
  InvalidateList(hwnd);
  NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
  return index;
}

LRESULT DeleteItem(HWND hwnd, ListView& view, int index) {
  // Whatever focus the item held goes with it; no other item receives it.
  if (!view.Valid(index)) return FALSE;
  view.items.erase(view.items.begin() + index);
  AdjustIndexAfterDelete(view.anchor, index);
  AdjustIndexAfterDelete(view.press.item, index);
  UpdateScrollBars(hwnd, view);
  InvalidateList(hwnd);
  NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
  return TRUE;
}

LRESULT GetItem(const ListView& view, LVITEM* item) {
  if (item == nullptr || !view.Valid(item->iItem) || item->iSubItem != 0) return FALSE;
  const ListItem& source = view.items[static_cast<std::size_t>(item->iItem)];
  // CopyText writes nothing for a null buffer or a size of 0 or less.
  if ((item->mask & LVIF_TEXT) != 0) CopyText(source.text, item->pszText, item->cchTextMax);
  if ((item->mask & LVIF_PARAM) != 0) item->lParam = source.data;
  if ((item->mask & LVIF_IMAGE) != 0) item->iImage = source.image;
  // Only the bits the caller asks for in stateMask are returned.
  if ((item->mask & LVIF_STATE) != 0) item->state = source.state & item->stateMask;
  return TRUE;
}

LRESULT SetItem(HWND hwnd, ListView& view, const LVITEM* item) {
  if (item == nullptr || !view.Valid(item->iItem) || item->iSubItem != 0) return FALSE;
  ListItem& target = view.items[static_cast<std::size_t>(item->iItem)];
  // The item before any change, to see what needs repainting.
  const ListItem before = target;
  // A null text clears the label.
  if ((item->mask & LVIF_TEXT) != 0) target.text = item->pszText != nullptr ? item->pszText : "";
  if ((item->mask & LVIF_PARAM) != 0) target.data = item->lParam;
  if ((item->mask & LVIF_IMAGE) != 0) target.image = item->iImage;
  // An image change always repaints. A text change repaints unless the item's own custom drawing
  // is under way.
  if (target.image != before.image ||
      (target.text != before.text && !LabelDrawnNext(view, item->iItem))) {
    InvalidateItem(hwnd, view, item->iItem);
  }
  if ((item->mask & LVIF_STATE) != 0) {
    SetItemStates(hwnd, view, item->iItem, item->state, item->stateMask);
  }
  return TRUE;
}

LRESULT GetNextItem(const ListView& view, int start, UINT flags) {
  // LVNI_ flags are the LVIS_ bits they ask for.
  const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_DROPHILITED);
  // std::max lets any start below -1 search from item 0 as well.
  for (int i = std::max(start + 1, 0); i < view.Count(); ++i) {
    // Example: start 2 with LVNI_SELECTED returns the first selected item from 3 on. Flags holding
    // none of the three bits make wanted 0, which matches the next item.
    if ((ItemState(view, i) & wanted) == wanted) return i;
  }
  return -1;
}

LRESULT RedrawItems(HWND hwnd, const ListView& view, int first, int last) {
  // Example: first -5 and last 100 with 10 items repaints items 0 to 9. first greater than last
  // repaints nothing.
  first = std::max(first, 0);
  last = std::min(last, view.Count() - 1);
  RECT area;
  for (int i = first; i <= last; ++i) {
    const RECT bounds = ClientItemRect(view, i, LVIR_BOUNDS);
    UnionRect(&area, &area, &bounds);
  }
  if (!IsRectEmpty(&area)) InvalidateRect(hwnd, &area, TRUE);
  return TRUE;
}

LRESULT SetIconSpacing(ListView& view, LPARAM lParam) {
  const auto packed = static_cast<std::uintptr_t>(lParam);
  // The previous spacing packed as cx in the low word and cy in the high word.
  const LRESULT old = static_cast<LRESULT>(
      MAKELONG(static_cast<unsigned>(view.spacing.cx), static_cast<unsigned>(view.spacing.cy)));
  const unsigned cx = LOWORD(packed);
  const unsigned cy = HIWORD(packed);
  // Each half is taken on its own, so one of them can ask for the default while the other sets a
  // size.
  view.spacing.cx = cx == kDefaultSpacingRequest ? kDefaultIconSpacingX : static_cast<LONG>(cx);
  view.spacing.cy = cy == kDefaultSpacingRequest ? kDefaultIconSpacingY : static_cast<LONG>(cy);
  return old;
}

LRESULT HandleMessage(HWND hwnd, ListView& view, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_GETITEMCOUNT:
      return view.Count();
    case LVM_INSERTITEM:
      return InsertItem(hwnd, view, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM:
      return DeleteItem(hwnd, view, IndexParam(wParam));
    case LVM_DELETEALLITEMS:
      // Sends no per-item notifications. anchor and the press's item both become -1 since no index
      // survives.
      view.items.clear();
      view.anchor = -1;
      view.press.item = -1;
      UpdateScrollBars(hwnd, view);
      InvalidateList(hwnd);
      NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
      return TRUE;
    case LVM_GETITEM:
      return GetItem(view, reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEM:
      return SetItem(hwnd, view, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      const int index = IndexParam(wParam);
      if (item == nullptr) return 0;
      if (!view.Valid(index) || item->iSubItem != 0)
        return CopyText({}, item->pszText, item->cchTextMax);
      return CopyText(view.items[static_cast<std::size_t>(index)].text, item->pszText,
                      item->cchTextMax);
    }
    case LVM_SETITEMTEXT: {
      const auto* item = reinterpret_cast<const LVITEM*>(lParam);
      const int index = IndexParam(wParam);
      if (item == nullptr || !view.Valid(index) || item->iSubItem != 0) return FALSE;
      std::string& text = view.items[static_cast<std::size_t>(index)].text;
      // exchange keeps the old text for the comparison below.
      const std::string old = std::exchange(text, item->pszText != nullptr ? item->pszText : "");
      // Only a change repaints: a custom-draw handler may set the text it
      // already has on every paint.
      if (text != old && !LabelDrawnNext(view, index)) InvalidateItem(hwnd, view, index);
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEM*>(lParam);
      if (item == nullptr) return FALSE;
      return SetItemStates(hwnd, view, IndexParam(wParam), item->state, item->stateMask) ? TRUE
                                                                                         : FALSE;
    }
    case LVM_GETITEMSTATE:
      // lParam is the mask of LVIS_ bits the caller wants.
      return ItemState(view, IndexParam(wParam)) & static_cast<UINT>(lParam);
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(view.items.begin(), view.items.end(),
                           [](const ListItem& item) { return (item.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM:
      return GetNextItem(view, IndexParam(wParam), static_cast<UINT>(lParam));
    case LVM_SETITEMPOSITION32: {
      const auto* point = reinterpret_cast<const POINT*>(lParam);
      const int index = IndexParam(wParam);
      if (point == nullptr || !view.Valid(index)) return FALSE;
      // Where it was and where it goes.
      InvalidateItem(hwnd, view, index);
      view.items[static_cast<std::size_t>(index)].position = *point;
      InvalidateItem(hwnd, view, index);
      UpdateScrollBars(hwnd, view);
      NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      auto* point = reinterpret_cast<POINT*>(lParam);
      const int index = IndexParam(wParam);
      if (point == nullptr || !view.Valid(index)) return FALSE;
      *point = view.items[static_cast<std::size_t>(index)].position;
      return TRUE;
    }
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      const int index = IndexParam(wParam);
      if (rect == nullptr || !view.Valid(index)) return FALSE;
      // The caller passes the LVIR_ kind in rect->left; the answer overwrites the whole rectangle.
      const int kind = rect->left;
      if (kind != LVIR_BOUNDS && kind != LVIR_ICON && kind != LVIR_LABEL) return FALSE;
      *rect = ClientItemRect(view, index, kind);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      // info->pt is in client coordinates; flags is LVHT_NOWHERE when no item is hit.
      info->iItem = HitTestItem(view, info->pt, &info->flags);
      info->iSubItem = 0;
      return info->iItem;
    }
    case LVM_SETIMAGELIST: {
      // Only the normal list is kept. Any other kind changes nothing and answers 0.
      if (IndexParam(wParam) != LVSIL_NORMAL) return 0;
      // The control does not own either list; the old handle goes back to the caller.
      const HIMAGELIST old = std::exchange(view.images, reinterpret_cast<HIMAGELIST>(lParam));
      UpdateScrollBars(hwnd, view);
      InvalidateList(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return IndexParam(wParam) == LVSIL_NORMAL ? reinterpret_cast<LRESULT>(view.images) : 0;
    case LVM_SETICONSPACING:
      return SetIconSpacing(view, lParam);
    case LVM_REDRAWITEMS:
      return RedrawItems(hwnd, view, IndexParam(wParam), static_cast<int>(lParam));
    case LVM_ENSUREVISIBLE:
      if (!view.Valid(IndexParam(wParam))) return FALSE;
      EnsureVisible(hwnd, view, IndexParam(wParam), lParam != 0);
      return TRUE;
    case LVM_SCROLL:
      // A relative scroll: wParam is dx read as signed, lParam is dy, and ScrollTo clamps the
      // result.
      ScrollTo(
          hwnd, view,
          POINT{view.origin.x + IndexParam(wParam), view.origin.y + static_cast<LONG>(lParam)});
      return TRUE;
    case LVM_GETORIGIN: {
      auto* origin = reinterpret_cast<POINT*>(lParam);
      if (origin == nullptr) return FALSE;
      *origin = view.origin;
      return TRUE;
    }
    case WM_SIZE:
      UpdateScrollBars(hwnd, view);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScroll(hwnd, view, message == WM_VSCROLL, wParam);
      return 0;
    case WM_PAINT:
      Paint(hwnd, view);
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(hwnd, view, wParam, PointParam(lParam));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, view, wParam, PointParam(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLeftButtonUp(hwnd, view, PointParam(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      OnRightButtonDown(hwnd, view, PointParam(lParam));
      return 0;
    case WM_RBUTTONUP:
      OnRightButtonUp(hwnd, view, PointParam(lParam));
      return 0;
    case WM_KEYDOWN:
    // WM_SYSKEYDOWN only notifies; OnKeyDown acts on WM_KEYDOWN alone.
    case WM_SYSKEYDOWN:
      OnKeyDown(hwnd, view, message, wParam);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

WindowProc MakeListViewProcedure() {
  // Each call makes a new control's data. Copies of the returned procedure share it.
  auto view = std::make_shared<ListView>();
  return [view](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // The procedure keeps its data alive while it runs, even if a handler it
    // notifies destroys the window.
    const std::shared_ptr<ListView> keep = view;
    return HandleMessage(hwnd, *keep, message, wParam, lParam);
  };
}

// ---------------------------------------------------------------------------
// CListCtrl

int CListCtrl::GetItemCount() const {
  return static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

int CListCtrl::InsertItem(int index, const char* text, int image) {
  LVITEM item;
  // LVIF_IMAGE only when an image is given, so the item otherwise keeps I_IMAGENONE.
  item.mask = LVIF_TEXT | (image != I_IMAGENONE ? LVIF_IMAGE : 0);
  item.iItem = index;
  // pszText is not const in LVITEM, but the insert only reads it.
  item.pszText = const_cast<char*>(text);
  item.iImage = image;
  return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEM* item) {
  return static_cast<int>(::SendMessage(m_hWnd, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CListCtrl::DeleteItem(int index) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(index), 0));
}

BOOL CListCtrl::DeleteAllItems() {
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_DELETEALLITEMS, 0, 0));
}

BOOL CListCtrl::SetItem(const LVITEM* item) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CListCtrl::GetItem(LVITEM* item) const {
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CListCtrl::SetItemData(int index, std::uintptr_t data) {
  LVITEM item;
  // The mask limits the change to lParam; text, image and state stay.
  item.mask = LVIF_PARAM;
  item.iItem = index;
  item.lParam = static_cast<LPARAM>(data);
  return SetItem(&item);
}

std::uintptr_t CListCtrl::GetItemData(int index) const {
  LVITEM item;
  item.mask = LVIF_PARAM;
  item.iItem = index;
  // A failed call and data of 0 both return 0.
  if (!GetItem(&item)) return 0;
  return static_cast<std::uintptr_t>(item.lParam);
}

BOOL CListCtrl::SetItemText(int index, int subItem, const char* text) {
  LVITEM item;
  // Any subitem other than 0 makes the call fail.
  item.iSubItem = subItem;
  item.pszText = const_cast<char*>(text);
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMTEXT, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(&item)));
}

std::string CListCtrl::GetItemText(int index, int subItem) const {
  // Grow the buffer until the text fits with room to spare.
  for (std::size_t size = 64;; size *= 2) {
    // Example: a 10-byte text fits on the first pass, since 14 < 64. A 70-byte text needs 128
    // bytes: 64 bytes give at most 63, and 67 < 64 fails. An invalid index copies 0 bytes and
    // returns an empty string.
    std::string buffer(size, '\0');
    LVITEM item;
    item.iSubItem = subItem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(size);
    const auto copied = static_cast<std::size_t>(::SendMessage(
        m_hWnd, LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    // A text cut short ends at most 3 bytes (a split UTF-8 sequence) before
    // the buffer's last byte.
    if (copied + 4 < size) {
      // The buffer was zero-filled to size; cut it to the bytes actually copied.
      buffer.resize(copied);
      return buffer;
    }
  }
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEM item;
  item.state = state;
  item.stateMask = mask;
  // An index of -1 applies the state to every item.
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(&item)));
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
  return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(index),
                                         static_cast<LPARAM>(mask)));
}

UINT CListCtrl::GetSelectedCount() const {
  return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0));
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
  // A start of -1 searches from the first item.
  return static_cast<int>(::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(start),
                                        static_cast<LPARAM>(flags)));
}

BOOL CListCtrl::SetItemPosition(int index, POINT point) {
  // The point's address is valid because SendMessage returns only after the control has handled
  // the message.
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SETITEMPOSITION32, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(&point)));
}

BOOL CListCtrl::GetItemPosition(int index, POINT* point) const {
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEMPOSITION, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(point)));
}

BOOL CListCtrl::GetItemRect(int index, RECT* rect, int kind) const {
  if (rect == nullptr) return FALSE;
  // The control reads the kind from rect->left and replaces the rectangle with the answer.
  rect->left = kind;
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(rect)));
}

DWORD CListCtrl::SetIconSpacing(int cx, int cy) {
  return static_cast<DWORD>(
      ::SendMessage(m_hWnd, LVM_SETICONSPACING, 0,
                    MAKELPARAM(static_cast<unsigned>(cx), static_cast<unsigned>(cy))));
}

CImageList* CListCtrl::SetImageList(CImageList* imageList, int kind) {
  HIMAGELIST list = imageList != nullptr ? imageList->GetSafeHandle() : nullptr;
  const auto old = reinterpret_cast<HIMAGELIST>(::SendMessage(
      m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
  // The wrapper FromHandlePermanent finds for the previous handle.
  return CImageList::FromHandlePermanent(old);
}

int CListCtrl::HitTest(POINT point, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = point;
  const int index = HitTest(&info);
  // info.flags is written even on a miss (LVHT_NOWHERE), so flags is always set.
  if (flags != nullptr) *flags = info.flags;
  return index;
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const {
  return static_cast<int>(::SendMessage(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::RedrawItems(int first, int last) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_REDRAWITEMS, static_cast<WPARAM>(first),
                                         static_cast<LPARAM>(last)));
}

BOOL CListCtrl::GetOrigin(POINT* origin) const {
  return static_cast<BOOL>(
      ::SendMessage(m_hWnd, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(origin)));
}

BOOL CListCtrl::Scroll(SIZE size) {
  // cx travels through WPARAM and is read back signed, so a negative cx scrolls left.
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_SCROLL, static_cast<WPARAM>(size.cx),
                                         static_cast<LPARAM>(size.cy)));
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOk) {
  // A nonzero partialOk accepts an item that shows only in part.
  return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index),
                                         static_cast<LPARAM>(partialOk)));
}
