// Bitmaps and device-independent bitmap sections: which headers are taken,
// how rows are laid out, what GetObject reports, and that failures and
// deletions leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi_object.h"

namespace {

// Bottom-up because the height is positive, one plane, 24 bits, uncompressed; every other field
// stays zero from the value initialisation, biSizeImage included.
BITMAPINFO Header24(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Adds a failure, without stopping the test, unless GetObject fills exactly one whole BITMAP.
BITMAP Describe(HGDIOBJ object) {
  BITMAP description;
  EXPECT_EQ(GetObject(object, sizeof description, &description),
            static_cast<int>(sizeof description));
  return description;
}

class BitmapTest : public ::testing::Test {
 protected:
  // The live count taken here must be the same again in TearDown, so each test deletes every
  // object it makes.
  void SetUp() override { m_liveObjects = LiveGdiObjectCount(); }
  // The hook is cleared before the count is checked, so a test that fails midway cannot leave
  // refusals to the next one.
  void TearDown() override {
    SetBitmapFailureHook({});
    EXPECT_EQ(LiveGdiObjectCount(), m_liveObjects) << "every bitmap made was deleted";
  }

  int m_liveObjects = 0;
};

TEST_F(BitmapTest, ADibSectionNeedsAPlainBottomUp24BitHeader) {
  struct Case {
    const char* what;
    void (*change)(BITMAPINFOHEADER&);
    bool made;
  };
  const Case cases[] = {
      {"the plain header", [](BITMAPINFOHEADER&) {}, true},
      {"one pixel", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 1; }, true},
      {"a size of 0", [](BITMAPINFOHEADER& h) { h.biSize = 0; }, false},
      {"a short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }, false},
      {"a longer header", [](BITMAPINFOHEADER& h) { h.biSize = 124; }, false},
      {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, false},
      {"a negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }, false},
      {"no height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }, false},
      {"top row first", [](BITMAPINFOHEADER& h) { h.biHeight = -3; }, false},
      {"no plane", [](BITMAPINFOHEADER& h) { h.biPlanes = 0; }, false},
      {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }, false},
      {"1 bit", [](BITMAPINFOHEADER& h) { h.biBitCount = 1; }, false},
      {"8 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 8; }, false},
      {"32 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 32; }, false},
      {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }, false},
      // 65536 x 65536 x 3 is 0 in 32 bits; INT_MAX x 24 bits wraps an int;
      // 49152-byte rows x 43691 is just over 2 GiB.
      {"a size that wraps to 0",
       [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 65536; }, false},
      {"a width whose bits wrap",
       [](BITMAPINFOHEADER& h) {
         // 0x7FFFFFFF pixels times 24 bits overflows a 32-bit int before any row padding is
         // applied.
         h.biWidth = 0x7FFFFFFF;
         h.biHeight = 1;
       },
       false},
      {"just over 2 GiB",
       [](BITMAPINFOHEADER& h) {
         // 16384 pixels at 3 bytes give 49152-byte rows; times 43691 rows that is 2,147,500,032
         // bytes, 16,384 over 2,147,483,648.
         h.biWidth = 16384;
         h.biHeight = 43691;
       },
       false},
  };
  // Each case starts from a valid 4 x 3 header and changes one thing; a section that is made must
  // report its own bits pointer through GetObject and is then deleted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BITMAPINFO info = Header24(4, 3);
    c.change(info.bmiHeader);
    void* bits = &info;  // anything but null: a failure must clear it
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(bitmap != nullptr, c.made);
    EXPECT_EQ(bits != nullptr, c.made);
    if (bitmap != nullptr) {
      EXPECT_EQ(Describe(bitmap).bmBits, bits);
      EXPECT_TRUE(DeleteObject(bitmap));
    }
  }
  // With no header at all the call fails and must still null the bits pointer, which points at
  // itself only so that it starts non-null.
  void* bits = &bits;
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  BITMAPINFO info = Header24(2, 2);
  // A null bits pointer is allowed: the section is made, only its address is not returned.
  HBITMAP withoutBits = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  EXPECT_NE(withoutBits, nullptr);
  DeleteObject(withoutBits);
}

TEST_F(BitmapTest, RowsArePaddedToWholeWords) {
  struct Case {
    int width;
    UINT bitsPerPixel;
    LONG stride;
  };
  const Case cases[] = {
      {1, 24, 4}, {2, 24, 8}, {3, 24, 12}, {4, 24, 12}, {5, 24, 16},
      {1, 1, 4},  {32, 1, 4}, {33, 1, 8},  {64, 1, 8},  {65, 1, 12},
  };
  // Rows round up to 32 bits: 5 pixels at 24 bits are 120 bits, rounded to 128, so 16 bytes; 33
  // one-bit pixels need 2 words, 8 bytes. GetObject and BitmapObject::Stride must agree.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.bitsPerPixel << " bits");
    HBITMAP bitmap = CreateBitmap(c.width, 3, 1, c.bitsPerPixel, nullptr);
    ASSERT_NE(bitmap, nullptr);
    const BITMAP description = Describe(bitmap);
    EXPECT_EQ(description.bmWidthBytes, c.stride);
    EXPECT_EQ(BitmapObject(c.width, 3, static_cast<int>(c.bitsPerPixel)).Stride(), c.stride);
    DeleteObject(bitmap);
  }
}

TEST_F(BitmapTest, GetObjectDescribesTheBitmapAndItsPixels) {
  BITMAPINFO info = Header24(5, 2);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  // 5 pixels at 24 bits are 15 bytes, padded to 16, so two rows are the 32 bytes compared with
  // zeros below.
  const BITMAP description = Describe(section);
  EXPECT_EQ(description.bmType, 0);
  EXPECT_EQ(description.bmWidth, 5);
  EXPECT_EQ(description.bmHeight, 2);
  EXPECT_EQ(description.bmWidthBytes, 16);
  EXPECT_EQ(description.bmPlanes, 1);
  EXPECT_EQ(description.bmBitsPixel, 24);
  EXPECT_EQ(description.bmBits, bits);
  const std::vector<unsigned char> zeros(32, 0);
  EXPECT_EQ(std::memcmp(bits, zeros.data(), zeros.size()), 0) << "a new section is black";

  BITMAP small;
  // A buffer one byte short, a null buffer, a deleted handle and a pointer that was never a GDI
  // object all give 0; the second DeleteObject of one handle fails.
  EXPECT_EQ(GetObject(section, sizeof small - 1, &small), 0) << "a buffer too small";
  EXPECT_EQ(GetObject(section, sizeof small, nullptr), 0);
  EXPECT_TRUE(DeleteObject(section));
  EXPECT_EQ(GetObject(section, sizeof small, &small), 0) << "a deleted bitmap";
  EXPECT_FALSE(DeleteObject(section));
  int madeUp = 0;
  EXPECT_EQ(GetObject(&madeUp, sizeof small, &small), 0);

  // A bitmap made with just a size has no pixels.
  HGDIOBJ sizeOnly = RegisterGdiObject(new BitmapObject(32, 24));
  // RegisterGdiObject gives the size-only BitmapObject a handle that counts as live until
  // DeleteObject, keeping the fixture's count even.
  EXPECT_EQ(Describe(sizeOnly).bmBits, nullptr);
  EXPECT_EQ(Describe(sizeOnly).bmWidth, 32);
  DeleteObject(sizeOnly);
}

TEST_F(BitmapTest, CreateBitmapCopiesBottomUpRowsAndRefusesOtherFormats) {
  // A 2 x 2 monochrome bitmap: bottom row left pixel set, top row right pixel.
  const unsigned char rows[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  // Each monochrome row is padded to 4 bytes, so two rows take 8; the first in memory is the
  // bottom row, with 0x80 its leftmost pixel, and the memcmp shows the bytes are kept as given.
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
  ASSERT_NE(mono, nullptr);
  const BITMAP description = Describe(mono);
  EXPECT_EQ(description.bmBitsPixel, 1);
  EXPECT_EQ(std::memcmp(description.bmBits, rows, sizeof rows), 0);
  DeleteObject(mono);

  // Two planes, 8 or 32 bits, a zero width and a 65536 x 65536 size are all refused.
  EXPECT_EQ(CreateBitmap(2, 2, 2, 1, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(2, 2, 1, 8, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(2, 2, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(0, 2, 1, 24, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(65536, 65536, 1, 24, nullptr), nullptr);
}

TEST_F(BitmapTest, TheFailureHookRefusesWhatItAnswersTrueFor) {
  std::vector<std::pair<int, int>> asked;
  // The hook gets the width and height of every attempt by either function, in call order,
  // including those it lets through; true refuses. 100 is not above 100, so that bitmap is made.
  SetBitmapFailureHook([&](int width, int height) {
    asked.emplace_back(width, height);
    return width > 100;
  });
  BITMAPINFO large = Header24(200, 10);
  void* bits = &large;
  EXPECT_EQ(CreateDIBSection(nullptr, &large, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(CreateBitmap(101, 1, 1, 1, nullptr), nullptr);
  HBITMAP small = CreateBitmap(100, 1, 1, 24, nullptr);
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{200, 10}, {101, 1}, {100, 1}}));
  DeleteObject(small);

  // An empty function removes the hook, and the same 200 x 10 section is made again.
  SetBitmapFailureHook({});
  HBITMAP again = CreateDIBSection(nullptr, &large, DIB_RGB_COLORS, &bits, nullptr, 0);
  EXPECT_NE(again, nullptr);
  DeleteObject(again);
}

}  // namespace
