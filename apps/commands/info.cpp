// rivoza info [--focal F] [--sensor-diagonal D] [--model CODE] IMAGE
// Loads IMAGE through the reference host as a stitch would and prints what
// the host reports for it, with the angle of view the component computes
// from that:
//   size: W x H                 (upright, after the file's orientation)
//   focal length: F             (0.0000 when unknown)
//   sensor diagonal: D          (same unit; 0.0000 when unknown)
//   camera model: "TEXT"
//   angle of view: A            (degrees; 0.0000 when nothing tells it)
// The options replace the file's lens data as they do for `rivoza stitch`.
#include <cstdio>
#include <string>

#include "apps/commands.h"
#include "apps/reference_host.h"
#include "engine/projection.h"

namespace {

struct InfoOptions {
  std::string image;
  bool lensGiven = false;
  LensData lens;
};

// Parses the arguments; returns kExitOk or the usage error's status.
int ParseInfoOptions(const Arguments& args, InfoOptions* options) {
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "--focal" || arg == "--sensor-diagonal") {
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
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("info", "unknown option " + arg);
    } else if (!options->image.empty()) {
      return UsageError("info", "expects one image file");
    } else {
      options->image = arg;
    }
  }
  if (options->image.empty()) return UsageError("info", "expects one image file");
  return kExitOk;
}

}  // namespace

int RunInfo(const Arguments& args) {
  InfoOptions options;
  const int usage = ParseInfoOptions(args, &options);
  if (usage != kExitOk) return usage;

  ReferenceHost host;
  if (options.lensGiven) host.OverrideLensData(options.lens);
  HostImage* image = nullptr;
  float focalLength = 0.0f;
  float sensorDiagonal = 0.0f;
  char model[kCameraModelSize] = {};
  if (host.LoadImageFile(options.image.c_str(), &image, &focalLength, &sensorDiagonal, model) != 0) {
    PrintError("cannot read " + options.image + ": " + host.LastError());
    return kExitFailure;
  }
  const int width = image->m_width;
  const int height = image->m_height;
  host.ReleaseImage(image);
  const float angle = ComputeAngleOfView(width, height, focalLength, sensorDiagonal, model);
  std::printf("size: %d x %d\n", width, height);
  std::printf("focal length: %.4f\n", focalLength);
  std::printf("sensor diagonal: %.4f\n", sensorDiagonal);
  std::printf("camera model: \"%s\"\n", model);
  std::printf("angle of view: %.4f\n", angle);
  return kExitOk;
}
