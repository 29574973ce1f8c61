/*
 * Hosts the engine's images and file loads in memory: each image is one packed buffer of 3 bytes
 * per pixel, sized in 16 bits through Allocate or in 32 bits through Allocate32, and View reports
 * whichever was set last. Loads take a file decoded ahead of time by DecodeAhead when ExpectFiles
 * scheduled it, or decode it on the spot. Each load is recorded in m_loaded and counted in
 * m_outstanding until ReleaseImage. Result images stay owned by m_created until TakeResultImage
 * moves one into m_result.
 */
#include "apps/reference_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>

#include "apps/image_io.h"
#include "engine/memory.h"

namespace {

// The rectangle clipped to the image; false when nothing is left.
bool Clip(const HostRect& rect, int width, int height, int* left, int* top, int* right, int* bottom) {
  *left = std::max<int>(rect.left, 0);
  *top = std::max<int>(rect.top, 0);
  *right = std::min<int>(rect.right, width);
  *bottom = std::min<int>(rect.bottom, height);
  // Clipping can empty the rectangle, e.g. left 50 on a 40-pixel-wide image; callers then copy
  // nothing and return 1.
  return *left < *right && *top < *bottom;
}

// LoadImageFile's result for a reading's status.
int ResultOf(LoadStatus status) {
  // kOk becomes 0; kUnreadable leaves the switch and falls to kLoadFailed.
  switch (status) {
    case LoadStatus::kOk: return 0;
    case LoadStatus::kTooLarge: return ReferenceHost::kTooLarge;
    case LoadStatus::kUnreadable: break;
  }
  return ReferenceHost::kLoadFailed;
}

}  // namespace

int ReferenceHostImage::Allocate(int, std::int16_t width, std::int16_t height, int) {
  // Zero or negative sizes are refused before any buffer is allocated.
  if (width <= 0 || height <= 0) return 1;
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
  m_pixels.reset(static_cast<unsigned char*>(std::calloc(bytes, 1)));
  if (m_pixels == nullptr) {
    m_byteSize = 0;
    return 1;
  }
  m_byteSize = bytes;
  m_width = width;
  m_height = height;
  return 0;
}

int ReferenceHostImage::ReadPixels(unsigned char* buffer, int stride, const HostRect* rect, int, int) {
  int left, top, right, bottom;
  if (!Clip(*rect, m_width, m_height, &left, &top, &right, &bottom)) return 1;
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 3;
  for (int y = top; y < bottom; ++y) {
    std::memcpy(buffer + static_cast<long long>(y - top) * stride,
                m_pixels.get() + (static_cast<std::size_t>(y) * m_width + left) * 3, rowBytes);
  }
  return 0;
}

int ReferenceHostImage::WritePixels(const unsigned char* buffer, int stride, const HostRect* rect,
                                    int, int, int) {
  // The component gives the right edge in bytes.
  HostRect pixels = *rect;
  // A right edge of 300 bytes becomes 100 pixels before clipping.
  pixels.right = static_cast<std::int16_t>(rect->right / 3);
  int left, top, right, bottom;
  if (!Clip(pixels, m_width, m_height, &left, &top, &right, &bottom)) return 1;
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 3;
  for (int y = top; y < bottom; ++y) {
    std::memcpy(m_pixels.get() + (static_cast<std::size_t>(y) * m_width + left) * 3,
                buffer + static_cast<long long>(y - top) * stride, rowBytes);
  }
  return 0;
}

int ReferenceHostImage::Allocate32(int, std::int32_t width, std::int32_t height, int) {
  std::size_t bytes = 0;
  // Engine images count their bytes in 32 bits.
  if (width <= 0 || height <= 0 || !ImageBytes(width, height, 3, &bytes) ||
      bytes > UINT32_MAX) {
    return 1;
  }
  // calloc's zero pages cost nothing until the rows are written.
  m_pixels.reset(static_cast<unsigned char*>(std::calloc(bytes, 1)));
  if (m_pixels == nullptr) {
    m_byteSize = 0;
    return 1;
  }
  m_byteSize = bytes;
  // Zeroing the 16-bit size makes View report m_width32 and m_height32 from here on.
  m_width = 0;
  m_height = 0;
  m_width32 = width;
  m_height32 = height;
  return 0;
}

