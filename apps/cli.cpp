/*
 * Shared helpers for the rivoza commands: usage and error messages on stderr with escaped text,
 * strict parsing of integers, numbers and byte sizes, the default memory limit, and image loading,
 * output checking and saving that name the file when they fail. LoadOrReport passes the memory
 * limit to the loader as its cap on pixel bytes. SaveOrReport holds an interrupt guard for the
 * whole write. ScopedImage frees the pixel buffer that a load filled in.
 */
#include "apps/cli.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "apps/image_io.h"
#include "apps/interrupts.h"
#include "apps/text.h"

int UsageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "rivoza %s: %s\nTry 'rivoza %s --help'.\n", command.c_str(),
               EscapeText(message).c_str(), command.c_str());
  return kExitUsage;
}

void PrintError(const std::string& message) {
  std::fprintf(stderr, "rivoza: %s\n", EscapeText(message).c_str());
}

// ---- Arguments ----

bool ParseByteSize(const std::string& text, std::uint64_t* bytes) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
    ++digits;
  }
  // Nineteen nines are still below 2^64, so strtoull never overflows on the digits that reach it;
  // a twentieth digit is refused here instead.
  if (digits == 0 || digits > 19) return false;
  const std::uint64_t number = std::strtoull(text.substr(0, digits).c_str(), nullptr, 10);
  struct Unit {
    const char* name;
    std::uint64_t size;
  };
  static const Unit kUnits[] = {
      {"", 1},
      {"K", 1ull << 10}, {"KiB", 1ull << 10}, {"KB", 1000ull},
      {"M", 1ull << 20}, {"MiB", 1ull << 20}, {"MB", 1000000ull},
      {"G", 1ull << 30}, {"GiB", 1ull << 30}, {"GB", 1000000000ull},
      {"T", 1ull << 40}, {"TiB", 1ull << 40}, {"TB", 1000000000000ull},
  };
  const std::string unit = text.substr(digits);
  for (const Unit& u : kUnits) {
    // The unit must match the whole rest of the text, case included, so "4k" and "4 K" fail.
    // "1536K" gives 1572864. 20000000T would exceed UINT64_MAX and is refused, as is 0.
    if (unit != u.name) continue;
    if (number == 0 || number > UINT64_MAX / u.size) return false;
    *bytes = number * u.size;
    return true;
  }
  return false;
}

bool TakeMemoryLimit(const Arguments& args, std::size_t* k, std::uint64_t* limit,
                     std::string* error) {
  // The bounds test comes before the read, so an option given last is reported as missing. *k
  // moves past the value only on success.
  if (*k + 1 >= args.size() || !ParseByteSize(args[*k + 1], limit)) {
    *error = std::string(kLimitMemoryOption) +
             " needs a size above 0, in bytes or with a unit: K, M, G, T (or KB, MB, GB, TB)";
    return false;
  }
  ++*k;
  return true;
}

std::uint64_t AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  std::uint64_t kibibytes = 0;
  std::string unit;
  // Each line is read as a name, a count and a unit, and MemAvailable's count is in kibibytes.
  while (meminfo >> name >> kibibytes >> unit) {
    if (name == "MemAvailable:") return kibibytes * 1024;
  }
  // This runs when there is no MemAvailable line or no file: free physical pages times the page
  // size.
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }
  return 0;
}

// ---- Files ----

bool LoadOrReport(const std::string& path, std::uint64_t memoryLimit, RgbImage* image) {
  LoadOptions options;
  options.maxPixelBytes = memoryLimit;
  std::string error;
  if (ReadImageFile(path, options, image, nullptr, &error) == LoadStatus::kOk) return true;
  PrintError("cannot read " + path + ": " + error);
  return false;
}

bool CheckOutputOrReport(const std::string& path, const std::vector<std::string>& inputs) {
  std::string error;
  if (CheckOutputImagePath(path, inputs, &error)) return true;
  PrintError("cannot write " + path + ": " + error);
  return false;
}

bool SaveOrReport(const std::string& path, const RgbImage& image) {
  std::string error;
  // Ctrl-C, SIGTERM and SIGHUP stop the write and take its temporary file
  // with them.
  const InterruptGuard writing(InterruptGuard::kAlsoTermination);
  // The guard is a local, so it stays in force until SaveImageFile has returned.
  if (SaveImageFile(path, image, &error, WriteCancellation())) return true;
  PrintError("cannot write " + path + ": " + error);
  return false;
}

bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // errno catches values beyond long, *end rejects trailing text such as "12px", and the range
  // test keeps the cast to int exact where long is wider than int.
  if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // strtod accepts "inf" and "nan", which isfinite refuses; an overflow such as "1e999" sets errno
  // and is refused too.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Freed with std::free, so pixels may hold only memory from the malloc family; a null pointer is
// allowed by free and does nothing.
ScopedImage::~ScopedImage() { std::free(m_image.pixels); }
