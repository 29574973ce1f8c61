// Reading every layout the host's codecs convert to 24-bit RGB, and the
// orientation of stored pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "apps/image_io.h"
#include "tests/apps/image_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::MakeNoise;
using testing_images::OwnedImage;

// Copies all byteSize bytes of the pixel buffer into a vector, so EXPECT_EQ compares whole images
// and prints the differing contents on failure.
std::vector<unsigned char> Bytes(const RgbImage& image) {
  return std::vector<unsigned char>(image.pixels, image.pixels + image.byteSize);
}

// A 37-pixel row holds 37 x 3 = 111 bytes, which is not a multiple of four, so a BMP stores padded
// rows and the load must drop that padding. "a.TIFF" runs the same round trip with an upper-case
// extension.
TEST(CodecsTest, LosslessFormatsRoundTripEveryPixel) {
  ScratchDir dir;
  OwnedImage image = MakeNoise(37, 23, 8);
  for (const char* name : {"a.png", "a.tif", "a.TIFF", "a.bmp"}) {
    std::string error;
    // Each format is saved and loaded under its own name, and every byte must come back, so only
    // lossless codecs belong in this list.
    ASSERT_TRUE(SaveImageFile(dir.File(name), *image, &error)) << name << ": " << error;
    OwnedImage back;
    ASSERT_TRUE(LoadImageFile(dir.File(name), back.get(), &error)) << name << ": " << error;
    ASSERT_EQ(back->width, 37) << name;
    ASSERT_EQ(back->height, 23) << name;
    EXPECT_EQ(Bytes(*back), Bytes(*image)) << name;
  }
}

// The files are saved with their true extensions and then renamed to another format's extension.
// The load must still succeed with identical pixels, which it can only do by reading the bytes,
// not the name.
TEST(CodecsTest, FormatIsRecognisedByContentNotByName) {
  ScratchDir dir;
  OwnedImage image = MakeNoise(9, 7, 9);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("really-tiff.tif"), *image, &error)) << error;
  ASSERT_TRUE(SaveImageFile(dir.File("really-bmp.bmp"), *image, &error)) << error;
  std::rename(dir.File("really-tiff.tif").c_str(), dir.File("named.jpg").c_str());
  std::rename(dir.File("really-bmp.bmp").c_str(), dir.File("named.png").c_str());
  for (const char* name : {"named.jpg", "named.png"}) {
    OwnedImage back;
    ASSERT_TRUE(LoadImageFile(dir.File(name), back.get(), &error)) << name << ": " << error;
    EXPECT_EQ(Bytes(*back), Bytes(*image)) << name;
  }
}

// ---- Layouts converted to 24-bit RGB ----

// Two rows of three pixels, written in some layout; what must come out.
struct LayoutCase {
  // Shown in every failure message so that a mismatch points at its layout.
  const char* name;
  // Creates the file at the given path; each case writes to the same path in turn.
  std::function<void(const std::string& path)> write;
  std::vector<unsigned char> expected;  // 3 x 2 RGB pixels, top row first
};

// Splits each value into two bytes, high byte first, the order PNG uses for 16-bit samples: 17 x
// 257 = 4369 = 0x1111 becomes 0x11, 0x11.
std::vector<unsigned char> Big16(const std::vector<int>& values) {
  std::vector<unsigned char> out;
  for (int v : values) {
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
  }
  return out;
}

// Copies each value's two bytes in the machine's own order; the TIFF cases pass these samples to
// the writer instead of Big16.
std::vector<unsigned char> Native16(const std::vector<int>& values) {
  std::vector<unsigned char> out(values.size() * 2);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::uint16_t v = static_cast<std::uint16_t>(values[k]);
    std::memcpy(&out[2 * k], &v, 2);
  }
  return out;
}

// 16-bit samples that are k x 257 scale to exactly k.
std::vector<int> Times257(const std::vector<int>& values) {
  std::vector<int> out;
  // Both ends of the range survive: 0 stays 0, and 255 x 257 = 65535 is the largest 16-bit sample.
  for (int v : values) out.push_back(v * 257);
  return out;
}

