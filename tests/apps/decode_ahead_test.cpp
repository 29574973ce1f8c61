// Decoding ahead in the reference host: the component sees the same
// results, messages, pixels and lens data, in the same order, whether the
// files of an insertion were decoded ahead or each when it was asked for;
// files that are skipped, changed or no longer wanted are never handed
// over, and nothing is left running or allocated when the host goes.
#include "apps/decode_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/reference_host.h"
#include "tests/apps/image_files.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

// Everything the component and the command line learn from one load.
struct LoadRecord {
  int result = -1;
  std::string error;  // LastError after a failure
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  float focal = 0;
  float diagonal = 0;
  std::string model;

  friend bool operator==(const LoadRecord&, const LoadRecord&) = default;
};

LoadRecord LoadThrough(ReferenceHost& host, const std::string& path) {
  LoadRecord record;
  HostImage* image = nullptr;
  char model[kCameraModelSize];
  std::memset(model, 'x', sizeof model);
  record.result = host.LoadImageFile(path.c_str(), &image, &record.focal, &record.diagonal, model);
  if (record.result != 0) {
    record.error = host.LastError();
    return record;
  }
  record.model = model;
  record.width = image->m_width;
  record.height = image->m_height;
  record.pixels.resize(static_cast<std::size_t>(record.width) * record.height * 3);
  const HostRect all{0, 0, static_cast<std::int16_t>(record.width),
                     static_cast<std::int16_t>(record.height)};
  image->ReadPixels(record.pixels.data(), record.width * 3, &all, 7, 1);
  host.ReleaseImage(image);
  return record;
}

// Waits until the host's workers have decoded count files ahead (a
// safety net of a minute, not a measure).
bool WaitForReady(const ReferenceHost& host, int count) {
  for (int k = 0; k < 60000; ++k) {
    if (host.DecodesAhead() != nullptr && host.DecodesAhead()->Ready() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class DecodeAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    const OwnedImage picture = MakeTexture(96, 64, 5);
    ASSERT_TRUE(SaveImageFile(dir_.File("a.png"), *Crop(picture, 0, 0, 64, 48), &error));
    testing_files::ExifSpec exif;
    exif.focalNumerator = 7;
    exif.focal35 = 28;
    exif.model = "TQ7A";
    testing_files::WriteJpeg(dir_.File("b.jpg"), *Crop(picture, 32, 16, 64, 48),
                             testing_files::MakeExifBlock(exif));
    ASSERT_TRUE(SaveImageFile(dir_.File("c.tif"), *Crop(picture, 16, 8, 48, 40), &error));
    // A JPEG whose data stops short: its header reads, its decode fails.
    std::string truncated = testing_run::ReadWhole(dir_.File("b.jpg"));
    truncated.resize(truncated.size() / 2);
    std::ofstream(dir_.File("short.jpg"), std::ios::binary) << truncated;
    std::ofstream(dir_.File("notes.jpg")) << "not a picture";
  }

  // Loads paths in order through a host that decodes ahead with workers
  // (0: none), as an insertion does: stops at the first load that is not 0.
  std::vector<LoadRecord> Insert(const std::vector<std::string>& paths, int workers,
                                 int* handedOver = nullptr) {
    ReferenceHost host;
    host.SetDecodeWorkers(workers);
    std::vector<LoadRecord> records;
    {
      const ExpectedFiles expected(host, paths);
      for (const std::string& path : paths) {
        records.push_back(LoadThrough(host, path));
        if (records.back().result != 0) break;
      }
    }
    if (handedOver != nullptr) {
      *handedOver = host.DecodesAhead() != nullptr ? host.DecodesAhead()->HandedOver() : 0;
    }
    EXPECT_EQ(host.OutstandingImages(), 0);
    return records;
  }

  ScratchDir dir_;
};

// Lists as insertions meet them: all good, a damaged file, a truncated one
// and a missing one in the middle (the insertion stops there, with the
// same reason, and the file after it is never handed over).
TEST_F(DecodeAheadTest, EveryListLoadsAsWithoutDecodingAhead) {
  const std::vector<std::vector<std::string>> lists = {
      {dir_.File("a.png"), dir_.File("b.jpg"), dir_.File("c.tif")},
      {dir_.File("a.png"), dir_.File("notes.jpg"), dir_.File("c.tif")},
      {dir_.File("b.jpg"), dir_.File("short.jpg"), dir_.File("a.png")},
      {dir_.File("a.png"), dir_.File("missing.png"), dir_.File("c.tif")},
      {dir_.File("a.png"), dir_.File("a.png"), dir_.File("b.jpg")},
  };
  for (const std::vector<std::string>& list : lists) {
    const std::vector<LoadRecord> plain = Insert(list, 0);
    ASSERT_FALSE(plain.empty());
    for (int workers : {1, 2, 4}) {
      EXPECT_EQ(Insert(list, workers), plain) << list[1] << " with " << workers << " workers";
    }
  }
}

TEST_F(DecodeAheadTest, DecodesReadyAheadAreHandedOverAsTheFilesRead) {
  const std::vector<std::string> list = {dir_.File("b.jpg"), dir_.File("short.jpg"),
                                         dir_.File("a.png")};
  ReferenceHost plainHost;
  std::vector<LoadRecord> plain;
  for (const std::string& path : list) plain.push_back(LoadThrough(plainHost, path));

  ReferenceHost host;
  host.SetDecodeWorkers(2);
  host.ExpectFiles(list);
  ASSERT_TRUE(WaitForReady(host, 2));
  EXPECT_EQ(host.DecodesAhead()->Active(), 2) << "the look-ahead holds two decodes";
  std::vector<LoadRecord> ahead;
  for (const std::string& path : list) ahead.push_back(LoadThrough(host, path));
  host.ForgetExpectedFiles();
  EXPECT_EQ(ahead, plain);
  EXPECT_EQ(plain[0].model, "TQ7A");
  EXPECT_NE(plain[0].focal, 0.0f);
  EXPECT_NE(plain[1].result, 0);
  EXPECT_GE(host.DecodesAhead()->HandedOver(), 2) << "the failure too comes from a worker";
  EXPECT_EQ(host.Failures().size(), 1u);
  EXPECT_EQ(host.Loaded().size(), 2u);
}

TEST_F(DecodeAheadTest, AFileWrittenAfterItsDecodeIsReadAgain) {
  ReferenceHost host;
  host.SetDecodeWorkers(2);
  host.ExpectFiles({dir_.File("a.png")});
  ASSERT_TRUE(WaitForReady(host, 1));
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir_.File("a.png"), *MakeTexture(30, 20, 9), &error)) << error;
  const LoadRecord record = LoadThrough(host, dir_.File("a.png"));
  EXPECT_EQ(record.result, 0);
  EXPECT_EQ(record.width, 30);
  EXPECT_EQ(record.height, 20);
  EXPECT_EQ(host.DecodesAhead()->HandedOver(), 0);
}

