#include "platform/input.h"

#include <iterator>
#include <limits>

#include "platform/input_snapshot.h"
#include "platform/window.h"

namespace {

// Two views of the same devices: what they are now, after every event posted
// so far (which decides the MK_ flags and the message of the next event),
// and what the input handled so far left them as (what the program reads).
struct InputState {
  InputSnapshot device;
  InputSnapshot handled;
};

InputState& State() {
  static InputState state;
  return state;
}

bool IsKey(WPARAM virtualKey) { return virtualKey > 0 && virtualKey < 256; }

WPARAM ButtonKey(MouseButton button) {
  return button == MouseButton::kLeft ? VK_LBUTTON : VK_RBUTTON;
}

WPARAM MouseKeyFlags(const InputSnapshot& snapshot) {
  WPARAM flags = 0;
  if (snapshot.keysDown[VK_LBUTTON]) flags |= MK_LBUTTON;
  if (snapshot.keysDown[VK_RBUTTON]) flags |= MK_RBUTTON;
  if (snapshot.keysDown[VK_SHIFT]) flags |= MK_SHIFT;
  if (snapshot.keysDown[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// The capture window takes every mouse event; otherwise the window under the
// pointer does. The pointer arriving over it first sends WM_SETCURSOR, as
// the moving pointer does at once, so that the window (and through default
// processing its parents) can bring itself up to date before it takes the
// event. Null when that window cannot take input now.
HWND MouseTarget(POINT screenPoint, UINT message) {
  HWND target = GetCapture();
  if (target == nullptr) target = WindowFromPoint(screenPoint);
  if (target == nullptr) return nullptr;
  const unsigned hit = AcceptsInput(target) ? HTCLIENT : static_cast<unsigned>(HTERROR) & 0xFFFFu;
  SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
  return AcceptsInput(target) ? target : nullptr;
}

BOOL PostMouseMessage(HWND target, UINT message, POINT screenPoint) {
  POINT client = screenPoint;
  ScreenToClient(target, &client);
  const InputSnapshot& device = State().device;
  return PostInputMessage(
      target, message, MouseKeyFlags(device),
      MAKELPARAM(static_cast<unsigned>(client.x), static_cast<unsigned>(client.y)), device);
}

HWND KeyTarget() {
  HWND target = GetFocus();
  if (target == nullptr) target = GetActiveWindow();
  return AcceptsInput(target) ? target : nullptr;
}

// Key message lParam: a repeat count of 1; bit 29 with Alt down; bit 30 when
// the key was down before; bit 31 when it goes up.
LPARAM KeyFlags(bool alt, bool wasDown, bool up) {
  DWORD flags = 1;
  if (alt) flags |= 1u << 29;
  if (wasDown) flags |= 1u << 30;
  if (up) flags |= 1u << 31;
  return static_cast<LPARAM>(flags);
}

UINT ButtonMessage(MouseButton button, bool down) {
  if (button == MouseButton::kLeft) return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
}

}  // namespace

BOOL PostClick(HWND hwnd) {
  if (!AcceptsInput(hwnd)) return FALSE;
  PostMessage(hwnd, WM_LBUTTONDOWN, 0, 0);
  PostMessage(hwnd, WM_LBUTTONUP, 0, 0);
  return TRUE;
}

BOOL PostKey(WPARAM virtualKey) {
  HWND target = GetFocus();
  if (target == nullptr) target = GetActiveWindow();
  if (!AcceptsInput(target)) return FALSE;
  PostMessage(target, WM_KEYDOWN, virtualKey, 0);
  PostMessage(target, WM_KEYUP, virtualKey, 0);
  return TRUE;
}

// ---------------------------------------------------------------------------
// The mouse

BOOL PostMouseMove(POINT screenPoint) {
  State().device.cursor = screenPoint;
  HWND target = MouseTarget(screenPoint, WM_MOUSEMOVE);
  if (target == nullptr) return FALSE;
  return PostMouseMessage(target, WM_MOUSEMOVE, screenPoint);
}

BOOL PostMouseButton(MouseButton button, bool down, POINT screenPoint) {
  InputSnapshot& device = State().device;
  device.cursor = screenPoint;
  device.keysDown[ButtonKey(button)] = down;
  HWND target = MouseTarget(screenPoint, ButtonMessage(button, down));
  if (target == nullptr) return FALSE;
  if (down) {
    const HWND root = GetAncestor(target, GA_ROOT);
    if (GetActiveWindow() != root) SetActiveWindow(root);
    // Activation runs the windows' handlers, which may change what can
    // take input.
    if (!AcceptsInput(target)) return FALSE;
  }
  return PostMouseMessage(target, ButtonMessage(button, down), screenPoint);
}

BOOL PostClickAt(POINT screenPoint, MouseButton button) {
  const BOOL pressed = PostMouseButton(button, true, screenPoint);
  const BOOL released = PostMouseButton(button, false, screenPoint);
  return pressed && released ? TRUE : FALSE;
}

BOOL PostDrag(POINT from, POINT to, MouseButton button) {
  const BOOL pressed = PostMouseButton(button, true, from);
  const BOOL moved = PostMouseMove(to);
  const BOOL released = PostMouseButton(button, false, to);
  return pressed && moved && released ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// The keyboard

BOOL PostKeyDown(WPARAM virtualKey) {
  if (!IsKey(virtualKey)) return FALSE;
  InputSnapshot& device = State().device;
  const bool wasDown = device.keysDown[virtualKey];
  device.keysDown[virtualKey] = true;
  HWND target = KeyTarget();
  if (target == nullptr) return FALSE;
  const bool alt = device.keysDown[VK_MENU];
  return PostInputMessage(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey,
                          KeyFlags(alt, wasDown, false), device);
}

BOOL PostKeyUp(WPARAM virtualKey) {
  if (!IsKey(virtualKey)) return FALSE;
  InputSnapshot& device = State().device;
  // Alt as it was before this key went up: releasing Alt itself is a system
  // key too.
  const bool alt = device.keysDown[VK_MENU];
  device.keysDown[virtualKey] = false;
  HWND target = KeyTarget();
  if (target == nullptr) return FALSE;
  return PostInputMessage(target, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey,
                          KeyFlags(alt, true, true), device);
}

BOOL PostKeyChord(std::initializer_list<WPARAM> modifiers, WPARAM key) {
  bool posted = true;
  for (WPARAM modifier : modifiers) posted = PostKeyDown(modifier) && posted;
  posted = PostKeyDown(key) && posted;
  posted = PostKeyUp(key) && posted;
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
    posted = PostKeyUp(*it) && posted;
  }
  return posted ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// The state as the handled input left it

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey >= 256) return 0;
  return State().handled.keysDown[static_cast<std::size_t>(virtualKey)]
             ? std::numeric_limits<SHORT>::min()
             : SHORT{0};
}

SHORT GetKeyState(int virtualKey) { return GetAsyncKeyState(virtualKey); }

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  *point = State().handled.cursor;
  return TRUE;
}

void ResetInputState() { State() = InputState{}; }

void ApplyInputSnapshot(const InputSnapshot& snapshot) { State().handled = snapshot; }
