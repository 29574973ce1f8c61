/*
 * Keeps a single table of commands that both dispatch and help read from: FindCommand maps a name
 * to its function, PrintUsage lists either the names or every synopsis and summary, and
 * ShowCommandHelp prints one command. Three shared text blocks, on option conventions, the memory
 * limit for images and the handling of files, follow the full usage. A single command's help shows
 * the first always and the other two only when it reads images. Commands are listed in table
 * order.
 */
#include "apps/help.h"

#include "apps/commands.h"
#include "apps/script_help.h"

namespace {

// One entry per command; the summary prints on a new line indented under the synopsis, so each of
// its continuation lines carries its own six-space indent.
struct CommandHelp {
  const char* name;
  CommandFunction run;
  const char* synopsis;
  const char* summary;
  // When set, the command's help also shows the memory limit and file rules.
  bool readsImages;  // takes --limit-memory
};

// Lookups stop at the first matching name, so each name appears once; script takes its synopsis
// and help text from script_help.
const CommandHelp kCommands[] = {
    {"stitch", RunStitch, "stitch [options] IMAGE... [-o OUT]",
     "stitch the images into one panorama and write it to OUT (.png, .jpg,\n"
     "      .tif, .bmp). The images fill the 4 x 4 cells row-major from the first;\n"
     "      prints \"result N WxH\" last (N: 0 done, 1 or 2 too few images, 3 not a\n"
     "      rectangle at the top-left cell, 5 a join failed, 6 cancelled or\n"
     "      declined; WxH: the panorama's size, 0x0 when none was made or it\n"
     "      could not be written). The exit status is 0 only when N is 0 and the\n"
     "      panorama was written. Ctrl-C cancels the loading, the stitch or the\n"
     "      write (SIGTERM and SIGHUP cancel the write too): \"result 6 0x0\", and\n"
     "      no file, not even a partial one, is left. A join whose images hardly\n"
     "      match (best correlation below 0.60), and lens data that squeeze the\n"
     "      images to less than half their width on the cylinder, are warned\n"
     "      about on stderr.\n"
     "      --layout CxR           the images go row-major into the top-left C x R\n"
     "                             cells\n"
     "      --rows-first           join every row first, then the row strips\n"
     "      --columns-first        join every column first (the default)\n"
     "      --no-balance           do not even out brightness between images\n"
     "      --cylindrical          for photographs taken by turning the camera:\n"
     "                             when the images share one angle of view, each\n"
     "                             is mapped onto the cylinder once and the\n"
     "                             panorama stays there (not mapped back flat).\n"
     "                             The host declares it to the component before\n"
     "                             opening the dialog, whose options stay the same\n"
     "      --focal F --sensor-diagonal D --model CODE\n"
     "                             lens data for every image instead of the files'\n"
     "                             EXIF data (any of them replaces all three)\n"
     "      --yes                  go on when the images differ in size (default:\n"
     "                             stop)\n"
     "      -q                     no live progress line, only its final state\n"
     "      --report               before the result, one JSON line per join:\n"
     "                             {\"join\":n,\"kind\":\"row\"|\"column\"|\"row strips\"|\n"
     "                             \"column strips\",\"cells\":[first,next],\n"
     "                             \"position\":[x,y],\"correlation\":c,\"code\":n}\n"
     "      --lang en|cs           the dialog's texts in English or in Czech (default:\n"
     "                             English when the environment's language is)",
     true},
    {"register", RunRegister, "register A B",
     "find where image B overlaps image A on the right; prints \"x y code\"", true},
    {"pair", RunPair,
     "pair A B -o OUT [--no-balance] [--extent 1|2|3] [--adjust 0|1|2] [--balance-mode 0..4]",
     "join B to the right of A, brightness balanced, and write OUT (.png, .jpg,\n"
     "      .tif, .bmp); prints \"code ax ay\"",
     true},
    {"warp", RunWarp, "warp (--to-cylinder|--from-cylinder) --angle DEG IN -o OUT",
     "map IN onto the cylinder of a horizontal angle of view of DEG degrees, or\n"
     "      back from it, and write OUT (.png, .jpg, .tif, .bmp); prints\n"
     "      \"code WxH\" (WxH: the size of the image written, 0x0 when none was)",
     true},
    {"angle", RunAngle, "angle W H [--focal F] [--sensor-diagonal D] [--model CODE]",
     "print the horizontal angle of view in degrees of a W x H image, from its\n"
     "      lens data (focal length and sensor diagonal in one unit) or its camera\n"
     "      model code",
     false},
    {"info", RunInfo, "info [--focal F] [--sensor-diagonal D] [--model CODE] IMAGE",
     "print the size of IMAGE (upright), the lens data the host reports for it\n"
     "      (from its EXIF data unless given) and the angle of view computed from\n"
     "      them; only the file's headers are read",
     true},
    {"script", RunScript, kScriptSynopsis, kScriptHelp, false},
    {"open", RunOpen, "open [--lang en|cs] [--headless] [-o OUT] [IMAGE...]",
     "the desktop session: the host's main window \"Rivoza\" and the Davuvuvu 2V\n"
     "      dialog with the images, on the screen (DISPLAY or WAYLAND_DISPLAY).\n"
     "      A panorama made there is shown in the main window and written to OUT;\n"
     "      Ctrl+S saves it elsewhere, Ctrl+O opens the dialog again, closing the\n"
     "      main window ends the session. Without a display, or with --headless,\n"
     "      it runs headless and ends at once. 'rivoza' alone on a display is\n"
     "      'rivoza open'",
     true},
};

// Each of the three shared blocks ends in a newline, and the printers add the blank lines between
// them.
const char* const kConventions =
    "Every command takes -h or --help (its help) and -- (the end of the options:\n"
    "what follows are operands, even when they start with '-').\n";

const char* const kImageOptions =
    "Commands that read images take --limit-memory SIZE: an image whose pixels\n"
    "need more than SIZE bytes of memory is refused from its header. SIZE is a\n"
    "number of bytes with an optional unit: K, M, G, T (powers of 1024) or KB,\n"
    "MB, GB, TB (powers of 1000). The default is the memory available when the\n"
    "command starts (MemAvailable in /proc/meminfo).\n";

const char* const kFiles =
    "Images are read as JPEG, PNG, TIFF or BMP from regular files: a folder, a\n"
    "device, a pipe or an empty file is refused. /dev/stdin can be read when it\n"
    "is redirected from a file (< photo.jpg), but not from a pipe: save piped\n"
    "data to a file first. Output files are written under a temporary name and\n"
    "renamed into place; through a symbolic link, the file it leads to is\n"
    "replaced. An output that is not a regular file, is read-only or is one of\n"
    "the inputs, or whose folder cannot be written, is refused before any work.\n"
    "Text from files and arguments is printed with unprintable bytes as \\xNN.\n"
    "Errors go to stderr with a non-zero exit status (2 for a usage error).\n";

}  // namespace

