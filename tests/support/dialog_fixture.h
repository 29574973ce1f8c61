// What dialog tests run in: the component's module state (its own resources
// current), a main window standing for the host's, and an empty queue.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/message_box.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "platform/wnd.h"
#include "resources/rivoza_resources.h"

namespace testing_dialogs {

// Drops every queued message. Painting is not queued but made while a window
// needs it, so it is done rather than dropped (else this would never end).
inline void DrainQueue() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_PAINT) DispatchMessage(&msg);
  }
}

// The text of control id of dialog.
inline std::string ItemText(HWND dialog, int id) {
  return GetWindowTextString(GetDlgItem(dialog, id));
}

// Acts on each modal dialog when it opens.
class OnOpen : public UserResponder {
 public:
  explicit OnOpen(std::function<void(HWND)> act) : m_act(std::move(act)) {
    m_previous = SetUserResponder(this);
  }
  ~OnOpen() override { SetUserResponder(m_previous); }
  void ModalDialogOpened(HWND dialog, UINT) override { m_act(dialog); }

 private:
  std::function<void(HWND)> m_act;
  UserResponder* m_previous;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrainQueue();
    ClearShownMessageBoxes();
    ClearBeeps();
    m_state.m_hCurrentInstanceHandle = RivozaResourceInstance();
    m_state.m_hCurrentResourceHandle = RivozaResourceInstance();
    ASSERT_TRUE(m_mainWindow.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Host",
                                      RECT{100, 100, 700, 500}, nullptr));
    SetMainWindow(m_mainWindow.m_hWnd);
  }

  void TearDown() override {
    m_mainWindow.DestroyWindow();
    SetMainWindow(nullptr);
    SetUserResponder(nullptr);
    DrainQueue();
  }

  HWND MainWindow() const { return m_mainWindow.m_hWnd; }
  CWnd& MainWnd() { return m_mainWindow; }

 private:
  AFX_MODULE_STATE m_state;
  CModuleStateGuard m_guard{&m_state};
  CWnd m_mainWindow;
};

}  // namespace testing_dialogs