std::vector<unsigned char> Grey(const std::vector<int>& levels) {
  std::vector<unsigned char> rgb;
  // Repeats each level in red, green and blue, so six levels give the 18 bytes that a grey 3 x 2
  // image loads as.
  for (int v : levels) rgb.insert(rgb.end(), 3, static_cast<unsigned char>(v));
  return rgb;
}

void WritePng(const std::string& path, int colorType, int bitDepth, std::vector<unsigned char> samples,
              std::vector<png_color> palette = {}, std::vector<unsigned char> paletteAlpha = {}) {
  // The size is fixed at 3 x 2, so samples must hold exactly six pixels of the chosen colour type
  // and depth. palette and paletteAlpha stay empty unless a palette case sets them.
  testing_files::PngSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.colorType = colorType;
  spec.bitDepth = bitDepth;
  spec.samples = std::move(samples);
  spec.palette = std::move(palette);
  spec.paletteAlpha = std::move(paletteAlpha);
  testing_files::WritePng(path, spec);
}

void WriteTiff(const std::string& path, int samplesPerPixel, int bits, int photometric,
               std::vector<unsigned char> samples, int extraSample = -1, std::vector<std::uint16_t> colormap = {}) {
  // Uses the same fixed 3 x 2 size as WritePng; extraSample and colormap keep their defaults
  // except in the alpha and palette cases.
  testing_files::TiffSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.samplesPerPixel = samplesPerPixel;
  spec.bitsPerSample = bits;
  spec.photometric = photometric;
  spec.samples = std::move(samples);
  spec.extraSample = extraSample;
  spec.colormap = std::move(colormap);
  testing_files::WriteTiff(path, spec);
}

// Six pixels whose three channels all differ, so swapping red and blue, or reading a row in the
// wrong order, changes the compared bytes.
const std::vector<unsigned char> kRgb = {250, 10, 20, 30, 240, 40, 50, 60, 230,
                                         0,   0,  0,  128, 128, 128, 255, 255, 255};
// kRgb with alpha: opaque, transparent, half; the colours must stay as stored.
const std::vector<unsigned char> kRgba = {250, 10, 20, 255, 30, 240, 40, 0,   50,  60,  230, 128,
                                          0,   0,  0,  255, 128, 128, 128, 0, 255, 255, 255, 64};
// One grey level per pixel of the 3 x 2 image, covering both ends of the range.
const std::vector<int> kLevels = {0, 17, 99, 128, 201, 255};

