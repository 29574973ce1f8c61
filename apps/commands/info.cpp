// rivoza info [--focal F] [--sensor-diagonal D] [--model CODE] IMAGE
// Reads IMAGE's headers through the reference host, with the limits and
// checks of a stitch's loading but without decoding a pixel, and prints
// what the host reports for it, with the angle of view the component
// computes from that:
//   size: W x H                 (upright, after the file's orientation)
//   focal length: F             (0.0000 when unknown)
//   sensor diagonal: D          (same unit; 0.0000 when unknown)
//   camera model: "TEXT"        (escaped: \" \\ and \xNN, see text.h)
//   angle of view: A            (degrees; 0.0000 when nothing tells it)
// The options replace the file's lens data as they do for `rivoza stitch`.
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/commands.h"
#include "apps/reference_host.h"
#include "apps/text.h"
#include "engine/projection.h"

namespace {

struct InfoOptions {
  std::string image;
  bool lensGiven = false;
  LensData lens;
  std::uint64_t memoryLimit = 0;
  bool help = false;
};

// Parses the arguments; returns kExitOk or the usage error's status.
int ParseInfoOptions(const Arguments& args, InfoOptions* options) {
  bool operandsOnly = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    std::string error;
    if (operandsOnly || !IsOption(arg)) {
      if (!options->image.empty()) return UsageError("info", "expects one image file");
      options->image = arg;
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (IsHelpOption(arg)) {
      options->help = true;
      return kExitOk;
    } else if (arg == "--focal" || arg == "--sensor-diagonal") {
      double number = 0;
      if (k + 1 >= args.size() || !ParseDouble(args[k + 1], &number) || number < 0) {
        return UsageError("info", arg + " needs a number of 0 or more");
      }
      ++k;
      (arg == "--focal" ? options->lens.focalLength : options->lens.sensorDiagonal) =
          static_cast<float>(number);
      options->lensGiven = true;
    } else if (arg == "--model") {
      if (k + 1 >= args.size()) return UsageError("info", "--model needs a code");
      options->lens.cameraModel = args[++k];
      options->lensGiven = true;
    } else if (arg == kLimitMemoryOption) {
      if (!TakeMemoryLimit(args, &k, &options->memoryLimit, &error)) {
        return UsageError("info", error);
      }
    } else {
      return UsageError("info", "unknown option " + arg);
    }
  }
  if (options->image.empty()) return UsageError("info", "expects one image file");
  return kExitOk;
}

}  // namespace

int RunInfo(const Arguments& args) {
  InfoOptions options;
  options.memoryLimit = AvailableMemory();
  const int usage = ParseInfoOptions(args, &options);
  if (usage != kExitOk) return usage;
  if (options.help) return ShowCommandHelp("info");

  ReferenceHost host;
  if (options.lensGiven) host.OverrideLensData(options.lens);
  host.SetMemoryLimit(options.memoryLimit);
  int width = 0;
  int height = 0;
  float focalLength = 0.0f;
  float sensorDiagonal = 0.0f;
  char model[kCameraModelSize] = {};
  if (host.DescribeImageFile(options.image.c_str(), &width, &height, &focalLength, &sensorDiagonal,
                             model) != 0) {
    PrintError("cannot read " + options.image + ": " + host.LastError());
    return kExitFailure;
  }
  const float angle = ComputeAngleOfView(width, height, focalLength, sensorDiagonal, model);
  std::printf("size: %d x %d\n", width, height);
  std::printf("focal length: %.4f\n", focalLength);
  std::printf("sensor diagonal: %.4f\n", sensorDiagonal);
  std::printf("camera model: \"%s\"\n", EscapeText(model).c_str());
  std::printf("angle of view: %.4f\n", angle);
  return kExitOk;
}
