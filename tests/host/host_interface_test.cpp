/*
 * Checks the binary layout shared with the host and the copies made through it. RecordingImage
 * fakes a HostImage that keeps packed RGB rows and logs each call with its arguments. SlotOf reads
 * the virtual-table slot out of a member-function pointer, so the tests can pin each operation of
 * HostImage and of the host to a fixed slot, and check that width and height follow the table
 * pointer. The other tests check the pixels, stride, rectangle and format arguments that
 * ReadHostImage and WriteResultImage pass, and the size limits enforced by FitsHostImage.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_image_transfer.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::MakeNoise;
using testing_images::OwnedImage;

// A host image that keeps its pixels as packed rows and records the calls.
class RecordingImage final : public HostImage {
 public:
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved4() override {}
  // Logs the call and its arguments, takes the size and zeroes width x height x 3 bytes; the
  // size_t cast keeps the product from overflowing int near the 16-bit limits.
  int Allocate(int format, std::int16_t width, std::int16_t height, int flags) override {
    calls.push_back("Allocate");
    allocateArgs = {format, width, height, flags};
    m_width = width;
    m_height = height;
    pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
    return 0;
  }
  // Copies each packed row to buffer + y * stride, so any stride of at least width * 3 works; the
  // rectangle is only recorded.
  int ReadPixels(unsigned char* buffer, int stride, const HostRect* rect, int format, int mode) override {
    calls.push_back("ReadPixels");
    lastRect = *rect;
    lastStride = stride;
    pixelArgs = {format, mode};
    for (int y = 0; y < m_height; ++y) std::memcpy(buffer + y * stride, &pixels[y * m_width * 3], m_width * 3);
    return 0;
  }
  // The reverse of ReadPixels: each row is read from buffer + y * stride into the packed store.
  int WritePixels(const unsigned char* buffer, int stride, const HostRect* rect, int format, int mode,
                  int flags) override {
    calls.push_back("WritePixels");
    lastRect = *rect;
    lastStride = stride;
    pixelArgs = {format, mode, flags};
    for (int y = 0; y < m_height; ++y) std::memcpy(&pixels[y * m_width * 3], buffer + y * stride, m_width * 3);
    return 0;
  }

  std::vector<std::string> calls;
  std::vector<int> allocateArgs;
  std::vector<int> pixelArgs;
  HostRect lastRect{};
  int lastStride = 0;
  std::vector<unsigned char> pixels;
};

// The index of a virtual operation in the virtual table, read from its
// member-function pointer (the Itanium C++ ABI stores 1 + the byte offset).
template <class F>
long SlotOf(F member) {
  struct Raw {
    std::uintptr_t ptr;
    std::ptrdiff_t adjust;
  } raw;
  // An Itanium member-function pointer is two words; the assert stops the copy on any other
  // layout.
  static_assert(sizeof(member) == sizeof(raw));
  std::memcpy(&raw, &member, sizeof raw);
  // With 8-byte pointers a stored value of 25 gives (25 - 1) / 8 = slot 3.
  return static_cast<long>((raw.ptr - 1) / sizeof(void*));
}

TEST(HostInterfaceTest, OperationsSitInTheirVirtualTableSlots) {
  EXPECT_EQ(SlotOf(&HostImage::Allocate), 3);
  EXPECT_EQ(SlotOf(&HostImage::ReadPixels), 5);
  EXPECT_EQ(SlotOf(&HostImage::WritePixels), 6);
  EXPECT_EQ(SlotOf(&RUZUdazuvUvarurade::CreateResultImage), 1);
  EXPECT_EQ(SlotOf(&RUZUdazuvUvarurade::LoadImageFile), 2);
  EXPECT_EQ(SlotOf(&RUZUdazuvUvarurade::TakeResultImage), 3);
  EXPECT_EQ(SlotOf(&RUZUdazuvUvarurade::ReleaseImage), 4);
  // Width and height are the first members behind the table pointer.
  RecordingImage image;
  // Two distinct patterns, so swapped or shifted members would show.
  image.m_width = 0x1234;
  image.m_height = 0x0567;
  std::int16_t members[2];
  // Reads the two 16-bit values that sit directly after the table pointer.
  std::memcpy(members, reinterpret_cast<const unsigned char*>(&image) + sizeof(void*), sizeof members);
  EXPECT_EQ(members[0], 0x1234);
  EXPECT_EQ(members[1], 0x0567);
}

// A 7 x 5 image gives 105 bytes with a stride of 21 = 7 * 3, while the rectangle's right edge is 7
// in pixels.
TEST(HostInterfaceTest, ReadHostImageCopiesThePixelsWithTheAgreedArguments) {
  RecordingImage host;
  const OwnedImage source = MakeNoise(7, 5, 1);
  host.Allocate(4, 7, 5, 0);
  std::memcpy(host.pixels.data(), source->pixels, source->byteSize);
  host.calls.clear();

  RgbImage image;
  ASSERT_TRUE(ReadHostImage(&host, &image));
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 5);
  EXPECT_EQ(image.byteSize, 105u);
  EXPECT_EQ(0, std::memcmp(image.pixels, source->pixels, 105));
  EXPECT_EQ(host.lastStride, 21);
  EXPECT_EQ(host.lastRect.right, 7);
  EXPECT_EQ(host.lastRect.bottom, 5);
  EXPECT_EQ(host.pixelArgs, (std::vector<int>{7, 1}));
  std::free(image.pixels);

  RecordingImage empty;
  // A host image that was never allocated has no size, and reading it fails.
  EXPECT_FALSE(ReadHostImage(&empty, &image));
}

// Allocate has to come before WritePixels; the write rectangle's right edge is 9 * 3 = 27 in
// bytes, unlike the read's edge in pixels.
TEST(HostInterfaceTest, WriteResultImageAllocatesThenWritesWithARightEdgeInBytes) {
  RecordingImage result;
  const OwnedImage panorama = MakeNoise(9, 4, 2);
  ASSERT_TRUE(WriteResultImage(&result, *panorama));
  EXPECT_EQ(result.calls, (std::vector<std::string>{"Allocate", "WritePixels"}));
  EXPECT_EQ(result.allocateArgs, (std::vector<int>{4, 9, 4, 0}));
  EXPECT_EQ(result.lastRect.right, 27);
  EXPECT_EQ(result.lastRect.bottom, 4);
  EXPECT_EQ(result.pixelArgs, (std::vector<int>{7, 1, 0}));
  EXPECT_EQ(0, std::memcmp(result.pixels.data(), panorama->pixels, panorama->byteSize));
}

TEST(HostInterfaceTest, APanoramaThatDoesNotFitSixteenBitsIsRefusedUntouched) {
  struct Case {
    int width, height;
    bool fits;
  };
  // 10922 * 3 = 32766 fits 16 bits while 10923 * 3 = 32769 does not; the height limit is 32767
  // itself, and a zero width never fits.
  const Case cases[] = {{10922, 100, true},  {10923, 100, false}, {100, 32767, true},
                        {100, 32768, false}, {0, 10, false}};
  for (const Case& c : cases) EXPECT_EQ(FitsHostImage(c.width, c.height), c.fits) << c.width << "x" << c.height;

  RecordingImage result;
  RgbImage wide;
  // 12000 * 3 = 36000 passes the 16-bit limit, so the write is refused before the host image sees
  // any call.
  wide.width = 12000;
  wide.height = 2;
  unsigned char byte = 0;
  wide.pixels = &byte;
  EXPECT_FALSE(WriteResultImage(&result, wide));
  EXPECT_TRUE(result.calls.empty());
}

}  // namespace
