// Data exchange between a dialog's members and its controls.
//
// A dialog's DoDataExchange lists its bindings once; UpdateData(FALSE) runs
// them to fill the controls from the members, UpdateData(TRUE) to read the
// controls back into the members. A binding that cannot be made (no control
// with that ID) fails the exchange: UpdateData returns FALSE.
#pragma once

#include <string>

#include "platform/exception.h"
#include "platform/wnd.h"

// Thrown (as a pointer, like every exception of the family) to abandon a data
// exchange; UpdateData catches and releases it.
class CUserException : public CException {};

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;

  // The control with ID id; fails the exchange when there is none.
  HWND PrepareCtrl(int id);
  [[noreturn]] void Fail();
};

// Binds control to the dialog's control id by subclassing it (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// A check box's state: BST_UNCHECKED or BST_CHECKED.
void DDX_Check(CDataExchange* dx, int id, int& value);
// The text of a control.
void DDX_Text(CDataExchange* dx, int id, std::string& value);
// The index of the checked radio button in the group that starts at control
// id (-1 when none is checked).
void DDX_Radio(CDataExchange* dx, int id, int& value);
