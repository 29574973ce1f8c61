#include <gtest/gtest.h>

#include <fstream>

#include "apps/image_io.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_run::Outcome;

Outcome Rivoza(const std::vector<std::string>& args, const ScratchDir& dir) {
  return testing_run::Run(RIVOZA_CLI, args, dir.path());
}

TEST(CliTest, RegisterPrintsThePositionOfTheRightImage) {
  ScratchDir dir;
  OwnedImage picture = MakeTexture(900, 520, 8);
  OwnedImage a = Crop(picture, 0, 10, 640, 480);
  OwnedImage b = Crop(picture, 390, 27, 500, 480);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("a.png"), *a, &error));
  ASSERT_TRUE(SaveImageFile(dir.File("b.png"), *b, &error));

  const Outcome outcome = Rivoza({"register", dir.File("a.png"), dir.File("b.png")}, dir);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "390 17 0\n");
}

TEST(CliTest, BadInputGivesAClearErrorAndTheRightStatus) {
  ScratchDir dir;
  std::ofstream(dir.File("notes.jpg")) << "not an image";
  OwnedImage a = MakeTexture(40, 30, 1);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("a.png"), *a, &error));

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* mention;  // what stderr must name
  };
  const Case cases[] = {
      {{"register", dir.File("a.png"), dir.File("missing.png")}, 1, "missing.png"},
      {{"register", dir.File("a.png"), dir.File("notes.jpg")}, 1, "notes.jpg"},
      {{"register", dir.File("a.png")}, 2, "two image files"},
      {{"frobnicate"}, 2, "unknown command"},
      {{}, 2, "Usage"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Rivoza(c.args, dir);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.mention), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(CliTest, HelpListsTheCommandsOnStdout) {
  ScratchDir dir;
  const Outcome outcome = Rivoza({"--help"}, dir);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("rivoza register A B"), std::string::npos);
}

}  // namespace
