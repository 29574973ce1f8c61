// rivoza stitch [options] IMAGE... [-o OUT]: the whole system. The images go
// into the cells as the host's file list fills the dialog, the options are
// set, the stitch button is pressed, and the panorama the component hands
// back is written to OUT. The last line on stdout is "result N WxH", where
// WxH is the size of the panorama the user got (0x0 when none was made or it
// could not be written), and the exit status is 0 exactly when it reads
// "result 0" with a size. Before it, --report prints one JSON line for each
// join; a weak join and lens data that collapse the cylinder are warned
// about on stderr.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/cell_table.h"
#include "apps/commands.h"
#include "apps/command_line_stitch.h"
#include "apps/image_io.h"
#include "apps/interrupts.h"
#include "apps/reference_host.h"
#include "apps/stitch_diagnostics.h"
#include "engine/stitch_grid.h"

namespace {

struct StitchOptions {
  std::vector<std::string> images;
  std::string output;
  CellLayout layout;
  bool layoutGiven = false;
  bool rowsFirst = false;
  bool balance = true;
  bool cylindrical = false;
  bool answerYes = false;
  bool quiet = false;
  bool report = false;
  bool lensGiven = false;
  LensData lens;
  Language language = LanguageFromEnvironment();
  std::uint64_t memoryLimit = 0;
  bool help = false;
};

// Parses the arguments; returns kExitOk or the usage error's status.
int ParseStitchOptions(const Arguments& args, StitchOptions* options) {
  bool operandsOnly = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    auto value = [&](std::string* out) {
      if (k + 1 >= args.size()) return false;
      *out = args[++k];
      return true;
    };
    std::string text;
    double number = 0;
    if (operandsOnly || !IsOption(arg)) {
      options->images.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (IsHelpOption(arg)) {
      options->help = true;
      return kExitOk;
    } else if (arg == "-o" || arg == "--output") {
      if (!value(&options->output) || options->output.empty()) {
        return UsageError("stitch", "-o needs a file name");
      }
    } else if (arg == "--layout") {
      if (!value(&text) || !ParseLayout(text, &options->layout)) {
        return UsageError("stitch", "--layout needs CxR with C and R from 1 to 4");
      }
      options->layoutGiven = true;
    } else if (arg == "--lang") {
      if (!value(&text) || !ParseLanguage(text, &options->language)) {
        return UsageError("stitch", "--lang needs en or cs");
      }
    } else if (arg == "--rows-first") {
      options->rowsFirst = true;
    } else if (arg == "--columns-first") {
      options->rowsFirst = false;
    } else if (arg == "--no-balance") {
      options->balance = false;
    } else if (arg == "--cylindrical") {
      options->cylindrical = true;
    } else if (arg == "--yes") {
      options->answerYes = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "--report") {
      options->report = true;
    } else if (arg == "--focal" || arg == "--sensor-diagonal") {
      if (!value(&text) || !ParseDouble(text, &number) || number < 0) {
        return UsageError("stitch", arg + " needs a number of 0 or more");
      }
      (arg == "--focal" ? options->lens.focalLength : options->lens.sensorDiagonal) =
          static_cast<float>(number);
      options->lensGiven = true;
    } else if (arg == "--model") {
      if (!value(&options->lens.cameraModel)) return UsageError("stitch", "--model needs a code");
      options->lensGiven = true;
    } else if (arg == kLimitMemoryOption) {
      std::string error;
      if (!TakeMemoryLimit(args, &k, &options->memoryLimit, &error)) {
        return UsageError("stitch", error);
      }
    } else {
      return UsageError("stitch", "unknown option " + arg);
    }
  }
  if (options->images.empty()) return UsageError("stitch", "expects at least one image file");
  if (!options->output.empty() && !IsWritableImagePath(options->output)) {
    return UsageError("stitch", "the output must end in .png, .jpg, .jpeg, .tif, .tiff or .bmp");
  }
  return kExitOk;
}

}  // namespace

int RunStitch(const Arguments& args) {
  StitchOptions options;
  options.memoryLimit = AvailableMemory();
  const int usage = ParseStitchOptions(args, &options);
  if (usage != kExitOk) return usage;
  if (options.help) return ShowCommandHelp("stitch");
  // Whether the panorama can be written is known before the images are
  // loaded: a wrong output fails at once, not after the whole stitch.
  if (!options.output.empty() && !CheckOutputOrReport(options.output, options.images)) {
    return kExitFailure;
  }

  // The layout's cells must hold every image; the dialog itself would only
  // say so after loading them.
  const int capacity = options.layout.columns * options.layout.rows;
  if (static_cast<int>(options.images.size()) > capacity) {
    PrintError(std::to_string(options.images.size()) + " images do not fit " +
               std::to_string(options.layout.columns) + " x " +
               std::to_string(options.layout.rows) + " cells");
    return kExitFailure;
  }

  // Ctrl-C stops the loading and the write as the progress dialog's Cancel
  // stops the stitch.
  const InterruptGuard interrupts;
  CommandLineStitch run(options.quiet, options.answerYes);
  ReferenceHost& host = run.Host();
  host.SetLoadCancellation([] {
    PauseForTestAt("load");
    return InterruptRequested();
  });
  if (options.lensGiven) host.OverrideLensData(options.lens);
  host.SetMemoryLimit(options.memoryLimit);

  StitchRequest request;
  request.images = options.images;
  request.useLayout = options.layoutGiven;
  request.columns = options.layout.columns;
  request.rows = options.layout.rows;
  request.rowsFirst = options.rowsFirst;
  request.balance = options.balance;
  request.cylindrical = options.cylindrical;
  request.language = options.language;
  std::string error;
  int result = run.Stitch(request, &error);
  if (result < 0) {
    PrintError(error);
    return kExitFailure;
  }
  for (const std::string& warning : CylinderWarnings(host.Loaded())) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  int joinNumber = 0;
  for (const RivozaJoinInfo& join : run.Joins()) {
    ++joinNumber;
    if (IsWeakJoin(join)) std::fprintf(stderr, "%s\n", WeakJoinWarning(join).c_str());
    if (options.report) std::printf("%s\n", JoinReportLine(joinNumber, join).c_str());
  }
  // The line tells what the user got: the panorama's size once it is
  // written (or made, without -o), 0x0 otherwise; so it reads
  // "result 0 WxH" with a size exactly when the command succeeds.
  int status = kExitOk;
  int width = 0;
  int height = 0;
  if (std::unique_ptr<ReferenceHostImage> panorama = host.TakeResult()) {
    const RgbImage view = panorama->View();
    bool saved = true;
    if (!options.output.empty()) {
      // SIGTERM and SIGHUP too: whatever stops the write, the temporary
      // file goes.
      const InterruptGuard writing(InterruptGuard::kAlsoTermination);
      saved = SaveImageFile(options.output, view, &error, WriteCancellation());
    }
    if (!saved && InterruptRequested()) {
      // A cancelled write ends like a cancelled stitch.
      PrintError("cancelled: " + options.output + " was not written");
      result = kRivozaNothingToReport;
    } else if (!saved) {
      PrintError("the panorama of " + std::to_string(view.width) + " x " +
                 std::to_string(view.height) + " pixels was made, but cannot write " +
                 options.output + ": " + error);
    } else {
      width = view.width;
      height = view.height;
    }
  }
  std::printf("result %d %dx%d\n", result, width, height);
  if (result != 0 || width == 0) status = kExitFailure;
  return status;
}
