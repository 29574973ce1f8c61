// rivoza angle W H [--focal F] [--sensor-diagonal D] [--model CODE]
// Prints the horizontal angle of view in degrees ("%.4f") that a W x H image
// gets from the given lens data, or from the camera model code when the lens
// data is missing; 0.0000 when neither tells it.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/commands.h"
#include "engine/projection.h"

namespace {

struct AngleOptions {
  int width = 0;
  int height = 0;
  float focal = 0;
  float diagonal = 0;
  std::string model;
  bool help = false;
};

// Parses an option's value: a number of at least 0.
bool ParseLength(const Arguments& args, std::size_t* i, float* value, std::string* error) {
  const std::string& name = args[*i];
  if (*i + 1 >= args.size()) {
    *error = name + " needs a value";
    return false;
  }
  ++*i;
  double v = 0;
  if (!ParseDouble(args[*i], &v) || v < 0) {
    *error = name + " takes a number of at least 0, not '" + args[*i] + "'";
    return false;
  }
  *value = static_cast<float>(v);
  return true;
}

bool ParseOptions(const Arguments& args, AngleOptions* options, std::string* error) {
  std::vector<std::string> sizes;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (operandsOnly || !IsOption(arg)) {
      sizes.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (IsHelpOption(arg)) {
      options->help = true;
      return true;
    } else if (arg == "--focal") {
      if (!ParseLength(args, &i, &options->focal, error)) return false;
    } else if (arg == "--sensor-diagonal") {
      if (!ParseLength(args, &i, &options->diagonal, error)) return false;
    } else if (arg == "--model") {
      if (i + 1 >= args.size()) {
        *error = "--model needs a camera model code";
        return false;
      }
      options->model = args[++i];
    } else {
      *error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (sizes.size() != 2 || !ParseInt(sizes[0], &options->width) ||
      !ParseInt(sizes[1], &options->height) || options->width <= 0 || options->height <= 0) {
    *error = "expects the image's width and height in pixels, two whole numbers above 0";
    return false;
  }
  return true;
}

}  // namespace

int RunAngle(const Arguments& args) {
  AngleOptions options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) return UsageError("angle", error);
  if (options.help) return ShowCommandHelp("angle");
  const float angle = ComputeAngleOfView(options.width, options.height, options.focal,
                                         options.diagonal, options.model.c_str());
  std::printf("%.4f\n", angle);
  return kExitOk;
}
