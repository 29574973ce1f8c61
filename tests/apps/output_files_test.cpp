// Where stitch, pair and warp write: outputs are checked before any image
// is loaded, symbolic links are written through, and what stdout says agrees
// with the exit status when a write fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/image_io.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

namespace fs = std::filesystem;
using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_run::Outcome;
using testing_run::ReadWhole;

// Skips trailing newlines, then returns the text between the previous newline and that point; for
// "a\nb\n\n", end is 2 and start is 1, giving "b". Empty output, or output made only of newlines,
// gives "".
std::string LastLine(const std::string& out) {
  const std::size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const std::size_t start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1,
                    end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class OutputFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const OwnedImage picture = MakeTexture(320, 150, 9);
    std::string error;
    // The two crops are 120 columns apart in a 320 x 150 picture, so they overlap by 80 columns
    // and stitch to 320 x 150, the size named by the last test.
    ASSERT_TRUE(SaveImageFile(a_, *Crop(picture, 0, 0, 200, 150), &error)) << error;
    ASSERT_TRUE(SaveImageFile(b_, *Crop(picture, 120, 0, 200, 150), &error)) << error;
  }
  // The three commands that write an image, writing to out.
  std::vector<std::vector<std::string>> Writers(const std::string& out) const {
    // The output path is always the last argument, which the symbolic-link test relies on when it
    // replaces command.back().
    return {{"stitch", "-q", a_, b_, "-o", out},
            {"pair", a_, b_, "-o", out},
            {"warp", "--to-cylinder", "--angle", "40", a_, "-o", out}};
  }
  // The command line under timeout(1), so that an output that blocks fails
  // the test (status 124) rather than hanging it.
  Outcome Rivoza(std::vector<std::string> args) {
    // timeout takes the limit in seconds and then the program, so both are put in front of the
    // arguments; if the limit is reached, timeout exits with 124 instead of the command's own
    // status.
    args.insert(args.begin(), {"30", RIVOZA_CLI});
    return testing_run::Run("/usr/bin/timeout", args, dir_.path());
  }
  Outcome Shell(const std::string& command) {
    // Goes through the shell so that tests can use redirections, ulimit and trap around the
    // command.
    return testing_run::Run("/bin/sh", {"-c", command}, dir_.path());
  }
  static bool IsImage(const std::string& path) {
    OwnedImage image;
    std::string error;
    return LoadImageFile(path, image.get(), &error);
  }
  // No temporary file is left in folder.
  static bool NoTemporaryFiles(const std::string& folder) {
    // Only the top level of folder is scanned, with the same starts-with idiom as elsewhere.
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind(".rivoza-", 0) == 0) return false;
    }
    return true;
  }

  ScratchDir dir_;
  // a_ and b_ are built from dir_, so dir_ must stay declared above them: members are initialised
  // in declaration order.
  std::string a_ = dir_.File("a.png");
  std::string b_ = dir_.File("b.png");
};

TEST_F(OutputFilesTest, OutputsThatCannotTakeTheImageAreRefusedBeforeAnyWork) {
  std::ofstream(dir_.File("read-only.png")) << "keep me";
  chmod(dir_.File("read-only.png").c_str(), 0444);
  fs::create_symlink("/dev/null", dir_.File("device.png"));
  // A fifo with no reader blocks whoever opens it for writing, which is why Rivoza runs each
  // command under timeout.
  ASSERT_EQ(mkfifo(dir_.File("pipe.png").c_str(), 0600), 0);
  fs::create_directory(dir_.File("folder.png"));
  // The hard link shares no path with a_, so it can only be recognised by the file it leads to;
  // the expected message names a_ itself for both it and the symbolic link.
  fs::create_hard_link(a_, dir_.File("a-again.png"));
  fs::create_symlink(a_, dir_.File("a-link.png"));
  struct Case {
    std::string target;
    std::string reason;
  };
  // The reason for the missing folder ends with the system's error text, matched only up to "No
  // such file".
  const Case cases[] = {
      {dir_.File("read-only.png"), "the file is read-only; it is not replaced"},
      {dir_.File("device.png"), "it is a device, not a regular file"},
      {dir_.File("pipe.png"), "it is a pipe, not a regular file"},
      {dir_.File("folder.png"), "it is a directory, not a regular file"},
      {dir_.File("missing/out.png"),
       "the folder " + dir_.File("missing") + " cannot be used: No such file"},
      {a_, "it is the input image " + a_ + ", which would be overwritten"},
      {dir_.File("a-again.png"), "it is the input image " + a_},
      {dir_.File("a-link.png"), "it is the input image " + a_},
  };
  for (const Case& c : cases) {
    // Every target is tried with every writer, so all three commands must share the same checks,
    // and all of them must run before any image is loaded.
    for (const std::vector<std::string>& args : Writers(c.target)) {
      const Outcome outcome = Rivoza(args);
      EXPECT_EQ(outcome.status, 1) << args[0] << " -o " << c.target << " (124: it blocked)";
      // Nothing was stitched: no result line.
      EXPECT_EQ(outcome.out, "") << args[0] << " -o " << c.target;
      EXPECT_NE(outcome.err.find("cannot write " + c.target + ": " + c.reason), std::string::npos)
          << outcome.err;
    }
  }
  // After all 24 refusals, the targets and inputs are untouched, and no temporary file is left
  // behind.
  EXPECT_EQ(ReadWhole(dir_.File("read-only.png")), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir_.File("device.png")));
  EXPECT_TRUE(fs::is_fifo(dir_.File("pipe.png")));
  EXPECT_TRUE(IsImage(a_));
  EXPECT_TRUE(IsImage(b_));
  EXPECT_TRUE(NoTemporaryFiles(dir_.path()));
}

