// Menu 2000: the cell grid's context menus. The first popup is for a
// selection of cells, the second for a grid without a selection.
#include "resources/resource_ids.h"
#include "resources/tables.h"

namespace {

constexpr MenuItemTemplate kSeparator = {0, nullptr, MF_SEPARATOR};

const MenuItemTemplate kSelectionItems[] = {
    {ID_CELL_PROPERTIES, "&Vlastnosti\tAlt+Enter", MF_STRING},
    kSeparator,
    {ID_CELL_BROWSE, "&Procházet", MF_STRING},
    {ID_CELL_REMOVE, "&Vyřadit\tDel", MF_STRING},
    kSeparator,
    {ID_CELL_ALIGN, "&Zarovnat", MF_STRING},
    {ID_CELL_SELECT_ALL, "&Vybrat vše\tCtrl+A", MF_STRING},
};

const MenuItemTemplate kGridItems[] = {
    {ID_CELL_ALIGN, "&Zarovnat", MF_STRING},
    {ID_CELL_SELECT_ALL, "&Vybrat vše\tCtrl+A", MF_STRING},
};

const MenuPopupTemplate kCellPopups[] = {
    {"menu1", kSelectionItems},
    {"menu2", kGridItems},
};

}  // namespace

const MenuTemplate kCellMenu = {kCellPopups};
