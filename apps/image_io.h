// Image files of the reference host: reading into and writing from engine
// images through the platform's codec libraries (libjpeg-turbo, libpng).
//
// Each library's error model stays inside this module: a truncated, corrupt
// or unsupported file is a false return with a message, never a crash, an
// exception or a half image.
#pragma once

#include <string>

#include "engine/image.h"

// Reads a JPEG or PNG file, recognised by its content, into a new 24-bit
// image whose pixels the caller frees with free(). Grey, palette and 16-bit
// images are converted to 8-bit RGB; an alpha channel is dropped.
bool LoadImageFile(const std::string& path, RgbImage* image, std::string* error);

// Writes image in the format of the path's extension (.png, .jpg, .jpeg).
// The file is written under a temporary name in the target folder and renamed
// into place, so a failure leaves neither a partial file nor a changed one.
bool SaveImageFile(const std::string& path, const RgbImage& image, std::string* error);

// True when SaveImageFile knows the path's extension.
bool IsWritableImagePath(const std::string& path);
