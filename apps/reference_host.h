// The reference host's side of the host interface: image objects that hold
// packed RGB rows, loading through the host's codecs, and a place where the
// component's result image arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/exif.h"
#include "apps/image_io.h"
#include "engine/image.h"
#include "host/host_interface.h"

class ReferenceHostImage final : public HostImage {
 public:
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved4() override {}
  int Allocate(int format, std::int16_t width, std::int16_t height, int flags) override;
  int ReadPixels(unsigned char* buffer, int stride, const HostRect* rect, int format,
                 int mode) override;
  int WritePixels(const unsigned char* buffer, int stride, const HostRect* rect, int format,
                  int mode, int flags) override;
  // The extension slots: panoramas beyond the 16-bit sizes.
  int Allocate32(int format, std::int32_t width, std::int32_t height, int flags) override;
  int WriteRows32(const unsigned char* buffer, std::int64_t stride, std::int32_t top,
                  std::int32_t rows, std::int32_t width, int format, int mode) override;

  // The pixels as an engine image (not owned by the view).
  RgbImage View();

 private:
  friend class ReferenceHost;
  std::vector<unsigned char> m_pixels;
  // The size as Allocate32 gave it; 0 while the 16-bit members hold it.
  std::int32_t m_width32 = 0;
  std::int32_t m_height32 = 0;
};

class ReferenceHost final : public RUZUdazuvUvarurade {
 public:
  // Results of LoadImageFile besides 0.
  static constexpr int kLoadFailed = 1;
  static constexpr int kTooLarge = 2;
  // The user stopped the loading: the component stops inserting files and
  // shows no message.
  static constexpr int kLoadCancelled = 4;

  void Reserved0() override {}
  HostImage* CreateResultImage() override;
  int LoadImageFile(const char* path, HostImage** image, float* focalLength,
                    float* sensorDiagonal, char* cameraModel) override;
  void TakeResultImage(HostImage* image) override;
  void ReleaseImage(HostImage* image) override;

  // The longest side of an image the interface's signed 16-bit sizes carry.
  static constexpr int kMaxSide = 32767;

  // Reports lens for every image from now on, instead of the lens data from
  // each file's EXIF block.
  void OverrideLensData(const LensData& lens) { m_lensOverride = lens; }

  // Asked before and after each image is loaded; true makes the load answer
  // kLoadCancelled (the image is not handed over, and it is no failure).
  void SetLoadCancellation(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }

  // Refuses, from the file's header, an image whose 24-bit pixels need more
  // than bytes of memory (0: no limit but the interface's).
  void SetMemoryLimit(std::uint64_t bytes) { m_memoryLimit = bytes; }

  // What LoadImageFile reports for path (the upright size and the lens
  // data), read from the file's headers without decoding a pixel, with the
  // same limits, checks and results.
  int DescribeImageFile(const char* path, int* width, int* height, float* focalLength,
                        float* sensorDiagonal, char* cameraModel);

  // Why the last LoadImageFile failed.
  const std::string& LastError() const { return m_lastError; }

  // Every file LoadImageFile could not load, in order, with the reason.
  struct LoadFailure {
    std::string path;
    std::string error;
  };
  const std::vector<LoadFailure>& Failures() const { return m_failures; }

  // The latest result image handed over, or null; the caller takes it.
  std::unique_ptr<ReferenceHostImage> TakeResult() { return std::move(m_result); }

  // Images loaded and not yet released, for leak checks.
  int OutstandingImages() const { return m_outstanding; }

  // What LoadImageFile reported for every image it loaded, in order.
  struct LoadedImage {
    std::string path;
    int width = 0;
    int height = 0;
    LensData lens;
  };
  const std::vector<LoadedImage>& Loaded() const { return m_loaded; }

 private:
  int Load(const char* path, HostImage** image, float* focalLength, float* sensorDiagonal,
           char* cameraModel);
  LoadOptions Limits() const;
  LensData LensDataFor(const ImageFileFacts& facts) const;
  void ReportLensData(const ImageFileFacts& facts, float* focalLength, float* sensorDiagonal,
                      char* cameraModel) const;

  std::function<bool()> m_cancelled;
  std::optional<LensData> m_lensOverride;
  std::uint64_t m_memoryLimit = 0;
  std::string m_lastError;
  std::vector<LoadFailure> m_failures;
  std::vector<LoadedImage> m_loaded;
  std::unique_ptr<ReferenceHostImage> m_result;
  std::vector<std::unique_ptr<ReferenceHostImage>> m_created;  // results not yet taken
  int m_outstanding = 0;
};
