// Text from files and arguments as the command line prints it: escaped so
// that no byte can act on the terminal, and read back without doubt.
#include "apps/text.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/apps/image_files.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_run::Outcome;

// Printable ASCII and valid UTF-8 such as ž pass unchanged; every other byte becomes \xHH in
// upper-case hex. That covers control bytes, DEL, C1 controls and the right-to-left override even
// when validly encoded, and each byte of lone, overlong, surrogate, out-of-range or truncated
// sequences. Quote and backslash get a backslash.
TEST(TextTest, EscapesEveryByteThatIsNotPrintableText) {
  struct Case {
    std::string_view text;
    const char* shown;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"TQ7A camera 2", "TQ7A camera 2"},
      {"Kamera \xC5\xBE \xF0\x9F\x93\xB7",
       "Kamera \xC5\xBE \xF0\x9F\x93\xB7"},  // ž and a camera sign
      {"\x1B[2J", "\\x1B[2J"},               // escape: clear the screen
      {"tab\there\nthere\r", "tab\\x09here\\x0Athere\\x0D"},
      {"nul\0byte"sv, "nul\\x00byte"},
      {"\x7F", "\\x7F"},  // DEL
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},  // the C1 control sequence introducer
      {"\xE2\x80\xAE"
       "gpj.exe",
       "\\xE2\\x80\\xAEgpj.exe"},                    // right-to-left override
      {"\x80", "\\x80"},                             // a continuation byte alone
      {"\xC0\xAF", "\\xC0\\xAF"},                    // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"ab\xE2\x82", "ab\\xE2\\x82"},                // a sequence cut at the end
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"say \"hi\" \\ ok", "say \\\"hi\\\" \\\\ ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeText(c.text), c.shown) << c.shown;
  // Newlines::kKeep leaves '\n' as it is, but other control bytes are still escaped.
  EXPECT_EQ(EscapeText("two\nlines\x1B", Newlines::kKeep), "two\nlines\\x1B");
}

// Below 1024 the count is exact, with "byte" only for 1. From 1024 up one decimal is shown:
// 90000/1024 = 87.89 gives 87.9 KiB, and 3<<29 = 1.5 * 2^30 gives 1.5 GiB.
TEST(TextTest, ByteSizesAreShownInBinaryUnits) {
  EXPECT_EQ(FormatByteSize(0), "0 bytes");
  EXPECT_EQ(FormatByteSize(1), "1 byte");
  EXPECT_EQ(FormatByteSize(1023), "1023 bytes");
  EXPECT_EQ(FormatByteSize(1024), "1.0 KiB");
  EXPECT_EQ(FormatByteSize(90000), "87.9 KiB");
  EXPECT_EQ(FormatByteSize(3ull << 29), "1.5 GiB");
}

TEST(TextTest, CameraModelsAndFileNamesArePrintedEscaped) {
  ScratchDir dir;
  const testing_images::OwnedImage image = testing_images::MakeTexture(32, 24, 3);
  // The model holds an ESC sequence, a quote, a backslash and a lone 0xFF byte.
  const std::string model = "A\x1B[31mB\"\\\xFF";
  testing_files::ExifSpec exif;
  exif.model = model;
  testing_files::WriteJpeg(dir.File("camera.jpg"), *image, testing_files::MakeExifBlock(exif));
  testing_files::TiffSpec tiff;
  tiff.width = 32;
  tiff.height = 24;
  tiff.samples.assign(image->pixels, image->pixels + image->byteSize);
  tiff.model = model;
  testing_files::WriteTiff(dir.File("camera.tif"), tiff);
  for (const char* name : {"camera.jpg", "camera.tif"}) {
    const Outcome outcome = testing_run::Run(RIVOZA_CLI, {"info", dir.File(name)}, dir.path());
    ASSERT_EQ(outcome.status, 0) << name << ": " << outcome.err;
    // info prints the model in quotes, each unsafe byte escaped, the same for the EXIF block of
    // the JPEG and the TIFF tag.
    EXPECT_NE(outcome.out.find("camera model: \"A\\x1B[31mB\\\"\\\\\\xFF\"\n"), std::string::npos)
        << name << ": " << outcome.out;
  }
  // File names in messages, from the library's errors and from usage.
  const std::string strange = dir.File("new\nline\x1B]0;title\x07.png");
  std::ofstream(strange) << "not an image";
  const std::string shown = dir.File("new\\x0Aline\\x1B]0;title\\x07.png");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // One case each for a read error, a read error during stitch, an output that is the input, an
  // unknown option and an unknown command.
  const Case cases[] = {
      {{"info", strange}, "rivoza: cannot read " + shown + ": not a JPEG"},
      {{"stitch", "-q", strange, strange}, "rivoza: cannot read " + shown + ": not a JPEG"},
      {{"warp", "--to-cylinder", "--angle", "4", strange, "-o", strange},
       "rivoza: cannot write " + shown + ": it is the input image " + shown},
      {{"pair", "--fast\x1B[5m", "a", "b"}, "rivoza pair: unknown option '--fast\\x1B[5m'"},
      {{"frobnicate\x1B[5m"}, "rivoza: unknown command 'frobnicate\\x1B[5m'"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = testing_run::Run(RIVOZA_CLI, c.args, dir.path());
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // No raw ESC byte may reach stderr in any case.
    EXPECT_EQ(outcome.err.find('\x1B'), std::string::npos) << outcome.err;
  }
}

}  // namespace
