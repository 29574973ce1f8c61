// rivoza register [--limit-memory SIZE] A B: where B lies in A's frame, as
// the pair stitch's registration finds it. Prints "x y code".
#include <cstdint>
#include <cstdio>

#include "apps/commands.h"
#include "engine/registration.h"
#include "platform/exception.h"

int RunRegister(const Arguments& args) {
  std::vector<std::string> images;
  std::uint64_t memoryLimit = AvailableMemory();
  bool operandsOnly = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    std::string error;
    if (operandsOnly || !IsOption(arg)) {
      images.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (IsHelpOption(arg)) {
      return ShowCommandHelp("register");
    } else if (arg == kLimitMemoryOption) {
      if (!TakeMemoryLimit(args, &k, &memoryLimit, &error)) return UsageError("register", error);
    } else {
      return UsageError("register", "unknown option '" + arg + "'");
    }
  }
  if (images.size() != 2) return UsageError("register", "expects two image files, A and B");
  ScopedImage a;
  ScopedImage b;
  if (!LoadOrReport(images[0], memoryLimit, a.get()) ||
      !LoadOrReport(images[1], memoryLimit, b.get())) {
    return kExitFailure;
  }

  MatchParams params;
  InitMatchParams(&params);
  int x = 0;
  int y = 0;
  int code = kStitchOk;
  try {
    code = FindOverlap(a.get(), b.get(), &params, &x, &y, 0, 0, nullptr);
  } catch (CException* e) {
    e->Delete();
    PrintError("out of memory while registering the images");
    return kExitFailure;
  }
  std::printf("%d %d %d\n", x, y, code);
  // A position on a window border is still a result; other codes are failures.
  return code == kStitchOk || code == kStitchBorderWarning ? kExitOk : kExitFailure;
}
