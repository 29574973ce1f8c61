#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "apps/image_io.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_run::ReadWhole;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

OwnedImage Load(const std::string& path, std::string* error) {
  OwnedImage loaded;
  RgbImage image;
  if (LoadImageFile(path, &image, error)) *loaded.get() = image;
  return loaded;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ImageIoTest, PngRoundTripIsLossless) {
  ScratchDir dir;
  OwnedImage image = MakeTexture(61, 37, 3);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("a.png"), *image, &error)) << error;
  OwnedImage back = Load(dir.File("a.png"), &error);
  ASSERT_NE(back->pixels, nullptr) << error;
  ASSERT_EQ(back->width, 61);
  ASSERT_EQ(back->height, 37);
  EXPECT_EQ(back->byteSize, 61u * 37u * 3u);
  EXPECT_EQ(0, std::memcmp(back->pixels, image->pixels, image->byteSize));
}

TEST(ImageIoTest, JpegRoundTripKeepsTheSizeAndCloseColours) {
  ScratchDir dir;
  OwnedImage image = MakeTexture(64, 48, 4);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("a.JPG"), *image, &error)) << error;
  OwnedImage back = Load(dir.File("a.JPG"), &error);
  ASSERT_NE(back->pixels, nullptr) << error;
  ASSERT_EQ(back->width, 64);
  ASSERT_EQ(back->height, 48);
  long long difference = 0;
  for (std::uint32_t k = 0; k < image->byteSize; ++k) difference += std::abs(back->pixels[k] - image->pixels[k]);
  EXPECT_LT(difference / static_cast<double>(image->byteSize), 6.0);
}

TEST(ImageIoTest, DamagedOrForeignFilesAreErrorsWithoutAnImage) {
  ScratchDir dir;
  OwnedImage image = MakeTexture(64, 48, 5);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("good.jpg"), *image, &error));
  ASSERT_TRUE(SaveImageFile(dir.File("good.png"), *image, &error));
  const std::string jpeg = ReadWhole(dir.File("good.jpg"));
  const std::string png = ReadWhole(dir.File("good.png"));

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
  };
  for (const Case& c : cases) {
    WriteBytes(dir.File(c.name), c.bytes);
    error.clear();
    OwnedImage loaded = Load(dir.File(c.name), &error);
    EXPECT_EQ(loaded->pixels, nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  error.clear();
  EXPECT_EQ(Load(dir.File("missing.png"), &error)->pixels, nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(ImageIoTest, AFailedSaveLeavesNothingBehindAndKeepsTheOldFile) {
  ScratchDir dir;
  OwnedImage image = MakeTexture(16, 16, 6);
  std::string error;

  // Unknown extension and missing folder.
  EXPECT_FALSE(SaveImageFile(dir.File("out.gif"), *image, &error));
  EXPECT_FALSE(SaveImageFile(dir.File("no/such/folder/out.png"), *image, &error));

  // A folder we may not write to (root may write anywhere, so only check when
  // the permission holds).
  const std::string locked = dir.File("locked");
  std::filesystem::create_directory(locked);
  chmod(locked.c_str(), 0500);
  if (access(locked.c_str(), W_OK) != 0) {
    EXPECT_FALSE(SaveImageFile(locked + "/out.png", *image, &error));
    EXPECT_TRUE(std::filesystem::is_empty(locked));
  }
  chmod(locked.c_str(), 0700);

  // Writing over an existing file replaces it whole.
  WriteBytes(dir.File("old.png"), "old");
  ASSERT_TRUE(SaveImageFile(dir.File("old.png"), *image, &error)) << error;
  OwnedImage back = Load(dir.File("old.png"), &error);
  EXPECT_EQ(back->width, 16);

  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2) << "only locked/ and old.png; no temporary files";
}

}  // namespace
