#include "apps/cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "apps/image_io.h"

int UsageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "rivoza %s: %s\nTry 'rivoza --help'.\n", command.c_str(), message.c_str());
  return kExitUsage;
}

void PrintError(const std::string& message) { std::fprintf(stderr, "rivoza: %s\n", message.c_str()); }

bool LoadOrReport(const std::string& path, RgbImage* image) {
  std::string error;
  if (LoadImageFile(path, image, &error)) return true;
  PrintError("cannot read " + path + ": " + error);
  return false;
}

bool SaveOrReport(const std::string& path, const RgbImage& image) {
  std::string error;
  if (SaveImageFile(path, image, &error)) return true;
  PrintError("cannot write " + path + ": " + error);
  return false;
}

bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

ScopedImage::~ScopedImage() { std::free(m_image.pixels); }
