// CWnd: a C++ object bound to a window, with message maps.
//
// A CWnd is attached to at most one window handle. Windows made through a
// CWnd (CreateEx, dialogs) and windows it subclasses (SubclassWindow, the
// DDX_Control binding) send their messages to WindowProc, which looks them up
// in the class's message map and its bases' maps, and otherwise gives them to
// DefWindowProc (the subclassed window's own procedure, or the platform's
// default processing).
//
// Message maps are tables built once per class:
//
//   const MessageMap* CMyDlg::GetMessageMap() const {
//     static const MessageMap& map = KeepMessageMap(new MessageMap(CDialog::GetMessageMap(), {
//         MapMessage(WM_USER + 1, &CMyDlg::OnShowMessage),
//         MapCommand(4002, &CMyDlg::OnSettings),
//     }));
//     return &map;
//   }
//
// The tables are made on first use and never destroyed: a window may still
// get messages while a module's static objects are being destroyed (a
// component unloaded with its dialog open closes the dialog then).
//
// A window's messages are handled in the module state (platform/resource.h)
// that was current when the object made or subclassed it, as a component's
// own windows must find its resources whoever runs the message loop.
//
// Lifetime: when its window is destroyed, the object is detached after
// WM_NCDESTROY and PostNcDestroy runs (a class that deletes itself does it
// there). An object destroyed while its window exists destroys the window it
// made, or gives a subclassed window its own procedure back.
//
// FromHandle gives the object attached to a handle, or a temporary one owned
// by the platform; a temporary stays valid while its window exists.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/window.h"

class CWnd;
class CDataExchange;

// One entry of a message map. For WM_COMMAND entries, code is the
// notification code (HIWORD of wParam) and [firstId, lastId] the range of
// control or command IDs (LOWORD of wParam); other entries match on message
// alone.
struct MessageMapEntry {
  UINT message = 0;
  UINT code = 0;
  UINT firstId = 0;
  UINT lastId = 0;
  std::function<LRESULT(CWnd&, WPARAM, LPARAM)> call;

  // WM_NOTIFY and WM_REFLECT_NOTIFY entries match on the NMHDR's code and
  // (WM_NOTIFY) control ID, read from lParam.
  bool Matches(UINT msg, WPARAM wParam, LPARAM lParam = 0) const;
};

class MessageMap;
// Takes map into the platform's keeping for the life of the program and
// returns it.
const MessageMap& KeepMessageMap(MessageMap* map);

class MessageMap {
 public:
  MessageMap(const MessageMap* base, std::initializer_list<MessageMapEntry> entries)
      : m_base(base), m_entries(entries) {}

  // The first matching entry of this map or, failing that, of its bases.
  const MessageMapEntry* Find(UINT message, WPARAM wParam, LPARAM lParam = 0) const;

 private:
  const MessageMap* m_base;
  std::vector<MessageMapEntry> m_entries;
};

// Notification code of a button click (WM_COMMAND, HIWORD of wParam); menu
// and accelerator commands carry 0 as well.
constexpr UINT BN_CLICKED = 0;

// A handler of message: LRESULT T::handler(WPARAM, LPARAM).
template <class T>
MessageMapEntry MapMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
  return MessageMapEntry{message, 0, 0, 0, [handler](CWnd& wnd, WPARAM wParam, LPARAM lParam) {
                           return (static_cast<T&>(wnd).*handler)(wParam, lParam);
                         }};
}

// A command (button click, menu choice) with ID id: void T::handler().
template <class T>
MessageMapEntry MapCommand(UINT id, void (T::*handler)()) {
  return MessageMapEntry{WM_COMMAND, BN_CLICKED, id, id, [handler](CWnd& wnd, WPARAM, LPARAM) {
                           (static_cast<T&>(wnd).*handler)();
                           return LRESULT{0};
                         }};
}

// Commands with IDs first..last: void T::handler(UINT id).
template <class T>
MessageMapEntry MapCommandRange(UINT first, UINT last, void (T::*handler)(UINT)) {
  return MessageMapEntry{WM_COMMAND, BN_CLICKED, first, last,
                         [handler](CWnd& wnd, WPARAM wParam, LPARAM) {
                           (static_cast<T&>(wnd).*handler)(LOWORD(wParam));
                           return LRESULT{0};
                         }};
}

// WM_NOTIFY carries an NMHDR (or a larger structure that starts with one) in
// lParam. A parent's CWnd first reflects it to the CWnd of the control that
// sent it, as the message WM_REFLECT_NOTIFY with the same lParam; when the
// control's map has an entry for the code, that handler runs and its result
// is the notification's result. Otherwise the parent's own map is searched
// (MapNotify), and failing that the notification gives 0.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
constexpr UINT WM_REFLECT_NOTIFY = WM_REFLECT_BASE + WM_NOTIFY;

