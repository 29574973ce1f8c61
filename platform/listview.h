// The list-view control in icon view, and CListCtrl.
//
// Items are numbered from 0 and carry item data (an LPARAM), a text and the
// states selected, focused and drop-highlighted (one item at most has the
// focus). Every item is placed explicitly in view coordinates
// (LVM_SETITEMPOSITION32, and LVM_GETITEMPOSITION gives them back); a newly
// inserted item is placed at 0, 0 until then. The normal image list gives
// the icon size; the control does not own it (destroying the control leaves
// it alone). The icon spacing is kept and given back; it moves no item.
//
// Item layout, in view coordinates, for an item at position (x, y), with the
// normal image list's image size iw x ih (0 x 0 without an image list):
//   icon rectangle  (LVIR_ICON)   x, y, x + iw, y + ih
//   label rectangle (LVIR_LABEL)  x, y + ih, x + iw, y + ih + kListLabelHeight
//   bounds          (LVIR_BOUNDS) the union of the two: x, y, x + iw,
//                                 y + ih + kListLabelHeight
// The label rectangle is there whether the item has a text or not. Client
// coordinates are view coordinates minus the scroll position (the origin).
//
// Scrolling: the view reaches from 0, 0 to the largest right and bottom edge
// of any item's bounds. When that is wider or higher than the client area,
// the control shows the scroll bar of that direction (WS_HSCROLL,
// WS_VSCROLL, which take their room from the client area) and WM_HSCROLL /
// WM_VSCROLL move the origin: a line is kListScrollLine pixels, a page the
// client area's width or height, always kept within the view (other request
// codes do nothing). The bars are brought up to date whenever items are
// inserted, deleted or moved, the image list changes or the window is sized.
//
// Hit testing finds the item whose bounds contain the point; where items
// overlap, the one with the highest index wins (it is drawn last).
//
// Mouse, as in a file manager's icon view: a press on an item selects it
// alone and focuses it (a press on an item that is already selected keeps
// the selection until the release, so that a selection can be dragged);
// Ctrl toggles the item's selection; Shift selects the items from the anchor
// (the last item clicked without Shift) to this one in index order; a press
// on empty space clears the selection (not with Ctrl or Shift). Moving the
// pointer more than SM_CXDRAG / SM_CYDRAG with the left button down from a
// press on an item sends LVN_BEGINDRAG once. A press takes the focus and the
// mouse capture, which the release gives back; the release of a press that
// started no drag sends NM_CLICK, and one that started a drag leaves the
// selection as it is. A right press on an unselected item selects it alone
// and focuses it (on a selected item it only focuses it); on empty space it
// clears the selection; the right release sends NM_RCLICK. Presses outside
// the client area (on the border or a scroll bar) are not item clicks.
//
// Keyboard: every WM_KEYDOWN (and WM_SYSKEYDOWN) first sends LVN_KEYDOWN to
// the parent; then the arrow keys move the focus to the nearest item in that
// direction (by the items' icon positions: the least distance along the
// direction plus twice the distance across it), selecting it alone, or
// without changing the selection when Ctrl is down, or selecting from the
// anchor as Shift+click does when Shift is down; Home and End go to the
// first and last item; the item reached is scrolled into view; Ctrl+Space
// toggles the focused item's selection. With Alt down (WM_SYSKEYDOWN) the
// key is only notified. Modifiers are read with GetKeyState.
//
// Painting: WM_PAINT fills the update rectangle with COLOR_WINDOW and sends
// NM_CUSTOMDRAW with CDDS_PREPAINT (hdc the paint context: the client area,
// clipped to the update rectangle); unless the answer has CDRF_SKIPDEFAULT,
// every item whose bounds meet the update rectangle is drawn in index order:
// when the answer has CDRF_NOTIFYITEMDRAW it first gets CDDS_ITEMPREPAINT
// (the same hdc, dwItemSpec the index, uItemState CDIS_SELECTED and
// CDIS_FOCUS as they are, rc its bounds in client coordinates), and unless
// that answer has CDRF_SKIPDEFAULT the control then draws the item's label:
// its text (when it has one) centred on one line in the label rectangle,
// cut with "..." when too long, kListLabelPadding pixels from the edges of
// a box as wide as the text needs (at most the label rectangle), the box
// filled with COLOR_HIGHLIGHT and the text in COLOR_HIGHLIGHTTEXT when the
// item is selected (COLOR_WINDOWTEXT otherwise), and a focus rectangle
// (DrawFocusRect) around the box when the item has the focus. The icon is
// the custom-draw handler's to paint.
// Invalidation: a change of an item's states, text or image invalidates its
// bounds; moving an item, its old and new bounds; inserting or deleting
// items, a new image list, scrolling and new scroll bars the whole control
// (the bars its frame too); LVM_REDRAWITEMS invalidates the items' bounds.
// Setting what an item already has invalidates nothing, and neither does a
// change of the item being painted made by its custom-draw handler (its
// label is drawn next, as the handler left it).
//
// Notifications go to the parent window as WM_NOTIFY with wParam the
// control's ID.
#pragma once

