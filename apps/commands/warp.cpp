// rivoza warp (--to-cylinder|--from-cylinder) --angle DEG IN -o OUT
// Maps IN onto the cylinder of the given horizontal angle of view (or back
// from it) and writes the result to OUT in the format of its extension.
// Prints "code WxH": the warp's return value and the size of the image
// written (0x0 when it made none or could not write it).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/commands.h"
#include "apps/image_io.h"
#include "engine/projection.h"

namespace {

enum class Direction { None, ToCylinder, FromCylinder };

struct WarpOptions {
  Direction direction = Direction::None;
  bool hasAngle = false;
  float angle = 0;
  std::string input;
  std::string output;
  std::uint64_t memoryLimit = 0;
  bool help = false;
};

bool ParseOptions(const Arguments& args, WarpOptions* options, std::string* error) {
  int inputs = 0;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (operandsOnly || !IsOption(arg)) {
      options->input = arg;
      ++inputs;
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (IsHelpOption(arg)) {
      options->help = true;
      return true;
    } else if (arg == "--to-cylinder" || arg == "--from-cylinder") {
      const Direction direction =
          arg == "--to-cylinder" ? Direction::ToCylinder : Direction::FromCylinder;
      if (options->direction != Direction::None && options->direction != direction) {
        *error = "give either --to-cylinder or --from-cylinder, not both";
        return false;
      }
      options->direction = direction;
    } else if (arg == "--angle") {
      double degrees = 0;
      if (i + 1 >= args.size()) {
        *error = "--angle needs a value in degrees";
        return false;
      }
      ++i;
      if (!ParseDouble(args[i], &degrees) || !std::isfinite(static_cast<float>(degrees))) {
        *error = "--angle takes a number of degrees, not '" + args[i] + "'";
        return false;
      }
      options->angle = static_cast<float>(degrees);
      options->hasAngle = true;
    } else if (arg == "-o") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = "-o needs an output file";
        return false;
      }
      options->output = args[++i];
    } else if (arg == kLimitMemoryOption) {
      if (!TakeMemoryLimit(args, &i, &options->memoryLimit, error)) return false;
    } else {
      *error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (options->direction == Direction::None) {
    *error = "needs a direction: --to-cylinder or --from-cylinder";
    return false;
  }
  if (!options->hasAngle) {
    *error = "needs the angle of view: --angle DEG";
    return false;
  }
  if (inputs != 1) {
    *error = "expects one input image";
    return false;
  }
  if (options->output.empty()) {
    *error = "needs an output file: -o OUT";
    return false;
  }
  if (!IsWritableImagePath(options->output)) {
    *error =
        "cannot write '" + options->output + "': use an output name ending in .png, .jpg, .jpeg, .tif, .tiff or .bmp";
    return false;
  }
  return true;
}

}  // namespace

int RunWarp(const Arguments& args) {
  WarpOptions options;
  options.memoryLimit = AvailableMemory();
  std::string error;
  if (!ParseOptions(args, &options, &error)) return UsageError("warp", error);
  if (options.help) return ShowCommandHelp("warp");
  if (!CheckOutputOrReport(options.output, {options.input})) return kExitFailure;

  ScopedImage source;
  if (!LoadOrReport(options.input, options.memoryLimit, source.get())) return kExitFailure;

  ScopedImage warped;
  const int code = options.direction == Direction::ToCylinder
                       ? WarpToCylinder(warped.get(), source.get(), options.angle, nullptr, 10)
                       : WarpFromCylinder(warped.get(), source.get(), options.angle, nullptr, 10);
  const RgbImage& out = *warped;
  const bool made = code != kWarpFailed && out.pixels != nullptr;
  if (!made) {
    std::printf("%d 0x0\n", code);
    std::fflush(stdout);
    PrintError("the image could not be warped (result " + std::to_string(code) +
               "): it needs an angle greater than 0, at least 2 x 2 pixels and memory for the "
               "result");
    return kExitFailure;
  }
  // As for the stitch, the size printed is that of the image written.
  const bool written = SaveOrReport(options.output, out);
  std::printf("%d %dx%d\n", code, written ? out.width : 0, written ? out.height : 0);
  return written ? kExitOk : kExitFailure;
}
