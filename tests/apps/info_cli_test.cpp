// rivoza info and the reference host's loading as `rivoza stitch` meets it:
// lens data from EXIF, the angle of view from the upright size, TIFF and BMP
// inputs, damaged files and sizes beyond the interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "apps/image_io.h"
#include "tests/apps/image_files.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ExifSpec;
using testing_files::MakeExifBlock;
using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_run::Outcome;
using testing_run::ReadWhole;

// The "name: value" lines of rivoza info.
std::map<std::string, std::string> Fields(const std::string& out) {
  // The text is split at each newline, and a line without one at the end is still read because end
  // falls back to out.size(). The key is the text before the first ": " and the value the text
  // after it. For example, "size: 64 x 48" maps "size" to "64 x 48". Lines without ": " are
  // skipped, and a repeated key keeps its last value.
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
    start = end + 1;
  }
  return fields;
}

class InfoCliTest : public ::testing::Test {
 protected:
  // The command-line binary named by RIVOZA_CLI runs with the scratch folder's path passed along,
  // and its status and output are returned.
  Outcome Run(std::vector<std::string> args) { return testing_run::Run(RIVOZA_CLI, args, dir_.path()); }
  Outcome Info(std::vector<std::string> args) {
    // The subcommand goes first, so callers give only its options and files.
    args.insert(args.begin(), "info");
    return Run(args);
  }
  std::string Jpeg(const std::string& name, const RgbImage& image, const ExifSpec& spec) {
    // The path is returned so that a case table can write its files inline.
    testing_files::WriteJpeg(dir_.File(name), image, MakeExifBlock(spec));
    return dir_.File(name);
  }

  ScratchDir dir_;
};

TEST_F(InfoCliTest, LensDataFromExifGivesTheExpectedAngle) {
  const OwnedImage image = MakeTexture(64, 48, 41);
  ExifSpec thirtyFive;  // 4.25 mm, 26 mm equivalent: diagonal 43.27 x 4.25 / 26
  thirtyFive.focalNumerator = 425;
  thirtyFive.focalDenominator = 100;
  thirtyFive.focal35 = 26;
  thirtyFive.model = "Phone Camera Pro Max 2";
  ExifSpec turned = thirtyFive;  // the same photograph taken upright
  turned.orientation = 6;
  ExifSpec focalPlane;  // 64 x 48 pixels at 254 per inch: 8 mm diagonal
  focalPlane.focalNumerator = 5;
  focalPlane.planeXNumerator = 254;
  focalPlane.planeYNumerator = 254;
  focalPlane.planeUnit = 2;
  ExifSpec modelOnly;
  modelOnly.model = "TQ7A";

  struct Case {
    const char* name;
    std::string path;
    std::string size, focal, diagonal, model;
    double angle;
  };
  // Angles span the upright width: 64 of the 80-pixel diagonal gives a 5.658 mm width and 2
  // atan(5.658 / 8.5) = 67.30 degrees. Upright, 48 of 80 gives 4.244 mm and 53.06 degrees. For the
  // focal plane, 6.4 mm at 5 mm gives 65.24 degrees. The longer model string prints cut to its
  // first 15 characters. With only a model code, focal length and diagonal print as zero, yet an
  // angle is still reported.
  const Case cases[] = {
      {"35 mm equivalent", Jpeg("a.jpg", *image, thirtyFive), "64 x 48", "4.2500", "7.0730", "\"Phone Camera Pr\"",
       67.3028},
      {"turned upright: the angle spans the upright width", Jpeg("b.jpg", *image, turned), "48 x 64", "4.2500",
       "7.0730", "\"Phone Camera Pr\"", 53.0631},
      {"focal plane", Jpeg("c.jpg", *image, focalPlane), "64 x 48", "5.0000", "8.0000", "\"\"", 65.2385},
      {"model code only", Jpeg("d.jpg", *image, modelOnly), "64 x 48", "0.0000", "0.0000", "\"TQ7A\"", 51.0648},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Info({c.path});
    ASSERT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
    auto fields = Fields(outcome.out);
    EXPECT_EQ(fields["size"], c.size) << c.name;
    EXPECT_EQ(fields["focal length"], c.focal) << c.name;
    EXPECT_EQ(fields["sensor diagonal"], c.diagonal) << c.name;
    EXPECT_EQ(fields["camera model"], c.model) << c.name;
    // The output has four decimals, so the angle must match to within 0.0006 degrees.
    EXPECT_NEAR(std::atof(fields["angle of view"].c_str()), c.angle, 0.0006) << c.name;
  }
}