#include <string>

#include "platform/controls.h"
#include "platform/image_list.h"
#include "platform/wnd.h"

constexpr int kListLabelHeight = 16;
constexpr int kListLabelPadding = 2;
constexpr int kListScrollLine = 16;

// List-view styles (the low two bits are the view; LVS_ICON in controls.h).
constexpr DWORD LVS_TYPEMASK = 0x0003;

// Item states.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_DROPHILITED = 0x0008;

// LVITEM mask bits.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;

// Item rectangle kinds.
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;

// LVM_GETNEXTITEM flags.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_DROPHILITED = 0x0008;

// Hit test results.
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL;

// Image list kinds.
constexpr int LVSIL_NORMAL = 0;

constexpr int I_IMAGENONE = -2;

struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;  // UTF-8; for LVM_GETITEM a buffer of cchTextMax bytes
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
};

struct LVHITTESTINFO {
  POINT pt;         // client coordinates
  UINT flags = 0;   // LVHT_...
  int iItem = -1;
  int iSubItem = 0;
};

// Messages (wParam, lParam as named).
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;      // kind, HIMAGELIST; returns the old
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;      // kind
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_GETITEM = LVM_FIRST + 75;          // 0, LVITEM*
constexpr UINT LVM_SETITEM = LVM_FIRST + 76;          // 0, const LVITEM*
constexpr UINT LVM_INSERTITEM = LVM_FIRST + 77;       // 0, const LVITEM*; returns the index or -1
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;        // index
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;      // start (-1: from the beginning), LVNI_ flags
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;      // index, RECT* whose left is the kind
constexpr UINT LVM_GETITEMPOSITION = LVM_FIRST + 16;  // index, POINT*
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;          // 0, LVHITTESTINFO*; returns the index or -1
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;    // index
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;           // dx, dy in pixels
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;      // first, last (inclusive)
constexpr UINT LVM_GETORIGIN = LVM_FIRST + 41;        // 0, POINT*
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;     // index (-1: every item), const LVITEM*
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;     // index, mask
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETICONSPACING = LVM_FIRST + 53;   // 0, MAKELPARAM(cx, cy); returns the old
constexpr UINT LVM_SETITEMPOSITION32 = LVM_FIRST + 49;  // index, const POINT*
constexpr UINT LVM_GETITEMTEXT = LVM_FIRST + 115;     // index, LVITEM* (pszText, cchTextMax)
constexpr UINT LVM_SETITEMTEXT = LVM_FIRST + 116;     // index, const LVITEM* (pszText)

// Notifications.
constexpr UINT LVN_FIRST = 0u - 100u;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

// LVN_BEGINDRAG.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;  // client coordinates
  LPARAM lParam = 0;
};

// NM_RCLICK, NM_CLICK.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;  // client coordinates
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};

// LVN_KEYDOWN.
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

// Custom draw.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_FOCUS = 0x0010;

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  RECT rc;
  std::uintptr_t dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};

struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  DWORD clrText = 0;
  DWORD clrTextBk = 0;
  int iSubItem = 0;
};

// The list view's window procedure; CreateControl installs it for
// ControlKind::kListView.
WindowProc MakeListViewProcedure();

class CListCtrl : public CWnd {
 public:
  int GetItemCount() const;
  int InsertItem(int index, const char* text, int image = I_IMAGENONE);
  int InsertItem(const LVITEM* item);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();

  BOOL SetItem(const LVITEM* item);
  BOOL GetItem(LVITEM* item) const;
  BOOL SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;
  BOOL SetItemText(int index, int subItem, const char* text);
  std::string GetItemText(int index, int subItem) const;
  BOOL SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const;
  UINT GetSelectedCount() const;
  // The next item after start (-1: the first) with the states in flags.
  int GetNextItem(int start, UINT flags) const;

  BOOL SetItemPosition(int index, POINT point);
  BOOL GetItemPosition(int index, POINT* point) const;
  BOOL GetItemRect(int index, RECT* rect, int kind) const;
  // Returns the old spacing packed as MAKELONG(cx, cy).
  DWORD SetIconSpacing(int cx, int cy);
  CImageList* SetImageList(CImageList* imageList, int kind);
  int HitTest(POINT point, UINT* flags = nullptr) const;
  int HitTest(LVHITTESTINFO* info) const;
  BOOL RedrawItems(int first, int last);
  BOOL GetOrigin(POINT* origin) const;
  BOOL Scroll(SIZE size);
  BOOL EnsureVisible(int index, BOOL partialOk);
};
