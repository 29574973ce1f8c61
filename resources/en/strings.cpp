// The English string table. Printf conversions, "%1" and the pattern parts
// of the file filter are the ones the component fills in or hands on, so
// they stay exactly as in the Czech table.
#include "resources/en/tables.h"
#include "resources/resource_ids.h"

// Entries stay in ascending ID order, as in the Czech table, with the five menu prompts last under
// their command IDs. IDS_SIZE_FORMAT takes two ints, so 640 and 480 give "640 x 480 pixels";
// IDS_ANGLE_FORMAT takes one floating value shown with one decimal; the filter is
// description|pattern pairs closed by "||".
const StringResource kEnglishStrings[] = {
    {IDS_CAPTION, "Davuvuvu 2V"},
    {IDS_SETTINGS_FOLDED, "&Settings >>"},
    {IDS_SETTINGS_UNFOLDED, "<< &Settings"},
    {IDS_SIZE_FORMAT, "%d x %d pixels"},
    {IDS_ANGLE_FORMAT, "%.1f degrees"},
    {IDS_IMAGE_FILTER,
     "Image files (*.jpg;*.tif;*.bmp;)|*.jpg; *.tif; *.bmp|All files (*.*)|*.*||"},
    {IDS_CANNOT_STITCH,
     "The images cannot be stitched correctly. Please try selecting other images."},
    {IDS_TOO_FEW_IMAGES, "Please insert at least 2 images to stitch."},
    {IDS_BAD_ARRANGEMENT,
     "Some images are not arranged correctly. Place the images correctly and leave no empty "
     "cells between them."},
    {IDS_DIFFERENT_SIZES,
     "Some of the selected images have different dimensions. The result may not be "
     "correct.\n\nDo you want to continue?"},
    {IDS_TOO_MANY_IMAGES,
     "No more than 16 images can be stitched. Some images have been removed automatically."},
    {IDS_CANNOT_INSERT, "The selected file cannot be inserted.\n\n'%1'"},
    {IDS_ONLY_EMPTY_CELLS, "Images can only be moved to empty cells."},
    {IDS_UNEXPECTED_ERROR, "An unexpected error has occurred."},
    {IDS_RESULT_TOO_LARGE,
     "The resulting image is too large and cannot be handed over (at most 10922 x 32767 "
     "pixels)."},
    {IDS_STITCHING, "Stitching images."},
    {IDS_CLOSING, "Closing."},
    {IDS_PROGRESS_TITLE, "Davuvuvu 2V"},
    {ID_CELL_PROPERTIES, "Show the properties of the images."},
    {ID_CELL_REMOVE, "Remove the image."},
    {ID_CELL_ALIGN, "Align the images to the top left corner."},
    {ID_CELL_BROWSE, "Browse."},
    {ID_CELL_SELECT_ALL, "Select all cells."},
};

// Computed here, where the array's bound is visible; tables.h declares kEnglishStrings without a
// bound, so other files take the count from this constant, which is 23 for the entries above.
const std::size_t kEnglishStringCount = std::size(kEnglishStrings);