// These are the same lens values as the first JPEG case, but stored as TIFF tags with orientation
// 6. The size prints upright and the angle matches the turned JPEG.
TEST_F(InfoCliTest, TiffLensDataComesFromItsExifDirectory) {
  const OwnedImage image = MakeTexture(64, 48, 47);
  testing_files::TiffSpec spec;
  spec.width = 64;
  spec.height = 48;
  spec.samples.assign(image->pixels, image->pixels + image->byteSize);
  spec.model = "TQ7B";
  spec.focalLength = 4.25;
  spec.focal35 = 26;
  spec.orientation = 6;
  testing_files::WriteTiff(dir_.File("camera.tif"), spec);
  const Outcome outcome = Info({dir_.File("camera.tif")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  auto fields = Fields(outcome.out);
  EXPECT_EQ(fields["size"], "48 x 64");
  EXPECT_EQ(fields["focal length"], "4.2500");
  EXPECT_EQ(fields["sensor diagonal"], "7.0730");
  EXPECT_EQ(fields["camera model"], "\"TQ7B\"");
  EXPECT_NEAR(std::atof(fields["angle of view"].c_str()), 53.0631, 0.0006);
}

TEST_F(InfoCliTest, ImagesWithoutExifReportNoLensDataUnlessGiven) {
  const OwnedImage image = MakeTexture(64, 48, 42);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir_.File("plain.png"), *image, &error));
  ASSERT_TRUE(SaveImageFile(dir_.File("plain.jpg"), *image, &error));
  for (const char* name : {"plain.png", "plain.jpg"}) {
    const Outcome outcome = Info({dir_.File(name)});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The whole output is compared, so the field order, the four-decimal zeros and the empty
    // quoted model are all fixed.
    EXPECT_EQ(outcome.out,
              "size: 64 x 48\nfocal length: 0.0000\nsensor diagonal: 0.0000\ncamera model: \"\"\n"
              "angle of view: 0.0000\n")
        << name;
  }
  // The command line's lens data replaces the file's, as for rivoza stitch.
  ExifSpec exif;
  exif.focalNumerator = 50;
  exif.focal35 = 75;
  const std::string withExif = Jpeg("exif.jpg", *image, exif);
  // The file's EXIF has focal data of its own, yet the printed values are the ones given on the
  // command line.
  const Outcome given = Info({"--focal", "7", "--sensor-diagonal", "11", withExif});
  ASSERT_EQ(given.status, 0) << given.err;
  auto fields = Fields(given.out);
  EXPECT_EQ(fields["focal length"], "7.0000");
  EXPECT_EQ(fields["sensor diagonal"], "11.0000");
}

