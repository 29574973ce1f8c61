// rivoza: the reference host's command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "apps/commands.h"
#include "apps/script_help.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const Arguments&);
  const char* synopsis;
  const char* summary;
};

const Command kCommands[] = {
    {"stitch", RunStitch, "stitch [options] IMAGE... [-o OUT]",
     "stitch the images into one panorama and write it to OUT (.png, .jpg,\n"
     "      .tif, .bmp). The images fill the 4 x 4 cells row-major from the first;\n"
     "      prints \"result N WxH\" last (N: 0 done, 1 or 2 too few images, 3 not a\n"
     "      rectangle at the top-left cell, 5 a join failed, 6 cancelled or\n"
     "      declined). Ctrl-C cancels a running stitch.\n"
     "      --layout CxR           the images go row-major into the top-left C x R\n"
     "                             cells\n"
     "      --rows-first           join every row first, then the row strips\n"
     "      --columns-first        join every column first (the default)\n"
     "      --no-balance           do not even out brightness between images\n"
     "      --focal F --sensor-diagonal D --model CODE\n"
     "                             lens data for every image instead of the files'\n"
     "                             EXIF data (any of them replaces all three)\n"
     "      --yes                  go on when the images differ in size (default:\n"
     "                             stop)\n"
     "      -q                     no live progress line, only its final state\n"
     "      --lang en|cs           the dialog's texts in English or in Czech (default:\n"
     "                             English when the environment's language is)"},
    {"register", RunRegister, "register A B",
     "find where image B overlaps image A on the right; prints \"x y code\""},
    {"pair", RunPair,
     "pair A B -o OUT [--no-balance] [--extent 1|2|3] [--adjust 0|1|2] [--balance-mode 0..4]",
     "join B to the right of A, brightness balanced, and write OUT (.png, .jpg,\n"
     "      .tif, .bmp); prints \"code ax ay\""},
    {"warp", RunWarp, "warp (--to-cylinder|--from-cylinder) --angle DEG IN -o OUT",
     "map IN onto the cylinder of a horizontal angle of view of DEG degrees, or\n"
     "      back from it, and write OUT (.png, .jpg, .tif, .bmp); prints\n"
     "      \"code WxH\""},
    {"angle", RunAngle, "angle W H [--focal F] [--sensor-diagonal D] [--model CODE]",
     "print the horizontal angle of view in degrees of a W x H image, from its\n"
     "      lens data (focal length and sensor diagonal in one unit) or its camera\n"
     "      model code"},
    {"info", RunInfo, "info [--focal F] [--sensor-diagonal D] [--model CODE] IMAGE",
     "print the size of IMAGE (upright), the lens data the host reports for it\n"
     "      (from its EXIF data unless given) and the angle of view computed from them"},
    {"script", RunScript, kScriptSynopsis, kScriptHelp},
};

enum class UsageForm { Full, Brief };

// The full usage, or in brief the command names and an example.
void PrintUsage(std::FILE* out, UsageForm form = UsageForm::Full) {
  std::fprintf(out, "Usage: rivoza COMMAND [ARGUMENTS]\n\n");
  if (form == UsageForm::Brief) {
    std::fprintf(out, "Commands:");
    for (const Command& command : kCommands) std::fprintf(out, " %s", command.name);
    std::fprintf(out,
                 "\n\nFor example, to stitch the sample photographs of the source tree (a 2 x 2\n"
                 "grid) into panorama.jpg:\n\n"
                 "  rivoza stitch --layout 2x2 samples/coffee-*.jpg -o panorama.jpg\n\n"
                 "'rivoza --help' describes every command.\n");
    return;
  }
  std::fprintf(out, "Commands:\n");
  for (const Command& command : kCommands) {
    std::fprintf(out, "  rivoza %s\n      %s\n", command.synopsis, command.summary);
  }
  std::fprintf(out,
               "\nImages are read as JPEG, PNG, TIFF or BMP. Errors go to stderr with a non-zero\n"
               "exit status (2 for a usage error).\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr, UsageForm::Brief);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (name == command.name) {
      Arguments args(argv + 2, argv + argc);
      return command.run(args);
    }
  }
  std::fprintf(stderr, "rivoza: unknown command '%s'\nTry 'rivoza --help'.\n", name.c_str());
  return kExitUsage;
}
