// A resource module for the tests: a translation that has some of the
// strings of the program's own table and one of its own, and a translated
// menu 300 (tests/platform/menu_test.cpp has the program's own).
#include "platform/resource.h"
#include "platform/templates.h"

namespace {

const StringResource kStrings[] = {
    {1, "Panorama"},
    {7, "Only in the module"},
};

const MenuItemTemplate kCellItems[] = {
    {10, "&Properties\tAlt+Enter", MF_STRING},
    {0, nullptr, MF_SEPARATOR},
    {12, "&Align", MF_STRING},
};
const MenuPopupTemplate kPopups[] = {{"Cells", kCellItems}};
const MenuTemplate kCellMenu = {kPopups};
const MenuResource kMenus[] = {{300, &kCellMenu}};

const ResourceTable kTable = {kResourceTableVersion, "TestResources", kStrings, {}, kMenus, {}};

}  // namespace

extern "C" const ResourceTable* RivozaResourceTable() { return &kTable; }
