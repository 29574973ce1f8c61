// The dialog templates in English. Styles, positions and sizes are those of
// the Czech templates (resources/dialogs.cpp), control by control, so that
// the dialogs' code finds the same layout whichever module it runs with.
// Mnemonics of the Panorama dialog: Settings (s), Stitch (t), Close (c),
// no gaps (n), Balance images (b), Stitch first (f).
#include "platform/controls.h"
#include "platform/message_box.h"
#include "resources/en/tables.h"
#include "resources/resource_ids.h"

namespace {

// Repeated rather than shared; inside the unnamed namespace these names and the item arrays below
// stay private to this file, so they do not clash with the identical names in the Czech file.
constexpr DWORD kModalFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr const char* kFont = "MS Sans Serif";
constexpr DWORD kReadOnlyEdit = ES_READONLY | ES_AUTOHSCROLL;

using K = ControlKind;

// Same order and coordinates as the Czech progress items, so Cancel stays first in tab order and
// stays the default; only its caption changes.
const DialogItemTemplate kProgressItems[] = {
    {IDCANCEL, K::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "&Cancel", 67, 58, 50, 14},
    {IDC_PROGRESS_BAR, K::kProgressBar, WS_BORDER, nullptr, 15, 34, 154, 13},
    {IDC_PROGRESS_PERCENT, K::kStatic, SS_LEFT, " ", 85, 23, 18, 8},
    {IDC_PROGRESS_STATUS, K::kStatic, SS_LEFT, "", 13, 7, 158, 8},
};

// The label widths are the Czech ones, so each English label has to fit them: "Angle of view:"
// gets 50 units and ends at x 55, where the edits begin.
const DialogItemTemplate kPropertiesItems[] = {
    {IDCANCEL, K::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "&Close", 120, 55, 50, 14},
    {IDC_STATIC, K::kStatic, SS_LEFT, "Location:", 5, 5, 42, 8},
    {IDC_PROPERTY_LOCATION, K::kEdit, kReadOnlyEdit, nullptr, 55, 5, 112, 14},
    {IDC_STATIC, K::kStatic, SS_LEFT, "Angle of view:", 5, 20, 50, 8},
    {IDC_PROPERTY_ANGLE, K::kEdit, kReadOnlyEdit, nullptr, 55, 20, 112, 14},
    {IDC_STATIC, K::kStatic, SS_LEFT, "Size:", 5, 35, 45, 8},
    {IDC_PROPERTY_SIZE, K::kEdit, kReadOnlyEdit, nullptr, 55, 35, 112, 14},
};

// Mnemonics differ from the Czech ones so that none repeats within the dialog: Settings takes s,
// so the stitch button marks t with "S&titch". "Cell size" must fit the 34-unit label that ends
// just before the sunken line at x 67.
const DialogItemTemplate kPanoramaItems[] = {
    {IDC_STATIC, K::kStatic, SS_LEFT,
     "Please drag the images into the cells and arrange them in the right order.", 5, 5, 264, 8},
    {IDC_CELL_GRID, K::kListView, LVS_ICON | WS_BORDER | WS_TABSTOP, nullptr, 5, 15, 260, 230},
    {IDC_SETTINGS, K::kButton, BS_PUSHBUTTON, "&Settings", 5, 250, 50, 14},
    {IDOK, K::kButton, BS_DEFPUSHBUTTON, "S&titch", 160, 250, 50, 14},
    {IDCANCEL, K::kButton, BS_PUSHBUTTON, "&Close", 215, 250, 50, 14},
    {IDC_SEPARATOR, K::kStatic, SS_ETCHEDHORZ, nullptr, 5, 270, 260, 1},
    {IDC_CELL_OPTIONS, K::kButton, BS_GROUPBOX, "Cell options", 27, 276, 105, 65},
    {IDC_NO_GAPS, K::kButton, BS_AUTOCHECKBOX | WS_TABSTOP, "&no gaps", 32, 286, 92, 10},
    {IDC_CELL_SIZE_LABEL, K::kStatic, SS_LEFT, "Cell size", 32, 306, 34, 8},
    {IDC_CELL_SIZE_LINE, K::kStatic, SS_SUNKEN, nullptr, 67, 310, 60, 1},
    {IDC_SMALL_CELLS, K::kButton, BS_AUTORADIOBUTTON | WS_GROUP, "Small", 37, 316, 84, 10},
    {IDC_LARGE_CELLS, K::kButton, BS_AUTORADIOBUTTON, "Large", 37, 326, 89, 10},
    {IDC_STITCH_OPTIONS, K::kButton, BS_GROUPBOX, "Stitching options", 137, 276, 105, 65},
    {IDC_BALANCE, K::kButton, BS_AUTOCHECKBOX | WS_TABSTOP, "&Balance images", 142, 286, 95, 10},
    {IDC_STITCH_FIRST_LABEL, K::kStatic, SS_LEFT, "Stitch &first", 142, 306, 76, 8},
    {IDC_STITCH_FIRST_LINE, K::kStatic, SS_SUNKEN, nullptr, 219, 310, 18, 1},
    {IDC_ROWS_FIRST, K::kButton, BS_AUTORADIOBUTTON | WS_GROUP, "Horizontally", 147, 316, 90, 10},
    {IDC_COLUMNS_FIRST, K::kButton, BS_AUTORADIOBUTTON, "Vertically", 147, 326, 90, 10},
};

// The check box text has to fit the 117 units from x 30, which end at 147, the dialog's right
// edge.
const DialogItemTemplate kFinishItems[] = {
    {IDOK, K::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 48, 62, 50, 14},
    {IDC_FINISH_ICON, K::kStatic, SS_ICON, nullptr, 5, 5, 20, 20},
    {IDC_STATIC, K::kStatic, SS_LEFT, "Stitching complete.", 30, 12, 87, 8},
    {IDC_CLOSE_PANORAMA, K::kButton, BS_AUTOCHECKBOX | WS_TABSTOP,
     "Close the Davuvuvu 2V window.", 30, 37, 117, 10},
};

}  // namespace

// Shown as soon as it is created; the title comes from the string table.
const DialogTemplate kEnglishProgressDialog = {
    kModalFrame | WS_VISIBLE, "", kFont, 9, 0, 0, 186, 79, kProgressItems};

// The kEnglish prefix lets these four templates be declared beside the Czech ones; the module's
// dialog table maps the IDD_ identifiers to them.
const DialogTemplate kEnglishPropertiesDialog = {
    kModalFrame, "Properties", kFont, 9, 0, 0, 179, 75, kPropertiesItems};

// Style and size copy the Czech Panorama template, so this dialog also stays resizable at 273 by
// 348 units.
const DialogTemplate kEnglishPanoramaDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
    "Davuvuvu 2V", kFont, 9, 0, 0, 273, 348, kPanoramaItems};

const DialogTemplate kEnglishFinishDialog = {
    kModalFrame, "Davuvuvu 2V", kFont, 9, 0, 0, 147, 83, kFinishItems};