// In a control's map: the reflected notification code:
// void T::handler(NMHDR*, LRESULT* result) (result starts at 0).
template <class T>
MessageMapEntry MapNotifyReflect(UINT code, void (T::*handler)(NMHDR*, LRESULT*)) {
  return MessageMapEntry{WM_REFLECT_NOTIFY, code, 0, 0xFFFFFFFFu,
                         [handler](CWnd& wnd, WPARAM, LPARAM lParam) {
                           LRESULT result = 0;
                           (static_cast<T&>(wnd).*handler)(reinterpret_cast<NMHDR*>(lParam),
                                                           &result);
                           return result;
                         }};
}

// In a parent's map: notification code from control id:
// void T::handler(NMHDR*, LRESULT* result).
template <class T>
MessageMapEntry MapNotify(UINT code, UINT id, void (T::*handler)(NMHDR*, LRESULT*)) {
  return MessageMapEntry{WM_NOTIFY, code, id, id, [handler](CWnd& wnd, WPARAM, LPARAM lParam) {
                           LRESULT result = 0;
                           (static_cast<T&>(wnd).*handler)(reinterpret_cast<NMHDR*>(lParam),
                                                           &result);
                           return result;
                         }};
}

// A control's notification code from control id: void T::handler().
template <class T>
MessageMapEntry MapControl(UINT code, UINT id, void (T::*handler)()) {
  return MessageMapEntry{WM_COMMAND, code, id, id, [handler](CWnd& wnd, WPARAM, LPARAM) {
                           (static_cast<T&>(wnd).*handler)();
                           return LRESULT{0};
                         }};
}

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd();

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to hwnd, or a temporary one (null for null).
  static CWnd* FromHandle(HWND hwnd);
  // The object attached to hwnd, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Binds the object to an existing window without taking its messages.
  BOOL Attach(HWND hwnd);
  // Unbinds the object; a subclassed window gets its own procedure back.
  HWND Detach();
  // Binds the object to an existing window and routes the window's messages
  // through the object's message map first.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

  // Makes a window whose messages go to this object. A child window (WS_CHILD)
  // gets parent as its parent, any other window as its owner.
  BOOL CreateEx(DWORD style, const char* text, const RECT& rect, CWnd* parent, UINT id = 0,
                const char* className = "Window");
  virtual BOOL DestroyWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Text, style, state.
  void SetWindowText(const char* text);
  void GetWindowText(std::string& text) const;
  int GetWindowTextLength() const;
  DWORD GetStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add);
  int GetDlgCtrlID() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;

  // Geometry.
  void GetWindowRect(RECT* rect) const;
  void GetClientRect(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void ClientToScreen(RECT* rect) const;
  void ScreenToClient(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  // Centres the window over alternate, else over its owner (a top-level
  // window) or parent (a child), else over the screen; a top-level window is
  // kept on the screen.
  void CenterWindow(CWnd* alternate = nullptr);

  // Relations.
  CWnd* GetParent() const;
  CWnd* GetOwner() const;
  // The top-level window that contains this one.
  CWnd* GetTopLevelParent() const;
  // The window that a modal box or dialog of parent disables: the top-level
  // window that contains parent, or the main window when parent is null.
  static CWnd* GetSafeOwner(CWnd* parent = nullptr);

  // Focus and activation.
  CWnd* SetFocus();
  static CWnd* GetFocus();
  BOOL SetForegroundWindow();
  static CWnd* GetForegroundWindow();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();

  // Children by control ID.
  CWnd* GetDlgItem(int id) const;
  void SetDlgItemText(int id, const char* text);
  int GetDlgItemText(int id, std::string& text) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  // Checks button check of first..last and clears the others.
  void CheckRadioButton(int first, int last, int check);
  // The checked button of first..last, or 0.
  int GetCheckedRadioButton(int first, int last) const;

  // A message box owned by this window; a null caption is the application name.
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);

  // Data exchange between members and controls: save (controls to members) or
  // load (members to controls). False when a DDX routine failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // The dialog keyboard handling of this window (platform/dialog.h).
  BOOL IsDialogMessage(MSG* msg);

  // Message routing. WindowProc is what every message of the window goes
  // through; the rest are its stages.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_NOTIFY: reflection to the sending control first, then this map.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual const MessageMap* GetMessageMap() const;

 protected:
  virtual void DoDataExchange(CDataExchange* dx);
  // Called after the window has been destroyed and the object detached.
  virtual void PostNcDestroy();

  // The procedure that routes a window's messages to this object.
  ::WindowProc MakeWindowProcedure();

 private:
  static LRESULT Route(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void DetachAfterDestruction();

  ::WindowProc m_superProc;  // the subclassed window's own procedure
  bool m_routesMessages = false;  // the window's procedure is this object's (made or subclassed)
  bool m_temporary = false;
};

// The main window of the thread (the host's main window), or null.
CWnd* AfxGetMainWnd();
