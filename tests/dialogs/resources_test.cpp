// Consistency of the component's resource tables, and the resource module
// built from them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/resource.h"
#include "platform/templates.h"
#include "resources/resource_ids.h"
#include "resources/rivoza_resources.h"

namespace {

// Checks that each item's box fits inside its dialog's width and height, and that no id other than
// IDC_STATIC appears twice in one dialog.
TEST(ResourcesTest, EveryControlLiesInsideItsDialogAndHasItsOwnId) {
  for (const DialogResource& dialog : RivozaResources().dialogs) {
    std::set<int> ids;
    for (const DialogItemTemplate& item : dialog.dialog->items) {
      EXPECT_GE(item.x, 0) << dialog.id << "/" << item.id;
      EXPECT_GE(item.y, 0) << dialog.id << "/" << item.id;
      EXPECT_LE(item.x + item.cx, dialog.dialog->cx) << dialog.id << "/" << item.id;
      EXPECT_LE(item.y + item.cy, dialog.dialog->cy) << dialog.id << "/" << item.id;
      if (item.id != IDC_STATIC) {
        EXPECT_TRUE(ids.insert(item.id).second) << dialog.id << " repeats " << item.id;
      }
    }
  }
}

// The cell menu has two popups holding seven commands between them, separators skipped. Each
// command id must have a string resource with the same id.
TEST(ResourcesTest, EveryMenuCommandHasItsPromptString) {
  const MenuTemplate* menu = FindMenuResource(RivozaResourceInstance(), IDR_CELL_MENU);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->popups.size(), 2u);
  int commands = 0;
  for (const MenuPopupTemplate& popup : menu->popups) {
    for (const MenuItemTemplate& item : popup.items) {
      if ((item.flags & MF_SEPARATOR) != 0) continue;
      ++commands;
      EXPECT_NE(FindStringResource(RivozaResourceInstance(), item.id), nullptr) << item.text;
    }
  }
  EXPECT_EQ(commands, 7);
}

// Loading the module by name must give the same resources from a table of its own, and freeing it
// must succeed.
TEST(ResourcesTest, TheResourceModuleLoadsByNameWithTheSameResources) {
  HINSTANCE module = LoadLibrary("VoveriRer");
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(FindStringResource(module, IDS_CLOSING), "Zavírám.");
  EXPECT_NE(FindDialogResource(module, IDD_PROGRESS), nullptr);
  EXPECT_NE(FindMenuResource(module, IDR_CELL_MENU), nullptr);
  EXPECT_NE(GetResourceTable(module), &RivozaResources()) << "its own copy of the data";
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