TEST_F(DecodeAheadTest, SkippedUnscheduledAndRelimitedFilesAreDecodedWhenAskedFor) {
  ReferenceHost plainHost;
  ReferenceHost host;
  host.SetDecodeWorkers(2);
  host.ExpectFiles({dir_.File("a.png"), dir_.File("b.jpg"), dir_.File("c.tif")});
  ASSERT_TRUE(WaitForReady(host, 2));
  // a.png is skipped (a host-side answer took its place): its decode goes.
  EXPECT_EQ(LoadThrough(host, dir_.File("b.jpg")), LoadThrough(plainHost, dir_.File("b.jpg")));
  EXPECT_EQ(host.DecodesAhead()->HandedOver(), 1);
  // A file nobody announced leaves the schedule as it is.
  EXPECT_EQ(LoadThrough(host, dir_.File("notes.jpg")),
            LoadThrough(plainHost, dir_.File("notes.jpg")));
  ASSERT_EQ(host.DecodesAhead()->Scheduled(), 1);
  // A limit set after the schedule applies to the file all the same.
  ASSERT_TRUE(WaitForReady(host, 1));
  host.SetMemoryLimit(1000);
  plainHost.SetMemoryLimit(1000);
  const LoadRecord limited = LoadThrough(host, dir_.File("c.tif"));
  EXPECT_EQ(limited.result, ReferenceHost::kTooLarge);
  EXPECT_EQ(limited, LoadThrough(plainHost, dir_.File("c.tif")));
  EXPECT_EQ(host.DecodesAhead()->HandedOver(), 1);
  EXPECT_EQ(host.DecodesAhead()->Scheduled(), 0);
  EXPECT_EQ(host.OutstandingImages(), 0);
}