int ReferenceHostImage::WriteRows32(const unsigned char* buffer, std::int64_t stride,
                                    std::int32_t top, std::int32_t rows, std::int32_t width, int,
                                    int) {
  // Only whole-width rows are taken, and only after Allocate32; the end row is summed in 64 bits
  // so that a large top plus rows cannot wrap. With a height of 120, top 100 and rows 50 give 150
  // and are refused.
  if (m_width32 == 0 || width != m_width32 || top < 0 || rows < 0 ||
      static_cast<std::int64_t>(top) + rows > m_height32) {
    return 1;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  for (std::int32_t y = 0; y < rows; ++y) {
    std::memcpy(m_pixels.get() + static_cast<std::size_t>(top + y) * rowBytes,
                buffer + y * stride, rowBytes);
  }
  return 0;
}

RgbImage ReferenceHostImage::View() {
  RgbImage image;
  image.width = m_width32 != 0 ? m_width32 : m_width;
  image.height = m_width32 != 0 ? m_height32 : m_height;
  image.pixels = m_pixels.get();
  // Allocate32 keeps 32-bit images within UINT32_MAX bytes, and Allocate's 16-bit sides keep
  // theirs far below it.
  image.byteSize = static_cast<std::uint32_t>(m_byteSize);
  return image;
}

HostImage* ReferenceHost::CreateResultImage() {
  // The host keeps ownership; the pointer stays valid until TakeResultImage moves the image out or
  // the host is destroyed.
  m_created.push_back(std::make_unique<ReferenceHostImage>());
  return m_created.back().get();
}

LoadOptions ReferenceHost::Limits() const {
  // Sizes beyond the interface's signed 16 bits, and images beyond the
  // memory limit, are refused from the file's header, before its pixels are
  // decoded.
  LoadOptions options;
  options.maxSide = kMaxSide;
  options.maxPixelBytes = m_memoryLimit;
  return options;
}

LensData ReferenceHost::LensDataFor(const ImageFileFacts& facts) const {
  // A lens override set on the host applies to every image, whatever its EXIF says.
  return m_lensOverride ? *m_lensOverride
                        : LensDataFromExif(facts.exif, facts.storedWidth, facts.storedHeight);
}

void ReferenceHost::ReportLensData(const ImageFileFacts& facts, float* focalLength,
                                   float* sensorDiagonal, char* cameraModel) const {
  const LensData lens = LensDataFor(facts);
  *focalLength = lens.focalLength;
  *sensorDiagonal = lens.sensorDiagonal;
  std::memset(cameraModel, 0, kCameraModelSize);
  // Copying at most kCameraModelSize - 1 bytes into the zeroed buffer keeps the model terminated
  // even when it is cut short.
  std::strncpy(cameraModel, lens.cameraModel.c_str(), kCameraModelSize - 1);
}

int ReferenceHost::LoadImageFile(const char* path, HostImage** image, float* focalLength,
                                 float* sensorDiagonal, char* cameraModel) {
  // A stop is checked before any decoding, so a cancelled run opens no more files.
  if (m_cancelled && m_cancelled()) return kLoadCancelled;
  HostImage* loaded = nullptr;
  const int result = Load(path, &loaded, focalLength, sensorDiagonal, cameraModel);
  if (result != 0) {
    m_failures.push_back(LoadFailure{path, m_lastError});
    return result;
  }
  // A stop asked for while the image was decoded comes before handing it
  // over.
  if (m_cancelled && m_cancelled()) {
    // Load pushed this image's record and counted it in m_outstanding; both are undone so the
    // cancelled image leaves no trace.
    m_loaded.pop_back();
    ReleaseImage(loaded);
    return kLoadCancelled;
  }
  *image = loaded;
  return 0;
}

int ReferenceHost::Load(const char* path, HostImage** image, float* focalLength,
                        float* sensorDiagonal, char* cameraModel) {
  const LoadOptions limits = Limits();
  DecodedFile decoded;
  // Take fails when the file was never scheduled or was dropped; the file is then decoded on this
  // thread with the same limits.
  if (m_ahead == nullptr || !m_ahead->Take(path, limits, &decoded)) {
    decoded = DecodeImageFile(path, limits);
  }
  const int result = ResultOf(decoded.status);
  if (result != 0) {
    m_lastError = decoded.error;
    return result;
  }
  std::unique_ptr<ReferenceHostImage> loaded;
  try {
    loaded = std::make_unique<ReferenceHostImage>();
  } catch (const std::bad_alloc&) {
    m_lastError = "not enough memory for the image";
    return kLoadFailed;
  }
  // The decoded pixels become the image's own, without a copy.
  const int width = decoded.image.width;
  const int height = decoded.image.height;
  loaded->m_byteSize = decoded.image.byteSize;
  loaded->m_pixels.reset(decoded.ReleasePixels());
  // Limits caps each side at kMaxSide, so the narrowing to 16 bits keeps the size.
  loaded->m_width = static_cast<std::int16_t>(width);
  loaded->m_height = static_cast<std::int16_t>(height);
  const ImageFileFacts& facts = decoded.facts;

  ReportLensData(facts, focalLength, sensorDiagonal, cameraModel);
  LoadedImage record;
  record.path = path;
  record.width = width;
  record.height = height;
  record.lens = LensDataFor(facts);
  record.lens.cameraModel.assign(cameraModel);
  m_loaded.push_back(std::move(record));
  *image = loaded.release();
  // Balanced by ReleaseImage.
  ++m_outstanding;
  return 0;
}

void ReferenceHost::ExpectFiles(const std::vector<std::string>& paths) {
  // A negative count means not yet chosen; the environment variable overrides the default once,
  // clamped to 0..16, and text that is not a number reads as 0, which turns decoding ahead off.
  if (m_decodeWorkers < 0) {
    m_decodeWorkers = DecodeAhead::DefaultWorkers();
    if (const char* workers = std::getenv("RIVOZA_DECODE_WORKERS")) {
      m_decodeWorkers = std::clamp(std::atoi(workers), 0, 16);
    }
  }
  if (m_decodeWorkers == 0 || paths.empty()) return;
  // One DecodeAhead is made and kept; later calls add their paths to it.
  if (m_ahead == nullptr) m_ahead = std::make_unique<DecodeAhead>(m_decodeWorkers);
  m_ahead->Schedule(paths, Limits());
}

void ReferenceHost::ForgetExpectedFiles() {
  if (m_ahead != nullptr) m_ahead->DropAll();
}

int ReferenceHost::DescribeImageFile(const char* path, int* width, int* height, float* focalLength,
                                     float* sensorDiagonal, char* cameraModel) {
  ImageFileFacts facts;
  // Only the header is read, so no pixels are decoded here.
  const int result = ResultOf(ReadImageFileFacts(path, Limits(), &facts, &m_lastError));
  if (result != 0) return result;
  *width = facts.UprightWidth();
  *height = facts.UprightHeight();
  ReportLensData(facts, focalLength, sensorDiagonal, cameraModel);
  return 0;
}

void ReferenceHost::TakeResultImage(HostImage* image) {
  auto it = std::find_if(m_created.begin(), m_created.end(),
                         [image](const auto& created) { return created.get() == image; });
  // A pointer the host did not create is ignored.
  if (it == m_created.end()) return;
  m_result = std::move(*it);
  m_created.erase(it);
}

void ReferenceHost::ReleaseImage(HostImage* image) {
  if (image == nullptr) return;
  // Images handed out by Load are ReferenceHostImages, so the downcast matches how they were made.
  delete static_cast<ReferenceHostImage*>(image);
  --m_outstanding;
}