TEST_F(InfoCliTest, BadFilesAreErrorsNamingTheFile) {
  const OwnedImage image = MakeTexture(64, 48, 43);
  std::string error;
  for (const char* name : {"good.jpg", "good.tif", "good.bmp"}) {
    ASSERT_TRUE(SaveImageFile(dir_.File(name), *image, &error)) << error;
  }
  // Half of a valid file keeps the format's signature, so the error can name the format and not
  // just call the file foreign.
  auto half = [&](const char* name) {
    const std::string bytes = ReadWhole(dir_.File(name));
    return bytes.substr(0, bytes.size() / 2);
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated.jpg", half("good.jpg"), "JPEG"},
      {"empty.jpg", "", "empty file"},
      {"list.jpg", "eggs, milk, bread\n", "not a JPEG, PNG, TIFF or BMP image"},
      {"truncated.tif", half("good.tif"), "TIFF"},
      {"truncated.bmp", half("good.bmp"), "BMP"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_.File(c.name), std::ios::binary) << c.bytes;
    const Outcome outcome = Info({dir_.File(c.name)});
    // Exit status 1 means a read error. A status of -1 from the runner would mean the process
    // crashed.
    EXPECT_EQ(outcome.status, 1) << c.name << " (-1 would be a crash)";
    EXPECT_EQ(outcome.out, "") << c.name;
    // Every message starts "cannot read <path>: ", and the case's reason follows.
    EXPECT_NE(outcome.err.find("cannot read " + dir_.File(c.name) + ": "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
    // The stitch meets the same error and makes no file.
    const Outcome stitch = Run({"stitch", "-q", dir_.File("good.jpg"), dir_.File(c.name), "-o", dir_.File("out.png")});
    EXPECT_EQ(stitch.status, 1) << c.name;
    EXPECT_NE(stitch.err.find(dir_.File(c.name)), std::string::npos) << stitch.err;
    // out.png is checked after every case, so no failing stitch may create it.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.png")));
  }
  const Outcome missing = Info({dir_.File("missing.png")});
  EXPECT_EQ(missing.status, 1);
  // With no file, two files or a focal value that is not a number, the status is 2, which
  // separates usage errors from read errors.
  const Outcome usage = Info({});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(Info({dir_.File("good.jpg"), dir_.File("good.tif")}).status, 2);
  EXPECT_EQ(Info({"--focal", "long", dir_.File("good.jpg")}).status, 2);
}

TEST_F(InfoCliTest, AnImageWiderThanTheInterfaceIsRefusedWithTheLimitNamed) {
  const OwnedImage wide = MakeTexture(40000, 10, 44);
  const OwnedImage small = MakeTexture(64, 10, 45);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir_.File("wide.png"), *wide, &error)) << error;
  ASSERT_TRUE(SaveImageFile(dir_.File("small.png"), *small, &error)) << error;
  const Outcome info = Info({dir_.File("wide.png")});
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.err.find(dir_.File("wide.png")), std::string::npos) << info.err;
  EXPECT_NE(info.err.find("40000 x 10"), std::string::npos) << info.err;
  EXPECT_NE(info.err.find("32767"), std::string::npos) << info.err;
  // The limit must also stop stitch: it fails naming the wide input and the limit, and writes no
  // output.
  const Outcome stitch =
      Run({"stitch", "-q", dir_.File("small.png"), dir_.File("wide.png"), "-o", dir_.File("out.png")});
  EXPECT_EQ(stitch.status, 1);
  EXPECT_NE(stitch.err.find(dir_.File("wide.png")), std::string::npos) << stitch.err;
  EXPECT_NE(stitch.err.find("32767"), std::string::npos) << stitch.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.png")));
}

TEST_F(InfoCliTest, TiffAndBmpCropsStitchLikeTheSamePixelsAsPng) {
  const OwnedImage picture = MakeTexture(320, 240, 46);
  // With 200 x 150 crops at offsets 0 and 120 across and 0 and 90 down, the crops cover 320 x 240
  // exactly, with 80 shared columns and 60 shared rows.
  const int w = 200, h = 150, sx = 120, sy = 90;
  const OwnedImage crops[4] = {Crop(picture, 0, 0, w, h), Crop(picture, sx, 0, w, h), Crop(picture, 0, sy, w, h),
                               Crop(picture, sx, sy, w, h)};
  std::string results[3];
  const char* extensions[3] = {".png", ".tif", ".bmp"};
  for (int format = 0; format < 3; ++format) {
    std::vector<std::string> args = {"stitch", "-q", "--layout", "2x2", "--rows-first"};
    for (int k = 0; k < 4; ++k) {
      const std::string path = dir_.File("crop" + std::to_string(k) + extensions[format]);
      std::string error;
      ASSERT_TRUE(SaveImageFile(path, *crops[k], &error)) << error;
      args.push_back(path);
    }
    // Every run writes PNG, for example out.tif.png, so the three results can be compared byte for
    // byte.
    const std::string out = dir_.File(std::string("out") + extensions[format] + ".png");
    args.insert(args.end(), {"-o", out});
    const Outcome outcome = Run(args);
    ASSERT_EQ(outcome.status, 0) << extensions[format] << ": " << outcome.err;
    EXPECT_NE(outcome.out.find("result 0 320x240"), std::string::npos) << outcome.out;
    results[format] = ReadWhole(out);
  }
  ASSERT_FALSE(results[0].empty());
  // Identical output means the TIFF and BMP loaders gave the stitcher the same pixels as PNG.
  EXPECT_EQ(results[1], results[0]) << "TIFF inputs";
  EXPECT_EQ(results[2], results[0]) << "BMP inputs";
}

}  // namespace
