// The English resource module: the component's tables with English texts,
// built as a library of data only under the same file name as the Czech
// module (VoveriRer.so), so that a host chooses the language by the folder
// it loads the module from. There is no icon group: the component always
// takes its icon from its own resources.
#include "resources/en/tables.h"
#include "resources/resource_ids.h"

namespace {

const DialogResource kDialogs[] = {
    {IDD_PROGRESS, &kEnglishProgressDialog},
    {IDD_PROPERTIES, &kEnglishPropertiesDialog},
    {IDD_PANORAMA, &kEnglishPanoramaDialog},
    {IDD_FINISH, &kEnglishFinishDialog},
};

const MenuResource kMenus[] = {
    {IDR_CELL_MENU, &kEnglishCellMenu},
};

}  // namespace

// Exported under the name that LoadLibrary looks for (kResourceTableSymbol).
extern "C" const ResourceTable* RivozaResourceTable() {
  static const ResourceTable table = {
      kResourceTableVersion,
      "Rivoza",
      {kEnglishStrings, kEnglishStringCount},
      kDialogs,
      kMenus,
      {},
  };
  return &table;
}
