/*
 * Runs `rivoza pair` on two overlapping crops and checks that it prints the code and offset and
 * writes exactly the image that StitchPair gives in-process for the same settings. The images are
 * kept in memory and saved as PNG, so the engine and the CLI see the same pixels. Other tests
 * cover JPEG output chosen by extension, outputs that cannot be written, usage errors (status 2)
 * as opposed to a missing input (status 1), a pair that cannot be joined, and the help text. Each
 * test builds its own scratch folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "apps/image_io.h"
#include "engine/stitch_pair.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_run::Outcome;

// The scratch folder is the working directory of the command.
Outcome Rivoza(const std::vector<std::string>& args, const ScratchDir& dir) {
  return testing_run::Run(RIVOZA_CLI, args, dir.path());
}

// Two overlapping photographs in the scratch folder, B at (390, 17) of A and
// a little darker, so that balancing has work to do.
struct PairFiles {
  OwnedImage a;
  OwnedImage b;
  std::string pathA;
  std::string pathB;
};

PairFiles WritePair(const ScratchDir& dir) {
  // a starts at (0, 10) and b at (390, 27) of the same picture, so b lies 390 columns right of and
  // 17 rows below a. Their union is 390 + 500 = 890 wide and 17 + 480 = 497 high.
  OwnedImage picture = MakeTexture(900, 520, 8);
  PairFiles files{Crop(picture, 0, 10, 640, 480), Crop(picture, 390, 27, 500, 480),
                  dir.File("a.png"), dir.File("b.png")};
  for (std::uint32_t k = 0; k < files.b->byteSize; ++k) {
    // Integer scaling by 7/8 darkens every channel value: for example, 200 becomes 175 and 7
    // becomes 6. This happens before saving, so the file and files.b hold the same pixels.
    files.b.get()->pixels[k] = static_cast<unsigned char>(files.b->pixels[k] * 7 / 8);
  }
  std::string error;
  EXPECT_TRUE(SaveImageFile(files.pathA, *files.a, &error)) << error;
  EXPECT_TRUE(SaveImageFile(files.pathB, *files.b, &error)) << error;
  return files;
}

// What the engine makes of the pair with these settings.
OwnedImage Expected(const PairFiles& files, int extent, int adjust, int balanceMode) {
  MatchParams params;
  InitMatchParams(&params);
  StitchPlacement placement;
  RgbImage out;
  // StitchPair allocates out.pixels; they are copied into an OwnedImage below and then released
  // with std::free.
  const int code = StitchPair(&out, files.a.get(), files.b.get(), &placement, &params,
                              kPairSearch, extent, adjust, balanceMode, nullptr, 10);
  EXPECT_EQ(code, kStitchOk);
  OwnedImage owned(out.width, out.height);
  std::memcpy(owned.get()->pixels, out.pixels, owned->byteSize);
  std::free(out.pixels);
  return owned;
}

bool SameImage(const RgbImage& x, const RgbImage& y) {
  return x.width == y.width && x.height == y.height &&
         std::memcmp(x.pixels, y.pixels, static_cast<std::size_t>(x.width) * x.height * 3) == 0;
}

TEST(PairCliTest, WritesThePairStitchAndPrintsCodeAndPosition) {
  ScratchDir dir;
  const PairFiles files = WritePair(dir);
  struct Case {
    std::vector<std::string> options;
    int extent, adjust, balanceMode;
  };
  // Each option set maps to the engine arguments it should select. --balance-mode 4 turns
  // balancing off, just as --no-balance does, and mode 1 is passed as a bare number.
  const Case cases[] = {
      {{}, kExtentUnion, kAdjustBoth, kBalancePerChannel},
      {{"--no-balance"}, kExtentUnion, kAdjustBoth, kBalanceOff},
      {{"--balance-mode", "4"}, kExtentUnion, kAdjustBoth, kBalanceOff},
      {{"--extent", "2", "--adjust", "1"}, kExtentIntersection, kAdjustRight, kBalancePerChannel},
      {{"--extent", "3", "--adjust", "2", "--balance-mode", "1"}, kExtentLeftRows, kAdjustLeft, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"pair", files.pathA, files.pathB, "-o", dir.File("out.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = Rivoza(args, dir);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The printed code and offset are the same for every option set; only the pixels differ.
    EXPECT_EQ(outcome.out, "0 390 17\n");
    RgbImage written;
    std::string error;
    ASSERT_TRUE(LoadImageFile(dir.File("out.png"), &written, &error)) << error;
    const OwnedImage expected = Expected(files, c.extent, c.adjust, c.balanceMode);
    EXPECT_TRUE(SameImage(written, *expected)) << testing::PrintToString(c.options);
    // The loader allocates written.pixels, which are released with std::free as in Expected.
    std::free(written.pixels);
  }
}

TEST(PairCliTest, WritesJpegByExtension) {
  ScratchDir dir;
  const PairFiles files = WritePair(dir);
  const Outcome outcome =
      Rivoza({"pair", files.pathA, files.pathB, "-o", dir.File("out.jpeg")}, dir);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::ifstream in(dir.File("out.jpeg"), std::ios::binary);
  unsigned char magic[2] = {0, 0};
  in.read(reinterpret_cast<char*>(magic), 2);
  // 0xFF 0xD8 is the JPEG start-of-image marker, so the extension alone chose the encoder.
  EXPECT_EQ(magic[0], 0xFF);
  EXPECT_EQ(magic[1], 0xD8);
  RgbImage written;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir.File("out.jpeg"), &written, &error)) << error;
  // 890 x 497 is the union of the two crops at the (390, 17) offset.
  EXPECT_EQ(written.width, 890);
  EXPECT_EQ(written.height, 497);
  std::free(written.pixels);
}

TEST(PairCliTest, AnOutputThatCannotBeWrittenFailsClearlyAndLeavesNothing) {
  ScratchDir dir;
  const PairFiles files = WritePair(dir);
  const std::string locked = dir.File("locked");
  std::filesystem::create_directory(locked);
  chmod(locked.c_str(), 0500);
  // Directory permissions do not stop root, so in that case a second missing-folder path is tried
  // instead of the locked folder.
  const bool canStillWrite = access(locked.c_str(), W_OK) == 0;  // running as root
  for (const std::string& target :
       {dir.File("missing/out.png"), canStillWrite ? dir.File("missing/out.jpg") : locked + "/out.jpg"}) {
    const Outcome outcome = Rivoza({"pair", files.pathA, files.pathB, "-o", target}, dir);
    EXPECT_EQ(outcome.status, 1) << target;
    EXPECT_NE(outcome.err.find("cannot write"), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(target)) << target;
  }
  // Nothing half-written is left in the folder that could not take the file.
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST(PairCliTest, UsageErrorsNameTheProblem) {
  ScratchDir dir;
  const PairFiles files = WritePair(dir);
  const std::string out = dir.File("out.png");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* mention;
  };
  // Usage errors exit with 2 and an unreadable input with 1; in every case stdout stays empty and
  // out.png is never created.
  const Case cases[] = {
      {{"pair", files.pathA, files.pathB}, 2, "-o OUT"},
      {{"pair", files.pathA, "-o", out}, 2, "two image files"},
      {{"pair", files.pathA, files.pathB, "-o", dir.File("out.gif")}, 2, ".png"},
      {{"pair", files.pathA, files.pathB, "-o", out, "--extent", "4"}, 2, "--extent"},
      {{"pair", files.pathA, files.pathB, "-o", out, "--adjust", "x"}, 2, "--adjust"},
      {{"pair", files.pathA, files.pathB, "-o", out, "--balance-mode", "5"}, 2, "--balance-mode"},
      {{"pair", files.pathA, files.pathB, "-o", out, "--balance-mode"}, 2, "needs a value"},
      {{"pair", files.pathA, files.pathB, "-o", out, "--fast"}, 2, "--fast"},
      {{"pair", files.pathA, dir.File("nope.png"), "-o", out}, 1, "nope.png"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Rivoza(c.args, dir);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.mention), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(PairCliTest, APairThatCannotBeJoinedReportsItsCodeAndWritesNothing) {
  // Five pixels wide: no reduced copy can be made, the search stops at
  // (0, 0), and an overlap as wide as A is refused.
  ScratchDir dir;
  std::string error;
  // The same err string is reused across both saves; the first failure stops the test before it is
  // overwritten.
  ASSERT_TRUE(SaveImageFile(dir.File("a.png"), *MakeTexture(5, 5000, 3), &error));
  ASSERT_TRUE(SaveImageFile(dir.File("b.png"), *MakeTexture(5, 5000, 4), &error));
  const Outcome outcome =
      Rivoza({"pair", dir.File("a.png"), dir.File("b.png"), "-o", dir.File("out.png")}, dir);
  EXPECT_EQ(outcome.status, 1);
  // The code and position are printed even though nothing is written and the exit status is 1.
  EXPECT_EQ(outcome.out, "-7 0 0\n");
  EXPECT_NE(outcome.err.find("could not be joined"), std::string::npos) << outcome.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
}

TEST(PairCliTest, HelpListsThePairCommand) {
  ScratchDir dir;
  const Outcome outcome = Rivoza({"--help"}, dir);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("rivoza pair A B -o OUT"), std::string::npos) << outcome.out;
}

}  // namespace
