// The command line of the reference host: `rivoza COMMAND ...`.
//
// Each command is a function in commands/ that takes its own arguments (the
// ones after the command name) and returns the process exit status: 0 on
// success, 1 on a failure of the work, 2 on a usage error. Errors go to
// stderr; results to stdout.
//
// Every command follows the same conventions: options may come before,
// between and after the operands; "--" ends the options, so that every
// argument after it is an operand even when it starts with '-'; "-h" and
// "--help" print the command's help on stdout. Commands that read images
// take "--limit-memory SIZE". Text that comes from files or from the
// command line is printed escaped (see text.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image.h"

using Arguments = std::vector<std::string>;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints "rivoza COMMAND: message" to stderr and returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// Prints "rivoza: message" to stderr.
void PrintError(const std::string& message);

// Prints a command's help on stdout (help.cpp) and returns kExitOk.
int ShowCommandHelp(const std::string& command);

// ---- Arguments ----

// Whether arg is an option, as opposed to an operand: it starts with '-' and
// is more than "-" alone.
inline bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

inline bool IsHelpOption(const std::string& arg) { return arg == "-h" || arg == "--help"; }

// The option that limits the memory an image's pixels may take.
inline constexpr const char* kLimitMemoryOption = "--limit-memory";

// Parses a size in bytes: a whole number above 0, with an optional unit:
// K, M, G, T (or KiB, MiB, GiB, TiB) for powers of 1024, KB, MB, GB, TB for
// powers of 1000. False for anything else.
bool ParseByteSize(const std::string& text, std::uint64_t* bytes);

// Takes --limit-memory's value at args[*k + 1] (advancing *k); false with
// error set when it is missing or not a size.
bool TakeMemoryLimit(const Arguments& args, std::size_t* k, std::uint64_t* limit,
                     std::string* error);

// The memory limit when none is given: the memory the system can give now
// without swapping (MemAvailable in /proc/meminfo), or else its free memory;
// 0 (no limit) when it cannot tell.
std::uint64_t AvailableMemory();

// ---- Files ----

// Loads an image file whose pixels may take at most memoryLimit bytes (0:
// no limit), reporting a failure with the file's name.
bool LoadOrReport(const std::string& path, std::uint64_t memoryLimit, RgbImage* image);

// Checks before any work that an image can be written at path (see
// CheckOutputImagePath), reporting a failure with the file's name.
bool CheckOutputOrReport(const std::string& path, const std::vector<std::string>& inputs);

// Saves an image file, reporting a failure with the file's name. Ctrl-C,
// SIGTERM and SIGHUP cancel the write (interrupts.h): nothing is left.
bool SaveOrReport(const std::string& path, const RgbImage& image);

// Parses a whole decimal integer or number; false for anything else.
bool ParseInt(const std::string& text, int* value);
bool ParseDouble(const std::string& text, double* value);

// An image whose pixels are freed on scope exit.
class ScopedImage {
 public:
  ScopedImage() = default;
  ScopedImage(const ScopedImage&) = delete;
  ScopedImage& operator=(const ScopedImage&) = delete;
  ~ScopedImage();
  RgbImage* get() { return &m_image; }
  RgbImage& operator*() { return m_image; }

 private:
  RgbImage m_image;
};
