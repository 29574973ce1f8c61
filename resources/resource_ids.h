// Identifiers of Rivoza's resources: strings, dialog templates and their
// controls, the cell menu and its commands. The texts and templates are in
// the resource module's tables (rivoza_resources.h); a separate resource
// module must use the same identifiers.
#pragma once

#include "platform/types.h"

// Strings.
constexpr UINT IDS_CAPTION = 1;  // caption of every message box
constexpr UINT IDS_SETTINGS_FOLDED = 10;
constexpr UINT IDS_SETTINGS_UNFOLDED = 11;
constexpr UINT IDS_SIZE_FORMAT = 20;
constexpr UINT IDS_ANGLE_FORMAT = 21;
constexpr UINT IDS_IMAGE_FILTER = 30;
constexpr UINT IDS_CANNOT_STITCH = 100;
constexpr UINT IDS_TOO_FEW_IMAGES = 102;
constexpr UINT IDS_BAD_ARRANGEMENT = 103;
constexpr UINT IDS_DIFFERENT_SIZES = 104;
constexpr UINT IDS_TOO_MANY_IMAGES = 105;
constexpr UINT IDS_CANNOT_INSERT = 106;
constexpr UINT IDS_ONLY_EMPTY_CELLS = 108;
constexpr UINT IDS_UNEXPECTED_ERROR = 150;
constexpr UINT IDS_RESULT_TOO_LARGE = 151;
constexpr UINT IDS_STITCHING = 200;
constexpr UINT IDS_CLOSING = 201;
constexpr UINT IDS_PROGRESS_TITLE = 1007;

// Cell menu commands; each has a prompt string with the same ID.
constexpr UINT ID_CELL_PROPERTIES = 32771;
constexpr UINT ID_CELL_REMOVE = 32772;
constexpr UINT ID_CELL_ALIGN = 32773;
constexpr UINT ID_CELL_BROWSE = 32774;
constexpr UINT ID_CELL_SELECT_ALL = 32775;

// Dialog templates, menu, icon.
constexpr UINT IDD_PROGRESS = 1006;
constexpr UINT IDR_CELL_MENU = 2000;
constexpr UINT IDD_PROPERTIES = 2001;
constexpr UINT IDD_PANORAMA = 2002;
constexpr UINT IDI_PANORAMA = 2003;
constexpr UINT IDD_FINISH = 2004;

// Controls of the progress dialog (1006); its Cancel button is IDCANCEL.
constexpr int IDC_PROGRESS_BAR = 1003;
constexpr int IDC_PROGRESS_PERCENT = 1004;
constexpr int IDC_PROGRESS_STATUS = 1005;

// Controls of the properties dialog (2001); its close button is IDCANCEL.
constexpr int IDC_PROPERTY_LOCATION = 3001;
constexpr int IDC_PROPERTY_ANGLE = 3002;
constexpr int IDC_PROPERTY_SIZE = 3003;

// Controls of the Panorama dialog (2002); the stitch and close buttons are
// IDOK and IDCANCEL.
constexpr int IDC_CELL_GRID = 4001;
constexpr int IDC_SETTINGS = 4002;
constexpr int IDC_SEPARATOR = 4003;
constexpr int IDC_STITCH_OPTIONS = 4004;
constexpr int IDC_BALANCE = 4005;
constexpr int IDC_STITCH_FIRST_LABEL = 4006;
constexpr int IDC_STITCH_FIRST_LINE = 4007;
constexpr int IDC_ROWS_FIRST = 4008;
constexpr int IDC_COLUMNS_FIRST = 4009;
constexpr int IDC_CELL_OPTIONS = 4010;
constexpr int IDC_NO_GAPS = 4011;
constexpr int IDC_CELL_SIZE_LABEL = 4012;
constexpr int IDC_CELL_SIZE_LINE = 4013;
constexpr int IDC_SMALL_CELLS = 4014;
constexpr int IDC_LARGE_CELLS = 4015;

// Controls of the completion dialog (2004); its OK button is IDOK.
constexpr int IDC_CLOSE_PANORAMA = 4024;
constexpr int IDC_FINISH_ICON = 4025;
