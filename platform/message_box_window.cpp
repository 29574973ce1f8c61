// The message box as a window of its own, for a display (message_box.h).
//
// Layout in pixels: the icon at the top left, the text beside it broken to
// at most kMaxTextWidth, the buttons in a row centred below; the window is
// centred over its owner, or over the screen without one.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/modal_window_frame.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 420;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kIconControlId = 20;
constexpr int kTextControlId = 21;

// The buttons' texts, with their mnemonics.
const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Storno";
    case IDABORT: return "&Přerušit";
    case IDRETRY: return "&Opakovat";
    case IDIGNORE: return "&Ignorovat";
    case IDYES: return "&Ano";
    case IDNO: return "&Ne";
    default: return "";
  }
}

// The letter after '&' in a button's text, upper case (0 for none).
WPARAM MnemonicKey(int id) {
  const std::string text = ButtonText(id);
  const std::size_t amp = text.find('&');
  if (amp == std::string::npos || amp + 1 >= text.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[amp + 1]);
  return c < 0x80 ? static_cast<WPARAM>(std::toupper(c)) : 0;
}

LPCSTR StockIcon(UINT icon) {
  switch (icon) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// How far the text reaches when broken to the widest line allowed.
SIZE MeasureText(const std::string& text) {
  RECT rect{0, 0, kMaxTextWidth, 0};
  HDC dc = GetDC(nullptr);
  DrawText(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ReleaseDC(nullptr, dc);
  return SIZE{std::max<LONG>(rect.right, 1), std::max<LONG>(rect.bottom, kTextLineHeight)};
}

struct BoxState {
  std::vector<int> buttons;
  int defaultId = IDOK;
  int answer = 0;
};

// The button that a command stands for: a button of the box is itself;
// Enter (IDOK in a box without an OK button) presses the focused button,
// else the default one; Esc and the close box are Cancel, or OK in a box
// with only that button, and nothing in a box without either.
int ButtonForCommand(HWND box, const BoxState& state, int id) {
  const auto has = [&state](int button) {
    return std::find(state.buttons.begin(), state.buttons.end(), button) != state.buttons.end();
  };
  if (id == IDCANCEL) {
    if (has(IDCANCEL)) return IDCANCEL;
    return state.buttons.size() == 1 && has(IDOK) ? IDOK : 0;
  }
  if (has(id)) return id;
  if (id != IDOK) return 0;
  HWND focus = GetFocus();
  if (focus != nullptr && GetParent(focus) == box && has(GetDlgCtrlID(focus))) {
    return GetDlgCtrlID(focus);
  }
  return state.defaultId;
}

}  // namespace

int RunMessageBoxWindow(const MessageBoxInfo& box) {
  auto state = std::make_shared<BoxState>();
  state->buttons = box.ButtonIds();
  state->defaultId = box.DefaultButtonId();

  const LPCSTR iconName = StockIcon(box.Icon());
  const SIZE text = MeasureText(box.text);
  const int textLeft = kMargin + (iconName != nullptr ? kIconSize + kMargin : 0);
  const int buttonCount = static_cast<int>(state->buttons.size());
  const int buttonsWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
  const int contentHeight = std::max<int>(iconName != nullptr ? kIconSize : 0, text.cy);
  const int clientWidth =
      std::max<int>(textLeft + text.cx + kMargin, buttonsWidth + 2 * kMargin);
  const int clientHeight = kMargin + contentHeight + kMargin + kButtonHeight + kMargin;

  WindowDesc desc = ModalWindowDesc(clientWidth, clientHeight, box.owner, box.caption);
  desc.proc = [state](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      if (const int answer = ButtonForCommand(hwnd, *state, LOWORD(wParam))) state->answer = answer;
      return 0;
    }
    if (message == WM_CLOSE) {
      if (const int answer = ButtonForCommand(hwnd, *state, IDCANCEL)) state->answer = answer;
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  HWND window = CreatePlatformWindow(std::move(desc));
  if (window == nullptr) return state->defaultId;

  if (iconName != nullptr) {
    HWND icon = CreateControl(ControlKind::kStatic, window, kIconControlId,
                              WS_VISIBLE | SS_ICON, nullptr,
                              RECT{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize});
    SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, iconName)), 0);
  }
  const int textTop = kMargin + (contentHeight - text.cy) / 2;
  CreateControl(ControlKind::kStatic, window, kTextControlId, WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                box.text.c_str(),
                RECT{textLeft, textTop, textLeft + text.cx, textTop + text.cy});
  int left = (clientWidth - buttonsWidth) / 2;
  const int top = clientHeight - kMargin - kButtonHeight;
  for (int id : state->buttons) {
    const DWORD kind = id == state->defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    CreateControl(ControlKind::kButton, window, id, WS_VISIBLE | WS_TABSTOP | kind, ButtonText(id),
                  RECT{left, top, left + kButtonWidth, top + kButtonHeight});
    left += kButtonWidth + kButtonGap;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  SetFocus(GetDlgItem(window, state->defaultId));

  while (state->answer == 0 && IsWindow(window)) {
    MSG msg;
    const BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == -1) break;  // nobody is there to answer: the default button
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Enter presses the focused button; a button's letter presses it, with
    // or without Alt.
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.hwnd != nullptr &&
        (msg.hwnd == window || IsChild(window, msg.hwnd))) {
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        HWND focus = GetFocus();
        const int id = focus != nullptr && GetParent(focus) == window ? GetDlgCtrlID(focus) : 0;
        state->answer = std::find(state->buttons.begin(), state->buttons.end(), id) !=
                                state->buttons.end()
                            ? id
                            : state->defaultId;
        break;
      }
      const auto pressed = std::find_if(state->buttons.begin(), state->buttons.end(),
                                        [&msg](int id) { return MnemonicKey(id) == msg.wParam; });
      if (pressed != state->buttons.end()) {
        state->answer = *pressed;
        break;
      }
    }
    if (!IsDialogMessage(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  const int answer = state->answer != 0 ? state->answer : state->defaultId;
  DestroyWindow(window);
  return answer;
}
