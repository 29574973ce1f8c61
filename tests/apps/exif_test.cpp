// EXIF blocks read with libexif, the lens data derived from them, and JPEG
// files whose EXIF orientation turns the pixels upright.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "apps/exif.h"
#include "apps/image_io.h"
#include "tests/apps/image_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ExifSpec;
using testing_files::MakeExifBlock;
using testing_files::ScratchDir;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

// Each entry is written through libexif in Intel and in Motorola byte order and read back; the
// rationals come back divided: 425/100 = 4.25, 3000/2 = 1500 and 1500/2 = 750.
TEST(ExifTest, ParsesTheEntriesInEitherByteOrder) {
  for (ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
    ExifSpec spec;
    spec.order = order;
    spec.orientation = 6;
    spec.focalNumerator = 425;
    spec.focalDenominator = 100;
    spec.focal35 = 26;
    spec.planeXNumerator = 3000;
    spec.planeYNumerator = 1500;
    spec.planeDenominator = 2;
    spec.planeUnit = 3;
    spec.pixelX = 4000;
    spec.pixelY = 3000;
    // Trailing blanks in the stored model, which the parser drops.
    spec.model = "TQ7A  ";
    const std::vector<unsigned char> block = MakeExifBlock(spec);
    ExifFacts facts;
    ASSERT_TRUE(ParseExif(block.data(), block.size(), &facts));
    EXPECT_TRUE(facts.present);
    EXPECT_EQ(facts.orientation, 6);
    EXPECT_DOUBLE_EQ(facts.focalLength, 4.25);
    EXPECT_DOUBLE_EQ(facts.focalLength35, 26);
    EXPECT_DOUBLE_EQ(facts.focalPlaneXResolution, 1500);
    EXPECT_DOUBLE_EQ(facts.focalPlaneYResolution, 750);
    EXPECT_EQ(facts.focalPlaneUnit, 3);
    EXPECT_EQ(facts.pixelXDimension, 4000);
    EXPECT_EQ(facts.pixelYDimension, 3000);
    EXPECT_STREQ(facts.model, "TQ7A") << "trailing blanks dropped";
  }
}

TEST(ExifTest, BlocksThatAreNotExifAreRefusedWithoutReadingPastThem) {
  ExifSpec spec;
  spec.orientation = 3;
  const std::vector<unsigned char> good = MakeExifBlock(spec);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header only", {'E', 'x', 'i', 'f', 0, 0}},
      {"other APP1 data", {'h', 't', 't', 'p', ':', '/', '/', 'n', 's'}},
      {"header and junk", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    // An exact-size heap copy, so that AddressSanitizer sees any read past it.
    auto* copy = static_cast<unsigned char*>(std::malloc(c.bytes.size() + 1));
    if (!c.bytes.empty()) std::memcpy(copy, c.bytes.data(), c.bytes.size());
    ExifFacts facts;
    // Preset so that any write made by a refused parse would show.
    facts.orientation = 5;
    EXPECT_FALSE(ParseExif(copy, c.bytes.size(), &facts)) << c.name;
    EXPECT_EQ(facts.orientation, 5) << c.name << ": facts left as they were";
    std::free(copy);
  }
  // Every cut of a good block is read without going past its end.
  for (std::size_t length = 0; length < good.size(); ++length) {
    auto* copy = static_cast<unsigned char*>(std::malloc(length + 1));
    std::memcpy(copy, good.data(), length);
    ExifFacts facts;
    // A cut block may parse or fail; either way the result is ignored, and the orientation must
    // still end within the EXIF range 1 to 8.
    ParseExif(copy, length, &facts);
    EXPECT_TRUE(facts.orientation >= 1 && facts.orientation <= 8);
    std::free(copy);
  }
}

