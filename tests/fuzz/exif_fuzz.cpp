// The EXIF reader on any bytes, as a JPEG's APP1 marker would carry them,
// and the lens data made from what it found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "apps/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ExifFacts facts;
  if (!ParseExif(data, size, &facts)) return 0;
  if (facts.orientation < 1 || facts.orientation > 8) std::abort();
  if (std::memchr(facts.model, '\0', sizeof facts.model) == nullptr) std::abort();
  const LensData lens = LensDataFromExif(facts, 4000, 3000);
  if (lens.cameraModel.size() > kCameraModelChars) std::abort();
  return 0;
}
