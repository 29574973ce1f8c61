/*
 * Checks the platform's window and message layer: SendMessage runs a procedure at once while
 * PostMessage queues for GetMessage or PeekMessage and DispatchMessage, destruction reaches
 * children and owned windows, and TranslateMessage queues WM_CHAR for typing keys. LoggingWindow
 * records each message its procedure receives. The fixture drops queued messages around every test
 * and clears the message source, so no test sees another's leftovers. Two standalone tests cover
 * cursor switching and throwing the memory exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/exception.h"
#include "platform/window.h"
#include "tests/support/message_pump.h"

namespace {

// A window that writes down every message it gets.
struct LoggingWindow {
  std::vector<UINT> messages;
  HWND hwnd = nullptr;

  explicit LoggingWindow(HWND parent = nullptr, HWND owner = nullptr) {
    WindowDesc desc;
    desc.parent = parent;
    desc.owner = owner;
    // The procedure captures this, so the object must stay where it was built; WM_USER answers 42
    // so that a send can show the procedure's own result.
    desc.proc = [this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      messages.push_back(message);
      return message == WM_USER ? 42 : 0;
    };
    hwnd = CreatePlatformWindow(std::move(desc));
  }
};

void DrainQueue() { testing_platform::DropQueuedMessages(); }

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { DrainQueue(); }
  void TearDown() override {
    DrainQueue();
    // Clearing the source keeps later GetMessage calls from invoking a lambda whose captured local
    // has gone.
    SetMessageSource(nullptr);
  }
};

TEST_F(MessageQueueTest, SendCallsTheProcedureAtOnceAndPostWaitsForDispatch) {
  LoggingWindow window;
  EXPECT_EQ(SendMessage(window.hwnd, WM_USER, 0, 0), 42);
  ASSERT_EQ(window.messages.back(), WM_USER);

  window.messages.clear();
  ASSERT_TRUE(PostMessage(window.hwnd, WM_USER + 7, 1, 2));
  EXPECT_TRUE(window.messages.empty()) << "a posted message must wait for the loop";
  // Counts the posted messages still waiting in the queue.
  EXPECT_EQ(PendingMessageCount(), 1);

  MSG msg;
  ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_USER + 7u);
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(msg.lParam, 2);
  DispatchMessage(&msg);
  EXPECT_EQ(window.messages, std::vector<UINT>{WM_USER + 7});
  DestroyWindow(window.hwnd);
}

TEST_F(MessageQueueTest, DestroyedAndMadeUpHandlesAreNotWindows) {
  LoggingWindow window;
  ASSERT_TRUE(IsWindow(window.hwnd));
  // A value that no window creation returned.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x5eed)));
  EXPECT_FALSE(IsWindow(nullptr));

  ASSERT_TRUE(DestroyWindow(window.hwnd));
  EXPECT_FALSE(IsWindow(window.hwnd));
  EXPECT_FALSE(DestroyWindow(window.hwnd));
  // A destroyed handle answers sends with 0 and refuses posts.
  EXPECT_EQ(SendMessage(window.hwnd, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(window.hwnd, WM_USER, 0, 0));
}

TEST_F(MessageQueueTest, MessagesForAWindowDestroyedBeforeDispatchAreDropped) {
  LoggingWindow doomed;
  LoggingWindow survivor;
  PostMessage(doomed.hwnd, WM_USER + 1, 0, 0);
  PostMessage(survivor.hwnd, WM_USER + 2, 0, 0);
  DestroyWindow(doomed.hwnd);

  MSG msg;
  // Only the survivor's message remains; the doomed window's message was dropped.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, survivor.hwnd);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(survivor.hwnd);
}

TEST_F(MessageQueueTest, DestructionReachesChildrenAndOwnedWindowsAndEndsWithNcDestroy) {
  LoggingWindow parent;
  LoggingWindow child(parent.hwnd);
  LoggingWindow owned(nullptr, parent.hwnd);
  ASSERT_EQ(GetParent(child.hwnd), parent.hwnd);
  ASSERT_EQ(GetWindowOwner(owned.hwnd), parent.hwnd);

  DestroyWindow(parent.hwnd);
  EXPECT_FALSE(IsWindow(child.hwnd));
  EXPECT_FALSE(IsWindow(owned.hwnd));
  for (const LoggingWindow* w : {&parent, &child, &owned}) {
    // Each window received at least three messages: WM_CREATE first, WM_DESTROY second to last and
    // WM_NCDESTROY last.
    ASSERT_GE(w->messages.size(), 3u);
    EXPECT_EQ(w->messages.front(), WM_CREATE);
    EXPECT_EQ(w->messages[w->messages.size() - 2], WM_DESTROY);
    EXPECT_EQ(w->messages.back(), WM_NCDESTROY);
  }
}

TEST_F(MessageQueueTest, CreationRefusedByTheProcedureOrForADeadParentGivesNull) {
  WindowDesc refusing;
  refusing.proc = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    // Returning -1 from WM_CREATE makes creation fail.
    return message == WM_CREATE ? -1 : 0;
  };
  EXPECT_EQ(CreatePlatformWindow(std::move(refusing)), nullptr);

  WindowDesc orphan;
  orphan.parent = reinterpret_cast<HWND>(0xdead);
  EXPECT_EQ(CreatePlatformWindow(std::move(orphan)), nullptr);
}

TEST_F(MessageQueueTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessageQueued) {
  LoggingWindow a;
  LoggingWindow b;
  PostMessage(a.hwnd, WM_USER + 1, 0, 0);
  PostMessage(b.hwnd, WM_USER + 2, 0, 0);
  PostMessage(a.hwnd, WM_USER + 3, 0, 0);

  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, b.hwnd, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_EQ(PendingMessageCount(), 3);
  // The range filter skips a's first message and b's message and takes WM_USER + 3 out of order.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, a.hwnd);
  EXPECT_EQ(PendingMessageCount(), 2);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 9, PM_NOREMOVE));
  DestroyWindow(a.hwnd);
  DestroyWindow(b.hwnd);
}

TEST_F(MessageQueueTest, GetMessageEndsOnQuitAndFailsWhenNothingCanArrive) {
  MSG msg;
  // An empty queue with no source fails with -1 instead of waiting.
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), -1);

  PostQuitMessage(3);
  // The quit message ends GetMessage with 0 and puts its code in wParam.
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.wParam, 3u);

  // A message source is asked while the queue is empty.
  int asked = 0;
  // The source is called while the queue is empty, and returning true keeps waiting; the second
  // call posts a message with no window, so GetMessage returns after two calls.
  SetMessageSource([&asked] {
    ++asked;
    if (asked == 2) PostMessage(nullptr, WM_USER + 9, 0, 0);
    return asked < 5;
  });
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_USER + 9u);
  EXPECT_EQ(asked, 2);
}

TEST_F(MessageQueueTest, TranslateTurnsTypingKeysIntoCharacters) {
  struct Case {
    WPARAM key;
    bool types;
    WPARAM ch;
  };
  // Letters come out lowercase, Return and Escape give characters, F1 gives none, and
  // TranslateMessage returns nonzero only when it queued WM_CHAR.
  const Case cases[] = {{'A', true, 'a'}, {'7', true, '7'}, {VK_RETURN, true, '\r'},
                        {VK_ESCAPE, true, 0x1B}, {0x70 /* F1 */, false, 0}};
  LoggingWindow window;
  for (const Case& c : cases) {
    MSG key;
    key.hwnd = window.hwnd;
    key.message = WM_KEYDOWN;
    key.wParam = c.key;
    EXPECT_EQ(TranslateMessage(&key) != 0, c.types) << c.key;
    MSG msg;
    if (c.types) {
      ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, WM_CHAR);
      EXPECT_EQ(msg.wParam, c.ch);
    }
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
  DestroyWindow(window.hwnd);
}

TEST(CursorTest, SetCursorReturnsThePreviousOneAndIsRecorded) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  ASSERT_NE(arrow, wait);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);

  SetCursor(arrow);
  // Clearing after the first SetCursor leaves only the two later changes in the history.
  ClearCursorHistory();
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(arrow), wait);
  EXPECT_EQ(CursorHistory(), (std::vector<HCURSOR>{wait, arrow}));
}

TEST(ExceptionTest, TheMemoryExceptionIsCaughtAsTheBaseAndSurvivesDelete) {
  bool caught = false;
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    caught = true;
    char text[64];
    EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
    EXPECT_STRNE(text, "");
    e->Delete();  // the shared object must outlive this
  }
  EXPECT_TRUE(caught);
  // The exception is thrown as a pointer, so it can be caught by its derived type as well.
  EXPECT_THROW(AfxThrowMemoryException(), CMemoryException*);
}

}  // namespace
