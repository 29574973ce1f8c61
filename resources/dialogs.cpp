// Dialog templates, in dialog units. Controls are listed in creation order,
// which is also the order of the Tab key.
#include "platform/controls.h"
#include "platform/message_box.h"
#include "resources/resource_ids.h"
#include "resources/tables.h"

namespace {

// Shared by the progress, properties and completion templates; the Panorama template lists its own
// styles instead.
constexpr DWORD kModalFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Every template uses this face at 9 points, and dialog units scale with the dialog font, so
// changing either moves and resizes every control here at once.
constexpr const char* kFont = "MS Sans Serif";
// Used by the three property fields: their text can be selected but not typed over, and
// ES_AUTOHSCROLL lets a location longer than the 112-unit field scroll.
constexpr DWORD kReadOnlyEdit = ES_READONLY | ES_AUTOHSCROLL;

using K = ControlKind;

// Cancel is first, so it leads the tab order, and as the default button it also takes Enter; at x
// 67 and 50 wide, its centre at 92 sits about mid-width of the 186-unit dialog.
const DialogItemTemplate kProgressItems[] = {
    {IDCANCEL, K::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "&Zrušit", 67, 58, 50, 14},
    {IDC_PROGRESS_BAR, K::kProgressBar, WS_BORDER, nullptr, 15, 34, 154, 13},
    {IDC_PROGRESS_PERCENT, K::kStatic, SS_LEFT, " ", 85, 23, 18, 8},
    {IDC_PROGRESS_STATUS, K::kStatic, SS_LEFT, "", 13, 7, 158, 8},
};

// Rows at y 5, 20 and 35 step 15 units for 14-unit edits; the labels end by x 55, where each edit
// starts, and the edits run to 167 of the 179-unit width.
const DialogItemTemplate kPropertiesItems[] = {
    {IDCANCEL, K::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "&Zavřít", 120, 55, 50, 14},
    {IDC_STATIC, K::kStatic, SS_LEFT, "Umístění:", 5, 5, 42, 8},
    {IDC_PROPERTY_LOCATION, K::kEdit, kReadOnlyEdit, nullptr, 55, 5, 112, 14},
    {IDC_STATIC, K::kStatic, SS_LEFT, "Úhel záběru:", 5, 20, 50, 8},
    {IDC_PROPERTY_ANGLE, K::kEdit, kReadOnlyEdit, nullptr, 55, 20, 112, 14},
    {IDC_STATIC, K::kStatic, SS_LEFT, "Velikost:", 5, 35, 45, 8},
    {IDC_PROPERTY_SIZE, K::kEdit, kReadOnlyEdit, nullptr, 55, 35, 112, 14},
};

// WS_GROUP on IDC_SMALL_CELLS and IDC_ROWS_FIRST starts a separate radio group for each pair, so
// choosing the stitch order leaves the chosen cell size as it was.
const DialogItemTemplate kPanoramaItems[] = {
    {IDC_STATIC, K::kStatic, SS_LEFT,
     "Přetáhněte prosím snímky do buněk a uspořádejte je do správného pořadí.", 5, 5, 264, 8},
    {IDC_CELL_GRID, K::kListView, LVS_ICON | WS_BORDER | WS_TABSTOP, nullptr, 5, 15, 260, 230},
    {IDC_SETTINGS, K::kButton, BS_PUSHBUTTON, "&Nastavení", 5, 250, 50, 14},
    {IDOK, K::kButton, BS_DEFPUSHBUTTON, "S&pojit", 160, 250, 50, 14},
    {IDCANCEL, K::kButton, BS_PUSHBUTTON, "&Zavřít", 215, 250, 50, 14},
    {IDC_SEPARATOR, K::kStatic, SS_ETCHEDHORZ, nullptr, 5, 270, 260, 1},
    {IDC_CELL_OPTIONS, K::kButton, BS_GROUPBOX, "Možnosti buněk", 27, 276, 105, 65},
    {IDC_NO_GAPS, K::kButton, BS_AUTOCHECKBOX | WS_TABSTOP, "&bez mezer", 32, 286, 92, 10},
    {IDC_CELL_SIZE_LABEL, K::kStatic, SS_LEFT, "Velikost buňky", 32, 306, 34, 8},
    {IDC_CELL_SIZE_LINE, K::kStatic, SS_SUNKEN, nullptr, 67, 310, 60, 1},
    {IDC_SMALL_CELLS, K::kButton, BS_AUTORADIOBUTTON | WS_GROUP, "Malá", 37, 316, 84, 10},
    {IDC_LARGE_CELLS, K::kButton, BS_AUTORADIOBUTTON, "Velká", 37, 326, 89, 10},
    {IDC_STITCH_OPTIONS, K::kButton, BS_GROUPBOX, "Možnosti spojení", 137, 276, 105, 65},
    {IDC_BALANCE, K::kButton, BS_AUTOCHECKBOX | WS_TABSTOP, "&Vyvážení snímků", 142, 286, 95, 10},
    {IDC_STITCH_FIRST_LABEL, K::kStatic, SS_LEFT, "&Spojit nejdříve", 142, 306, 76, 8},
    {IDC_STITCH_FIRST_LINE, K::kStatic, SS_SUNKEN, nullptr, 219, 310, 18, 1},
    {IDC_ROWS_FIRST, K::kButton, BS_AUTORADIOBUTTON | WS_GROUP, "Vodorovně", 147, 316, 90, 10},
    {IDC_COLUMNS_FIRST, K::kButton, BS_AUTORADIOBUTTON, "Svisle", 147, 326, 90, 10},
};

// OK is first and default; 48 + 25 = 73 puts its centre in the middle of the 147-unit width.
const DialogItemTemplate kFinishItems[] = {
    {IDOK, K::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 48, 62, 50, 14},
    {IDC_FINISH_ICON, K::kStatic, SS_ICON, nullptr, 5, 5, 20, 20},
    {IDC_STATIC, K::kStatic, SS_LEFT, "Spojení dokočeno.", 30, 12, 87, 8},
    {IDC_CLOSE_PANORAMA, K::kButton, BS_AUTOCHECKBOX | WS_TABSTOP, "Zavřít davuvuvu 2V okno.", 30,
     37, 117, 10},
};

}  // namespace

// Shown as soon as it is created; the title comes from the string table.
const DialogTemplate kProgressDialog = {
    kModalFrame | WS_VISIBLE, "", kFont, 9, 0, 0, 186, 79, kProgressItems};

const DialogTemplate kPropertiesDialog = {
    kModalFrame, "Vlastnosti", kFont, 9, 0, 0, 179, 75, kPropertiesItems};

// Without DS_MODALFRAME, and with WS_THICKFRAME and WS_MAXIMIZEBOX, this dialog can be resized;
// its 348-unit height holds the option groups below the grid.
const DialogTemplate kPanoramaDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
    "Davuvuvu 2V", kFont, 9, 0, 0, 273, 348, kPanoramaItems};

const DialogTemplate kFinishDialog = {
    kModalFrame, "Davuvuvu 2V", kFont, 9, 0, 0, 147, 83, kFinishItems};
