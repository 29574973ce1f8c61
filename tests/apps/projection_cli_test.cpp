/*
 * Runs `rivoza warp` and `rivoza angle` as separate processes. The warp image must match
 * WarpToCylinder or WarpFromCylinder run in-process on the same picture, byte for byte. Refused
 * angles, outputs that cannot be written and usage errors must exit with the right status, leave
 * stdout empty or print only the code line, and never create the output. The angle command is
 * checked for its four-decimal output, including the 0.0000 it prints when there is no lens data,
 * and the help text must list both commands. Input pictures are saved as PNG so that the file and
 * the in-memory image hold the same pixels.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/image_io.h"
#include "engine/projection.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_run::Outcome;

// The scratch folder is the working directory of the command.
Outcome Rivoza(const std::vector<std::string>& args, const ScratchDir& dir) {
  return testing_run::Run(RIVOZA_CLI, args, dir.path());
}

// A picture saved losslessly in the scratch folder.
std::string WritePicture(const ScratchDir& dir, const OwnedImage& picture) {
  // The name is fixed, so a second call in the same folder replaces in.png.
  const std::string path = dir.File("in.png");
  std::string error;
  EXPECT_TRUE(SaveImageFile(path, *picture, &error)) << error;
  return path;
}

TEST(WarpCliTest, WritesTheWarpAndPrintsCodeAndSize) {
  ScratchDir dir;
  const OwnedImage picture = MakeTexture(320, 200, 21);
  const std::string in = WritePicture(dir, picture);
  struct Case {
    const char* direction;
    const char* angle;
    const char* printed;
  };
  // The printed line is compared whole. Going to the cylinder narrows the 320-wide picture more as
  // the angle grows (298 at 50, 286 at 63.5), while coming from it keeps 320 here.
  const Case cases[] = {
      {"--to-cylinder", "50", "200 298x200\n"},
      {"--from-cylinder", "50", "200 320x200\n"},
      {"--to-cylinder", "63.5", "200 286x200\n"},
  };
  for (const Case& c : cases) {
    const std::string out = dir.File("out.png");
    const Outcome outcome = Rivoza({"warp", c.direction, "--angle", c.angle, in, "-o", out}, dir);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.printed);

    RgbImage expected;
    // The expected image is built from the same angle text, so 63.5 becomes the same float that is
    // passed to the warp.
    const float angle = static_cast<float>(std::atof(c.angle));
    if (std::strcmp(c.direction, "--to-cylinder") == 0) {
      WarpToCylinder(&expected, picture.get(), angle, nullptr, 10);
    } else {
      WarpFromCylinder(&expected, picture.get(), angle, nullptr, 10);
    }
    RgbImage written;
    std::string error;
    ASSERT_TRUE(LoadImageFile(out, &written, &error)) << error;
    EXPECT_EQ(written.width, expected.width);
    EXPECT_EQ(written.height, expected.height);
    // Width and height are checked first, so the comparison over expected.byteSize runs on images
    // of the same size.
    EXPECT_EQ(std::memcmp(written.pixels, expected.pixels, expected.byteSize), 0) << c.direction;
    std::free(written.pixels);
    // Both buffers were allocated by the loader or the warp and are released with std::free.
    std::free(expected.pixels);
  }
}

TEST(WarpCliTest, ARefusedAngleReportsTheCodeAndWritesNothing) {
  ScratchDir dir;
  const std::string in = WritePicture(dir, MakeTexture(40, 30, 22));
  // Both a zero and a negative angle are refused by the warp itself: it prints -1 with a 0x0 size,
  // exits 1 and writes no file.
  for (const char* angle : {"0", "-10"}) {
    const std::string out = dir.File("out.png");
    const Outcome outcome =
        Rivoza({"warp", "--from-cylinder", "--angle", angle, in, "-o", out}, dir);
    EXPECT_EQ(outcome.status, 1) << angle;
    EXPECT_EQ(outcome.out, "-1 0x0\n");
    EXPECT_NE(outcome.err.find("could not be warped"), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(WarpCliTest, AnOutputThatCannotBeWrittenFailsClearlyAndLeavesNothing) {
  ScratchDir dir;
  const std::string in = WritePicture(dir, MakeTexture(60, 40, 23));
  const std::string locked = dir.File("locked");
  std::filesystem::create_directory(locked);
  chmod(locked.c_str(), 0500);
  // Directory permissions do not stop root, so in that case a second missing-folder path is used.
  const bool canStillWrite = access(locked.c_str(), W_OK) == 0;  // running as root
  for (const std::string& target :
       {dir.File("missing/out.png"),
        canStillWrite ? dir.File("missing/out.jpg") : locked + "/out.jpg"}) {
    const Outcome outcome =
        Rivoza({"warp", "--to-cylinder", "--angle", "50", in, "-o", target}, dir);
    EXPECT_EQ(outcome.status, 1) << target;
    EXPECT_NE(outcome.err.find("cannot write"), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(target)) << target;
  }
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST(WarpCliTest, UsageErrorsNameTheProblem) {
  ScratchDir dir;
  const std::string in = WritePicture(dir, MakeTexture(40, 30, 24));
  const std::string out = dir.File("out.png");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* mention;
  };
  // Each usage error names the offending text or option, including "1e300", which is rejected
  // instead of being taken as an angle. Only the missing input file exits with 1 instead of 2.
  const Case cases[] = {
      {{"warp", "--angle", "50", in, "-o", out}, 2, "--to-cylinder or --from-cylinder"},
      {{"warp", "--to-cylinder", "--from-cylinder", "--angle", "50", in, "-o", out}, 2, "not both"},
      {{"warp", "--to-cylinder", in, "-o", out}, 2, "--angle DEG"},
      {{"warp", "--to-cylinder", "--angle", "wide", in, "-o", out}, 2, "'wide'"},
      {{"warp", "--to-cylinder", "--angle", "1e300", in, "-o", out}, 2, "'1e300'"},
      {{"warp", "--to-cylinder", in, "-o", out, "--angle"}, 2, "needs a value"},
      {{"warp", "--to-cylinder", "--angle", "50", in}, 2, "-o OUT"},
      {{"warp", "--to-cylinder", "--angle", "50", in, in, "-o", out}, 2, "one input image"},
      {{"warp", "--to-cylinder", "--angle", "50", "-o", out}, 2, "one input image"},
      {{"warp", "--to-cylinder", "--angle", "50", in, "-o", dir.File("out.gif")}, 2, ".png"},
      {{"warp", "--sideways", "--angle", "50", in, "-o", out}, 2, "--sideways"},
      {{"warp", "--to-cylinder", "--angle", "50", dir.File("nope.png"), "-o", out}, 1, "nope.png"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Rivoza(c.args, dir);
    EXPECT_EQ(outcome.status, c.status) << testing::PrintToString(c.args) << outcome.err;
    EXPECT_NE(outcome.err.find(c.mention), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(AngleCliTest, PrintsTheAngleWithFourDecimals) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* printed;
  };
  // Model codes must match exactly: "tq7a", an empty code and no lens data at all each print
  // 0.0000 with status 0 instead of an error. With both --sensor-diagonal and --model given, the
  // result equals the model-only result.
  const Case cases[] = {
      {{"angle", "1600", "1200", "--model", "TQ7A"}, "51.0648\n"},
      {{"angle", "1600", "1200", "--model", "TQ7C"}, "51.1477\n"},
      {{"angle", "1200", "1600", "--model", "TQ7B"}, "39.4204\n"},
      {{"angle", "1600", "1200", "--focal", "7", "--sensor-diagonal", "11"}, "64.3046\n"},
      {{"angle", "1600", "1200", "--sensor-diagonal", "11", "--model", "TQ7A"}, "51.0648\n"},
      {{"angle", "1600", "1200", "--model", "tq7a"}, "0.0000\n"},
      {{"angle", "1600", "1200", "--model", ""}, "0.0000\n"},
      {{"angle", "1600", "1200"}, "0.0000\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Rivoza(c.args, dir);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.printed) << testing::PrintToString(c.args);
  }
}

TEST(AngleCliTest, UsageErrorsNameTheProblem) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* mention;
  };
  // A missing, zero, extra or non-numeric size is reported as "width and height". A negative focal
  // length, a nan diagonal, --model with no value and an unknown option are each reported by their
  // option name, all with status 2.
  const Case cases[] = {
      {{"angle", "1600"}, "width and height"},
      {{"angle", "1600", "0"}, "width and height"},
      {{"angle", "1600", "1200", "800"}, "width and height"},
      {{"angle", "wide", "1200"}, "width and height"},
      {{"angle", "1600", "1200", "--focal", "-7"}, "--focal"},
      {{"angle", "1600", "1200", "--sensor-diagonal", "nan"}, "--sensor-diagonal"},
      {{"angle", "1600", "1200", "--model"}, "--model"},
      {{"angle", "1600", "1200", "--zoom", "2"}, "--zoom"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Rivoza(c.args, dir);
    EXPECT_EQ(outcome.status, 2) << testing::PrintToString(c.args);
    EXPECT_NE(outcome.err.find(c.mention), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ProjectionCliTest, HelpListsWarpAndAngle) {
  ScratchDir dir;
  const Outcome outcome = Rivoza({"--help"}, dir);
  EXPECT_EQ(outcome.status, 0);
  // The usage lines are matched exactly, so any change to the help wording must be made here too.
  EXPECT_NE(outcome.out.find("rivoza warp (--to-cylinder|--from-cylinder) --angle DEG IN -o OUT"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("rivoza angle W H [--focal F] [--sensor-diagonal D] [--model CODE]"),
            std::string::npos)
      << outcome.out;
}

}  // namespace