// Every write lambda captures its inputs by value, so each writer stays valid after this
// function's locals are gone.
std::vector<LayoutCase> LayoutCases() {
  std::vector<int> rgb16;
  // The 8-bit reference values as ints, ready for Times257 to scale into 16-bit samples.
  for (unsigned char v : kRgb) rgb16.push_back(v);
  std::vector<int> rgba16;
  for (unsigned char v : kRgba) rgba16.push_back(v);
  const std::vector<png_color> palette = {{250, 10, 20}, {30, 240, 40}, {50, 60, 230}, {0, 0, 0}};
  // paletteRgb is the palette looked up through these indices: entries 0, 1, 2 on the top row and
  // 3, 2, 1 below.
  const std::vector<unsigned char> indices = {0, 1, 2, 3, 2, 1};
  const std::vector<unsigned char> paletteRgb = {250, 10, 20, 30, 240, 40, 50, 60, 230, 0, 0, 0, 50, 60, 230, 30, 240, 40};
  // A TIFF colormap holds all the red entries, then all the green, then all the blue, 2^8 = 256 of
  // each for 8-bit indices, at 16 bits each. Only the first four are filled; for example, red 250
  // is stored as 64250.
  std::vector<std::uint16_t> colormap(3 * 256, 0);
  for (std::size_t k = 0; k < palette.size(); ++k) {
    colormap[k] = static_cast<std::uint16_t>(palette[k].red * 257);
    colormap[256 + k] = static_cast<std::uint16_t>(palette[k].green * 257);
    colormap[512 + k] = static_cast<std::uint16_t>(palette[k].blue * 257);
  }
  std::vector<unsigned char> greyAlpha;
  for (std::size_t k = 0; k < kLevels.size(); ++k) {
    greyAlpha.push_back(static_cast<unsigned char>(kLevels[k]));
    // Alpha runs 0, 50, ..., 250 while the expected result is still Grey(kLevels), so the stored
    // grey must come through unchanged whatever its alpha.
    greyAlpha.push_back(static_cast<unsigned char>(k * 50));
  }
  std::vector<unsigned char> levels(kLevels.begin(), kLevels.end());
  // BMP rows as B, G, R (and A) from kRgb and kRgba.
  std::vector<unsigned char> bmpPalette;
  // A BMP palette entry is four bytes: blue, green, red and a reserved zero.
  for (const png_color& c : palette) bmpPalette.insert(bmpPalette.end(), {c.blue, c.green, c.red, 0});
  std::vector<unsigned char> bgra;
  // Swaps red and blue in each pixel and keeps alpha as the fourth byte.
  for (std::size_t k = 0; k < kRgba.size(); k += 4) bgra.insert(bgra.end(), {kRgba[k + 2], kRgba[k + 1], kRgba[k], kRgba[k + 3]});
  // BMP layouts written byte by byte: rows as stored, padded to 4 bytes.
  auto bmp = [](int height, int bits, std::uint32_t compression, std::vector<unsigned char> entries,
                std::string stored) {
    testing_files::BmpSpec spec;
    spec.width = 3;
    spec.height = height;
    spec.bitsPerPixel = bits;
    spec.compression = compression;
    spec.palette = std::move(entries);
    spec.pixels = std::move(stored);
    // The spec is captured by value, so each returned writer produces the same bytes however often
    // it is called. A negative height gives BMP's top-down order, in which the first stored row is
    // the top one.
    return [spec](const std::string& p) {
      std::ofstream(p, std::ios::binary) << testing_files::MakeBmpFile(spec);
    };
  };
  std::string topDown24;
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 3; ++x) {
      const unsigned char* rgb = &kRgb[(row * 3 + x) * 3];
      for (int c = 2; c >= 0; --c) topDown24 += static_cast<char>(rgb[c]);
    }
    // Nine bytes of pixels plus three zeros make each row 12 bytes, the next multiple of four.
    topDown24 += std::string(3, '\0');
  }
  // Red, green, blue and white for the run-length layouts; unset pixels
  // are black.
  const std::vector<unsigned char> runPalette = {20,  10, 250, 0, 40,  240, 30,  0,
                                                 230, 60, 50,  0, 255, 255, 255, 0};
  // These match runPalette entries 0, 1 and 2, which are stored there as blue, green, red; entry 3
  // is white.
  const unsigned char red[3] = {250, 10, 20}, green[3] = {30, 240, 40}, blue[3] = {50, 60, 230};
  const unsigned char white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  // Concatenates RGB triples in the order given, top row first, to build an expected 18-byte
  // result.
  auto pixels = [](std::initializer_list<const unsigned char*> colours) {
    std::vector<unsigned char> out;
    for (const unsigned char* c : colours) out.insert(out.end(), c, c + 3);
    return out;
  };
  // 16-bit pixels: 5-5-5 by default, 5-6-5 with bit fields (the masks
  // follow the header, before the pixels).
  auto little16 = [](std::initializer_list<int> values) {
    std::string out;
    // Low byte first, as BMP stores 16-bit pixels: 0x7C00 is written as 0x00, 0x7C.
    for (int v : values) out += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    return out;
  };
  // Three little-endian 32-bit masks: red 0xF800, green 0x07E0 and blue 0x001F.
  const std::vector<unsigned char> masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  // A 5-bit or 6-bit field at its maximum loads as 255. In the 5-5-5 case the bottom row is stored
  // first: 0x7C00, 0x03E0 and 0x001F give red, green and blue, plus a zero that pads six bytes to
  // eight. The top row, 0x7FFF, 0, 0x7C00, gives white, black, red.
  const unsigned char fullRed[3] = {255, 0, 0}, fullGreen[3] = {0, 255, 0};
  const unsigned char fullBlue[3] = {0, 0, 255};

  // The top-down RLE8 case is a run of three index 0 (red), an end of line, two of index 3
  // (white), one of index 1 (green), then the end of the bitmap. In RLE4, the run 0x03 0x12
  // alternates indices 1 and 2 into green, blue, green on the bottom row. Next, the absolute
  // nibbles 0, 3, 0 give red, white, red on top. In the case with a move, blue lands bottom-left,
  // and the delta of one right and one up reaches the top row's third pixel, where red is written.
  return {
      {"png grey 8", [=](const std::string& p) { WritePng(p, PNG_COLOR_TYPE_GRAY, 8, levels); }, Grey(kLevels)},
      {"png grey 16", [=](const std::string& p) { WritePng(p, PNG_COLOR_TYPE_GRAY, 16, Big16(Times257(kLevels))); },
       Grey(kLevels)},
      {"png grey + alpha", [=](const std::string& p) { WritePng(p, PNG_COLOR_TYPE_GRAY_ALPHA, 8, greyAlpha); },
       Grey(kLevels)},
      {"png rgb 16", [=](const std::string& p) { WritePng(p, PNG_COLOR_TYPE_RGB, 16, Big16(Times257(rgb16))); }, kRgb},
      {"png rgba 8", [=](const std::string& p) { WritePng(p, PNG_COLOR_TYPE_RGB_ALPHA, 8, kRgba); }, kRgb},
      {"png rgba 16",
       [=](const std::string& p) { WritePng(p, PNG_COLOR_TYPE_RGB_ALPHA, 16, Big16(Times257(rgba16))); }, kRgb},
      {"png palette", [=](const std::string& p) { WritePng(p, PNG_COLOR_TYPE_PALETTE, 8, indices, palette); },
       paletteRgb},
      {"png palette + tRNS",
       [=](const std::string& p) { WritePng(p, PNG_COLOR_TYPE_PALETTE, 8, indices, palette, {255, 0, 128}); },
       paletteRgb},
      {"tiff grey 8", [=](const std::string& p) { WriteTiff(p, 1, 8, PHOTOMETRIC_MINISBLACK, levels); },
       Grey(kLevels)},
      {"tiff grey 16",
       [=](const std::string& p) { WriteTiff(p, 1, 16, PHOTOMETRIC_MINISBLACK, Native16(Times257(kLevels))); },
       Grey(kLevels)},
      {"tiff rgb 16", [=](const std::string& p) { WriteTiff(p, 3, 16, PHOTOMETRIC_RGB, Native16(Times257(rgb16))); },
       kRgb},
      {"tiff palette",
       [=](const std::string& p) { WriteTiff(p, 1, 8, PHOTOMETRIC_PALETTE, indices, -1, colormap); }, paletteRgb},
      {"tiff rgba unassociated",
       [=](const std::string& p) { WriteTiff(p, 4, 8, PHOTOMETRIC_RGB, kRgba, EXTRASAMPLE_UNASSALPHA); }, kRgb},
      {"tiff rgba associated",
       [=](const std::string& p) { WriteTiff(p, 4, 8, PHOTOMETRIC_RGB, kRgba, EXTRASAMPLE_ASSOCALPHA); }, kRgb},
      {"bmp palette",
       [=](const std::string& p) { std::ofstream(p, std::ios::binary) << testing_files::MakeBmp(3, 2, bmpPalette, indices); },
       paletteRgb},
      {"bmp 32-bit with alpha",
       [=](const std::string& p) { std::ofstream(p, std::ios::binary) << testing_files::MakeBmp(3, 2, {}, bgra); },
       kRgb},
      {"bmp top-down 24-bit", bmp(-2, 24, 0, {}, topDown24), kRgb},
      {"bmp top-down palette",
       bmp(-2, 8, 0, bmpPalette, std::string("\x00\x01\x02\x00\x03\x02\x01\x00", 8)), paletteRgb},
      // Bottom row first: a run of two, a run of one, end of line; then
      // three pixels as they are (padded to 16 bits) and end of bitmap.
      {"bmp rle8 runs and pixels",
       bmp(2, 8, 1, runPalette,
           std::string("\x02\x01\x01\x02\x00\x00" "\x00\x03\x00\x03\x00\x00" "\x00\x01", 14)),
       pixels({red, white, red, green, green, blue})},
      // One pixel, a move one right and one up, one pixel, end of bitmap.
      {"bmp rle8 with a move",
       bmp(2, 8, 1, runPalette,
           std::string("\x01\x02" "\x00\x02\x01\x01" "\x01\x00" "\x00\x01", 10)),
       pixels({black, black, red, blue, black, black})},
      {"bmp top-down rle8",
       bmp(-2, 8, 1, runPalette, std::string("\x03\x00\x00\x00\x02\x03\x01\x01\x00\x01", 10)),
       pixels({red, red, red, white, white, green})},
      // Runs alternate two indices; pixels as they are are packed two a byte.
      {"bmp rle4 runs and pixels",
       bmp(2, 4, 2, runPalette, std::string("\x03\x12\x00\x00" "\x00\x03\x03\x00" "\x00\x01", 10)),
       pixels({red, white, red, green, blue, green})},
      {"bmp 16-bit 5-5-5",
       bmp(2, 16, 0, {}, little16({0x7C00, 0x03E0, 0x001F, 0, 0x7FFF, 0, 0x7C00, 0})),
       pixels({white, black, fullRed, fullRed, fullGreen, fullBlue})},
      {"bmp 16-bit bit fields 5-6-5",
       bmp(2, 16, 3, masks565, little16({0xF800, 0x07E0, 0x001F, 0, 0xFFFF, 0, 0xF800, 0})),
       pixels({white, black, fullRed, fullRed, fullGreen, fullBlue})},
  };
}

