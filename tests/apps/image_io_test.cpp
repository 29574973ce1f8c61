/*
 * Tests the image reader and writer: PNG and JPEG round trips, damaged or foreign bytes refused,
 * failed saves that leave no files, size limits checked from the header, and sweeps of cut and
 * altered files in every written format. Load and WriteBytes wrap the loader and put raw bytes on
 * disk, and each test makes its own ScratchDir. The DamageSweepTest fixture builds one valid file
 * per format in SetUp, plus an EXIF JPEG and a tagged TIFF, and both sweep tests then damage those
 * bytes. A load must succeed or fail as a whole: on failure pixels stay null and the error text is
 * set.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "apps/image_io.h"
#include "tests/apps/image_files.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_run::ReadWhole;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

// Decodes into a plain RgbImage and copies it into the OwnedImage only when loading succeeds, so
// after a failure the returned image keeps null pixels, which callers test to detect the failure,
// and the reason is in error.
OwnedImage Load(const std::string& path, std::string* error) {
  OwnedImage loaded;
  RgbImage image;
  if (LoadImageFile(path, &image, error)) *loaded.get() = image;
  return loaded;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // Binary mode writes the bytes untranslated, and the temporary stream closes at the end of this
  // statement, so the file is complete before the caller reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ImageIoTest, PngRoundTripIsLossless) {
  ScratchDir dir;
  // At three bytes per pixel with no row padding, 61 x 37 gives 2257 pixels, so 6771 bytes.
  OwnedImage image = MakeTexture(61, 37, 3);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("a.png"), *image, &error)) << error;
  OwnedImage back = Load(dir.File("a.png"), &error);
  ASSERT_NE(back->pixels, nullptr) << error;
  ASSERT_EQ(back->width, 61);
  ASSERT_EQ(back->height, 37);
  EXPECT_EQ(back->byteSize, 61u * 37u * 3u);
  // PNG is lossless, so every byte must come back unchanged.
  EXPECT_EQ(0, std::memcmp(back->pixels, image->pixels, image->byteSize));
}

TEST(ImageIoTest, JpegRoundTripKeepsTheSizeAndCloseColours) {
  ScratchDir dir;
  OwnedImage image = MakeTexture(64, 48, 4);
  std::string error;
  // The upper-case extension must still select the JPEG writer for the save to succeed.
  ASSERT_TRUE(SaveImageFile(dir.File("a.JPG"), *image, &error)) << error;
  OwnedImage back = Load(dir.File("a.JPG"), &error);
  ASSERT_NE(back->pixels, nullptr) << error;
  ASSERT_EQ(back->width, 64);
  ASSERT_EQ(back->height, 48);
  long long difference = 0;
  // This sums the absolute differences byte by byte, and the mean over 64 x 48 x 3 = 9216 bytes
  // must stay below 6 levels, which allows JPEG's loss but not a broken decode.
  for (std::uint32_t k = 0; k < image->byteSize; ++k) difference += std::abs(back->pixels[k] - image->pixels[k]);
  EXPECT_LT(difference / static_cast<double>(image->byteSize), 6.0);
}

TEST(ImageIoTest, DamagedOrForeignFilesAreErrorsWithoutAnImage) {
  ScratchDir dir;
  OwnedImage image = MakeTexture(64, 48, 5);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("good.jpg"), *image, &error));
  ASSERT_TRUE(SaveImageFile(dir.File("good.png"), *image, &error));
  ASSERT_TRUE(SaveImageFile(dir.File("good.tif"), *image, &error));
  ASSERT_TRUE(SaveImageFile(dir.File("good.bmp"), *image, &error));
  const std::string jpeg = ReadWhole(dir.File("good.jpg"));
  const std::string png = ReadWhole(dir.File("good.png"));
  const std::string tiff = ReadWhole(dir.File("good.tif"));
  const std::string bmp = ReadWhole(dir.File("good.bmp"));
  std::string bmpRle = bmp;
  bmpRle[30] = 1;  // run-length compression, which the reader does not take
  std::string tiffGarbled = tiff;
  // The first 16 bytes stay as written, and from there every seventh byte becomes 0xA5, which
  // damages the body while leaving the start of the header intact.
  for (std::size_t k = 16; k < tiffGarbled.size(); k += 7) tiffGarbled[k] = static_cast<char>(0xA5);

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty.jpg", ""},
      {"text.jpg", "this is not a picture\n"},
      {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2)},
      {"header-only.jpg", jpeg.substr(0, 20)},
      {"truncated.png", png.substr(0, png.size() / 2)},
      {"signature-only.png", png.substr(0, 8)},
      {"truncated.tif", tiff.substr(0, tiff.size() / 2)},
      {"header-only.tif", tiff.substr(0, 8)},
      {"garbled.tif", tiffGarbled},
      {"truncated.bmp", bmp.substr(0, bmp.size() / 2)},
      {"header-only.bmp", bmp.substr(0, 54)},
      {"text-starting-BM.bmp", "BM is short for bowel movement\n"},
      {"rle.bmp", bmpRle},
  };
  // error is cleared before each load, so a non-empty message proves that this case set one.
  for (const Case& c : cases) {
    WriteBytes(dir.File(c.name), c.bytes);
    error.clear();
    OwnedImage loaded = Load(dir.File(c.name), &error);
    EXPECT_EQ(loaded->pixels, nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  error.clear();
  // A file that does not exist fails the same way: no pixels and a message.
  EXPECT_EQ(Load(dir.File("missing.png"), &error)->pixels, nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(ImageIoTest, AFailedSaveLeavesNothingBehindAndKeepsTheOldFile) {
  ScratchDir dir;
  OwnedImage image = MakeTexture(16, 16, 6);
  std::string error;

  // Unknown extension and missing folder.
  EXPECT_FALSE(SaveImageFile(dir.File("out.gif"), *image, &error));
  // Both saves fail, and the directory count at the end shows that neither left a file behind.
  EXPECT_FALSE(SaveImageFile(dir.File("no/such/folder/out.png"), *image, &error));

  // A folder we may not write to (root may write anywhere, so only check when
  // the permission holds).
  const std::string locked = dir.File("locked");
  std::filesystem::create_directory(locked);
  // Mode 0500 leaves the owner read and search access but no write access.
  chmod(locked.c_str(), 0500);
  if (access(locked.c_str(), W_OK) != 0) {
    EXPECT_FALSE(SaveImageFile(locked + "/out.png", *image, &error));
    // An empty folder means the refused save left no partial or temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(locked));
  }
  // Owner write access is restored, and the folder is counted below as one of the two entries.
  chmod(locked.c_str(), 0700);

  // Writing over an existing file replaces it whole.
  WriteBytes(dir.File("old.png"), "old");
  // The old file holds three bytes of text, so a reload that gives width 16 shows the new image
  // replaced it whole.
  ASSERT_TRUE(SaveImageFile(dir.File("old.png"), *image, &error)) << error;
  OwnedImage back = Load(dir.File("old.png"), &error);
  EXPECT_EQ(back->width, 16);

  // The directory iterator skips "." and "..", so the count holds only real entries.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2) << "only locked/ and old.png; no temporary files";
}

// Every cut of a valid file, and many with bytes changed, is read without a
// crash: either an error without an image, or the whole image. Run under
// AddressSanitizer this is the loaders' fuzz test.
class DamageSweepTest : public ::testing::Test {
 protected:
  // Each format is written through SaveImageFile and kept with its name, and the sweep uses that
  // name to reload the intact file for comparison.
  void SetUp() override {
    image_ = MakeTexture(24, 20, 14);
    std::string error;
    for (const char* name : {"sweep.png", "sweep.tif", "sweep.bmp", "sweep.jpg"}) {
      ASSERT_TRUE(SaveImageFile(dir_.File(name), *image_, &error)) << error;
      files_.push_back({name, ReadWhole(dir_.File(name))});
    }
    // A JPEG with an EXIF block, so that the block's parser is damaged too.
    testing_files::ExifSpec exif;
    exif.orientation = 6;
    exif.focalNumerator = 50;
    exif.focal35 = 75;
    exif.model = "TQ7C";
    // This file is written by the test helper rather than SaveImageFile, so that the loader's EXIF
    // parsing is also under the damage.
    testing_files::WriteJpeg(dir_.File("exif.jpg"), *image_, testing_files::MakeExifBlock(exif));
    files_.push_back({"exif.jpg", ReadWhole(dir_.File("exif.jpg"))});
    // And a TIFF with a Model tag and an EXIF directory.
    testing_files::TiffSpec camera;
    camera.width = image_->width;
    camera.height = image_->height;
    // The TIFF samples are a byte copy of the texture's pixels, 24 x 20 x 3 = 1440 bytes.
    camera.samples.assign(image_->pixels, image_->pixels + image_->byteSize);
    camera.orientation = 8;
    camera.model = "TQ7C";
    camera.focalLength = 50;
    camera.focal35 = 75;
    testing_files::WriteTiff(dir_.File("camera.tif"), camera);
    files_.push_back({"camera.tif", ReadWhole(dir_.File("camera.tif"))});
  }

  // Loads bytes as a file; checks that the outcome is all or nothing.
  void Check(const std::string& name, const std::string& bytes, std::size_t length) {
    const std::string path = dir_.File("damaged");
    WriteBytes(path, bytes);
    RgbImage loaded;
    ImageFileFacts facts;
    std::string error;
    // Default options put no side limit on the size, so only the damage itself can make this fail.
    const LoadStatus status = ReadImageFile(path, LoadOptions{}, &loaded, &facts, &error);
    if (status != LoadStatus::kOk) {
      EXPECT_EQ(loaded.pixels, nullptr) << name << " at " << length;
      EXPECT_FALSE(error.empty()) << name << " at " << length;
      return;
    }
    OwnedImage owned;
    *owned.get() = loaded;
    ASSERT_NE(loaded.pixels, nullptr);
    // A success must still be self-consistent: a 24 x 20 result needs byteSize 24 * 20 * 3 = 1440.
    EXPECT_EQ(loaded.byteSize, static_cast<std::uint32_t>(loaded.width) * loaded.height * 3);
  }

  ScratchDir dir_;
  OwnedImage image_;
  std::vector<std::pair<std::string, std::string>> files_;
};

// Every prefix from 0 bytes up to one byte short of the whole file is tried, so the complete file
// is never part of the sweep.
TEST_F(DamageSweepTest, EveryCutIsAnErrorOrTheWholeImage) {
  for (const auto& [name, bytes] : files_) {
    int wholeImages = 0;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      const std::string path = dir_.File("cut");
      WriteBytes(path, bytes.substr(0, length));
      RgbImage loaded;
      std::string error;
      // On failure the loader must not leave a pixel buffer behind.
      if (!LoadImageFile(path, &loaded, &error)) {
        EXPECT_EQ(loaded.pixels, nullptr) << name << " cut at " << length;
        continue;
      }
      // Only a file that lost nothing of its pixels may load: the same image.
      OwnedImage owned;
      *owned.get() = loaded;
      ++wholeImages;
      RgbImage full;
      // The intact file is loaded again for each cut that loads, and the cut must give the
      // identical image.
      ASSERT_TRUE(LoadImageFile(dir_.File(name), &full, &error)) << error;
      OwnedImage fullOwned;
      *fullOwned.get() = full;
      ASSERT_EQ(loaded.byteSize, full.byteSize) << name << " cut at " << length;
      EXPECT_EQ(0, std::memcmp(loaded.pixels, full.pixels, full.byteSize)) << name << " cut at " << length;
    }
    // A cut that still loads has lost only bytes the decoder does not need, and fewer than 16 such
    // lengths are allowed per file.
    EXPECT_LT(wholeImages, 16) << name << ": cuts that still load can lose only trailing bytes";
  }
}

TEST_F(DamageSweepTest, ChangedBytesNeverCrashTheReaders) {
  // A fixed seed makes each run apply the same damage, so a failure can be reproduced.
  std::mt19937 random(2024);
  for (const auto& [name, bytes] : files_) {
    std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int round = 0; round < 300; ++round) {
      std::string damaged = bytes;
      // Mostly the headers, where sizes and offsets live; sometimes anywhere.
      const int changes = 1 + round % 4;
      for (int k = 0; k < changes; ++k) {
        // On even rounds the modulo limits positions to the first 160 bytes, or to the whole file
        // if it is shorter. On odd rounds any byte can change.
        const std::size_t at = round % 2 == 0 ? position(random) % std::min<std::size_t>(bytes.size(), 160)
                                              : position(random);
        damaged[at] = static_cast<char>(value(random));
      }
      // The round number is passed as the label, so a failing case names its round.
      Check(name, damaged, static_cast<std::size_t>(round));
    }
  }
}

TEST(ImageIoTest, SizesBeyondTheLimitAreRefusedFromTheHeader) {
  ScratchDir dir;
  // 40000 is wider than the 32767 limit set below, and the height of 10 keeps the file small.
  OwnedImage wide = MakeTexture(40000, 10, 15);
  for (const char* name : {"wide.png", "wide.jpg", "wide.tif", "wide.bmp"}) {
    std::string error;
    ASSERT_TRUE(SaveImageFile(dir.File(name), *wide, &error)) << name << ": " << error;
    LoadOptions limit;
    limit.maxSide = 32767;
    RgbImage loaded;
    // facts may be null, and the size refusal still reports kTooLarge.
    ASSERT_EQ(ReadImageFile(dir.File(name), limit, &loaded, nullptr, &error), LoadStatus::kTooLarge) << name;
    EXPECT_EQ(loaded.pixels, nullptr);
    // The message must name both the file's size and the limit that refused it.
    EXPECT_NE(error.find("40000 x 10"), std::string::npos) << error;
    EXPECT_NE(error.find("32767"), std::string::npos) << error;

    // Without the limit the image loads whole.
    OwnedImage back;
    // LoadImageFile applies no such limit, since the same 40000-wide file loads there.
    ASSERT_TRUE(LoadImageFile(dir.File(name), back.get(), &error)) << name << ": " << error;
    EXPECT_EQ(back->width, 40000);
  }
  // The refusal comes before any pixel is decoded: a file that ends right
  // after its header is refused for its size, not for its missing pixels.
  // (The TIFF writer puts its directory at the end of the file.)
  for (const char* name : {"wide.png", "wide.jpg", "wide.bmp"}) {
    // 700 bytes hold the header but end far short of 40000 x 10 x 3 = 1,200,000 bytes of pixels,
    // so only a size check made before decoding can report kTooLarge.
    const std::string header = ReadWhole(dir.File(name)).substr(0, 700);
    WriteBytes(dir.File("header"), header);
    LoadOptions limit;
    limit.maxSide = 32767;
    RgbImage loaded;
    std::string error;
    EXPECT_EQ(ReadImageFile(dir.File("header"), limit, &loaded, nullptr, &error), LoadStatus::kTooLarge)
        << name << ": " << error;
  }
}

}  // namespace