TEST(ExifTest, LensDataFromTheThirtyFiveMillimetreEquivalentOrTheFocalPlane) {
  // Builds facts marked present from the focal length, its 35 mm equivalent, the focal plane
  // resolutions and unit, and the EXIF pixel size.
  auto facts = [](double focal, double focal35, double xRes, double yRes, int unit, long px, long py) {
    ExifFacts f;
    f.present = true;
    f.focalLength = focal;
    f.focalLength35 = focal35;
    f.focalPlaneXResolution = xRes;
    f.focalPlaneYResolution = yRes;
    f.focalPlaneUnit = unit;
    f.pixelXDimension = px;
    f.pixelYDimension = py;
    return f;
  };
  struct Case {
    const char* name;
    ExifFacts facts;
    int storedWidth, storedHeight;
    float focal, diagonal;
  };
  // 43.27 mm is the diagonal of a 36 x 24 mm frame, so 4.25 mm at a 26 mm equivalent gives 43.27 x
  // 4.25 / 26 = 7.07 mm. With no equivalent: 100 pixels per cm make 64 x 48 pixels 6.4 x 4.8 mm,
  // diagonal 8; a missing Y resolution takes X's; an EXIF size of 640 x 480 at 10 per mm gives 64
  // x 48 mm, diagonal 80. Unit 1, no resolution, or no focal length gives 0.
  const Case cases[] = {
      {"35 mm equivalent", facts(4.25, 26, 0, 0, 2, 0, 0), 64, 48, 4.25f, static_cast<float>(43.27 * 4.25 / 26)},
      {"35 mm equivalent wins over the focal plane", facts(50, 75, 10, 10, 4, 0, 0), 64, 48, 50.0f,
       static_cast<float>(43.27 * 50 / 75)},
      // 64 x 48 pixels at 254 pixels per inch: a 6.4 x 4.8 mm sensor.
      {"focal plane in inches", facts(5, 0, 254, 254, 2, 0, 0), 64, 48, 5.0f, 8.0f},
      {"focal plane in centimetres", facts(5, 0, 100, 100, 3, 0, 0), 64, 48, 5.0f, 8.0f},
      {"focal plane in millimetres", facts(5, 0, 10, 10, 4, 0, 0), 64, 48, 5.0f, 8.0f},
      {"only the X resolution", facts(5, 0, 10, 0, 4, 0, 0), 64, 48, 5.0f, 8.0f},
      // EXIF's pixel size (the sensor's) counts, not the stored size of a
      // resized copy.
      {"EXIF pixel size", facts(5, 0, 10, 10, 4, 640, 480), 64, 48, 5.0f, 80.0f},
      {"no absolute unit", facts(5, 0, 10, 10, 1, 0, 0), 64, 48, 5.0f, 0.0f},
      {"nothing about the sensor", facts(5, 0, 0, 0, 2, 0, 0), 64, 48, 5.0f, 0.0f},
      {"no focal length", facts(0, 26, 0, 0, 2, 0, 0), 64, 48, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // The stored size serves only when EXIF gives no pixel size.
    const LensData lens = LensDataFromExif(c.facts, c.storedWidth, c.storedHeight);
    EXPECT_FLOAT_EQ(lens.focalLength, c.focal) << c.name;
    EXPECT_NEAR(lens.sensorDiagonal, c.diagonal, 1e-5) << c.name;
  }
  // present stays false, so a focal length alone yields no lens data at all.
  ExifFacts none;
  none.focalLength = 5;
  const LensData noExif = LensDataFromExif(none, 64, 48);
  EXPECT_EQ(noExif.focalLength, 0.0f);
  EXPECT_EQ(noExif.sensorDiagonal, 0.0f);
  EXPECT_EQ(noExif.cameraModel, "");
}

TEST(ExifTest, TheModelIsCutToFitSixteenBytesWithTheTerminator) {
  struct Case {
    const char* model;
    const char* reported;
  };
  // Fifteen bytes fit whole, and longer names keep their first fifteen. In the last case the two
  // bytes of é are bytes 15 and 16, so a cut after 15 would split it, and it is dropped whole,
  // leaving 14 bytes.
  const Case cases[] = {
      {"TQ7C", "TQ7C"},
      {"123456789012345", "123456789012345"},
      {"Camera Model Name X100", "Camera Model Na"},
      // A two-byte character across the cut is left out whole.
      {"12345678901234\xC3\xA9xyz", "12345678901234"},
  };
  for (const Case& c : cases) {
    ExifFacts facts;
    facts.present = true;
    // Written straight into the field rather than parsed, so that only the cut made by
    // LensDataFromExif is tested.
    std::strncpy(facts.model, c.model, sizeof facts.model - 1);
    const LensData lens = LensDataFromExif(facts, 10, 10);
    EXPECT_EQ(lens.cameraModel, c.reported);
    EXPECT_LE(lens.cameraModel.size(), kCameraModelChars);
  }
}

TEST(ExifTest, JpegFactsComeFromItsApp1Marker) {
  ScratchDir dir;
  const OwnedImage image = MakeTexture(64, 48, 31);
  ExifSpec spec;
  spec.focalNumerator = 425;
  spec.focalDenominator = 100;
  spec.focal35 = 26;
  spec.model = "TQ7B";
  // The same texture twice: once with the APP1 block and once with no block.
  testing_files::WriteJpeg(dir.File("exif.jpg"), *image, MakeExifBlock(spec));
  testing_files::WriteJpeg(dir.File("plain.jpg"), *image, {});

  OwnedImage loaded;
  ImageFileFacts facts;
  std::string error;
  ASSERT_EQ(ReadImageFile(dir.File("exif.jpg"), LoadOptions{}, loaded.get(), &facts, &error), LoadStatus::kOk)
      << error;
  EXPECT_TRUE(facts.exif.present);
  EXPECT_DOUBLE_EQ(facts.exif.focalLength, 4.25);
  EXPECT_DOUBLE_EQ(facts.exif.focalLength35, 26);
  EXPECT_STREQ(facts.exif.model, "TQ7B");
  // The block has no orientation entry, which is reported as 1.
  EXPECT_EQ(facts.orientation, 1);

  OwnedImage plain;
  ImageFileFacts plainFacts;
  ASSERT_EQ(ReadImageFile(dir.File("plain.jpg"), LoadOptions{}, plain.get(), &plainFacts, &error), LoadStatus::kOk);
  EXPECT_FALSE(plainFacts.exif.present);
}

// A picture of four flat quadrants, stored turned so that the EXIF
// orientation turns it back.
OwnedImage Quadrants(int width, int height) {
  OwnedImage image(width, height);
  const unsigned char colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {240, 240, 240}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // (y >= height / 2) * 2 + (x >= width / 2) picks quadrant 0 top-left, 1 top-right, 2
      // bottom-left and 3 bottom-right; flat areas keep JPEG error small away from the edges.
      std::memcpy(image.At(x, y), colours[(y >= height / 2) * 2 + (x >= width / 2)], 3);
    }
  }
  return image;
}

