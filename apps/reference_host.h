// The reference host's side of the host interface: image objects that hold
// packed RGB rows, loading through the host's codecs, and a place where the
// component's result image arrives.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/decode_ahead.h"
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
  struct FreePixels {
    void operator()(unsigned char* pixels) const { std::free(pixels); }
  };
  // From malloc, so that a decoded image is adopted without a copy.
  std::unique_ptr<unsigned char, FreePixels> m_pixels;
  std::size_t m_byteSize = 0;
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

  // Decoding ahead: paths are the files the component is about to ask for,
  // in order; they are decoded in the background (decode_ahead.h) and
  // LoadImageFile hands over their decodes, with the same results, messages
  // and order as without. ForgetExpectedFiles drops what was not asked for.
  // The environment variable RIVOZA_DECODE_WORKERS sets the number of
  // workers (0: every file is decoded when it is asked for).
  void ExpectFiles(const std::vector<std::string>& paths);
  void ForgetExpectedFiles();
  // The number of workers from now on (0: none); before the first
  // ExpectFiles.
  void SetDecodeWorkers(int workers) { m_decodeWorkers = workers; }
  // The decoding ahead, or null before the first ExpectFiles (for tests).
  const DecodeAhead* DecodesAhead() const { return m_ahead.get(); }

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
  int m_decodeWorkers = -1;  // -1: from the environment, else the default
  // Last, so that its workers end before anything they might touch goes.
  std::unique_ptr<DecodeAhead> m_ahead;
};

// Expects paths for its lifetime: the files of one insertion.
class ExpectedFiles {
 public:
  ExpectedFiles(ReferenceHost& host, const std::vector<std::string>& paths) : m_host(host) {
    m_host.ExpectFiles(paths);
  }
  ~ExpectedFiles() { m_host.ForgetExpectedFiles(); }
  ExpectedFiles(const ExpectedFiles&) = delete;
  ExpectedFiles& operator=(const ExpectedFiles&) = delete;

 private:
  ReferenceHost& m_host;
};
