// rivoza: the reference host's command line.
#include <malloc.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "apps/commands.h"
#include "apps/help.h"
#include "apps/text.h"
#include "platform/desktop.h"

namespace {

// Output to stdout is buffered: a failure to write it (a full disk, a
// closed pipe, /dev/full) shows when the buffer is flushed. The results are
// then lost, which fails the command.
int FinishStdout(int status) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  const int reason = errno;
  std::fprintf(stderr, "rivoza: cannot write the results to standard output%s%s\n",
               reason != 0 ? ": " : "", reason != 0 ? std::strerror(reason) : "");
  return status == kExitOk ? kExitFailure : status;
}

// A command does its work (a stitch, a warp, a script) and ends. A stitch
// frees and takes buffers of tens to hundreds of megabytes many times over,
// and by default the C library hands every buffer that large back to the
// kernel when it is freed, so that the next one comes as fresh pages that
// the kernel must first clear: a third of a large stitch's time. A command
// keeps what it freed in its heap for the next buffer instead, which costs
// nothing as it ends soon. The desktop session, which lives on after a
// stitch, keeps the default.
void KeepFreedMemoryForReuse() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    // On a display, the program alone is the desktop session.
    if (DesktopDisplayNamed()) return RunOpen({});
    PrintUsage(stderr, UsageForm::Brief);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout, UsageForm::Full);
    return kExitOk;
  }
  if (const CommandFunction run = FindCommand(name)) {
    if (name != "open") KeepFreedMemoryForReuse();
    return run(Arguments(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "rivoza: unknown command '%s'\nTry 'rivoza --help'.\n",
               EscapeText(name).c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) { return FinishStdout(Run(argc, argv)); }
