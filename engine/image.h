// Images and the pixel helpers shared by the engine.
//
// Conventions of the whole engine:
// - An image is an RgbImage: packed 24-bit pixels, bytes red, green, blue, top
//   row first, rows of exactly 3 x width bytes with no padding.
// - Pixel buffers come from the C heap (EngineMalloc/EngineCalloc) and are
//   released with free(); a record owns its buffer, and moving an image hands
//   the buffer over without copying. UniqueImage is the owner that engine
//   code keeps them in; byteSize is always width x height x 3.
// - Within one stitch a PixelRecycler keeps the buffers of images that the
//   stitch discards, and AllocateImage hands them out again for the next
//   image they can hold, so that large images do not cost fresh pages.
// - Integer percentages are applied as (percentage x length) / 100 with the
//   quotient truncated toward zero; a float becomes a pixel byte through
//   ClampToByte.
// - Expected failures are negative result codes (stitch_pair.h), never
//   exceptions; only the class library's out-of-memory exception may pass
//   through some functions, as their headers say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  unsigned char* pixels = nullptr;  // owned; null means "no image"
  std::uint32_t byteSize = 0;       // width x height x 3 where the producer sets it
};

// Bytes per pixel of every engine image.
constexpr int kBytesPerPixel = 3;

// Gives image the size width x height, its byte size and a pixel buffer,
// without freeing what it held: a buffer the thread's PixelRecycler kept
// when it has one that holds the image, otherwise a new one from
// EngineMalloc. The bytes are not initialised. False when the size does not
// fit a 32-bit byte count (image untouched) or when memory is short (sizes
// written, pixels null).
bool AllocateImage(RgbImage* image, int width, int height);

// Releases image's pixels and sets pixels to null (the sizes stay): into the
// thread's PixelRecycler when one is active, to free() otherwise.
void DiscardPixels(RgbImage* image);

// The one owner of an image's pixels: move-only, frees them with free(), and
// hands them over by move or by Release.
class UniqueImage {
 public:
  UniqueImage() = default;
  // Takes over image's pixels, which must come from the C heap.
  explicit UniqueImage(const RgbImage& image) : m_image(image) {}
  UniqueImage(UniqueImage&& other) noexcept : m_image(other.Release()) {}
  UniqueImage& operator=(UniqueImage&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueImage(const UniqueImage&) = delete;
  UniqueImage& operator=(const UniqueImage&) = delete;
  ~UniqueImage();

  // Frees what it held, then AllocateImage.
  bool Allocate(int width, int height);
  // Frees what it held and takes over image's pixels.
  void Reset(const RgbImage& image = RgbImage{});
  // Hands the image over; the owner is left empty.
  RgbImage Release() {
    const RgbImage image = m_image;
    m_image = RgbImage{};
    return image;
  }
  // Hands the pixel buffer over; the owner is left empty.
  unsigned char* ReleasePixels() { return Release().pixels; }

  const RgbImage& operator*() const { return m_image; }
  const RgbImage* operator->() const { return &m_image; }
  // For producers that fill an RgbImage record in place; what they attach
  // belongs to this owner.
  RgbImage* get() { return &m_image; }
  explicit operator bool() const { return m_image.pixels != nullptr; }

 private:
  RgbImage m_image;
};

// Keeps the pixel buffers discarded during one stitch (a turned-away source,
// the joined inputs, a warped-away source) for the next image they can hold.
// While one lives, it is the thread's active recycler; it frees every buffer
// it still keeps when it goes, on whatever path the stitch ends.
//
// AllocateImage takes the smallest kept buffer that holds the new image.
// When none does, every kept buffer is freed before the new one is taken
// from the heap, so that keeping buffers never raises the peak memory above
// what the stitch would hold without them.
class PixelRecycler {
 public:
  PixelRecycler();
  ~PixelRecycler();
  PixelRecycler(const PixelRecycler&) = delete;
  PixelRecycler& operator=(const PixelRecycler&) = delete;

  // The thread's active recycler, or null.
  static PixelRecycler* Active();

  // A kept buffer of at least bytes, or null after freeing every kept one.
  unsigned char* Take(std::size_t bytes);
  void Keep(unsigned char* buffer);

  // The next image will need at least bytes: every kept buffer is freed
  // when none can hold that, so that what comes before the image (its
  // registration's copies) does not add to the peak either.
  void ExpectAtLeast(std::size_t bytes);
  // Frees every kept buffer: before the panorama leaves the stitch.
  void FreeAll();

  // Buffers handed out again so far, and the bytes kept now.
  int reused() const { return m_reused; }
  std::size_t keptBytes() const;

 private:
  struct Kept {
    unsigned char* buffer;
    std::size_t capacity;
  };

  std::vector<Kept> m_kept;
  PixelRecycler* m_previous;
  int m_reused = 0;
};

// One channel (0 red, 1 green, 2 blue) of the image sampled bilinearly at a
// fractional position, pixel centres on whole numbers. Positions outside the
// image are clamped to its edge cells, so the last column or row reads the
// cell that starts one before it. Needs width and height of at least 2.
double SampleBilinear(const unsigned char* pixels, int width, int height, float x, float y,
                      int channel);

// 255 above 255 and for NaN, 0 below 0, otherwise v truncated toward zero.
int ClampToByte(float v);
