// A popup menu as a window of its own, for a display (menu.h).
//
// The popup is a bordered window at the point; each item is a row
// kItemHeight high (a separator kSeparatorHeight) with its text and, after
// a tab, its accelerator text at the right. While it is shown it has the
// mouse capture and takes every key: the pointer or the arrow keys mark an
// item, a click or Enter chooses the marked item unless it is grayed, Esc,
// a click outside it, Alt or WM_CANCELMODE dismiss it.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kTextIndent = 22;  // room at the left, as for check marks
constexpr int kAcceleratorGap = 24;
constexpr int kRightMargin = 16;

struct PopupState {
  const MenuInfo* menu = nullptr;
  int hot = -1;  // the marked item's index, -1 for none
};

int RowHeight(const MenuItemInfo& item) { return item.separator ? kSeparatorHeight : kItemHeight; }

// The item at client point y, -1 for none.
int ItemAt(const MenuInfo& menu, int y) {
  int top = 1;
  for (std::size_t k = 0; k < menu.items.size(); ++k) {
    const int bottom = top + RowHeight(menu.items[k]);
    if (y >= top && y < bottom) return static_cast<int>(k);
    top = bottom;
  }
  return -1;
}

RECT ItemRect(const MenuInfo& menu, int index, int width) {
  int top = 1;
  for (int k = 0; k < index; ++k) top += RowHeight(menu.items[static_cast<std::size_t>(k)]);
  return RECT{1, top, width - 1, top + RowHeight(menu.items[static_cast<std::size_t>(index)])};
}

bool Choosable(const MenuInfo& menu, int index) {
  if (index < 0 || index >= static_cast<int>(menu.items.size())) return false;
  const MenuItemInfo& item = menu.items[static_cast<std::size_t>(index)];
  return !item.separator && !item.grayed && item.id != 0;
}

// The next item from index in direction step (+1 or -1) that is not a
// separator, wrapping around; -1 when there is none.
int NextItem(const MenuInfo& menu, int index, int step) {
  const int count = static_cast<int>(menu.items.size());
  int at = index >= 0 ? index : (step > 0 ? -1 : count);
  for (int k = 0; k < count; ++k) {
    at = (at + step + count) % count;
    if (!menu.items[static_cast<std::size_t>(at)].separator) return at;
  }
  return -1;
}