// An exact, case-sensitive linear scan; an unknown name gives null.
CommandFunction FindCommand(const std::string& name) {
  for (const CommandHelp& help : kCommands) {
    if (name == help.name) return help.run;
  }
  return nullptr;
}

// Both forms start with the same usage line.
void PrintUsage(std::FILE* out, UsageForm form) {
  std::fprintf(out, "Usage: rivoza COMMAND [ARGUMENTS]\n\n");
  // The brief form puts every name on one line and then shows one worked example.
  if (form == UsageForm::Brief) {
    std::fprintf(out, "Commands:");
    for (const CommandHelp& help : kCommands) std::fprintf(out, " %s", help.name);
    std::fprintf(out,
                 "\n\nFor example, to stitch the sample photographs of the source tree (a 2 x 2\n"
                 "grid) into panorama.jpg:\n\n"
                 "  rivoza stitch --layout 2x2 samples/coffee-*.jpg -o panorama.jpg\n\n"
                 "'rivoza --help' describes every command.\n");
    return;
  }
  std::fprintf(out, "Commands:\n");
  for (const CommandHelp& help : kCommands) {
    // Synopsis on one line, summary indented on the next, one entry after another in table order.
    std::fprintf(out, "  rivoza %s\n      %s\n", help.synopsis, help.summary);
  }
  // Each block already ends in a newline, so the extra newline before the next leaves a blank line
  // between them.
  std::fprintf(out, "\n%s\n%s\n%s", kConventions, kImageOptions, kFiles);
}

// Only a name in the table prints anything; the exit status is kExitOk either way.
int ShowCommandHelp(const std::string& command) {
  for (const CommandHelp& help : kCommands) {
    if (command != help.name) continue;
    std::fprintf(stdout, "Usage: rivoza %s\n      %s\n\n%s\n", help.synopsis, help.summary,
                 kConventions);
    // Commands that read no images stop after the conventions.
    if (help.readsImages) std::fprintf(stdout, "%s\n%s", kImageOptions, kFiles);
    break;
  }
  return kExitOk;
}