// Every case must load as exactly 3 x 2 pixels in 18 bytes, three per pixel with no row padding,
// whatever the file's bit depth, palette, alpha, compression or row order.
TEST(CodecsTest, EveryLayoutBecomesTwentyFourBitRgbWithTheStoredColours) {
  ScratchDir dir;
  for (const LayoutCase& c : LayoutCases()) {
    // All cases share this path; each write replaces the previous case's file.
    const std::string path = dir.File("layout");
    c.write(path);
    OwnedImage image;
    std::string error;
    ASSERT_TRUE(LoadImageFile(path, image.get(), &error)) << c.name << ": " << error;
    ASSERT_EQ(image->width, 3) << c.name;
    ASSERT_EQ(image->height, 2) << c.name;
    ASSERT_EQ(image->byteSize, 18u) << c.name;
    EXPECT_EQ(Bytes(*image), c.expected) << c.name;
  }
}

// The second case traced: C = 100, M = 50, Y = 0 and K = 50 give red 255 x 155/255 x 205/255 ≈
// 125, green 205 x 205/255 ≈ 165 and blue 205. The Adobe cases store 255 minus each of those inks,
// so 155, 205, 255, 205, and must give the same colour.
TEST(CodecsTest, CmykJpegsBecomeRgbInkByInk) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::vector<unsigned char> cmyk;  // one pixel's samples as stored
    bool adobeMarker;
    // A YCCK file must come back to the same CMYK before the inks are applied, so its expected
    // colour equals the plain inverted Adobe case.
    bool ycck;
    int red, green, blue;
  };
  // Each colour's paper share times the paper share of black:
  // 255 x (1 - C) x (1 - K). Adobe's files store 255 for no ink.
  const Case cases[] = {
      {"magenta and yellow make red", {0, 255, 255, 0}, false, false, 255, 0, 0},
      {"inks with black", {100, 50, 0, 50}, false, false, 125, 165, 205},
      {"Adobe, inverted", {155, 205, 255, 205}, true, false, 125, 165, 205},
      {"Adobe, YCCK", {155, 205, 255, 205}, true, true, 125, 165, 205},
      {"Adobe, black only", {255, 255, 255, 127}, true, false, 127, 127, 127},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> samples;
    // 16 x 16 = 256 copies of the one pixel's four samples make a flat image, so the centre pixel
    // is checked well away from the edges.
    for (int k = 0; k < 16 * 16; ++k) samples.insert(samples.end(), c.cmyk.begin(), c.cmyk.end());
    const std::string path = dir.File("cmyk.jpg");
    testing_files::WriteCmykJpeg(path, 16, 16, samples, c.adobeMarker, c.ycck);
    OwnedImage image;
    std::string error;
    ASSERT_TRUE(LoadImageFile(path, image.get(), &error)) << c.name << ": " << error;
    ASSERT_EQ(image->width, 16) << c.name;
    // A flat colour at quality 100 comes back within a step or two.
    const unsigned char* middle = image.At(8, 8);
    EXPECT_NEAR(middle[0], c.red, 3) << c.name;
    EXPECT_NEAR(middle[1], c.green, 3) << c.name;
    EXPECT_NEAR(middle[2], c.blue, 3) << c.name;
  }
}

