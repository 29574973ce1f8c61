// rivoza pair A B -o OUT [--no-balance] [--extent 1|2|3] [--adjust 0|1|2]
//                        [--balance-mode 0..4]
// Joins B to the right of A as the pair stitch does (full search, then
// compositing) and writes the result to OUT in the format of its extension.
// Prints "code ax ay": the pair stitch's result code and where B's top-left
// pixel lies in A.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/commands.h"
#include "apps/image_io.h"
#include "engine/stitch_pair.h"

namespace {

// The defaults are the union extent, adjusting both images and per-channel balance. memoryLimit is
// filled from the available memory by RunPair before parsing, so --limit-memory can replace it.
struct PairOptions {
  std::string left;
  std::string right;
  std::string output;
  int extent = kExtentUnion;
  int adjust = kAdjustBoth;
  int balanceMode = kBalancePerChannel;
  std::uint64_t memoryLimit = 0;
  bool help = false;
};

// Parses an option's integer value within lo .. hi.
bool ParseChoice(const Arguments& args, std::size_t* i, int lo, int hi, int* value,
                 std::string* error) {
  // The name is read before *i moves, so the error names the option, as in "--adjust takes a whole
  // number from lo to hi, not 'x'".
  const std::string& name = args[*i];
  if (*i + 1 >= args.size()) {
    *error = name + " needs a value";
    return false;
  }
  ++*i;
  // *value may already hold an out-of-range number when this fails; the caller stops parsing at
  // once, so it is never used.
  if (!ParseInt(args[*i], value) || *value < lo || *value > hi) {
    *error = name + " takes a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ", not '" + args[*i] + "'";
    return false;
  }
  return true;
}

bool ParseOptions(const Arguments& args, PairOptions* options, std::string* error) {
  std::vector<std::string> images;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (operandsOnly || !IsOption(arg)) {
      images.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (IsHelpOption(arg)) {
      options->help = true;
      return true;
    } else if (arg == "-o") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = "-o needs an output file";
        return false;
      }
      options->output = args[++i];
    } else if (arg == "--no-balance") {
      // This is the same value as the top of --balance-mode's range, so whichever of the two
      // options comes later wins.
      options->balanceMode = kBalanceOff;
    } else if (arg == "--extent") {
      // --extent accepts every value from kExtentUnion through kExtentLeftRows.
      if (!ParseChoice(args, &i, kExtentUnion, kExtentLeftRows, &options->extent, error)) {
        return false;
      }
    } else if (arg == "--adjust") {
      if (!ParseChoice(args, &i, kAdjustBoth, kAdjustLeft, &options->adjust, error)) return false;
    } else if (arg == "--balance-mode") {
      if (!ParseChoice(args, &i, 0, kBalanceOff, &options->balanceMode, error)) return false;
    } else if (arg == kLimitMemoryOption) {
      if (!TakeMemoryLimit(args, &i, &options->memoryLimit, error)) return false;
    } else {
      *error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // Operands may sit anywhere among the options; the first is A, the left image, and the second is
  // B.
  if (images.size() != 2) {
    *error = "expects two image files, A and B";
    return false;
  }
  if (options->output.empty()) {
    *error = "needs an output file: -o OUT";
    return false;
  }
  // Only the name's extension is checked here; whether the file can be written is checked after
  // help.
  if (!IsWritableImagePath(options->output)) {
    *error = "cannot write '" + options->output + "': use an output name ending in .png, .jpg, .jpeg, .tif, .tiff or .bmp";
    return false;
  }
  options->left = images[0];
  options->right = images[1];
  return true;
}

}  // namespace

int RunPair(const Arguments& args) {
  PairOptions options;
  options.memoryLimit = AvailableMemory();
  std::string error;
  if (!ParseOptions(args, &options, &error)) return UsageError("pair", error);
  if (options.help) return ShowCommandHelp("pair");
  // The output is checked before either image is decoded, so a bad path fails quickly even for
  // large inputs.
  if (!CheckOutputOrReport(options.output, {options.left, options.right})) return kExitFailure;

  ScopedImage a;
  ScopedImage b;
  // If A fails to load, B is not tried; each ScopedImage frees whatever it holds.
  if (!LoadOrReport(options.left, options.memoryLimit, a.get()) ||
      !LoadOrReport(options.right, options.memoryLimit, b.get())) {
    return kExitFailure;
  }

  MatchParams params;
  InitMatchParams(&params);
  StitchPlacement placement;
  ScopedImage joined;
  // joined receives the composite, and placement receives where B's top-left pixel lies in A.
  const int code = StitchPair(joined.get(), a.get(), b.get(), &placement, &params, kPairSearch,
                              options.extent, options.adjust, options.balanceMode, nullptr, 10);
  // The line is printed even when the join fails, and it is flushed so it reaches stdout before
  // the error on stderr.
  std::printf("%d %d %d\n", code, placement.ax, placement.ay);
  std::fflush(stdout);
  // A position on a search window's border is still a result.
  if (code != kStitchOk && code != kStitchBorderWarning) {
    PrintError("the images could not be joined (result " + std::to_string(code) + ")");
    return kExitFailure;
  }
  // Once the join has a result, including a border warning, the exit status depends on the save
  // alone.
  return SaveOrReport(options.output, *joined) ? kExitOk : kExitFailure;
}
