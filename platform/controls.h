// Controls: buttons (push buttons, check boxes, radio buttons, group boxes),
// static texts and lines, edits, progress bars; and CProgressCtrl.
//
// A control is a child window whose procedure keeps its own state (check
// mark, bar range and position) and tells its parent about clicks with
// WM_COMMAND (BN_CLICKED, the control ID, the control's handle). Every change
// of a control's state is reported to the window observers (kStateChanged),
// so that a presenter can follow it, and invalidates the control, which
// paints itself on WM_PAINT (platform/control_paint.h says how it looks). A
// push button also shows while the left button is down on it (pressed) and
// while it has the focus.
#pragma once

#include <functional>

#include "platform/templates.h"
#include "platform/wnd.h"

// Button styles (the low four bits are the kind).
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_TYPEMASK = 0xF;

// Button messages.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Static styles: the kind in the low five bits, then flags.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_ETCHEDHORZ = 0x0010;  // a horizontal line
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOPREFIX = 0x0080;    // "&" is drawn as it is
constexpr DWORD SS_SUNKEN = 0x1000;      // a sunken frame; one unit high it is a line

// Static control messages: the icon of an SS_ICON static (wParam the icon;
// returns the previous one). A new icon is a change of the control's state.
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;

// Edit styles. An edit control takes typed characters (WM_CHAR: printable
// characters insert at the end, backspace removes the last character) unless
// it is read-only; its text can always be set by the program. A character is
// a Unicode code point in wParam and is kept as UTF-8 in the text.
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr UINT EM_SETREADONLY = 0x00CF;  // wParam TRUE: read-only

// List-view styles.
constexpr DWORD LVS_ICON = 0x0000;

// Progress bar messages. PBM_SETRANGE packs the range into lParam as
// MAKELPARAM(low, high): two unsigned 16-bit values. Positions are clamped
// to the range.
constexpr UINT PBM_SETRANGE = WM_USER + 1;  // returns the previous range, packed the same way
constexpr UINT PBM_SETPOS = WM_USER + 2;    // wParam the position; returns the previous one
constexpr UINT PBM_DELTAPOS = WM_USER + 3;  // wParam the increment; returns the previous position
constexpr UINT PBM_SETSTEP = WM_USER + 4;   // wParam the step; returns the previous step
constexpr UINT PBM_STEPIT = WM_USER + 5;    // advances by the step; returns the previous position
constexpr UINT PBM_GETRANGE = WM_USER + 7;  // wParam TRUE: the low end, FALSE: the high end
constexpr UINT PBM_GETPOS = WM_USER + 8;

// The class name of a kind of control ("Button", "Static", ...).
const char* ControlClassName(ControlKind kind);

// Makes a control as a child of parent. rect is in the parent's client
// coordinates. Null when the parent is not a window.
HWND CreateControl(ControlKind kind, HWND parent, int id, DWORD style, const char* text,
                   const RECT& rect);

// Each control gets its own procedure from its kind's factory (list views:
// platform/listview.h); a component may install its own factory for a kind.
using ControlProcedureFactory = std::function<WindowProc()>;
void SetControlProcedureFactory(ControlKind kind, ControlProcedureFactory factory);

// Radio buttons form groups: a group starts at a control with WS_GROUP and
// runs up to the next control with WS_GROUP. Clicking an automatic radio
// button checks it and clears the other automatic radio buttons of its group.

class CProgressCtrl : public CWnd {
 public:
  // The range message carries 16 bits per end, so only the low 16 bits of
  // each end reach the bar (read back as 0 to 65535).
  void SetRange(short lower, short upper);
  void GetRange(int& lower, int& upper) const;
  // Returns the previous position.
  int SetPos(int position);
  int GetPos() const;
  int OffsetPos(int increment);
  // Returns the previous step.
  int SetStep(int step);
  // Advances by the step, starting over at the low end when it passes the
  // high end. Returns the previous position.
  int StepIt();
};