void Paint(HWND hwnd, const PopupState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  if (dc == nullptr) {
    EndPaint(hwnd, &paint);
    return;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  FrameRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW));
  SetBkMode(dc, TRANSPARENT);
  const MenuInfo& menu = *state.menu;
  for (std::size_t k = 0; k < menu.items.size(); ++k) {
    const MenuItemInfo& item = menu.items[k];
    RECT row = ItemRect(menu, static_cast<int>(k), client.right);
    if (item.separator) {
      // An etched line: shadow above, highlight below.
      const int middle = (row.top + row.bottom) / 2;
      const RECT shadow{row.left + 2, middle - 1, row.right - 2, middle};
      const RECT light{row.left + 2, middle, row.right - 2, middle + 1};
      FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
      FillRect(dc, &light, GetSysColorBrush(COLOR_3DHILIGHT));
      continue;
    }
    const bool hot = static_cast<int>(k) == state.hot;
    if (hot) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(item.grayed ? COLOR_GRAYTEXT
                                 : hot       ? COLOR_HIGHLIGHTTEXT
                                             : COLOR_MENUTEXT));
    const std::size_t tab = item.text.find('\t');
    RECT text = row;
    text.left += kTextIndent;
    text.right -= kRightMargin;
    DrawText(dc, item.text.substr(0, tab).c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (tab != std::string::npos) {
      DrawText(dc, item.text.substr(tab + 1).c_str(), -1, &text,
               DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  EndPaint(hwnd, &paint);
}

void SetHot(HWND hwnd, PopupState& state, int hot) {
  if (hot == state.hot) return;
  state.hot = hot;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The popup's size: the widest text with its accelerator, all the rows.
SIZE PopupSize(const MenuInfo& menu) {
  HDC dc = GetDC(nullptr);
  int widest = 0;
  int height = 2;
  for (const MenuItemInfo& item : menu.items) {
    height += RowHeight(item);
    if (item.separator) continue;
    const std::size_t tab = item.text.find('\t');
    RECT text{0, 0, 0, 0};
    DrawText(dc, item.text.substr(0, tab).c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
    int width = text.right;
    if (tab != std::string::npos) {
      RECT accelerator{0, 0, 0, 0};
      DrawText(dc, item.text.substr(tab + 1).c_str(), -1, &accelerator,
               DT_CALCRECT | DT_SINGLELINE);
      width += kAcceleratorGap + accelerator.right;
    }
    widest = std::max(widest, width);
  }
  ReleaseDC(nullptr, dc);
  return SIZE{kTextIndent + widest + kRightMargin + 2, height};
}

}  // namespace

UINT TrackMenuWindow(const MenuInfo& menu) {
  if (menu.items.empty()) return 0;
  auto state = std::make_shared<PopupState>();
  state->menu = &menu;

  const SIZE size = PopupSize(menu);
  int x = menu.point.x;
  if ((menu.flags & TPM_RIGHTALIGN) != 0) {
    x -= size.cx;
  } else if ((menu.flags & TPM_CENTERALIGN) != 0) {
    x -= size.cx / 2;
  }
  // On the screen, as far as it fits.
  x = std::max(0, std::min<int>(x, GetSystemMetrics(SM_CXSCREEN) - size.cx));
  int y = menu.point.y;
  if (y + size.cy > GetSystemMetrics(SM_CYSCREEN)) y = std::max<int>(0, y - size.cy);

  WindowDesc desc;
  desc.owner = menu.owner != nullptr && IsWindow(menu.owner) ? GetAncestor(menu.owner, GA_ROOT)
                                                            : nullptr;
  desc.style = WS_POPUP | WS_VISIBLE;
  desc.rect = RECT{x, y, x + size.cx, y + size.cy};
  desc.className = kPopupMenuClassName;
  desc.proc = [state](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_PAINT) {
      Paint(hwnd, *state);
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  HWND popup = CreatePlatformWindow(std::move(desc));
  if (popup == nullptr) return 0;
  const HWND previousCapture = SetCapture(popup);

  UINT chosen = 0;
  bool pressed = false;  // a button went down over the popup since it opened
  bool done = false;
  while (!done && IsWindow(popup)) {
    MSG msg;
    const BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    POINT point{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(msg.lParam))),
                static_cast<short>(HIWORD(static_cast<std::uintptr_t>(msg.lParam)))};
    if (msg.hwnd != popup) MapWindowPoints(msg.hwnd, popup, &point, 1);
    RECT client;
    GetClientRect(popup, &client);
    const bool inside = PtInRect(&client, point) != FALSE;
    switch (msg.message) {
      case WM_MOUSEMOVE:
        SetHot(popup, *state, inside ? ItemAt(menu, point.y) : -1);
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        if (!inside) {
          done = true;
        } else {
          pressed = true;
          SetHot(popup, *state, ItemAt(menu, point.y));
        }
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        // The release of the click that opened the menu chooses nothing.
        if (pressed && inside) {
          const int item = ItemAt(menu, point.y);
          if (Choosable(menu, item)) {
            chosen = menu.items[static_cast<std::size_t>(item)].id;
            done = true;
          }
        }
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (msg.wParam == VK_ESCAPE || msg.wParam == VK_MENU) {
          done = true;
        } else if (msg.wParam == VK_DOWN || msg.wParam == VK_UP) {
          SetHot(popup, *state, NextItem(menu, state->hot, msg.wParam == VK_DOWN ? 1 : -1));
        } else if (msg.wParam == VK_RETURN && Choosable(menu, state->hot)) {
          chosen = menu.items[static_cast<std::size_t>(state->hot)].id;
          done = true;
        }
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_CHAR:
        break;  // the popup has the keyboard
      case WM_CANCELMODE:
        done = true;
        break;
      default:
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        break;
    }
  }
  if (GetCapture() == popup) ReleaseCapture();
  if (previousCapture != nullptr && IsWindow(previousCapture)) SetCapture(previousCapture);
  DestroyWindow(popup);
  return chosen;
}
