// The fast registration and compositor against their plain versions on
// small images made from the input: the same code, the same position and
// the same bytes, or the fuzzer stops.
//
// Input layout: 12 bytes of parameters (the sizes of A and B, 1 to 64 x 1 to
// 48 each; whether B is cut from A's picture; the compositor's vertical
// offset, overlap, band, extent, side and balance modes), then the pixel
// bytes, repeated as far as the images need them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/compositing.h"
#include "engine/compositing_reference.h"
#include "engine/registration.h"
#include "engine/registration_reference.h"
#include "engine/stitch_pair.h"

namespace {

struct Image {
  RgbImage image{};
  std::vector<unsigned char> bytes;

  Image(int width, int height) : bytes(static_cast<std::size_t>(width) * height * 3) {
    image.width = width;
    image.height = height;
    image.pixels = bytes.data();
    image.byteSize = static_cast<std::uint32_t>(bytes.size());
  }
};

struct Output {
  RgbImage image{};
  ~Output() { std::free(image.pixels); }
};

bool SameImage(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  if ((a.pixels == nullptr) != (b.pixels == nullptr)) return false;
  const std::size_t bytes = static_cast<std::size_t>(a.width) * a.height * 3;
  return a.pixels == nullptr || bytes == 0 || std::memcmp(a.pixels, b.pixels, bytes) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 12;
  if (size <= kHeader) return 0;
  const std::uint8_t* p = data;
  const int wA = 1 + p[0] % 64, hA = 1 + p[1] % 48;
  const int wB = 1 + p[2] % 64, hB = 1 + p[3] % 48;
  const bool cutFromA = (p[4] & 1) != 0;
  const int dy = static_cast<int>(p[5] % 97) - 48;
  const int ov = static_cast<int>(p[6] % 80) - 8;
  const int band = static_cast<int>(p[7] % 72) - 4;
  const int extentMode = p[8] % 5;  // 1 to 3 are valid
  const int adjustSide = p[9] % 4;
  const int balanceMode = p[10] % 6;
  const int cutX = p[11] % 64;
  const std::uint8_t* pixels = data + kHeader;
  const std::size_t pixelCount = size - kHeader;

  Image a(wA, hA), b(wB, hB);
  for (std::size_t k = 0; k < a.bytes.size(); ++k) a.bytes[k] = pixels[k % pixelCount];
  for (std::size_t k = 0; k < b.bytes.size(); ++k) {
    // Cut from A's bytes further along, so that the pair often overlaps for
    // real; otherwise the bytes that follow A's.
    b.bytes[k] = cutFromA ? a.bytes[(k + 3 * static_cast<std::size_t>(cutX)) % a.bytes.size()]
                          : pixels[(a.bytes.size() + k) % pixelCount];
  }

  MatchParams params;
  InitMatchParams(&params);
  int x = 0, y = 0, rx = 0, ry = 0;
  double correlation = 0;
  const int code = FindOverlapScored(&a.image, &b.image, &params, &x, &y, 0, 0, nullptr, &correlation);
  const int reference = FindOverlapReference(&a.image, &b.image, &params, &rx, &ry, 0, 0, nullptr);
  if (code != reference || x != rx || y != ry) std::abort();
  if (correlation == correlation && (correlation < -1.000001 || correlation > 1.000001)) std::abort();

  Output fast, plain;
  const int composed = CompositePair(&fast.image, &a.image, &b.image, dy, ov, band, extentMode,
                                     adjustSide, balanceMode, nullptr, 10);
  const int composedPlain = CompositePairReference(&plain.image, &a.image, &b.image, dy, ov, band,
                                                   extentMode, adjustSide, balanceMode, nullptr, 10);
  if (composed != composedPlain || !SameImage(fast.image, plain.image)) std::abort();
  return 0;
}