TEST_F(OutputFilesTest, ASymbolicLinkIsWrittenThroughAndAReplacedFileKeepsItsPermissions) {
  fs::create_directory(dir_.File("photos"));
  for (const std::vector<std::string>& args : Writers("OUT")) {
    SCOPED_TRACE(args[0]);
    // The targets are rebuilt for each writer, because the previous writer has replaced target.png
    // and created new.png.
    const std::string target = dir_.File("photos/target.png");
    const std::string dangling = dir_.File("photos/new.png");
    std::ofstream(target) << "old";
    chmod(target.c_str(), 0640);
    fs::remove(dir_.File("link.png"));
    fs::remove(dir_.File("new-link.png"));
    fs::remove(dangling);
    fs::create_symlink("photos/target.png", dir_.File("link.png"));  // relative to its folder
    // This link dangles: writing through it must create photos/new.png.
    fs::create_symlink(dangling, dir_.File("new-link.png"));
    for (const std::string& link : {dir_.File("link.png"), dir_.File("new-link.png")}) {
      std::vector<std::string> command = args;
      command.back() = link;
      const Outcome outcome = Rivoza(command);
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      // The link is still a link afterwards, so the image went to the file it points to instead of
      // replacing the link.
      EXPECT_TRUE(fs::is_symlink(link)) << link;
    }
    EXPECT_TRUE(IsImage(target));
    EXPECT_TRUE(IsImage(dangling));
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The replaced file keeps its 0640 mode instead of taking the mode of a newly created file.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(NoTemporaryFiles(dir_.path()));
    EXPECT_TRUE(NoTemporaryFiles(dir_.File("photos")));
  }
}

TEST_F(OutputFilesTest, APanoramaMadeButNotWrittenIsNoSuccessOnStdout) {
  // A file size limit lets the checks pass and the write fail: the encoder
  // gets "File too large" (the signal the limit would send is ignored).
  const std::string out = dir_.File("out.png");
  struct Case {
    std::vector<std::string> args;
    const char* lastLine;
  };
  const Case cases[] = {
      {{"stitch", "-q", a_, b_, "-o", out}, "result 0 0x0"},
      {{"warp", "--to-cylinder", "--angle", "40", a_, "-o", out}, "150 0x0"},
  };
  for (const Case& c : cases) {
    // trap '' XFSZ makes the write fail with an error instead of killing the process, and exec
    // puts the command in the shell's place so that its exit status is the one observed.
    std::string command = "trap '' XFSZ; ulimit -f 8; exec " + std::string(RIVOZA_CLI);
    // Each argument is wrapped in single quotes, which works only because none of these paths
    // contains a quote.
    for (const std::string& arg : c.args) command += " '" + arg + "'";
    const Outcome outcome = Shell(command);
    EXPECT_EQ(outcome.status, 1) << c.args[0];
    // Stdout still ends with a line, but with 0x0 as the size, while the status is 1.
    EXPECT_EQ(LastLine(outcome.out), c.lastLine) << outcome.out;
    EXPECT_NE(outcome.err.find("cannot write " + out + ": "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("File too large"), std::string::npos) << outcome.err;
    // The file cut short by the limit is not left at the output path.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(NoTemporaryFiles(dir_.path()));
  }
  // Run once more to check the stitch-specific wording, which names the 320 x 150 panorama that
  // was made.
  const Outcome stitch = Shell("trap '' XFSZ; ulimit -f 8; exec " + std::string(RIVOZA_CLI) +
                               " stitch -q '" + a_ + "' '" + b_ + "' -o '" + out + "'");
  EXPECT_NE(stitch.err.find("the panorama of 320 x 150 pixels was made, but cannot write"),
            std::string::npos)
      << stitch.err;
}

TEST_F(OutputFilesTest, ResultsThatCannotReachStdoutFailTheCommand) {
  const std::string cli = RIVOZA_CLI;
  const std::string commands[] = {
      cli + " info '" + a_ + "'",
      cli + " register '" + a_ + "' '" + b_ + "'",
      cli + " stitch -q '" + a_ + "' '" + b_ + "' -o '" + dir_.File("out.png") + "'",
      cli + " --help",
      cli + " angle --help",
  };
  for (const std::string& command : commands) {
    // Every write to /dev/full fails with "No space left on device", so each command must notice
    // its own failed stdout, including help output.
    const Outcome outcome = Shell(command + " > /dev/full");
    EXPECT_EQ(outcome.status, 1) << command;
    EXPECT_NE(outcome.err.find(
                  "rivoza: cannot write the results to standard output: No space left on device"),
              std::string::npos)
        << command << ": " << outcome.err;
    // The same command with stdout sent to /dev/null succeeds, showing that the failure above
    // comes only from stdout.
    EXPECT_EQ(Shell(command + " > /dev/null").status, 0) << command;
  }
}

}  // namespace
