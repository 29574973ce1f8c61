// rivoza open [--lang en|cs] [--headless] [-o OUT] [IMAGE...]: the desktop
// session. The host's main window and the component's dialog with the
// images, on the screen when there is a display; see apps/desktop_host.h.
#include <cstdio>
#include <memory>
#include <string>

#include "apps/commands.h"
#include "apps/desktop_host.h"
#include "apps/image_io.h"
#include "platform/desktop.h"

namespace {

// request is what DesktopHost::Start receives (images, output, language); headless and help only
// steer RunOpen.
struct OpenOptions {
  OpenRequest request;
  bool headless = false;
  bool help = false;
};

int ParseOpenOptions(const Arguments& args, OpenOptions* options) {
  // The environment's language is only the default, so --lang overrides it wherever it appears.
  options->request.language = LanguageFromEnvironment();
  bool operandsOnly = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (operandsOnly || !IsOption(arg)) {
      options->request.images.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (IsHelpOption(arg)) {
      options->help = true;
      return kExitOk;
    } else if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "-o" || arg == "--output") {
      // An empty name after -o is refused, since an empty output means "no output" in the checks
      // below.
      if (k + 1 >= args.size() || args[k + 1].empty()) return UsageError("open", "-o needs a file name");
      options->request.output = args[++k];
    } else if (arg == "--lang") {
      if (k + 1 >= args.size() || !ParseLanguage(args[k + 1], &options->request.language)) {
        return UsageError("open", "--lang needs en or cs");
      }
      ++k;
    } else {
      return UsageError("open", "unknown option " + arg);
    }
  }
  // Only the extension is checked at parse time; whether the file can be written is checked in
  // RunOpen, after help has been handled.
  if (!options->request.output.empty() && !IsWritableImagePath(options->request.output)) {
    return UsageError("open", "the output must end in .png, .jpg, .jpeg, .tif, .tiff or .bmp");
  }
  return kExitOk;
}

}  // namespace

int RunOpen(const Arguments& args) {
  OpenOptions options;
  const int usage = ParseOpenOptions(args, &options);
  if (usage != kExitOk) return usage;
  if (options.help) return ShowCommandHelp("open");
  // The output is checked against the inputs before a display opens or the component loads.
  if (!options.request.output.empty() &&
      !CheckOutputOrReport(options.request.output, options.request.images)) {
    return kExitFailure;
  }

  std::unique_ptr<DesktopDisplay> display;
  if (!options.headless) {
    // With no display variable set, the session still runs headless after a notice on stderr;
    // --headless skips both the display and the notice.
    if (DesktopDisplayNamed()) {
      std::string error;
      display = DesktopDisplay::Open(&error);
      if (display == nullptr) {
        PrintError(error);
        return kExitFailure;
      }
    } else {
      std::fprintf(stderr,
                   "rivoza open: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the "
                   "session runs headless, where nobody can act, and ends at once\n");
    }
  }

  std::string error;
  DesktopHost host;
  // The limit is always the memory available now, because open takes no --limit-memory option.
  host.Host().SetMemoryLimit(AvailableMemory());
  if (!host.Start(options.request, &error)) {
    PrintError(error);
    return kExitFailure;
  }
  // Run returns only when the session has ended, and the exit status is then 0 whatever happened
  // in it.
  host.Run();
  return kExitOk;
}