// An insertion that stops part-way (a failure, a quiet stop, Ctrl-C) drops
// the rest; a host that goes while decodes run waits for them and frees
// them (the sanitizer build finds what would leak).
TEST_F(DecodeAheadTest, AStoppedInsertionLeavesNothingBehind) {
  std::string error;
  const OwnedImage large = MakeTexture(1200, 900, 3);
  std::vector<std::string> list;
  for (int k = 0; k < 6; ++k) {
    list.push_back(dir_.File("large" + std::to_string(k) + ".png"));
    ASSERT_TRUE(SaveImageFile(list.back(), *large, &error)) << error;
  }
  {
    ReferenceHost host;
    host.SetDecodeWorkers(2);
    {
      const ExpectedFiles expected(host, list);
      EXPECT_EQ(LoadThrough(host, list[0]).result, 0);
      EXPECT_LE(host.DecodesAhead()->Active(), 2);
    }
    EXPECT_EQ(host.DecodesAhead()->Scheduled(), 0);
    for (int k = 0; k < 60000 && host.DecodesAhead()->Active() != 0; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(host.DecodesAhead()->Active(), 0) << "dropped decodes end and are freed";
    EXPECT_EQ(host.Loaded().size(), 1u);
    EXPECT_EQ(host.OutstandingImages(), 0);
  }
  {
    // Gone while its workers decode and while decodes wait.
    ReferenceHost host;
    host.SetDecodeWorkers(4);
    host.ExpectFiles(list);
  }
  {
    ReferenceHost host;
    host.SetDecodeWorkers(2);
    host.ExpectFiles(list);
    ASSERT_TRUE(WaitForReady(host, 2));
  }
}

// The command line as scripts see it: the same stdout, stderr, exit status
// and panorama bytes with the files decoded ahead (the default) and with
// every file decoded when the component asks for it.
class DecodeAheadCliTest : public DecodeAheadTest {
 protected:
  testing_run::Outcome Run(const std::vector<std::string>& args, const std::string& workers) {
    testing_run::Child child(RIVOZA_CLI, args, dir_.path(), {"RIVOZA_DECODE_WORKERS=" + workers});
    return child.Wait();
  }
};

TEST_F(DecodeAheadCliTest, StitchAndScriptSessionsAreTheSame) {
  std::string error;
  const OwnedImage picture = MakeTexture(320, 240, 21);
  const char* names[] = {"p.png", "q.png", "r.png", "s.png"};
  const int origins[][2] = {{0, 0}, {120, 0}, {0, 90}, {120, 90}};
  std::vector<std::string> tiles;
  for (int k = 0; k < 4; ++k) {
    tiles.push_back(dir_.File(names[k]));
    ASSERT_TRUE(SaveImageFile(tiles.back(), *Crop(picture, origins[k][0], origins[k][1], 200, 150),
                              &error));
  }
  const std::string out = dir_.File("out.png");
  std::ofstream(dir_.File("session.txt"))
      << "host-result " << tiles[2] << " 4\n"
      << "open " << tiles[0] << " " << tiles[1] << " " << tiles[2] << " " << tiles[3] << "\n"
      << "state\n"
      << "drop-files 5 " << tiles[3] << " " << dir_.File("notes.jpg") << " " << tiles[0] << "\n"
      << "state\n";
  const std::vector<std::vector<std::string>> commands = {
      {"stitch", "-q", "--layout", "2x2", tiles[0], tiles[1], tiles[2], tiles[3], "-o", out},
      {"stitch", "-q", tiles[0], tiles[1], tiles[2], tiles[3], "-o", out},
      {"stitch", "-q", "--layout", "2x2", tiles[0], dir_.File("notes.jpg"), tiles[2], tiles[3],
       "-o", out},
      {"stitch", "-q", tiles[0], tiles[1], dir_.File("missing.png"), tiles[3], "-o", out},
      {"stitch", "-q", "--layout", "2x2", tiles[0], tiles[1], tiles[2], dir_.File("short.jpg"),
       "-o", out},
      {"script", dir_.File("session.txt")},
  };
  std::vector<testing_run::Outcome> plains;
  for (const std::vector<std::string>& args : commands) {
    std::filesystem::remove(out);
    const testing_run::Outcome plain = Run(args, "0");
    plains.push_back(plain);
    const std::string plainBytes = testing_run::ReadWhole(out);
    std::filesystem::remove(out);
    const testing_run::Outcome ahead = Run(args, "2");
    EXPECT_EQ(ahead.status, plain.status) << args[4];
    EXPECT_EQ(ahead.out, plain.out) << args[4];
    EXPECT_EQ(ahead.err, plain.err) << args[4];
    EXPECT_EQ(testing_run::ReadWhole(out), plainBytes) << args[4];
  }
  // The cases are what they claim to be.
  EXPECT_EQ(plains[0].status, 0) << plains[0].err;
  EXPECT_EQ(plains[1].status, 0) << plains[1].err;
  const std::pair<int, std::string> failures[] = {
      {2, "notes.jpg"}, {3, "missing.png"}, {4, "short.jpg"}};
  for (const auto& [k, name] : failures) {
    EXPECT_NE(plains[k].status, 0);
    EXPECT_NE(plains[k].err.find(name), std::string::npos) << plains[k].err;
  }
  EXPECT_NE(plains[5].out.find("notes.jpg"), std::string::npos) << plains[5].out;
}

}  // namespace
