/*
 * Gathers the Czech strings, four dialogs, cell menu and Panorama icon into one ResourceTable,
 * built on the first call as a function-local static and returned by reference.
 */
#include "resources/rivoza_resources.h"

#include "resources/resource_ids.h"
#include "resources/tables.h"

namespace {

const DialogResource kDialogs[] = {
    {IDD_PROGRESS, &kProgressDialog},
    {IDD_PROPERTIES, &kPropertiesDialog},
    {IDD_PANORAMA, &kPanoramaDialog},
    {IDD_FINISH, &kFinishDialog},
};

const MenuResource kMenus[] = {
    {IDR_CELL_MENU, &kCellMenu},
};

// The only icon entry; the English table leaves this field empty.
const IconResource kIcons[] = {kPanoramaIcon};

}  // namespace

const ResourceTable& RivozaResources() {
  static const ResourceTable table = {
      kResourceTableVersion,
      "Rivoza",
      {kRivozaStrings, kRivozaStringCount},
      kDialogs,
      kMenus,
      kIcons,
  };
  return table;
}
