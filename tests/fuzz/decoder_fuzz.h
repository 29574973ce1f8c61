// What every decoder target does with its input: the bytes become a real
// file (in memory, with a descriptor, as the decoders read through stdio and
// look at the file's size), which the decoder reads first for its headers
// and then for its pixels, within the reference host's limits and a memory
// limit that keeps each input cheap; a decoded image is then turned upright
// as the host turns it.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/image_io.h"
#include "apps/image_io_codecs.h"

namespace fuzzing {

using Decoder = LoadStatus (*)(std::FILE*, const image_io::DecodeRequest&, image_io::Decoded*,
                               std::string*);

// The reference host's longest side, and 64 MiB of pixels at most.
constexpr int kMaxSide = 32767;
constexpr std::uint64_t kMaxPixelBytes = 64u << 20;

inline int DecodeBytes(Decoder decode, const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) std::abort();
  for (image_io::ReadMode mode : {image_io::ReadMode::kHeaders, image_io::ReadMode::kPixels}) {
    std::rewind(file);
    image_io::DecodeRequest request;
    request.mode = mode;
    request.maxSide = kMaxSide;
    request.maxPixelBytes = kMaxPixelBytes;
    request.fileSize = size;
    image_io::Decoded decoded;
    std::string error;
    const LoadStatus status = decode(file, request, &decoded, &error);
    // A failure says why; headers alone hold no pixels.
    if (status != LoadStatus::kOk && error.empty()) std::abort();
    if (mode == image_io::ReadMode::kHeaders && decoded.image.pixels != nullptr) std::abort();
    if (status == LoadStatus::kOk && mode == image_io::ReadMode::kPixels) {
      const RgbImage& image = decoded.image;
      if (image.pixels == nullptr || image.width != decoded.width ||
          image.height != decoded.height ||
          image.byteSize != static_cast<std::uint64_t>(image.width) * image.height * 3) {
        std::abort();
      }
      ApplyOrientation(decoded.orientation, &decoded.image);
    }
    image_io::ReleasePixels(&decoded.image);
  }
  std::fclose(file);
  return 0;
}

}  // namespace fuzzing
