// Menu 2000 in English: the same popups, commands, separators and flags as
// the Czech menu. Each mnemonic is used once per popup; the accelerator texts
// after the tab are the same key names as in the Czech menu.
#include "resources/en/tables.h"
#include "resources/resource_ids.h"

namespace {

constexpr MenuItemTemplate kSeparator = {0, nullptr, MF_SEPARATOR};

const MenuItemTemplate kSelectionItems[] = {
    {ID_CELL_PROPERTIES, "&Properties\tAlt+Enter", MF_STRING},
    kSeparator,
    {ID_CELL_BROWSE, "&Browse", MF_STRING},
    {ID_CELL_REMOVE, "&Remove\tDel", MF_STRING},
    kSeparator,
    {ID_CELL_ALIGN, "&Align", MF_STRING},
    {ID_CELL_SELECT_ALL, "&Select All\tCtrl+A", MF_STRING},
};

const MenuItemTemplate kGridItems[] = {
    {ID_CELL_ALIGN, "&Align", MF_STRING},
    {ID_CELL_SELECT_ALL, "&Select All\tCtrl+A", MF_STRING},
};

// The popups of a context menu are never shown by name.
const MenuPopupTemplate kCellPopups[] = {
    {"menu1", kSelectionItems},
    {"menu2", kGridItems},
};

}  // namespace

const MenuTemplate kEnglishCellMenu = {kCellPopups};
