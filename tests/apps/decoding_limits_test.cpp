// What reading a file may cost: never more than its data can fill, never
// more than the memory limit, and nothing but the headers for rivoza info.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "apps/image_io.h"
#include "tests/apps/image_files.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_run::Outcome;
using testing_run::ReadWhole;

// The stream is a temporary, so the file is flushed and closed at the end of this statement,
// before any caller opens it; binary mode keeps every byte as given.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the CLI built as RIVOZA_CLI with the scratch directory as its working directory, giving
// back its exit status and its captured output and error text.
Outcome Rivoza(const std::vector<std::string>& args, const ScratchDir& dir) {
  return testing_run::Run(RIVOZA_CLI, args, dir.path());
}

// Small files whose headers claim images of gigabytes, and how they are
// refused.
struct Claim {
  const char* name;
  std::string bytes;
  // The part of the error message expected when a size check refuses the file; plain.tif gives its
  // own, since libtiff refuses it for another reason.
  const char* reason = "bytes of data cannot hold the";
};

// Writes a small helper JPEG into dir and reads it back, but each returned claim holds only bytes,
// which the tests then write under its name.
std::vector<Claim> HugeClaims(const ScratchDir& dir) {
  std::vector<Claim> claims;
  // A deflate TIFF of 32767 x 32767 pixels in one strip of a few bytes.
  testing_files::TiffBytesSpec deflate;
  deflate.width = 32767;
  deflate.height = 32767;
  deflate.samplesPerPixel = 1;
  deflate.compression = COMPRESSION_ADOBE_DEFLATE;
  // 4096 zero bytes deflate to a few dozen bytes, against the 32767 x 32767 = 1,073,676,289 bytes
  // the header claims.
  deflate.strips = {testing_files::Deflate(std::string(4096, '\0'))};
  claims.push_back({"deflate.tif", testing_files::MakeTiffBytes(deflate)});
  testing_files::TiffBytesSpec packBits = deflate;
  packBits.width = 20000;
  packBits.height = 20000;
  packBits.samplesPerPixel = 3;
  packBits.compression = COMPRESSION_PACKBITS;
  packBits.rowsPerStrip = 10000;
  // Each strip of 10000 rows claims 20000 x 10000 x 3 = 600,000,000 bytes, while 1000 bytes of
  // PackBits can expand to at most 500 runs of 128, that is 64000 bytes.
  packBits.strips = {std::string(1000, '\x81'), std::string(1000, '\x81')};
  claims.push_back({"packbits.tif", testing_files::MakeTiffBytes(packBits)});
  testing_files::TiffBytesSpec plain = packBits;
  plain.width = 1000;
  plain.height = 1000;
  plain.compression = COMPRESSION_NONE;
  // Zero makes MakeTiffBytes store the height, 1000, as rows per strip, so the one strip should
  // hold 1000 x 1000 x 3 = 3,000,000 bytes against the 5000 stored.
  plain.rowsPerStrip = 0;
  plain.strips = {std::string(5000, '\x40')};
  // libtiff cuts a single uncompressed strip into strips of a few rows,
  // which then end past the end of the file.
  claims.push_back(
      {"plain.tif", testing_files::MakeTiffBytes(plain), "truncated TIFF: strip 0 ends"});
  // 10000 zero bytes, deflated, against the 30000 x 30000 x 3 = 2,700,000,000 bytes of RGB the
  // header claims.
  claims.push_back(
      {"deflate.png", testing_files::MakePngBytes(
                          30000, 30000, testing_files::Deflate(std::string(10000, '\0')))});
  // A real JPEG whose frame header is made to claim 30000 x 30000 pixels.
  OwnedImage small = MakeTexture(16, 16, 1);
  testing_files::WriteJpeg(dir.File("small.jpg"), *small, {});
  std::string jpeg = ReadWhole(dir.File("small.jpg"));
  // After the baseline frame marker come a two-byte length and a one-byte precision, so the
  // big-endian height starts at frame + 5 and the width at frame + 7.
  const std::size_t frame = jpeg.find("\xFF\xC0");
  for (std::size_t k : {frame + 5, frame + 7}) {
    // 0x75 then 0x30, read big-endian, is 30000.
    jpeg[k] = '\x75';
    jpeg[k + 1] = '\x30';
  }
  claims.push_back({"frame.jpg", jpeg});
  // Run-length data that ends the bitmap at once.
  testing_files::BmpSpec rle;
  rle.width = 30000;
  rle.height = 30000;
  rle.bitsPerPixel = 8;
  rle.compression = 1;
  rle.palette.assign(256 * 4, 0);
  // In RLE8 a zero byte followed by 1 is the end-of-bitmap escape, so none of the 900,000,000
  // claimed pixels is ever given.
  rle.pixels = std::string("\0\1", 2);
  claims.push_back({"rle.bmp", testing_files::MakeBmpFile(rle)});
  return claims;
}

