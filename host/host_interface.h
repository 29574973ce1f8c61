// The contract between the component and its host program.
//
// The host loads image files and receives the panorama through its own
// objects: a RUZUdazuvUvarurade passed in when the dialog is opened, and
// HostImage objects for loaded images and for the result. Both are C++
// classes whose virtual operations the component calls by their position in
// the virtual table, so the order of the declarations below is part of the
// contract; the slots the component never calls are declared all the same,
// to keep the others in place. A host includes this header alone: it needs
// nothing else of the component.
#pragma once

#include <cstdint>

// A rectangle of a host image, in its signed 16-bit units.
struct HostRect {
  std::int16_t left;
  std::int16_t top;
  std::int16_t right;
  std::int16_t bottom;
};

// Arguments the component passes; their meaning is the host's.
constexpr int kHostAllocateFormat = 4;
constexpr int kHostPixelFormat = 7;
constexpr int kHostPixelMode = 1;

class HostImage {
 public:
  // Read directly by the component: the first members behind the virtual
  // table pointer.
  std::int16_t m_width = 0;
  std::int16_t m_height = 0;

  virtual void Reserved0() = 0;                                          // slot 0
  virtual void Reserved1() = 0;                                          // slot 1
  virtual void Reserved2() = 0;                                          // slot 2
  virtual int Allocate(int format, std::int16_t width, std::int16_t height, int flags) = 0;  // 3
  virtual void Reserved4() = 0;                                          // slot 4
  // Copies the image's pixels in the rectangle into buffer, rows stride
  // bytes apart, as packed red, green, blue bytes.
  virtual int ReadPixels(unsigned char* buffer, int stride, const HostRect* rect, int format,
                         int mode) = 0;                                  // slot 5
  // Stores buffer's rows (stride bytes apart) into the image; the
  // rectangle's right edge counts bytes (3 x width).
  virtual int WritePixels(const unsigned char* buffer, int stride, const HostRect* rect,
                          int format, int mode, int flags) = 0;          // slot 6

  // Extension slots, after the prescribed ones. The component calls them
  // only on the result image of a host that declared "handover32" through
  // SetHostExtension (host/rivoza_exports.h), and only for a panorama too
  // large for the 16-bit slots above; a host that did not declare it never
  // sees them called. Both answer 0 on success. The defaults refuse, so a
  // host written before them builds unchanged.
  //
  // Gives the image width x height pixels (each at most 2^31 - 1); m_width
  // and m_height, which cannot hold such sizes, are then not meaningful.
  virtual int Allocate32(int /*format*/, std::int32_t /*width*/, std::int32_t /*height*/,
                         int /*flags*/) {                                // slot 7
    return -1;
  }
  // Stores rows rows of width pixels, from row top on, from buffer (rows
  // stride bytes apart, packed red, green, blue bytes).
  virtual int WriteRows32(const unsigned char* /*buffer*/, std::int64_t /*stride*/,
                          std::int32_t /*top*/, std::int32_t /*rows*/, std::int32_t /*width*/,
                          int /*format*/, int /*mode*/) {                // slot 8
    return -1;
  }

 protected:
  // The host owns its images; the component never deletes one.
  ~HostImage() = default;
};

// The length of the camera model buffer of LoadImageFile, terminator included.
constexpr int kCameraModelSize = 16;

class RUZUdazuvUvarurade {
 public:
  virtual void Reserved0() = 0;  // slot 0, never called
  // A new, empty image object for the result.
  virtual HostImage* CreateResultImage() = 0;  // slot 1
  // Decodes path into a new image object and reports the lens data: focal
  // length and sensor diagonal in one unit, and the camera model (text of at
  // most 15 bytes). 0 on success; 4 or 5 ask to stop inserting files quietly;
  // anything else is an error.
  virtual int LoadImageFile(const char* path, HostImage** image, float* focalLength,
                            float* sensorDiagonal, char* cameraModel) = 0;  // slot 2
  // The host takes the result image over.
  virtual void TakeResultImage(HostImage* image) = 0;  // slot 3
  // Releases an image that LoadImageFile gave.
  virtual void ReleaseImage(HostImage* image) = 0;  // slot 4

 protected:
  ~RUZUdazuvUvarurade() = default;
};

// Results of LoadImageFile that stop an insertion without a message.
constexpr int kHostLoadStopQuietly = 4;
constexpr int kHostLoadStopQuietlyToo = 5;
