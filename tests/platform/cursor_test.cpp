// Stock icons and the application's wait cursor.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/app.h"
#include "platform/cursor.h"

namespace {

TEST(StockIconTest, EachStockIconHasItsOwnHandleApartFromTheCursors) {
  const LPCSTR names[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION,
                          IDI_ASTERISK};
  const std::set<const void*> cursors = {LoadCursor(nullptr, IDC_ARROW),
                                         LoadCursor(nullptr, IDC_WAIT)};
  std::set<HICON> seen;
  for (LPCSTR name : names) {
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    SCOPED_TRACE(id);
    HICON icon = LoadIcon(nullptr, name);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, name), icon) << "a fixed handle";
    EXPECT_EQ(StockIconId(icon), id);
    EXPECT_EQ(cursors.count(icon), 0u);
    seen.insert(icon);
  }
  EXPECT_EQ(seen.size(), std::size(names));
  EXPECT_EQ(LoadIcon(nullptr, IDI_INFORMATION), LoadIcon(nullptr, IDI_ASTERISK));

  int module = 0;
  EXPECT_EQ(LoadIcon(reinterpret_cast<HINSTANCE>(&module), IDI_HAND), nullptr);
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(32511)), nullptr);
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(32517)), nullptr);
  EXPECT_EQ(LoadIcon(nullptr, "IDI_HAND"), nullptr);
  EXPECT_EQ(StockIconId(nullptr), 0u);
  EXPECT_EQ(StockIconId(reinterpret_cast<HICON>(LoadCursor(nullptr, IDC_ARROW))), 0u);
}

TEST(WaitCursorTest, NestedWaitsKeepTheFirstCursorAndRestoreItAtTheLast) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  // Nothing happens without an application object.
  ASSERT_EQ(AfxGetApp(), nullptr);
  ClearCursorHistory();
  { CWaitCursor none; }
  EXPECT_TRUE(CursorHistory().empty());

  CWinApp app("Test");
  SetCursor(nullptr);  // a kept cursor that no stock cursor could be mistaken for
  ClearCursorHistory();
  {
    CWaitCursor outer;
    EXPECT_EQ(GetCursor(), wait);
    {
      CWaitCursor inner;
      SetCursor(LoadCursor(nullptr, IDC_ARROW));  // a box took the cursor meanwhile
      inner.Restore();
    }
    EXPECT_EQ(GetCursor(), wait) << "the inner end keeps waiting";
  }
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(CursorHistory(),
            (std::vector<HCURSOR>{wait, LoadCursor(nullptr, IDC_ARROW), wait, nullptr}));

  // An end without a begin, and a restore outside any wait, change nothing.
  app.EndWaitCursor();
  app.RestoreWaitCursor();
  EXPECT_EQ(CursorHistory().size(), 4u);
}

}  // namespace
