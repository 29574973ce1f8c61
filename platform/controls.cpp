/*
 * Gives each kind of control a window procedure made by a factory, which captures a shared state
 * object, so each control made by CreateControl gets its own state. Each procedure handles its
 * kind's messages. It changes state through helpers that repaint only when something visible
 * changed and report the change to the window observers, and it paints through PaintWith with the
 * painters of control_paint.h. Button clicks update check marks, clear the rest of an automatic
 * radio group, and then tell the parent with WM_COMMAND. Edits keep their text in default
 * processing and only add typing on top; CProgressCtrl wraps the progress messages.
 */
#include "platform/controls.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/control_paint.h"
#include "platform/listview.h"

namespace {

// A change a person would see: the control paints again.
void Repaint(HWND hwnd) {
  // Erasing TRUE asks for the background to be cleared as well as the whole client area to be
  // repainted; a hidden control gets nothing.
  if (IsWindowVisible(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
}

// WM_PAINT of a control: its painter on the paint context.
template <class Painter>
LRESULT PaintWith(HWND hwnd, Painter paint) {
  // EndPaint is paired with every BeginPaint whether or not a context came back; the painter is
  // skipped when there is none.
  PAINTSTRUCT ps;
  if (HDC dc = BeginPaint(hwnd, &ps)) paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// ---------------------------------------------------------------------------
// Buttons

struct ButtonState {
  // Check and pressed live here, not in the window style, so BM_GETCHECK answers from this field;
  // pressed is true only between a press (mouse or space) and its release.
  UINT check = BST_UNCHECKED;
  bool pressed = false;
};

// Other flags sit above the low four bits, so a default push button with more style flags still
// gives BS_DEFPUSHBUTTON (0x1).
DWORD ButtonType(HWND hwnd) { return GetWindowStyle(hwnd) & BS_TYPEMASK; }

// Comparing the class name keeps any non-button window whose style bits happen to equal
// BS_AUTORADIOBUTTON out of group clearing.
bool IsAutoRadio(HWND hwnd) {
  return GetWindowClassName(hwnd) == ControlClassName(ControlKind::kButton) &&
         ButtonType(hwnd) == BS_AUTORADIOBUTTON;
}

// Clears the other automatic radio buttons of hwnd's group.
void ClearRadioGroup(HWND hwnd) {
  // Walks back to the sibling carrying WS_GROUP, or to the first sibling when none does, then
  // forward to the next WS_GROUP. E.g. siblings A (WS_GROUP), B, C, D (WS_GROUP): clicking C
  // starts at A, visits A and B, and stops at D.
  HWND first = hwnd;
  while ((GetWindowStyle(first) & WS_GROUP) == 0) {
    HWND previous = GetWindow(first, GW_HWNDPREV);
    if (previous == nullptr) break;
    first = previous;
  }
  for (HWND h = first; h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != first && (GetWindowStyle(h) & WS_GROUP) != 0) break;
    // Sent rather than set directly, because each button keeps its state in its own procedure; a
    // button that is already unchecked sees no change.
    if (h != hwnd && IsAutoRadio(h)) SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void SetCheck(HWND hwnd, ButtonState& state, UINT check) {
  // Setting the same value again neither repaints nor notifies, so repeated BM_SETCHECK calls are
  // silent.
  if (state.check == check) return;
  state.check = check;
  Repaint(hwnd);
  NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
}

// Pressed only changes the look, so it repaints but is not reported as a state change.
void SetPressed(HWND hwnd, ButtonState& state, bool pressed) {
  if (state.pressed == pressed) return;
  state.pressed = pressed;
  Repaint(hwnd);
}

void Click(HWND hwnd, ButtonState& state) {
  // A disabled button ignores clicks from any source, BM_CLICK included, and sends no BN_CLICKED.
  if (!IsWindowEnabled(hwnd)) return;
  switch (ButtonType(hwnd)) {
    // Group boxes are not clickable and send no notification.
    case BS_GROUPBOX:
      return;
    case BS_AUTOCHECKBOX:
      // Toggles: checked becomes unchecked, and anything else becomes checked.
      SetCheck(hwnd, state, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTORADIOBUTTON:
      // The clicked button is checked before the others are cleared. Plain check boxes, plain
      // radio buttons and push buttons change nothing here and only notify.
      SetCheck(hwnd, state, BST_CHECKED);
      ClearRadioGroup(hwnd);
      break;
    default:
      break;
  }
  // Last: the parent's handler may destroy the button.
  SendMessage(GetParent(hwnd), WM_COMMAND,
              MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID(hwnd)), BN_CLICKED),
              reinterpret_cast<LPARAM>(hwnd));
}

WindowProc MakeButtonProcedure() {
  // Made on each call to the factory, so every control owns one ButtonState for as long as its
  // procedure lives.
  auto state = std::make_shared<ButtonState>();
  return [state](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    switch (message) {
      case BM_GETCHECK:
        return state->check;
      case BM_SETCHECK:
        // Any wParam other than BST_CHECKED unchecks; e.g. 2 gives BST_UNCHECKED.
        SetCheck(hwnd, *state, wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
        return 0;
      case BM_CLICK:
        Click(hwnd, *state);
        return 0;
      case WM_NCHITTEST:
        // HTTRANSPARENT lets mouse input pass to whatever lies under a group box, such as the
        // controls it frames.
        return ButtonType(hwnd) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
      case WM_LBUTTONDOWN:
        SetPressed(hwnd, *state, true);
        return 0;
      case WM_LBUTTONUP:
        // A click needs both halves on this button: a release without an earlier press here does
        // nothing.
        if (state->pressed) {
          SetPressed(hwnd, *state, false);
          Click(hwnd, *state);
        }
        return 0;
      case WM_KEYDOWN:
        // Only the space bar presses; other keys are swallowed without default processing.
        if (wParam == VK_SPACE) SetPressed(hwnd, *state, true);
        return 0;
      case WM_KEYUP:
        if (wParam == VK_SPACE && state->pressed) {
          SetPressed(hwnd, *state, false);
          Click(hwnd, *state);
        }
        return 0;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        // Repaints so the focus rectangle appears or goes, then leaves focus handling to default
        // processing.
        Repaint(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
      case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) {
          // Focus is read at paint time rather than stored, so the look follows GetFocus.
          PaintButton(hwnd, dc, ButtonLook{state->check, state->pressed, GetFocus() == hwnd});
        });
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
}

// ---------------------------------------------------------------------------
// Progress bars

struct ProgressState {
  // Defaults: range 0 to 100, position 0, step 10.
  int low = 0;
  int high = 100;
  int position = 0;
  int step = 10;

  // Takes a long long so a sum that would overflow int, e.g. position 100 plus INT_MAX, is clamped
  // instead of wrapping.
  int Clamp(long long value) const {
    if (value < low) value = low;
    if (value > high) value = high;
    return static_cast<int>(value);
  }
};

WindowProc MakeProgressProcedure() {
  auto state = std::make_shared<ProgressState>();
  return [state](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    ProgressState& s = *state;
    // A snapshot taken before the message is handled; the comparison after the switch uses it to
    // decide whether to repaint and notify.
    const ProgressState before = s;
    LRESULT result = 0;
    switch (message) {
      case PBM_SETRANGE:
        // Returns the old range packed the same way, e.g. 0 to 100 as MAKELONG(0, 100).
        result = static_cast<LRESULT>(
            MAKELONG(static_cast<unsigned>(s.low), static_cast<unsigned>(s.high)));
        s.low = static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        s.high = static_cast<int>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        // A narrower range pulls the position in: with range 0 to 100 at 80, setting 0 to 50
        // leaves the position at 50.
        s.position = s.Clamp(s.position);
        break;
      case PBM_SETPOS:
        result = s.position;
        // Out-of-range values stick to the nearer end, e.g. 150 in range 0 to 100 gives 100.
        s.position = s.Clamp(static_cast<int>(wParam));
        break;
      case PBM_DELTAPOS:
        result = s.position;
        s.position = s.Clamp(static_cast<long long>(s.position) + static_cast<int>(wParam));
        break;
      case PBM_SETSTEP:
        result = s.step;
        // The step is taken as it is, unclamped and possibly negative.
        s.step = static_cast<int>(wParam);
        break;
      case PBM_STEPIT: {
        result = s.position;
        const long long next = static_cast<long long>(s.position) + s.step;
        // Passing the high end wraps to the low end instead of stopping: with 0 to 100 and step
        // 10, 90 goes to 100 but 95 goes to 0. A negative step is clamped at the low end.
        s.position = next > s.high ? s.low : s.Clamp(next);
        break;
      }
      case PBM_GETRANGE:
        // Queries return at once and skip the change check below.
        return wParam != 0 ? s.low : s.high;
      case PBM_GETPOS:
        return s.position;
      case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintProgress(hwnd, dc, s.low, s.high, s.position); });
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // Only range and position are drawn, so a change of step alone neither repaints nor notifies.
    if (s.low != before.low || s.high != before.high || s.position != before.position) {
      Repaint(hwnd);
      NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
    }
    return result;
  };
}

// ---------------------------------------------------------------------------
// Statics: an SS_ICON static shows the icon it was given; texts live in
// default processing.

WindowProc MakeStaticProcedure() {
  // Each static gets its own icon slot, empty at first; only the handle is stored.
  auto icon = std::make_shared<HICON>(nullptr);
  return [icon](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    switch (message) {
      case STM_SETICON: {
        // Swaps in the new handle and takes out the old one in one step; setting the same icon
        // again neither repaints nor notifies.
        HICON previous = std::exchange(*icon, reinterpret_cast<HICON>(wParam));
        if (*icon != previous) {
          Repaint(hwnd);
          NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
        }
        return reinterpret_cast<LRESULT>(previous);
      }
      case STM_GETICON:
        return reinterpret_cast<LRESULT>(*icon);
      case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintStatic(hwnd, dc, *icon); });
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
}

// ---------------------------------------------------------------------------
// Edits: the text lives in default processing; typing changes it there.

// Appends code point ch to text in UTF-8; false for a surrogate or a value
// beyond Unicode.
bool AppendUtf8(std::string& text, WPARAM ch) {
  // One to four bytes by range: e.g. U+00E9 gives C3 A9, and U+20AC gives E2 82 AC.
  if (ch < 0x80) {
    text += static_cast<char>(ch);
  } else if (ch < 0x800) {
    text += static_cast<char>(0xC0 | (ch >> 6));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // Surrogate halves are not characters on their own and are refused.
    if (ch >= 0xD800 && ch <= 0xDFFF) return false;
    text += static_cast<char>(0xE0 | (ch >> 12));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch <= 0x10FFFF) {
    text += static_cast<char>(0xF0 | (ch >> 18));
    text += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    return false;
  }
  return true;
}

// Removes the last character: the continuation bytes (10xxxxxx) and the
// byte that starts them.
void RemoveLastUtf8(std::string& text) {
  // E.g. text ending in C3 A9: A9 is dropped as a continuation byte, then C3 as the byte that
  // starts it. Empty text is left as it is.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
    text.pop_back();
  }
  if (!text.empty()) text.pop_back();
}

std::string StoredText(HWND hwnd) {
  // Reads from default processing directly, where the text is stored, not through this procedure;
  // size + 1 leaves room for the terminator.
  std::string text(static_cast<std::size_t>(DefWindowProc(hwnd, WM_GETTEXTLENGTH, 0, 0)), '\0');
  DefWindowProc(hwnd, WM_GETTEXT, text.size() + 1, reinterpret_cast<LPARAM>(text.data()));
  return text;
}

// A typed character: printable ones (from space up, DEL excepted) go at the
// end, backspace takes the last one away; other control characters do
// nothing.
void TypeCharacter(HWND hwnd, WPARAM ch) {
  // Read-only blocks typing only; the program can still set the text with WM_SETTEXT.
  if ((GetWindowStyle(hwnd) & ES_READONLY) != 0) return;
  std::string text = StoredText(hwnd);
  // Backspace (0x08) is handled before the control-character rule below, which would otherwise
  // drop it.
  if (ch == VK_BACK) {
    if (text.empty()) return;
    RemoveLastUtf8(text);
  } else if (ch < 0x20 || ch == 0x7F || !AppendUtf8(text, ch)) {
    return;
  }
  // Writes the whole new text back through default processing, bypassing this procedure.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

WindowProc MakeEditProcedure() {
  return [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    switch (message) {
      case WM_CHAR:
        TypeCharacter(hwnd, wParam);
        return 0;
      case EM_SETREADONLY: {
        const DWORD style = GetWindowStyle(hwnd);
        // Nonzero wParam sets ES_READONLY and zero clears it; a request that leaves the style as
        // it was changes nothing but still returns TRUE.
        const DWORD changed = wParam != 0 ? style | ES_READONLY : style & ~ES_READONLY;
        if (changed != style) {
          SetWindowStyle(hwnd, changed);
          // Repaints because the inside colour depends on read-only.
          Repaint(hwnd);
          NotifyWindowChanged(hwnd, WindowEvent::kStateChanged);
        }
        return TRUE;
      }
      case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintEdit(hwnd, dc); });
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
}

// ---------------------------------------------------------------------------
// Factories

std::map<ControlKind, ControlProcedureFactory>& Factories() {
  // Built once on first use; SetControlProcedureFactory edits this same map, so a replacement
  // applies to controls created after it.
  static std::map<ControlKind, ControlProcedureFactory> factories = {
      {ControlKind::kButton, MakeButtonProcedure},
      {ControlKind::kStatic, MakeStaticProcedure},
      {ControlKind::kEdit, MakeEditProcedure},
      {ControlKind::kProgressBar, MakeProgressProcedure},
      {ControlKind::kListView, MakeListViewProcedure},
  };
  return factories;
}

}  // namespace

const char* ControlClassName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kButton:
      return "Button";
    case ControlKind::kStatic:
      return "Static";
    case ControlKind::kEdit:
      return "Edit";
    case ControlKind::kProgressBar:
      return "ProgressBar";
    case ControlKind::kListView:
      return "ListView";
  }
  // A value outside the listed kinds gets an empty class name.
  return "";
}

HWND CreateControl(ControlKind kind, HWND parent, int id, DWORD style, const char* text,
                   const RECT& rect) {
  // Fails before any factory runs, so no procedure is made for a control that cannot exist.
  if (!IsWindow(parent)) return nullptr;
  WindowDesc desc;
  auto& factories = Factories();
  auto it = factories.find(kind);
  // A missing or empty factory leaves desc.proc at WindowDesc's default.
  if (it != factories.end() && it->second) desc.proc = it->second();
  desc.parent = parent;
  // WS_CHILD is always added, whatever style the caller passes.
  desc.style = style | WS_CHILD;
  desc.id = id;
  // A null text becomes an empty one.
  desc.text = text != nullptr ? text : "";
  desc.rect = rect;
  desc.className = ControlClassName(kind);
  return CreatePlatformWindow(std::move(desc));
}

void SetControlProcedureFactory(ControlKind kind, ControlProcedureFactory factory) {
  // Replaces any earlier factory for kind, the built-in one included; an empty factory means later
  // controls of that kind get no procedure from here.
  Factories()[kind] = std::move(factory);
}

// ---------------------------------------------------------------------------
// CProgressCtrl

void CProgressCtrl::SetRange(short lower, short upper) {
  ::SendMessage(m_hWnd, PBM_SETRANGE, 0,
                MAKELPARAM(static_cast<unsigned short>(lower), static_cast<unsigned short>(upper)));
}

// Two queries: TRUE asks for the low end, FALSE for the high end.
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  lower = static_cast<int>(::SendMessage(m_hWnd, PBM_GETRANGE, TRUE, 0));
  upper = static_cast<int>(::SendMessage(m_hWnd, PBM_GETRANGE, FALSE, 0));
}

// The position travels as WPARAM and is read back as int by the procedure; the result is the
// position before the call, and the new one is clamped.
int CProgressCtrl::SetPos(int position) {
  return static_cast<int>(::SendMessage(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int CProgressCtrl::GetPos() const {
  return static_cast<int>(::SendMessage(m_hWnd, PBM_GETPOS, 0, 0));
}

// Returns the position before the increment; the new one is clamped to the range.
int CProgressCtrl::OffsetPos(int increment) {
  return static_cast<int>(::SendMessage(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(increment), 0));
}

// The step is stored unclamped and only used by StepIt.
int CProgressCtrl::SetStep(int step) {
  return static_cast<int>(::SendMessage(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(step), 0));
}

// Returns the position before the step; the new one may have wrapped to the low end.
int CProgressCtrl::StepIt() { return static_cast<int>(::SendMessage(m_hWnd, PBM_STEPIT, 0, 0)); }