// Both the full read and the headers-only read must refuse each claim with its reason, and both
// together must finish within a second, which they could not do if either allocated or decoded the
// claimed size.
TEST(DecodingLimitsTest, HeadersThatClaimMoreThanTheFileHoldsAreRefusedBeforeDecoding) {
  ScratchDir dir;
  for (const Claim& claim : HugeClaims(dir)) {
    const std::string path = dir.File(claim.name);
    WriteBytes(path, claim.bytes);
    const auto start = std::chrono::steady_clock::now();
    RgbImage loaded;
    std::string error;
    EXPECT_EQ(ReadImageFile(path, LoadOptions{}, &loaded, nullptr, &error), LoadStatus::kUnreadable)
        << claim.name;
    // A refused read leaves the image without pixels.
    EXPECT_EQ(loaded.pixels, nullptr) << claim.name;
    EXPECT_NE(error.find(claim.reason), std::string::npos) << claim.name << ": " << error;
    ImageFileFacts facts;
    // Cleared so that the next check sees only the message from the facts read.
    error.clear();
    EXPECT_EQ(ReadImageFileFacts(path, LoadOptions{}, &facts, &error), LoadStatus::kUnreadable)
        << claim.name;
    EXPECT_NE(error.find(claim.reason), std::string::npos) << claim.name << ": " << error;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1)) << claim.name;
  }
}

// The same claims go through info and warp in a process of their own, so that the peak memory
// measured is that of the CLI alone.
TEST(DecodingLimitsTest, TheCommandsSpendLittleMemoryOnAFileThatClaimsGigabytes) {
  ScratchDir dir;
  for (const Claim& claim : HugeClaims(dir)) {
    const std::string path = dir.File(claim.name);
    WriteBytes(path, claim.bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", path},
          std::vector<std::string>{"warp", "--to-cylinder", "--angle", "40", path, "-o",
                                   dir.File("out.png")}}) {
      // GNU time runs the command in a process of its own, whose peak
      // memory it prints last, in KiB.
      std::vector<std::string> timed = {"-f", "%M", RIVOZA_CLI};
      // The CLI and its arguments follow the options of time itself.
      timed.insert(timed.end(), args.begin(), args.end());
      const Outcome outcome = testing_run::Run("/usr/bin/time", timed, dir.path());
      // The CLI's exit status for an unreadable file, passed on by time.
      EXPECT_EQ(outcome.status, 1) << claim.name;
      EXPECT_NE(outcome.err.find(claim.reason), std::string::npos) << outcome.err;
      // Starting at size - 2 skips the newline that ends the last line, so this finds the newline
      // before it; if there is none, npos + 1 wraps to 0 and parsing starts at the beginning.
      const std::size_t lastLine = outcome.err.find_last_of('\n', outcome.err.size() - 2);
      const long peakKb = std::atol(outcome.err.c_str() + lastLine + 1);
      // A few tens of megabytes are the program itself (more under the
      // sanitizers); the claimed images are gigabytes.
      EXPECT_GT(peakKb, 0) << outcome.err;
      // 200 MiB: well above the program's own use and far below any of the claimed images.
      EXPECT_LT(peakKb, 200 * 1024) << claim.name << " " << args[0];
    }
  }
}

TEST(DecodingLimitsTest, InfoReadsTheHeadersAndNotThePixels) {
  ScratchDir dir;
  // Whole files with sound headers whose pixel data cannot be decoded.
  testing_files::TiffBytesSpec tiff;
  tiff.width = 64;
  tiff.height = 48;
  tiff.compression = COMPRESSION_ADOBE_DEFLATE;
  // Like the PNG's IDAT, this strip is not a deflate stream, so only decoding the pixels can find
  // the damage; samplesPerPixel keeps its default of 3.
  tiff.strips = {"these bytes are no deflate stream at all"};
  const Claim files[] = {
      {"garbled.png",
       testing_files::MakePngBytes(64, 48, "these bytes are no deflate stream at all")},
      {"garbled.tif", testing_files::MakeTiffBytes(tiff)},
  };
  for (const Claim& file : files) {
    const std::string path = dir.File(file.name);
    WriteBytes(path, file.bytes);
    const Outcome info = Rivoza({"info", path}, dir);
    // info succeeds because it reads only the headers; with no EXIF block the lens values print as
    // zero and the model as empty.
    EXPECT_EQ(info.status, 0) << file.name << ": " << info.err;
    EXPECT_EQ(info.out,
              "size: 64 x 48\nfocal length: 0.0000\nsensor diagonal: 0.0000\ncamera model: \"\"\n"
              "angle of view: 0.0000\n")
        << file.name;
    // Loading the pixels finds the damage.
    const Outcome warp =
        Rivoza({"warp", "--to-cylinder", "--angle", "40", path, "-o", dir.File("out.png")}, dir);
    EXPECT_EQ(warp.status, 1) << file.name;
    // warp loads the pixels, fails, and reports the path with the reason.
    EXPECT_NE(warp.err.find("cannot read " + path + ": corrupt"), std::string::npos) << warp.err;
  }
}

class MemoryLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two overlapping 200 x 150 crops: 90000 bytes of pixels each.
    const OwnedImage picture = MakeTexture(320, 150, 5);
    std::string error;
    // An ASSERT in SetUp stops the test before it runs on files that could not be written.
    ASSERT_TRUE(SaveImageFile(a_, *Crop(picture, 0, 0, 200, 150), &error)) << error;
    ASSERT_TRUE(SaveImageFile(b_, *Crop(picture, 120, 0, 200, 150), &error)) << error;
  }
  // Declared before the paths, so it is built first; a_, b_ and out_ call dir_.File in their
  // initialisers.
  ScratchDir dir_;
  std::string a_ = dir_.File("a.png");
  std::string b_ = dir_.File("b.png");
  std::string out_ = dir_.File("out.png");
};

TEST_F(MemoryLimitTest, EveryCommandThatReadsImagesRefusesOneBeyondTheLimit) {
  const std::vector<std::string> commands[] = {
      {"info", a_},
      {"stitch", "-q", a_, b_, "-o", out_},
      {"pair", a_, b_, "-o", out_},
      {"register", a_, b_},
      {"warp", "--to-cylinder", "--angle", "40", a_, "-o", out_},
  };
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> args = command;
    // Inserted right after the command name, so args[1] is the flag and args[2] is its value,
    // which the second run replaces with 1M.
    args.insert(args.begin() + 1, {"--limit-memory", "50K"});
    const Outcome refused = Rivoza(args, dir_);
    EXPECT_EQ(refused.status, 1) << command[0];
    EXPECT_EQ(refused.out, "") << command[0];
    // 200 x 150 x 3 = 90000 bytes, and 90000 / 1024 = 87.89, printed as 87.9 KiB; 50K is 51200
    // bytes, 50.0 KiB. The message names a_, the first image read.
    EXPECT_NE(
        refused.err.find("cannot read " + a_ +
                         ": image of 200 x 150 pixels needs 87.9 KiB of memory, more than the "
                         "memory limit of 50.0 KiB"),
        std::string::npos)
        << refused.err;
    args[2] = "1M";
    const Outcome allowed = Rivoza(args, dir_);
    EXPECT_EQ(allowed.status, 0) << command[0] << ": " << allowed.err;
  }
}

TEST_F(MemoryLimitTest, SizesTakeBinaryAndDecimalUnits) {
  struct Case {
    const char* limit;
    bool allowed;  // for 90000 bytes of pixels
  };
  // K and KiB are multiples of 1024 and KB of 1000: 88K = 90112 passes and 87K = 89088 fails, 90KB
  // = 90000 passes and 89KB = 89000 fails; a limit equal to the 90000 bytes needed is allowed.
  const Case cases[] = {
      {"90000", true}, {"89999", false}, {"88K", true},    {"87K", false},  {"88KiB", true},
      {"90KB", true},  {"89KB", false},  {"1M", true},     {"1MB", true},   {"1G", true},
      {"1GB", true},   {"1T", true},     {"1TB", true},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Rivoza({"info", "--limit-memory", c.limit, a_}, dir_);
    EXPECT_EQ(outcome.status, c.allowed ? 0 : 1) << c.limit << ": " << outcome.err;
  }
  // Zero, an unknown suffix, a sign, a fraction, an empty value, a unit with no digits, an inner
  // space, and a number beyond 64 bits are all usage errors with status 2.
  for (const char* bad : {"0", "0K", "12X", "-1", "1.5G", "", "K", "1 M", "99999999999999999999"}) {
    const Outcome outcome = Rivoza({"info", "--limit-memory", bad, a_}, dir_);
    EXPECT_EQ(outcome.status, 2) << "'" << bad << "'";
    EXPECT_NE(outcome.err.find("--limit-memory needs a size"), std::string::npos) << outcome.err;
  }
  // A flag with no value after it is a usage error as well.
  EXPECT_EQ(Rivoza({"info", a_, "--limit-memory"}, dir_).status, 2);
}

}  // namespace
