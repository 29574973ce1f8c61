// Signals sent to a real `rivoza stitch`: Ctrl-C while the images load, and
// Ctrl-C, SIGTERM or SIGHUP while the panorama is written. The program's
// test hook (RIVOZA_TEST_PAUSE_AT, apps/interrupts.h) holds it at the point
// under test until the signal arrives, so that the signal lands there every
// time.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/image_io.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_run::Child;
using testing_run::Outcome;

// Each test gets a scratch folder with four overlapping crops of one texture as inputs and an
// empty "out" folder for the outputs.
class StitchSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Crops of 200x150 at (0,0), (120,0), (0,90) and (120,90) in a 320x240 picture: neighbours
    // share 80 columns (120..200) and 60 rows (90..150), and together they cover the whole picture
    // as a 2x2 grid.
    const auto picture = MakeTexture(320, 240, 31);
    Save("a.png", Crop(picture, 0, 0, 200, 150));
    Save("b.png", Crop(picture, 120, 0, 200, 150));
    Save("c.png", Crop(picture, 0, 90, 200, 150));
    Save("d.png", Crop(picture, 120, 90, 200, 150));
    // The output folder starts empty, so OutputNames can show that nothing was left behind.
    std::filesystem::create_directory(Outputs());
  }
  void Save(const std::string& name, const testing_images::OwnedImage& image) {
    std::string error;
    // ASSERT_TRUE in a helper ends only this helper, not SetUp; the test is still marked failed
    // and the library's error text is shown.
    ASSERT_TRUE(SaveImageFile(dir_.File(name), *image, &error)) << error;
  }
  std::string Outputs() const { return dir_.File("out"); }
  // The names in the output folder.
  std::vector<std::string> OutputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Outputs())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // rfind with a start position of 0 matches only at the beginning of the name, so this detects
  // the ".rivoza-" prefix of a temporary file.
  bool HasTemporaryFile() const {
    for (const std::string& name : OutputNames()) {
      if (name.rfind(".rivoza-", 0) == 0) return true;
    }
    return false;
  }
  // Builds "stitch -q <options> a.png b.png c.png d.png -o <output>", with the inputs given as
  // paths inside the scratch folder.
  std::vector<std::string> Args(std::vector<std::string> options, const std::string& output) {
    std::vector<std::string> args{"stitch", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) args.push_back(dir_.File(name));
    args.push_back("-o");
    args.push_back(output);
    return args;
  }

  ScratchDir dir_;
};

TEST_F(StitchSignalsTest, ASignalDuringTheWriteCancelsItAndRemovesTheTemporaryFile) {
  struct Case {
    int signal;
    const char* output;
  };
  // Each format's encoder writes through its own library.
  const Case cases[] = {{SIGINT, "pano.png"},
                        {SIGTERM, "pano.tif"},
                        {SIGHUP, "pano.jpg"},
                        {SIGTERM, "pano.bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " " + c.output);
    const std::string output = Outputs() + "/" + c.output;
    // RIVOZA_TEST_PAUSE_AT=write holds the program once the encoder has started writing.
    Child child(RIVOZA_CLI, Args({"--layout", "2x2"}, output), dir_.path(),
                {"RIVOZA_TEST_PAUSE_AT=write"});
    // The signal is sent only after the pause line appears, so it always lands during the write;
    // if the line never comes, Wait() collects stderr for the failure message.
    ASSERT_TRUE(child.WaitForStderr("rivoza: paused at write")) << child.Wait().err;
    // The encoder has begun: its file exists under the temporary name.
    EXPECT_TRUE(HasTemporaryFile());
    child.Signal(c.signal);
    const Outcome outcome = child.Wait();
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    // The stdout line is expected unchanged even though the write is cancelled.
    EXPECT_EQ(outcome.out, "result 6 0x0\n");
    EXPECT_NE(outcome.err.find("cancelled: " + output + " was not written"), std::string::npos)
        << outcome.err;
    // Neither the temporary file nor the requested output may remain.
    EXPECT_TRUE(OutputNames().empty()) << "nothing may be left in the output folder";
  }
}

TEST_F(StitchSignalsTest, ACancelledWriteKeepsTheFileItWouldHaveReplaced) {
  const std::string output = Outputs() + "/kept.png";
  // An existing file with known content, to check that a cancelled write neither replaces it nor
  // removes it.
  std::ofstream(output) << "the earlier panorama";
  Child child(RIVOZA_CLI, Args({}, output), dir_.path(), {"RIVOZA_TEST_PAUSE_AT=write"});
  ASSERT_TRUE(child.WaitForStderr("rivoza: paused at write")) << child.Wait().err;
  child.Signal(SIGINT);
  const Outcome outcome = child.Wait();
  EXPECT_EQ(outcome.out, "result 6 0x0\n");
  EXPECT_EQ(testing_run::ReadWhole(output), "the earlier panorama");
  // Only the earlier file is left: the temporary file is gone too.
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"kept.png"});
}

TEST_F(StitchSignalsTest, TheOtherCommandsThatWriteLeaveNothingWhenStopped) {
  const std::string output = Outputs() + "/out.png";
  // warp and pair pause at the same point, but their cancel message reads differently from
  // stitch's.
  const std::vector<std::vector<std::string>> commands = {
      {"warp", "--to-cylinder", "--angle", "50", dir_.File("a.png"), "-o", output},
      {"pair", dir_.File("a.png"), dir_.File("b.png"), "-o", output},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    Child child(RIVOZA_CLI, args, dir_.path(), {"RIVOZA_TEST_PAUSE_AT=write"});
    ASSERT_TRUE(child.WaitForStderr("rivoza: paused at write")) << child.Wait().err;
    EXPECT_TRUE(HasTemporaryFile());
    child.Signal(SIGTERM);
    const Outcome outcome = child.Wait();
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("cannot write " + output + ": the write was cancelled"),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(OutputNames().empty());
  }
}

TEST_F(StitchSignalsTest, CtrlCWhileTheImagesLoadCancelsWithoutStitching) {
  // Through the dialog's file list, and cell by cell with a layout.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--layout", "2x2"}}) {
    SCOPED_TRACE(options.empty() ? "file list" : "layout");
    const std::string output = Outputs() + "/pano.png";
    // Here the pause is at load, so the signal arrives before any stitching begins.
    Child child(RIVOZA_CLI, Args(options, output), dir_.path(), {"RIVOZA_TEST_PAUSE_AT=load"});
    ASSERT_TRUE(child.WaitForStderr("rivoza: paused at load")) << child.Wait().err;
    child.Signal(SIGINT);
    const Outcome outcome = child.Wait();
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "result 6 0x0\n");
    // No stitch ran: no progress line, no message, no failure to read.
    EXPECT_EQ(outcome.err.find("cannot read"), std::string::npos) << outcome.err;
    // A '%' on stderr would mean a progress line had been printed.
    EXPECT_EQ(outcome.err.find('%'), std::string::npos) << outcome.err;
    EXPECT_TRUE(OutputNames().empty());
  }
}

}  // namespace
