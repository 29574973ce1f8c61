// What the reference host reads: only regular files that are not empty,
// never anything it could wait on for ever, and files that end early are
// called truncated in every format.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "apps/image_io.h"
#include "tests/apps/image_files.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::MakeNoise;
using testing_images::OwnedImage;
using testing_run::Outcome;
using testing_run::ReadWhole;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The command line, stopped by timeout(1) after 30 seconds so that a read
// that blocks fails the test instead of hanging it (timeout exits with 124).
Outcome RivozaWithTimeout(std::vector<std::string> args, const ScratchDir& dir) {
  // timeout takes the seconds, then the program, then its arguments, so these two go in front of
  // args.
  args.insert(args.begin(), {"30", RIVOZA_CLI});
  return testing_run::Run("/usr/bin/timeout", args, dir.path());
}

// A command line run by the shell, for redirections and pipes.
Outcome Shell(const std::string& command, const ScratchDir& dir) {
  // sh -c runs the whole string, so the test can use redirections and pipes.
  return testing_run::Run("/bin/sh", {"-c", command}, dir.path());
}

TEST(InputFilesTest, WhatCannotBeAnImageFileIsNamedWithoutWaitingOnIt) {
  ScratchDir dir;
  const std::string fifo = dir.File("waiting.jpg");
  // With no writer, an open for reading would block, which timeout turns into status 124.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // nothing ever writes to it
  std::filesystem::create_directory(dir.File("folder.png"));
  WriteBytes(dir.File("empty.png"), "");
  const std::string socketPath = dir.File("socket.jpg");
  // Binding creates a socket entry at the path, which the reader must refuse rather than open.
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path so that strcpy can also store its terminating zero.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  OwnedImage image = MakeNoise(8, 8, 1);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("good.png"), *image, &error)) << error;

  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {fifo, "it is a pipe, not an image file"},
      {dir.File("folder.png"), "it is a directory, not an image file"},
      {dir.File("empty.png"), "it is an empty file, not an image"},
      {"/dev/null", "it is a device, not an image file"},
      {"/dev/zero", "it is a device, not an image file"},
      {socketPath, "it is a socket, not an image file"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"info", "stitch"}) {
      std::vector<std::string> args = {command, c.path};
      // For stitch, a good first input means the error can only come from the case's file.
      if (std::strcmp(command, "stitch") == 0) args = {command, "-q", dir.File("good.png"), c.path};
      const Outcome outcome = RivozaWithTimeout(args, dir);
      EXPECT_EQ(outcome.status, 1) << command << " " << c.path << " (124: it blocked)";
      EXPECT_NE(outcome.err.find("cannot read " + c.path + ": " + c.reason), std::string::npos)
          << outcome.err;
    }
    // The library says the same, with nothing decoded.
    RgbImage loaded;
    // The library itself refuses these files before decoding anything.
    EXPECT_EQ(ReadImageFile(c.path, LoadOptions{}, &loaded, nullptr, &error),
              LoadStatus::kUnreadable);
    EXPECT_EQ(loaded.pixels, nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  close(listening);
}

TEST(InputFilesTest, StandardInputIsReadWhenItIsAFileAndRefusedWhenItIsAPipe) {
  ScratchDir dir;
  OwnedImage image = MakeNoise(12, 9, 2);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("photo.png"), *image, &error)) << error;
  const std::string cli = RIVOZA_CLI;
  const std::string photo = dir.File("photo.png");

  // With redirection, /dev/stdin refers to the regular file itself, so it loads. The rfind at 0
  // checks that the output starts with the size line.
  const Outcome redirected = Shell(cli + " info /dev/stdin < '" + photo + "'", dir);
  EXPECT_EQ(redirected.status, 0) << redirected.err;
  EXPECT_EQ(redirected.out.rfind("size: 12 x 9\n", 0), 0u) << redirected.out;

  // Through cat, standard input is a pipe. The refusal must say so and suggest saving to a file,
  // and timeout guards against a blocking read.
  const Outcome piped = Shell("cat '" + photo + "' | timeout 30 " + cli + " info /dev/stdin", dir);
  EXPECT_EQ(piped.status, 1);
  EXPECT_NE(piped.err.find("it is a pipe, not an image file"), std::string::npos) << piped.err;
  EXPECT_NE(piped.err.find("save the data to a file first"), std::string::npos) << piped.err;
}

