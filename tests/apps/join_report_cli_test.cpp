// What `rivoza stitch` says about its joins: a warning on stderr for a join
// whose images hardly match, --report's JSON line for every join, and a
// warning for lens data that squeeze the images to nothing on the cylinder.
// None of it changes the result.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apps/image_io.h"
#include "apps/stitch_diagnostics.h"
#include "tests/support/json_reader.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::Crop;
using testing_images::MakeNoise;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_run::Outcome;

// Counts overlapping hits too, because each new search starts one character past the last hit
// rather than past its end: "aa" occurs twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// std::getline drops the final newline without producing an empty last element, so "x\nresult 0
// ...\n" gives two lines; the report test's size check depends on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class JoinReportCliTest : public ::testing::Test {
 protected:
  // The crops are 200 x 150 at column offsets 0 and 120 and row offsets 0 and 90, so neighbours
  // share 80 columns or 60 rows, and the four together cover exactly the 320 x 240 picture, which
  // is the size the overlapping-crops case expects.
  void SetUp() override {
    // 2 x 2 crops of one picture, noise, and another picture.
    const OwnedImage picture = MakeTexture(320, 240, 41);
    Save("a.png", Crop(picture, 0, 0, 200, 150));
    Save("b.png", Crop(picture, 120, 0, 200, 150));
    Save("c.png", Crop(picture, 0, 90, 200, 150));
    Save("d.png", Crop(picture, 120, 90, 200, 150));
    // Each noise image gets its own seed (1 to 4), so no two of them share content to match on.
    for (int k = 1; k <= 4; ++k) Save("noise" + std::to_string(k) + ".png", MakeNoise(200, 150, k));
    Save("other.png", MakeTexture(200, 150, 77));
  }
  void Save(const std::string& name, const OwnedImage& image) {
    std::string error;
    // A failed ASSERT inside this void helper returns only from Save; SetUp goes on to the next
    // file, with the failure recorded.
    ASSERT_TRUE(SaveImageFile(dir_.File(name), *image, &error)) << error;
  }
  Outcome Stitch(const std::vector<std::string>& options, const std::vector<std::string>& images) {
    // -q always comes first, so the options and images of each case follow it.
    std::vector<std::string> args{"stitch", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    for (const std::string& image : images) {
      // A name starting with '/' is used as given, which is how the sample photographs outside the
      // scratch folder get in; any other name is a file in the scratch folder.
      args.push_back(image[0] == '/' ? image : dir_.File(image));
    }
    return testing_run::Run(RIVOZA_CLI, args, dir_.path());
  }

  ScratchDir dir_;
};

TEST_F(JoinReportCliTest, AWeakJoinIsWarnedAboutWithoutChangingTheResult) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> images;
    std::string result;
    int warnings;
  };
  const std::string samples = RIVOZA_SAMPLES;
  // The counts follow the number of joins: a 2x2 layout has three joins (two column joins and the
  // strip join, as the report test lists), so four noise images give 3 warnings; a pair has one
  // join and so at most one warning.
  const Case cases[] = {
      {"four images of noise", {"--layout", "2x2"},
       {"noise1.png", "noise2.png", "noise3.png", "noise4.png"}, "result 0 ", 3},
      {"the sample photographs' vertical neighbours as a horizontal pair", {},
       {samples + "/coffee-1-top-left.jpg", samples + "/coffee-3-bottom-left.jpg"}, "result 0 ", 1},
      {"unrelated pictures", {}, {"a.png", "other.png"}, "result 0 ", 1},
      {"overlapping crops", {"--layout", "2x2"}, {"a.png", "b.png", "c.png", "d.png"},
       "result 0 320x240", 0},
      {"the sample photographs", {"--layout", "2x2"},
       {samples + "/coffee-1-top-left.jpg", samples + "/coffee-2-top-right.jpg",
        samples + "/coffee-3-bottom-left.jpg", samples + "/coffee-4-bottom-right.jpg"},
       "result 0 ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Stitch(c.options, c.images);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // rfind with start position 0 can only match at index 0, so this is a starts-with test on
    // stdout.
    EXPECT_EQ(outcome.out.rfind(c.result, 0), 0u) << outcome.out;
    // The status and result checks above, with this exact count, show that a weak join is only
    // reported and does not fail the command.
    EXPECT_EQ(Count(outcome.err, "rests on a weak match"), c.warnings) << outcome.err;
  }
}

TEST_F(JoinReportCliTest, TheWarningNamesTheJoinItsCorrelationAndTheThreshold) {
  const std::string samples = RIVOZA_SAMPLES;
  const Outcome outcome = Stitch(
      {}, {samples + "/coffee-1-top-left.jpg", samples + "/coffee-3-bottom-left.jpg"});
  // The correlation value itself is left out of the match because it depends on the images; only
  // the fixed text before it and the threshold after it are checked.
  EXPECT_NE(outcome.err.find("warning: the join of the column strip of cell 1 onto the column "
                             "strip of cell 0 rests on a weak match (correlation "),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(", below 0.60)"), std::string::npos) << outcome.err;
}