TEST(CodecsTest, LayoutsThatStayUnsupportedAreNamed) {
  ScratchDir dir;
  testing_files::BmpSpec spec;
  spec.width = 2;
  spec.height = 2;
  // Every case uses the same 64 pixel bytes of 0x11, so only the header fields set below differ
  // between them.
  spec.pixels = std::string(64, '\x11');
  // Copies the shared spec so that each case changes only its bit depth and compression.
  auto withBmp = [&](int bits, std::uint32_t compression) {
    testing_files::BmpSpec changed = spec;
    changed.bitsPerPixel = bits;
    changed.compression = compression;
    return testing_files::MakeBmpFile(changed);
  };
  std::string os2 = withBmp(24, 0);
  // Offset 14 is where the information header starts, with its size as the first field; 64 is the
  // size of that header.
  os2[14] = 64;  // the OS/2 2.x information header
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Compression codes 4, 5 and 6 are BMP's embedded JPEG, embedded PNG and alpha bit fields. Code
  // 1 is RLE8, defined only for 8-bit pixels, so at 24 bits the file is reported as corrupt rather
  // than unsupported.
  const Case cases[] = {
      {"embedded.bmp", withBmp(0, 4), "unsupported BMP: an embedded JPEG image"},
      {"embedded-png.bmp", withBmp(0, 5), "unsupported BMP: an embedded PNG image"},
      {"alpha-fields.bmp", withBmp(32, 6), "unsupported BMP: bit fields with an alpha mask"},
      {"two-bits.bmp", withBmp(2, 0), "unsupported BMP: 2 bits per pixel"},
      {"os2.bmp", os2, "unsupported BMP: information header of 64 bytes"},
      {"rle8-at-24.bmp", withBmp(24, 1), "corrupt BMP: run-length compression with 24 bits"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir.File(c.name), std::ios::binary) << c.bytes;
    OwnedImage image;
    std::string error;
    EXPECT_FALSE(LoadImageFile(dir.File(c.name), image.get(), &error)) << c.name;
    // rfind from position 0 finds the reason only at the very start, so the error must begin with
    // it; any text after it is allowed.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.name << ": " << error;
  }
}

