// The PNG decoder behind LoadImageFile, on any bytes.
#include "tests/fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::DecodeBytes(image_io::DecodePng, data, size);
}
