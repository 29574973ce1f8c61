// The sample photographs shipped in samples/ stitched through the command
// line as the main job does it: the result must be the scene the tiles were
// cut from, each tile where it was cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/image_io.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_files::ScratchDir;
using testing_run::Outcome;

const std::string kSamples = RIVOZA_SAMPLES;

struct Tile {
  const char* file;
  int x;  // where the tile was cut from the photograph (samples/README.md)
  int y;
};

const Tile kTiles[] = {
    {"coffee-1-top-left.jpg", 2, 4},
    {"coffee-2-top-right.jpg", 230, 0},
    {"coffee-3-bottom-left.jpg", 0, 152},
    {"coffee-4-bottom-right.jpg", 228, 156},
};

struct LoadedImage {
  ~LoadedImage() { std::free(image.pixels); }
  RgbImage image{};
};

// How far the panorama's rectangle under the tile differs from the tile once
// each channel's exposure is matched: the mean absolute residual per byte of
// the least-squares fit panorama = gain x tile + offset, channel by channel.
double ResidualAfterExposure(const RgbImage& panorama, const RgbImage& tile, int x, int y) {
  double residual = 0;
  const double n = static_cast<double>(tile.width) * tile.height;
  for (int channel = 0; channel < 3; ++channel) {
    auto visit = [&](auto&& f) {
      for (int row = 0; row < tile.height; ++row) {
        const unsigned char* p =
            panorama.pixels + (static_cast<long long>(y + row) * panorama.width + x) * 3 + channel;
        const unsigned char* t = tile.pixels + static_cast<long long>(row) * tile.width * 3 + channel;
        for (int column = 0; column < tile.width; ++column) f(t[3 * column], p[3 * column]);
      }
    };
    double st = 0, sp = 0, stt = 0, stp = 0;
    visit([&](double t, double p) {
      st += t;
      sp += p;
      stt += t * t;
      stp += t * p;
    });
    const double gain = (n * stp - st * sp) / (n * stt - st * st);
    const double offset = (sp - gain * st) / n;
    visit([&](double t, double p) { residual += std::fabs(p - (gain * t + offset)); });
  }
  return residual / (3 * n);
}

TEST(SamplesTest, TheSampleGridStitchesBackIntoTheScene) {
  ScratchDir dir;
  std::vector<LoadedImage> tiles(std::size(kTiles));
  std::vector<std::string> files;
  for (std::size_t k = 0; k < std::size(kTiles); ++k) {
    files.push_back(kSamples + "/" + kTiles[k].file);
    std::string error;
    ASSERT_TRUE(LoadImageFile(files.back(), &tiles[k].image, &error)) << error;
  }

  for (const char* order : {"--columns-first", "--rows-first"}) {
    std::vector<std::string> args = {"stitch", "--layout", "2x2", order, "-q"};
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), {"-o", dir.File("panorama.png")});
    const Outcome outcome = testing_run::Run(RIVOZA_CLI, args, dir.path());
    ASSERT_EQ(outcome.status, 0) << order << ": " << outcome.err;
    // The tiles cover 600 x 396 pixels of the photograph.
    EXPECT_EQ(outcome.out, "result 0 600x396\n") << order;

    LoadedImage panorama;
    std::string error;
    ASSERT_TRUE(LoadImageFile(dir.File("panorama.png"), &panorama.image, &error)) << error;
    ASSERT_EQ(panorama.image.width, 600);
    ASSERT_EQ(panorama.image.height, 396);
    // Each tile lies where it was cut: under it the panorama is the tile up to
    // exposure, blending and coding, with a residual of about 2 per byte. The
    // same tile placed one pixel off leaves 5 to 12.
    for (std::size_t k = 0; k < std::size(kTiles); ++k) {
      const double residual =
          ResidualAfterExposure(panorama.image, tiles[k].image, kTiles[k].x, kTiles[k].y);
      EXPECT_LT(residual, 3.5) << order << ", " << kTiles[k].file;
    }
  }
}

}  // namespace