// ---- Orientation ----

// The upright image for pixels stored with an orientation, built from the
// definition: which side of the upright picture the stored first row and
// first column show.
OwnedImage UprightByDefinition(const OwnedImage& stored, int orientation) {
  enum Side { kTop, kBottom, kLeft, kRight };
  struct Sides {
    Side firstRow;
    Side firstColumn;
  };
  // Index 0 repeats orientation 1 so that the tag value can index the table directly. For
  // orientation 6, {kRight, kTop}, the stored first row is the upright right side. A 5 x 3 stored
  // image therefore becomes 3 x 5, and stored (0, 0) lands at x = 2, y = 0, the top-right corner.
  const Sides table[9] = {{kTop, kLeft},  {kTop, kLeft},  {kTop, kRight},    {kBottom, kRight}, {kBottom, kLeft},
                          {kLeft, kTop},  {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom}};
  const Sides sides = table[orientation];
  // Orientations 5 to 8 run the stored rows down the upright picture, so width and height swap.
  const bool rowsAcross = sides.firstRow == kTop || sides.firstRow == kBottom;
  const int w = rowsAcross ? stored->width : stored->height;
  const int h = rowsAcross ? stored->height : stored->width;
  OwnedImage upright(w, h);
  for (int r = 0; r < stored->height; ++r) {
    for (int c = 0; c < stored->width; ++c) {
      int x = 0;
      int y = 0;
      if (rowsAcross) {
        y = sides.firstRow == kTop ? r : h - 1 - r;
        x = sides.firstColumn == kLeft ? c : w - 1 - c;
      } else {
        x = sides.firstRow == kLeft ? r : w - 1 - r;
        y = sides.firstColumn == kTop ? c : h - 1 - c;
      }
      // Copies one 3-byte RGB pixel from stored column c, row r to its upright position.
      std::memcpy(upright.At(x, y), stored.At(c, r), 3);
    }
  }
  return upright;
}

