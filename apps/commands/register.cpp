// rivoza register A B: where B lies in A's frame, as the pair stitch's
// registration finds it. Prints "x y code".
#include <cstdio>

#include "apps/commands.h"
#include "engine/registration.h"
#include "platform/exception.h"

int RunRegister(const Arguments& args) {
  if (args.size() != 2) return UsageError("register", "expects two image files, A and B");
  ScopedImage a;
  ScopedImage b;
  if (!LoadOrReport(args[0], a.get()) || !LoadOrReport(args[1], b.get())) return kExitFailure;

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
