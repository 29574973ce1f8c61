/*
 * Runs the stitch command of the RIVOZA_CLI executable as a separate process over crops of one
 * generated texture, saved in a scratch directory. It checks the exit status, the final "result"
 * line on stdout, messages on stderr and the written image. SetUp writes the crop files before
 * each test, Stitch puts the subcommand in front of the arguments, and LastLine pulls out the
 * summary line that the cases compare. The tests cover exact reassembly, options that change the
 * output, a panorama too wide for 16-bit sizes, refused input, and language chosen by flag or by
 * environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "apps/image_io.h"
#include "apps/session.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_run::Outcome;

// A picture and its 2 x 2 overlapping crops, saved as PNG files a.png (top
// left), b.png (top right), c.png (bottom left), d.png (bottom right).
class StitchCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = MakeTexture(320, 240, 21);
    // Tiles 200 wide stepped by 120 share 80 columns, and tiles 150 high stepped by 90 share 60
    // rows. Since 120 + 200 = 320 and 90 + 150 = 240, the four crops cover the picture exactly.
    const int w = 200, h = 150, sx = 120, sy = 90;
    Save("a.png", Crop(picture_, 0, 0, w, h));
    Save("b.png", Crop(picture_, sx, 0, w, h));
    Save("c.png", Crop(picture_, 0, sy, w, h));
    Save("d.png", Crop(picture_, sx, sy, w, h));
    // narrow.png is 20 pixels narrower than the other crops, which sets off the different-sizes
    // question.
    Save("narrow.png", Crop(picture_, sx, 0, w - 20, h));
    // notes.jpg has an image extension but holds text, for the not-an-image refusal.
    std::ofstream(dir_.File("notes.jpg")) << "shopping list";
  }
  void Save(const std::string& name, const OwnedImage& image) {
    std::string error;
    ASSERT_TRUE(SaveImageFile(dir_.File(name), *image, &error)) << error;
  }
  Outcome Stitch(std::vector<std::string> args) {
    args.insert(args.begin(), "stitch");
    return testing_run::Run(RIVOZA_CLI, args, dir_.path());
  }
  static std::string LastLine(const std::string& out) {
    // Trailing newlines are skipped, and output that is empty or only newlines gives "". For
    // example, "x\nresult 0 320x240\n\n" gives "result 0 320x240". With no newline before the
    // text, the line starts at 0.
    const std::size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const std::size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
  }

  ScratchDir dir_;
  OwnedImage picture_;
};

TEST_F(StitchCliTest, TwoByTwoCropsComeBackAsThePicture) {
  // Reading the tiles by rows or by columns must give the same bytes.
  for (const char* order : {"--rows-first", "--columns-first"}) {
    const Outcome outcome = Stitch({"--layout", "2x2", order, "--no-balance", "-q", dir_.File("a.png"),
                                    dir_.File("b.png"), dir_.File("c.png"), dir_.File("d.png"), "-o",
                                    dir_.File("out.png")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(LastLine(outcome.out), "result 0 320x240");
    RgbImage result;
    std::string error;
    ASSERT_TRUE(LoadImageFile(dir_.File("out.png"), &result, &error)) << error;
    OwnedImage owned;
    *owned.get() = result;
    // The sizes are asserted equal first, so memcmp reads within both buffers.
    ASSERT_EQ(result.byteSize, picture_->byteSize);
    EXPECT_EQ(0, std::memcmp(result.pixels, picture_->pixels, picture_->byteSize)) << order;
  }
}

// The options are clicked in the dialog's panel as a person clicks them: the
// click must reach the check box inside its group box and change the
// panorama of images whose brightness differs.
TEST_F(StitchCliTest, NoBalanceReachesTheCheckBoxAndChangesThePanorama) {
  // Takes the region of b.png and raises each byte by 40, clamping bytes above 215 to 255, so 200
  // becomes 240 and 216 becomes 255.
  OwnedImage brighter = Crop(picture_, 120, 0, 200, 150);
  for (std::uint32_t k = 0; k < brighter->byteSize; ++k) {
    unsigned char& byte = brighter.get()->pixels[k];
    byte = static_cast<unsigned char>(byte > 215 ? 255 : byte + 40);
  }
  Save("bright.png", brighter);
  // Builds "-q", the options, the four files, "-o" and the name, then returns the bytes of the
  // written file. The result is empty if that file cannot be opened.
  auto output = [&](std::vector<std::string> options, const std::string& name) {
    options.insert(options.begin(), "-q");
    for (const char* file : {"a.png", "bright.png", "c.png", "d.png"}) {
      options.push_back(dir_.File(file));
    }
    options.push_back("-o");
    options.push_back(dir_.File(name));
    const Outcome outcome = Stitch(options);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::ifstream in(dir_.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string plain = output({"--layout", "2x2"}, "plain.png");
  ASSERT_FALSE(plain.empty());
  // When the brightness differs, the default output and the --no-balance output must differ in
  // bytes.
  EXPECT_TRUE(output({"--layout", "2x2", "--no-balance"}, "unbalanced.png") != plain)
      << "the balance box was not cleared";
}

// --cylindrical reaches the stitch through the host's extension: with lens
// data (64.3 degrees for these 200 x 150 crops) the panorama stays on the
// cylinder, as high as the images, where the default maps it back through
// a cylinder across the turned strip and so makes it lower; without an angle
// of view nothing is projected and the option changes nothing.
TEST_F(StitchCliTest, CylindricalKeepsAProjectedPanoramaOnTheCylinder) {
  struct Case {
    std::vector<std::string> options;
    std::string lastLine;
  };
  // With focal 7 and sensor diagonal 11, the cylindrical result keeps the crops' 150-pixel height,
  // while the default drops it to 132. Without lens data both runs give the plain join of a and b:
  // b starts at 120, so the result is 320 wide.
  const Case cases[] = {
      {{"--focal", "7", "--sensor-diagonal", "11", "--cylindrical"}, "result 0 292x150"},
      {{"--focal", "7", "--sensor-diagonal", "11"}, "result 0 292x132"},
      {{"--cylindrical"}, "result 0 320x150"},
      {{}, "result 0 320x150"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--no-balance", "-q", dir_.File("a.png"), dir_.File("b.png")});
    const Outcome outcome = Stitch(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(LastLine(outcome.out), c.lastLine) << outcome.err;
  }
}

// A panorama wider than the 16-bit handover can carry (3 x width must fit
// 32767) reaches the reference host through its 32-bit extension slots.
TEST_F(StitchCliTest, APanoramaBeyondTheSixteenBitHandoverIsWrittenWhole) {
  // Three crops 4000 wide stepped by 3600 overlap by 400 and end at 7200 + 4000 = 11200. Three
  // times 11200 is 33600, which is more than 32767.
  const OwnedImage wide = MakeTexture(11200, 300, 5);
  std::vector<std::string> args = {"--no-balance", "-q"};
  for (int k = 0; k < 3; ++k) {
    const std::string name = "wide" + std::to_string(k) + ".png";
    Save(name, Crop(wide, 3600 * k, 0, 4000, 300));
    args.push_back(dir_.File(name));
  }
  args.insert(args.end(), {"-o", dir_.File("wide.png")});
  const Outcome outcome = Stitch(args);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(LastLine(outcome.out), "result 0 11200x300");
  RgbImage result;
  std::string error;
  ASSERT_TRUE(LoadImageFile(dir_.File("wide.png"), &result, &error)) << error;
  OwnedImage owned;
  *owned.get() = result;
  // Equal sizes are asserted before the byte comparison, as in the first test.
  ASSERT_EQ(result.byteSize, wide->byteSize);
  EXPECT_EQ(0, std::memcmp(result.pixels, wide->pixels, wide->byteSize));
}

TEST_F(StitchCliTest, ResultsThatAreNotAPanoramaAreExplainedAndGiveNoFile) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string lastLine;
    std::string message;  // part of what stderr must say
  };
  const std::string a = dir_.File("a.png"), b = dir_.File("b.png"), c = dir_.File("c.png");
  // a, b and c in a 2x2 layout leave one cell empty. The size mismatch without --yes is answered
  // No. Each case must fail with status 1 and its own result code.
  const Case cases[] = {
      {"one image", {a}, "result 2 0x0", "Vložte prosím aspoň 2 snímky ke spojení."},
      {"L shape", {"--layout", "2x2", a, b, c}, "result 3 0x0", "Některé snímky nejsou uspořádány správně."},
      {"sizes differ, No", {a, dir_.File("narrow.png")}, "result 6 0x0", "(answered No)"},
  };
  for (const Case& test : cases) {
    std::vector<std::string> args = test.args;
    // Every case asks for none.png, so a file left behind by a refused run is detected.
    args.insert(args.end(), {"-q", "-o", dir_.File("none.png")});
    const Outcome outcome = Stitch(args);
    EXPECT_EQ(outcome.status, 1) << test.name;
    EXPECT_EQ(LastLine(outcome.out), test.lastLine) << test.name;
    EXPECT_NE(outcome.err.find(test.message), std::string::npos) << test.name << ": " << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("none.png"))) << test.name;
  }
}

TEST_F(StitchCliTest, YesStitchesImagesOfDifferentSizes) {
  const Outcome outcome = Stitch({"--yes", "-q", dir_.File("a.png"), dir_.File("narrow.png")});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // rfind at position 0 tests for the prefix only, because the result size depends on the narrower
  // image.
  EXPECT_EQ(LastLine(outcome.out).rfind("result 0 ", 0), 0u) << outcome.out;
  EXPECT_NE(outcome.err.find("Některé ze zvolených snímků mají různé rozměry."), std::string::npos);
  EXPECT_NE(outcome.err.find("(answered Yes)"), std::string::npos);
}

TEST_F(StitchCliTest, TheDialogSpeaksEnglishWhenAsked) {
  struct Case {
    std::vector<std::string> language;
    std::string message;
  };
  // Without --lang the messages are Czech. The prefix before the colon is the same in both
  // languages.
  const Case cases[] = {
      {{"--lang", "en"}, "Davuvuvu 2V: Please insert at least 2 images to stitch."},
      {{"--lang", "cs"}, "Davuvuvu 2V: Vložte prosím aspoň 2 snímky ke spojení."},
      {{}, "Davuvuvu 2V: Vložte prosím aspoň 2 snímky ke spojení."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.language;
    args.insert(args.end(), {"-q", dir_.File("a.png")});
    const Outcome outcome = Stitch(args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(LastLine(outcome.out), "result 2 0x0");
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // A language outside en and cs is a command-line error with status 2, not a stitch result.
  EXPECT_EQ(Stitch({"--lang", "de", dir_.File("a.png")}).status, 2);
}

TEST(LanguageTest, TheFirstLanguageSettingOfTheEnvironmentDecides) {
  struct Case {
    const char* language;
    const char* all;
    const char* lang;
    Language expected;
  };
  // The variables are read in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and the first one set
  // decides. LC_ALL=C outranks LANG=en_US and gives Czech. LANGUAGE "en:cs" gives English from its
  // first entry. With none set, the result is Czech.
  const Case cases[] = {
      {nullptr, nullptr, "en_GB.UTF-8", Language::kEnglish},
      {nullptr, nullptr, "cs_CZ.UTF-8", Language::kCzech},
      {nullptr, "C", "en_US.UTF-8", Language::kCzech},
      {"en:cs", "cs_CZ.UTF-8", nullptr, Language::kEnglish},
      {nullptr, nullptr, nullptr, Language::kCzech},
  };
  for (const Case& c : cases) {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // LC_MESSAGES is unset in every case, so it never decides.
    const char* values[] = {c.language, c.all, nullptr, c.lang};
    for (int k = 0; k < 4; ++k) {
      if (values[k] != nullptr) {
        setenv(names[k], values[k], 1);
      } else {
        unsetenv(names[k]);
      }
    }
    EXPECT_EQ(LanguageFromEnvironment(), c.expected) << (c.lang != nullptr ? c.lang : "-");
  }
  // Leaves LC_ALL=C set and the other two unset, which, as in the third case, makes
  // LanguageFromEnvironment give Czech.
  unsetenv("LANGUAGE");
  unsetenv("LANG");
  setenv("LC_ALL", "C", 1);
}

TEST_F(StitchCliTest, BadFilesAndArgumentsAreRefusedClearly) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string mention;
  };
  // Unreadable or missing images and a layout too small for the images give status 1. Malformed
  // command lines give status 2. In each case stderr must name the file or option at fault.
  const Case cases[] = {
      {{dir_.File("a.png"), dir_.File("notes.jpg")}, 1, "notes.jpg: not a"},
      {{dir_.File("a.png"), dir_.File("gone.png")}, 1, "gone.png"},
      {{"--layout", "1x1", dir_.File("a.png"), dir_.File("b.png")}, 1, "do not fit 1 x 1 cells"},
      {{"--layout", "5x1", dir_.File("a.png")}, 2, "--layout"},
      {{"--focal", "wide", dir_.File("a.png")}, 2, "--focal"},
      {{"--frobnicate", dir_.File("a.png")}, 2, "unknown option"},
      {{dir_.File("a.png"), "-o", dir_.File("out.gif")}, 2, ".png, .jpg, .jpeg, .tif, .tiff or .bmp"},
      {{}, 2, "at least one image"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Stitch(c.args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.mention), std::string::npos) << outcome.err;
  }
}

}  // namespace