// Every format, cut in its headers and in its pixels, and the same through
// the headers-only reading: the reason says "truncated" with the format.
TEST(InputFilesTest, AFileThatEndsEarlyIsTruncatedInEveryFormat) {
  ScratchDir dir;
  OwnedImage image = MakeNoise(40, 30, 3);
  std::string error;
  for (const char* name : {"good.jpg", "good.png", "good.tif", "good.bmp"}) {
    ASSERT_TRUE(SaveImageFile(dir.File(name), *image, &error)) << error;
  }
  auto cut = [&](const char* name, std::size_t length) {
    return ReadWhole(dir.File(name)).substr(0, length);
  };
  auto half = [&](const char* name) { return cut(name, ReadWhole(dir.File(name)).size() / 2); };
  // A TIFF with its directory first, so that a cut takes strips, not the
  // directory.
  testing_files::TiffBytesSpec strips;
  // At 10 rows per strip, the 40 x 30 image has three strips of 40 x 10 x 3 = 1200 bytes, filled
  // with 0, 50 and 100.
  strips.width = 40;
  strips.height = 30;
  strips.rowsPerStrip = 10;
  for (int k = 0; k < 3; ++k) {
    strips.strips.push_back(std::string(40 * 10 * 3, static_cast<char>(k * 50)));
  }
  const std::string tiff = testing_files::MakeTiffBytes(strips);
  WriteBytes(dir.File("strips.tif"), tiff);

  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  };
  const Case cases[] = {
      {"signature.jpg", "\xFF\xD8", "JPEG"},
      {"header.jpg", cut("good.jpg", 200), "JPEG"},
      {"half.jpg", half("good.jpg"), "JPEG"},
      {"no-end-marker.jpg", cut("good.jpg", ReadWhole(dir.File("good.jpg")).size() - 2), "JPEG"},
      {"signature.png", "\x89PNG\r", "PNG"},
      {"header.png", cut("good.png", 20), "PNG"},
      {"half.png", half("good.png"), "PNG"},
      {"no-end-chunk.png", cut("good.png", ReadWhole(dir.File("good.png")).size() - 12), "PNG"},
      {"signature.tif", "II*", "TIFF"},
      {"directory.tif", cut("strips.tif", 40), "TIFF"},
      {"cut-strips.tif", tiff.substr(0, tiff.size() - 100), "TIFF"},
      {"half.tif", half("good.tif"), "TIFF"},
      {"signature.bmp", "B", "BMP"},
      {"header.bmp", cut("good.bmp", 30), "BMP"},
      {"half.bmp", half("good.bmp"), "BMP"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir.File(c.name), c.bytes);
    // An example of the expected prefix is "truncated PNG". The rfind at 0 below requires the
    // error to start with it.
    const std::string truncated = std::string("truncated ") + c.format;
    RgbImage loaded;
    error.clear();
    EXPECT_EQ(ReadImageFile(dir.File(c.name), LoadOptions{}, &loaded, nullptr, &error),
              LoadStatus::kUnreadable)
        << c.name;
    EXPECT_EQ(loaded.pixels, nullptr) << c.name;
    EXPECT_EQ(error.rfind(truncated, 0), 0u) << c.name << ": " << error;
    ImageFileFacts facts;
    error.clear();
    // The headers-only reading must reach the same verdict with the same prefix.
    EXPECT_EQ(ReadImageFileFacts(dir.File(c.name), LoadOptions{}, &facts, &error),
              LoadStatus::kUnreadable)
        << c.name;
    EXPECT_EQ(error.rfind(truncated, 0), 0u) << c.name << " headers: " << error;
  }
  // The whole files are read.
  for (const char* name : {"good.jpg", "good.png", "good.tif", "good.bmp", "strips.tif"}) {
    WriteBytes(dir.File("whole"), ReadWhole(dir.File(name)));
    OwnedImage back;
    EXPECT_TRUE(LoadImageFile(dir.File("whole"), back.get(), &error)) << name << ": " << error;
  }
}

}  // namespace
