/*
 * Samples and clamps pixels of packed three-byte images, and allocates and releases their buffers
 * through a per-thread PixelRecycler. AllocateImage asks the active recycler for the smallest kept
 * buffer that fits before falling back to EngineMalloc, and DiscardPixels hands buffers back to
 * that recycler instead of freeing them, while UniqueImage always frees with free(). Each recycler
 * makes itself the thread's active one when built and restores the one before it when destroyed,
 * so recyclers on a thread nest like a stack.
 */
#include "engine/image.h"

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "engine/memory.h"

namespace {

// Truncates toward zero like a cast, for the values the edge clamp below cares
// about; values far outside the image (and NaN) map to a column that the
// clamp handles, instead of overflowing the conversion.
int TruncateForClamp(double v, int size) {
  if (v >= size) return size;
  // NaN and anything at or below -2 fail this test and give -1, which the caller clamps to column
  // or row 0.
  if (!(v > -2.0)) return -1;
  return static_cast<int>(v);
}

}  // namespace

double SampleBilinear(const unsigned char* pixels, int width, int height, float x, float y,
                      int channel) {
  // All arithmetic below is in double, starting from the float position.
  double px = x;
  double py = y;
  int xi = TruncateForClamp(px, width);
  int yi = TruncateForClamp(py, height);
  if (xi < 0) {
    xi = 0;
    px = 0;
  } else if (xi > width - 2) {
    xi = width - 2;
    px = width - 2;
  }
  if (yi < 0) {
    yi = 0;
    py = 0;
  } else if (yi > height - 2) {
    yi = height - 2;
    py = height - 2;
  }
  const double fx = px - xi;
  const double fy = py - yi;

  // The stride is a long, so yi * stride is computed in long rather than int.
  const long stride = static_cast<long>(width) * kBytesPerPixel;
  const unsigned char* p00 = pixels + yi * stride + xi * kBytesPerPixel + channel;
  const unsigned char* p01 = p00 + stride;
  // Interpolates across each of the two rows, then between the rows.
  const double top = p00[0] * (1 - fx) + p00[kBytesPerPixel] * fx;
  const double bottom = p01[0] * (1 - fx) + p01[kBytesPerPixel] * fx;
  return top * (1 - fy) + bottom * fy;
}

int ClampToByte(float v) {
  // NaN fails every comparison, so it is caught first rather than reaching the cast.
  if (std::isnan(v) || v > 255.0f) return 255;
  if (v < 0.0f) return 0;
  return static_cast<int>(v);
}

bool AllocateImage(RgbImage* image, int width, int height) {
  std::size_t bytes = 0;
  // The 32-bit limit matches byteSize; on this failure nothing in the record is written.
  if (!ImageBytes(width, height, kBytesPerPixel, &bytes) ||
      bytes > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  // Sizes are written before the buffer is sought, so a failed allocation leaves the sizes set and
  // pixels null.
  image->width = width;
  image->height = height;
  image->byteSize = static_cast<std::uint32_t>(bytes);
  PixelRecycler* recycler = PixelRecycler::Active();
  // When no kept buffer fits, Take frees all of them first, so the heap allocation below does not
  // add to them.
  image->pixels = recycler != nullptr ? recycler->Take(bytes) : nullptr;
  if (image->pixels == nullptr) {
    image->pixels = static_cast<unsigned char*>(EngineMalloc(EngineBuffer::Pixels, bytes));
  }
  return image->pixels != nullptr;
}

void DiscardPixels(RgbImage* image) {
  PixelRecycler* recycler = PixelRecycler::Active();
  if (recycler != nullptr && image->pixels != nullptr) {
    recycler->Keep(image->pixels);
  } else {
    std::free(image->pixels);
  }
  image->pixels = nullptr;
}

UniqueImage::~UniqueImage() { std::free(m_image.pixels); }

bool UniqueImage::Allocate(int width, int height) {
  // The old pixels go to free(), not to the recycler.
  Reset();
  return AllocateImage(&m_image, width, height);
}

void UniqueImage::Reset(const RgbImage& image) {
  std::free(m_image.pixels);
  m_image = image;
}

namespace {

thread_local PixelRecycler* activeRecycler = nullptr;

}  // namespace

// Links to the previous active recycler, which the destructor restores.
PixelRecycler::PixelRecycler() : m_previous(activeRecycler) { activeRecycler = this; }

PixelRecycler::~PixelRecycler() {
  FreeAll();
  activeRecycler = m_previous;
}

PixelRecycler* PixelRecycler::Active() { return activeRecycler; }

unsigned char* PixelRecycler::Take(std::size_t bytes) {
  auto best = m_kept.end();
  for (auto k = m_kept.begin(); k != m_kept.end(); ++k) {
    // Best fit: with kept capacities 100, 300 and 200 and a request of 150, the buffer of 200 is
    // chosen.
    if (k->capacity >= bytes && (best == m_kept.end() || k->capacity < best->capacity)) best = k;
  }
  if (best == m_kept.end()) {
    FreeAll();
    return nullptr;
  }
  unsigned char* buffer = best->buffer;
  m_kept.erase(best);
  ++m_reused;
  return buffer;
}

void PixelRecycler::Keep(unsigned char* buffer) {
  // The heap's own figure: a buffer may serve any image up to it.
  const std::size_t capacity = malloc_usable_size(buffer);
  try {
    m_kept.push_back({buffer, capacity});
  } catch (const std::bad_alloc&) {
    std::free(buffer);  // keeping is only a saving
  }
}

// Only checks whether some kept buffer would fit; it hands nothing out.
void PixelRecycler::ExpectAtLeast(std::size_t bytes) {
  for (const Kept& k : m_kept) {
    if (k.capacity >= bytes) return;
  }
  FreeAll();
}

std::size_t PixelRecycler::keptBytes() const {
  std::size_t bytes = 0;
  for (const Kept& k : m_kept) bytes += k.capacity;
  return bytes;
}

void PixelRecycler::FreeAll() {
  for (const Kept& k : m_kept) std::free(k.buffer);
  m_kept.clear();
}