OwnedImage TurnClockwise(const OwnedImage& source) {
  // Width and height swap; source pixel (x, y) lands at column height - 1 - y of row x, so the
  // top-left corner moves to the top-right.
  OwnedImage turned(source->height, source->width);
  for (int y = 0; y < source->height; ++y) {
    for (int x = 0; x < source->width; ++x) std::memcpy(turned.At(source->height - 1 - y, x), source.At(x, y), 3);
  }
  return turned;
}

double MeanDifference(const RgbImage& a, const RgbImage& b) {
  double sum = 0;
  // Both images must have the same byteSize; the result is the mean absolute difference per byte.
  for (std::uint32_t k = 0; k < a.byteSize; ++k) sum += std::abs(a.pixels[k] - b.pixels[k]);
  return sum / a.byteSize;
}

TEST(ExifTest, JpegOrientationGivesUprightPixels) {
  ScratchDir dir;
  const OwnedImage upright = Quadrants(64, 48);
  // What the camera stored for each orientation: the upright picture turned
  // the other way.
  const OwnedImage quarterClockwise = TurnClockwise(upright);
  const OwnedImage half = TurnClockwise(quarterClockwise);
  const OwnedImage threeQuarters = TurnClockwise(half);
  struct Case {
    int orientation;
    const OwnedImage* stored;
  };
  // Orientation 6 is shown after a clockwise quarter turn, so the camera stored the upright
  // picture turned three quarters clockwise; 8 needs the opposite turn and 3 a half turn.
  const Case cases[] = {{1, &upright}, {6, &threeQuarters}, {8, &quarterClockwise}, {3, &half}};
  for (const Case& c : cases) {
    ExifSpec spec;
    spec.orientation = c.orientation;
    testing_files::WriteJpeg(dir.File("turned.jpg"), **c.stored, MakeExifBlock(spec));
    OwnedImage loaded;
    ImageFileFacts facts;
    std::string error;
    ASSERT_EQ(ReadImageFile(dir.File("turned.jpg"), LoadOptions{}, loaded.get(), &facts, &error), LoadStatus::kOk)
        << error;
    ASSERT_EQ(loaded->width, 64) << c.orientation;
    ASSERT_EQ(loaded->height, 48) << c.orientation;
    EXPECT_EQ(facts.orientation, c.orientation);
    // The size before turning: 48 wide for orientations 6 and 8, 64 for 1 and 3.
    EXPECT_EQ(facts.storedWidth, (*c.stored)->width);
    // Under 3 of 255 per byte leaves room for JPEG loss but not for a wrong turn, which would move
    // whole quadrants.
    EXPECT_LT(MeanDifference(*loaded, *upright), 3.0) << c.orientation;
  }
}

}  // namespace