// A fresh buffer of the same size, so ApplyOrientation works on the copy and stored stays
// unchanged for the next orientation and for building the expected image.
OwnedImage Copy(const OwnedImage& image) {
  OwnedImage copy(image->width, image->height);
  std::memcpy(copy.get()->pixels, image->pixels, image->byteSize);
  return copy;
}

TEST(CodecsTest, ApplyOrientationMatchesTheDefinitionOfAllEight) {
  const OwnedImage stored = MakeNoise(5, 3, 11);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    OwnedImage image = Copy(stored);
    ASSERT_TRUE(ApplyOrientation(orientation, image.get()));
    const OwnedImage expected = UprightByDefinition(stored, orientation);
    ASSERT_EQ(image->width, expected->width) << orientation;
    ASSERT_EQ(image->height, expected->height) << orientation;
    EXPECT_EQ(Bytes(*image), Bytes(*expected)) << orientation;
  }
  // Values outside 1 to 8 must still return true and leave every pixel where it was.
  for (int invalid : {0, 9, -1}) {
    OwnedImage image = Copy(stored);
    ASSERT_TRUE(ApplyOrientation(invalid, image.get()));
    EXPECT_EQ(Bytes(*image), Bytes(*stored)) << invalid;
  }
}

// The facts must report the tag's orientation and the stored 5 x 3 size, not the upright size.
// They must also report no Exif block, since the orientation comes from the TIFF tag itself.
TEST(CodecsTest, TiffOrientationTagGivesUprightPixels) {
  ScratchDir dir;
  const OwnedImage stored = MakeNoise(5, 3, 12);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    testing_files::TiffSpec spec;
    spec.width = 5;
    spec.height = 3;
    spec.orientation = orientation;
    spec.samples = Bytes(*stored);
    const std::string path = dir.File("oriented.tif");
    testing_files::WriteTiff(path, spec);
    OwnedImage image;
    ImageFileFacts facts;
    std::string error;
    ASSERT_EQ(ReadImageFile(path, LoadOptions{}, image.get(), &facts, &error), LoadStatus::kOk) << error;
    const OwnedImage expected = UprightByDefinition(stored, orientation);
    ASSERT_EQ(image->width, expected->width) << orientation;
    EXPECT_EQ(Bytes(*image), Bytes(*expected)) << orientation;
    EXPECT_EQ(facts.orientation, orientation);
    EXPECT_EQ(facts.storedWidth, 5);
    EXPECT_EQ(facts.storedHeight, 3);
    EXPECT_FALSE(facts.exif.present);
  }
}

// Strips of 4 rows and tiles of 16 x 16 pixels, read a band at a time,
// give the same upright image as the definition, whatever the orientation.
TEST(CodecsTest, TiffStripsAndTilesAreReadBandByBand) {
  ScratchDir dir;
  const OwnedImage stored = MakeNoise(37, 30, 13);
  // 0 writes strips and 16 writes 16 x 16 tiles. 37 x 30 is not a multiple of 16, so the right
  // column of tiles is 5 pixels wide and the bottom row is 14 high; with four-row strips, the last
  // strip holds 30 - 7 x 4 = 2 rows.
  for (int tileSize : {0, 16}) {
    // Orientation 1 keeps the stored layout, 3 turns it half round, and 6 swaps width and height,
    // so both kinds of reordering cross the band boundaries.
    for (int orientation : {1, 3, 6}) {
      testing_files::TiffSpec spec;
      spec.width = 37;
      spec.height = 30;
      spec.orientation = orientation;
      spec.tileSize = tileSize;
      spec.samples = Bytes(*stored);
      const std::string path = dir.File("bands.tif");
      testing_files::WriteTiff(path, spec);
      OwnedImage image;
      std::string error;
      ASSERT_TRUE(LoadImageFile(path, image.get(), &error)) << error;
      const OwnedImage expected = UprightByDefinition(stored, orientation);
      ASSERT_EQ(image->width, expected->width);
      EXPECT_EQ(Bytes(*image), Bytes(*expected)) << "tiles " << tileSize << ", " << orientation;
    }
  }
}

}  // namespace
