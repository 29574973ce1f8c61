/*
 * Moves pixels across the host interface as packed rows: ReadHostImage copies a loaded host image
 * into a new engine buffer, the two size checks bound a panorama by the 16-bit limit, and the
 * writers allocate the result image and then write every row, through the 16-bit slots or the
 * 32-bit extension slots.
 */
#include "host/host_image_transfer.h"

#include <cstdlib>

#include "engine/memory.h"

namespace {

// The largest positive int16_t, the limit of every HostRect field and 16-bit size.
constexpr int kMaxHostValue = 32767;

}  // namespace

bool ReadHostImage(HostImage* source, RgbImage* image) {
  const int width = source->m_width;
  const int height = source->m_height;
  if (width <= 0 || height <= 0) return false;
  std::size_t bytes = 0;
  // Fails before anything is allocated when ImageBytes gives no byte count.
  if (!ImageBytes(width, height, kBytesPerPixel, &bytes)) return false;
  auto* pixels = static_cast<unsigned char*>(EngineMalloc(EngineBuffer::Pixels, bytes));
  if (pixels == nullptr) return false;
  const HostRect rect{0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
  source->ReadPixels(pixels, kBytesPerPixel * width, &rect, kHostPixelFormat, kHostPixelMode);
  image->width = width;
  image->height = height;
  image->pixels = pixels;
  image->byteSize = static_cast<std::uint32_t>(bytes);
  return true;
}

bool FitsHostImage(int width, int height) {
  return width > 0 && height > 0 && !ExceedsHostImage(width, height);
}

bool ExceedsHostImage(int minWidth, int minHeight) {
  // Height is checked directly, width against kMaxHostValue / kBytesPerPixel so that the
  // rectangle's right edge, kBytesPerPixel x width, stays within 32767; with 3 bytes, widths up to
  // 10922 pass.
  return minHeight > kMaxHostValue || minWidth > kMaxHostValue / kBytesPerPixel;
}

bool WriteResultImage32(HostImage* target, const RgbImage& panorama) {
  if (panorama.pixels == nullptr || panorama.width <= 0 || panorama.height <= 0) return false;
  // Any nonzero answer is a refusal, including the -1 of the default slot of a host written
  // without it.
  if (target->Allocate32(kHostAllocateFormat, panorama.width, panorama.height, 0) != 0) {
    return false;
  }
  // The stride is computed in 64 bits, so kBytesPerPixel x width cannot overflow int for widths
  // near 2^31.
  const std::int64_t stride = static_cast<std::int64_t>(kBytesPerPixel) * panorama.width;
  return target->WriteRows32(panorama.pixels, stride, 0, panorama.height, panorama.width,
                             kHostPixelFormat, kHostPixelMode) == 0;
}

bool WriteResultImage(HostImage* target, const RgbImage& panorama) {
  // The check comes before Allocate, so the host is never called with a size that would wrap in 16
  // bits.
  if (panorama.pixels == nullptr || !FitsHostImage(panorama.width, panorama.height)) return false;
  const auto width = static_cast<std::int16_t>(panorama.width);
  const auto height = static_cast<std::int16_t>(panorama.height);
  target->Allocate(kHostAllocateFormat, width, height, 0);
  // The rectangle's right edge is given in bytes, 3 x width.
  const HostRect rect{0, 0, static_cast<std::int16_t>(kBytesPerPixel * panorama.width), height};
  target->WritePixels(panorama.pixels, kBytesPerPixel * panorama.width, &rect, kHostPixelFormat,
                      kHostPixelMode, 0);
  return true;
}
