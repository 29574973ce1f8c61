/*
 * Runs one binding per call for a dialog's data exchange, in the direction m_bSaveAndValidate
 * gives: controls into members, or members into controls. Each binding finds its control through
 * PrepareCtrl, which abandons the whole exchange by throwing when the ID has no control.
 */
#include "platform/data_exchange.h"

#include "platform/controls.h"

namespace {

// The buttons of the radio group that starts at first: up to the next
// control with WS_GROUP.
template <typename Visit>
void ForEachInGroup(HWND first, Visit visit) {
  // Counts radio buttons only, plain or automatic; other controls in the group take no index. It
  // starts at the given control rather than walking back to the group's start.
  for (HWND h = first; h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != first && (GetWindowStyle(h) & WS_GROUP) != 0) break;
    const DWORD type = GetWindowStyle(h) & BS_TYPEMASK;
    if (GetWindowClassName(h) == ControlClassName(ControlKind::kButton) &&
        (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)) {
      visit(h);
    }
  }
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
  // A null dialog fails the same way as a missing ID.
  HWND control = m_pDlgWnd != nullptr ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
  if (control == nullptr) Fail();
  return control;
}

void CDataExchange::Fail() { throw new CUserException; }

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // An already attached CWnd is left alone, so repeated exchanges subclass only once.
  if (control.m_hWnd != nullptr) return;
  HWND hwnd = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(hwnd)) dx->Fail();
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
  } else {
    ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = GetWindowTextString(control);
  } else {
    ::SetWindowText(control, value.c_str());
  }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND first = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = -1;
    int index = 0;
    ForEachInGroup(first, [&](HWND button) {
      // Only the first checked button counts: with buttons unchecked, checked, checked, the value
      // is 1.
      if (value < 0 && ::SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
      ++index;
    });
  } else {
    int index = 0;
    ForEachInGroup(first, [&](HWND button) {
      ::SendMessage(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      ++index;
    });
  }
}
