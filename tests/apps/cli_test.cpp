/*
 * Runs the rivoza command-line program at RIVOZA_CLI as a child process in a fresh scratch
 * directory and checks its exit status, stdout and stderr. The inputs are crops of one MakeTexture
 * picture taken at known offsets and saved with SaveImageFile, so the expected offsets and sizes
 * follow from the crop coordinates. The tests expect status 0 on success, 1 when an input fails or
 * a question is answered No, and 2 on a usage error, with help printed on stdout.
 */
#include <gtest/gtest.h>

#include <filesystem>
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
  // Crop takes x, y, width and height: b starts 390 - 0 = 390 columns and 27 - 10 = 17 rows from
  // a, which is what register must print before the trailing 0.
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
  // The file has an image extension but text inside, so its failure has to come from decoding, not
  // from a missing file.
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
  // Every case, usage error or not, must name its cause on stderr and leave stdout empty.
  for (const Case& c : cases) {
    const Outcome outcome = Rivoza(c.args, dir);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.mention), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(CliTest, EveryCommandPrintsItsHelpOnStdout) {
  ScratchDir dir;
  // The last two entries put the help option after a file name and after an option with a value;
  // a.png does not exist in this directory, yet help still wins with status 0.
  const std::vector<std::string> commands[] = {
      {"stitch"}, {"register"}, {"pair"}, {"warp"}, {"angle"}, {"info"},
      {"stitch", "a.png", "-q"},  // help wherever it stands among the options
      {"warp", "--angle", "40"},
  };
  for (const std::vector<std::string>& command : commands) {
    for (const char* option : {"-h", "--help"}) {
      std::vector<std::string> args = command;
      args.push_back(option);
      const Outcome outcome = Rivoza(args, dir);
      EXPECT_EQ(outcome.status, 0) << command[0] << " " << option;
      EXPECT_EQ(outcome.err, "") << command[0] << " " << option;
      // rfind with start 0 checks that stdout begins with "Usage: rivoza <command> ".
      EXPECT_EQ(outcome.out.rfind("Usage: rivoza " + command[0] + " ", 0), 0u) << outcome.out;
      EXPECT_NE(outcome.out.find("--help"), std::string::npos) << outcome.out;
      // The help of every command except angle mentions --limit-memory.
      EXPECT_EQ(outcome.out.find("--limit-memory") != std::string::npos, command[0] != "angle")
          << command[0];
    }
  }
  // The full help documents the shared options and what may be read.
  const Outcome full = Rivoza({"--help"}, dir);
  EXPECT_NE(full.out.find("--limit-memory SIZE"), std::string::npos);
  EXPECT_NE(full.out.find("/dev/stdin"), std::string::npos);
}

// File names that look like options, given after "--".
TEST(CliTest, DoubleDashEndsTheOptions) {
  ScratchDir dir;
  OwnedImage picture = MakeTexture(320, 150, 8);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("left.png"), *Crop(picture, 0, 0, 200, 150), &error));
  ASSERT_TRUE(SaveImageFile(dir.File("right.png"), *Crop(picture, 120, 0, 200, 150), &error));
  // The images are saved under ordinary names first and then renamed to names that parse as
  // options.
  std::filesystem::rename(dir.File("left.png"), dir.File("-o"));
  std::filesystem::rename(dir.File("right.png"), dir.File("--help"));
  const std::string cli = RIVOZA_CLI;
  // The command string goes through the shell after a cd into the scratch directory, so bare names
  // such as -o resolve to the renamed files.
  auto inDir = [&](const std::string& command) {
    return testing_run::Run("/bin/sh", {"-c", "cd '" + dir.path() + "' && " + cli + " " + command},
                            dir.path());
  };
  struct Case {
    const char* command;
    int status;
    const char* out;  // the start of stdout
  };
  // With left at x 0 and right at x 120, both 200 wide, register reports 120 and stitch gives 120
  // + 200 = 320 by 150; without the "--", "info -o" is a usage error.
  const Case cases[] = {
      {"info -- -o", 0, "size: 200 x 150\n"},
      {"info -- --help", 0, "size: 200 x 150\n"},
      {"info -o", 2, ""},
      {"register -- -o --help", 0, "120 0 0\n"},
      {"stitch -q -o out.png -- -o --help", 0, "result 0 320x150\n"},
      {"pair -o pair.png -- -o --help", 0, "0 120 0\n"},
      {"warp --to-cylinder --angle 30 -o warp.png -- -o", 0, "150 "},
      {"angle -- 640 480", 0, "0.0000\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = inDir(c.command);
    EXPECT_EQ(outcome.status, c.status) << c.command << ": " << outcome.err;
    EXPECT_EQ(outcome.out.rfind(c.out, 0), 0u) << c.command << ": " << outcome.out;
  }
  // This shows that the -o before "--" was taken as the output name, while the -o after it was
  // read as an input.
  EXPECT_TRUE(std::filesystem::exists(dir.File("out.png")));
}

TEST(CliTest, AnEmptyOutputNameIsAUsageError) {
  ScratchDir dir;
  OwnedImage a = MakeTexture(40, 30, 1);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("a.png"), *a, &error));
  const std::string in = dir.File("a.png");
  // The inputs are valid, so the empty name after -o is what must give status 2.
  const std::vector<std::string> commands[] = {
      {"stitch", "-q", in, in, "-o", ""},
      {"pair", in, in, "-o", ""},
      {"warp", "--to-cylinder", "--angle", "30", in, "-o", ""},
  };
  for (const std::vector<std::string>& args : commands) {
    const Outcome outcome = Rivoza(args, dir);
    EXPECT_EQ(outcome.status, 2) << args[0];
    EXPECT_NE(outcome.err.find("-o needs"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(CliTest, TheSizesQuestionSaysHowToAnswerYes) {
  ScratchDir dir;
  OwnedImage picture = MakeTexture(320, 150, 8);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("a.png"), *Crop(picture, 0, 0, 200, 150), &error));
  // b is 180 wide against a's 200, so the sizes differ and the question is asked; without --yes it
  // counts as No and the run ends with status 1.
  ASSERT_TRUE(SaveImageFile(dir.File("b.png"), *Crop(picture, 120, 0, 180, 150), &error));
  const Outcome no = Rivoza({"stitch", "-q", dir.File("a.png"), dir.File("b.png")}, dir);
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.err.find("(answered No) Run with --yes to answer Yes."), std::string::npos)
      << no.err;
  const Outcome yes = Rivoza({"stitch", "-q", "--yes", dir.File("a.png"), dir.File("b.png")}, dir);
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.err.find("Run with --yes"), std::string::npos) << yes.err;
}

TEST(CliTest, HelpListsTheCommandsOnStdout) {
  ScratchDir dir;
  const Outcome outcome = Rivoza({"--help"}, dir);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("rivoza register A B"), std::string::npos);
}

}  // namespace
