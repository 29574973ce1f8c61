#include "apps/script_state.h"

#include "platform/controls.h"
#include "platform/image_list.h"
#include "platform/listview.h"
#include "platform/window.h"
#include "resources/resource_ids.h"

namespace {

// Check boxes and radio buttons have a check mark; push buttons and group
// boxes do not, nor does any other kind of control.
bool HasCheckMark(HWND control) {
  if (GetWindowClassName(control) != ControlClassName(ControlKind::kButton)) return false;
  switch (GetWindowStyle(control) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

JsonObject DescribeControl(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  JsonObject described;
  described.Raw("rect", JsonRect(rect))
      .Bool("visible", IsWindowVisible(control) != FALSE)
      .Bool("enabled", IsWindowEnabled(control) != FALSE);
  if (HasCheckMark(control)) {
    described.Bool("checked", SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
  } else {
    described.Null("checked");
  }
  return described.String("text", GetWindowTextString(control));
}

}  // namespace

JsonObject DescribeState(HWND dialog, HWND mainWindow, const std::string& description,
                         DWORD lastEffect) {
  JsonObject state;
  if (dialog == nullptr || !IsWindow(dialog)) {
    return JsonObject().Object("state", state.Bool("open", false));
  }
  RECT window{};
  GetWindowRect(dialog, &window);
  state.Bool("open", true)
      .Raw("window", JsonRect(window))
      .Bool("maximized", IsZoomed(dialog) != FALSE)
      .Bool("hostEnabled", mainWindow != nullptr && IsWindowEnabled(mainWindow) != FALSE);
  // The focus may be inside a control (a list view's own child): the
  // control that holds it is named.
  HWND focus = GetFocus();
  while (focus != nullptr && GetParent(focus) != dialog) focus = GetParent(focus);
  if (focus != nullptr) {
    state.Number("focus", GetDlgCtrlID(focus));
  } else {
    state.Null("focus");
  }
  state.String("settingsText", GetWindowTextString(GetDlgItem(dialog, IDC_SETTINGS)));

  // Every control with an ID of its own, in creation order; the statics
  // that share IDC_STATIC are text and nothing to act on.
  JsonObject controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id != IDC_STATIC) controls.Object(std::to_string(id), DescribeControl(dialog, child));
  }
  state.Object("controls", controls).Members(description);

  DragImageInfo drag;
  if (GetDragImageInfo(&drag)) {
    state.Object("dragImage", JsonObject()
                                  .Raw("size", JsonPair(drag.size.cx, drag.size.cy))
                                  .Raw("hotspot", JsonPair(drag.hotspot.x, drag.hotspot.y)));
  } else {
    state.Null("dragImage");
  }
  POINT origin{};
  if (HWND grid = GetDlgItem(dialog, IDC_CELL_GRID)) {
    SendMessage(grid, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
  }
  state.Raw("scroll", JsonPair(origin.x, origin.y)).Number("lastEffect", lastEffect);
  return JsonObject().Object("state", state);
}