TEST_F(JoinReportCliTest, ReportPrintsOneLinePerJoinBeforeTheResult) {
  struct Expected {
    const char* kind;
    int first, next;
  };
  // joins lists each expected report line in order; matched says whether every join's correlation
  // is at or above kWeakMatchCorrelation.
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> images;
    std::vector<Expected> joins;
    bool matched;
  };
  const Case cases[] = {
      // Columns first: each column top to bottom, then the column strips.
      {{"--report", "--layout", "2x2"},
       {"a.png", "b.png", "c.png", "d.png"},
       {{"column", 0, 4}, {"column", 1, 5}, {"column strips", 0, 1}},
       true},
      {{"--report", "--layout", "2x2"},
       {"noise1.png", "noise2.png", "noise3.png", "noise4.png"},
       {{"column", 0, 4}, {"column", 1, 5}, {"column strips", 0, 1}},
       false},
      // One row of three cells, through the file list.
      {{"--report", "--layout", "3x1"}, {"a.png", "b.png", "other.png"},
       {{"column strips", 0, 1}, {"column strips", 0, 2}}, false},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Stitch(c.options, c.images);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    // Exactly one JSON line per join plus the final result line, with nothing else on stdout, and
    // the result line comes last.
    ASSERT_EQ(lines.size(), c.joins.size() + 1) << outcome.out;
    EXPECT_EQ(lines.back().rfind("result 0 ", 0), 0u);
    bool allMatched = true;
    for (std::size_t k = 0; k < c.joins.size(); ++k) {
      SCOPED_TRACE(lines[k]);
      testing_json::Value join;
      std::string error;
      ASSERT_TRUE(testing_json::Parse(lines[k], &join, &error)) << error;
      // Join numbers count from 1, in the order the lines are printed.
      EXPECT_EQ(join["join"].Int(), static_cast<int>(k) + 1);
      EXPECT_EQ(join["kind"].text, c.joins[k].kind);
      EXPECT_EQ(join["cells"][0].Int(), c.joins[k].first);
      EXPECT_EQ(join["cells"][1].Int(), c.joins[k].next);
      EXPECT_EQ(join["position"].size(), 2u);
      // Only these two codes are accepted for any join, whether its match is good or weak.
      EXPECT_EQ(join["code"].Int() == 0 || join["code"].Int() == -101, true);
      const double correlation = join["correlation"].number;
      EXPECT_GE(correlation, -1.0);
      EXPECT_LE(correlation, 1.0);
      // One join below the threshold is enough to make the case not matched, so noise and the 3x1
      // row that includes other.png are expected to have at least one such join.
      if (correlation < kWeakMatchCorrelation) allMatched = false;
    }
    EXPECT_EQ(allMatched, c.matched);
  }
  // The crops' first column join: c.png lies 90 rows below a.png, which
  // after the quarter turn is 90 columns to the right; exact crops match
  // perfectly.
  const Outcome crops = Stitch({"--report", "--layout", "2x2"}, {"a.png", "b.png", "c.png", "d.png"});
  // The whole line is compared, so key order, the four-decimal formatting of the correlation and
  // the lack of spaces are all fixed by this check.
  EXPECT_EQ(Lines(crops.out)[0],
            "{\"join\":1,\"kind\":\"column\",\"cells\":[0,4],\"position\":[90,0],"
            "\"correlation\":1.0000,\"code\":0}");
}

TEST_F(JoinReportCliTest, LensDataThatCollapseTheCylinderAreWarnedAbout) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool warned;
  };
  const Case cases[] = {
      // 0.2 mm behind a full-frame diagonal: almost 179 degrees.
      {"extreme lens data", {"--focal", "0.2", "--sensor-diagonal", "43.27"}, true},
      // 12 mm on full frame, a wide lens: about 100 degrees across.
      {"a wide lens", {"--focal", "12", "--sensor-diagonal", "43.27"}, false},
      {"an ordinary lens", {"--focal", "35", "--sensor-diagonal", "43.27"}, false},
      {"no lens data", {}, false},
  };
  // Every case stitches the same two 200-pixel-wide crops, which is why the expected warning text
  // names 200-pixel-wide images.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Stitch(c.options, {"a.png", "b.png"});
    // Even the warned case must exit 0, so the lens warning never fails the stitch.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("squeezes 200-pixel-wide images to") != std::string::npos, c.warned)
        << outcome.err;
  }
}

}  // namespace
