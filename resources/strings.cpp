// The string table. Texts are UTF-8 and shown to the user as they are.
#include "resources/resource_ids.h"
#include "resources/tables.h"

// Each entry pairs an identifier from resource_ids.h with its text. The message texts use "\n\n"
// to leave an empty line before the question or before the file name that replaces %1, and the
// menu prompts reuse the command IDs 32771 to 32775.
const StringResource kRivozaStrings[] = {
    {IDS_CAPTION, "Davuvuvu 2V"},
    {IDS_SETTINGS_FOLDED, "&Nastavení >>"},
    {IDS_SETTINGS_UNFOLDED, "<< &Nastavení"},
    {IDS_SIZE_FORMAT, "%d x %d pixelů"},
    {IDS_ANGLE_FORMAT, "%.1f stupňů"},
    {IDS_IMAGE_FILTER,
     "Soubory obrázků (*.jpg;*.tif;*.bmp;)|*.jpg; *.tif; *.bmp|Všechny soubory (*.*)|*.*||"},
    {IDS_CANNOT_STITCH, "Snímk nemohou být spojeny správně. Zkuste prosím zvolit jiné snímky."},
    {IDS_TOO_FEW_IMAGES, "Vložte prosím aspoň 2 snímky ke spojení."},
    {IDS_BAD_ARRANGEMENT,
     "Některé snímky nejsou uspořádány správně. Zařaďte snímky správně a nenechte volné buňky "
     "mezi snímky."},
    {IDS_DIFFERENT_SIZES,
     "Některé ze zvolených snímků mají různé rozměry. Výsledek nemusí být v pořádku.\n\nChcete "
     "pokračovat?"},
    {IDS_TOO_MANY_IMAGES,
     "Není možné spojit více než 16 snímků. Některé snímky byly automaticky vyjmuty."},
    {IDS_CANNOT_INSERT, "Zvolený soubor nemůže být vložen.\n\n'%1'"},
    {IDS_ONLY_EMPTY_CELLS, "Snímky smí být přesunuty pouze do prázdných buněk."},
    {IDS_UNEXPECTED_ERROR, "Nastala neočekávaná chyba."},
    {IDS_RESULT_TOO_LARGE,
     "Výsledný snímek je příliš velký a nelze jej předat (nejvýše 10922 x 32767 pixelů)."},
    {IDS_STITCHING, "Spojuji snímky."},
    {IDS_CLOSING, "Zavírám."},
    {IDS_PROGRESS_TITLE, "Davuvuvu 2V"},
    {ID_CELL_PROPERTIES, "Zobrazit vlastnosti snímků."},
    {ID_CELL_REMOVE, "Vyřadit snímek."},
    {ID_CELL_ALIGN, "Zarovnat snímky na levý horní roh."},
    {ID_CELL_BROWSE, "Procházet."},
    {ID_CELL_SELECT_ALL, "Vybrat všechny buňky."},
};

// Taken with std::size where the array's bound is visible, since tables.h declares kRivozaStrings
// with none; RivozaResources() passes this count beside the array.
const std::size_t kRivozaStringCount = std::size(kRivozaStrings);
