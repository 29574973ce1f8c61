// The command line of the reference host: `rivoza COMMAND ...`.
//
// Each command is a function in commands/ that takes its own arguments (the
// ones after the command name) and returns the process exit status: 0 on
// success, 1 on a failure of the work, 2 on a usage error. Errors go to
// stderr; results to stdout.
#pragma once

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

// Loads an image file, reporting a failure with the file's name.
bool LoadOrReport(const std::string& path, RgbImage* image);

// Saves an image file, reporting a failure with the file's name.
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
