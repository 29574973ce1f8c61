// Measures the best correlation that registration reports for pairs that
// really overlap and for pairs that do not, on real photographs: the figures
// behind the weak-match threshold of `rivoza stitch`.
//
//   rivoza_match_scores PHOTO... [--stereo LEFT RIGHT]
//
// For each photograph, overlapping pairs are cut from it (overlaps of 25, 40
// and 60 % of the crop's width, level and shifted down by 5 % of the height,
// the right crop with another exposure and sensor noise), and pairs that do
// not overlap: the two halves of the photograph side by side, and two
// vertical neighbours given as a horizontal pair. Every two photographs give
// an unrelated pair, and so do two images of noise. A stereo pair (two
// shots of one scene from beside each other) gives a real overlap with
// parallax. Each pair is registered as every join of the stitch registers
// it; one line per pair, then the lowest score of the overlapping pairs and
// the highest of the others.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/image_io.h"
#include "engine/registration.h"
#include "engine/stitch_pair.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeNoise;
using testing_images::OwnedImage;

OwnedImage Load(const std::string& path) {
  RgbImage image;
  std::string error;
  if (!LoadImageFile(path, &image, &error)) {
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), error.c_str());
    std::exit(1);
  }
  OwnedImage owned(image.width, image.height);
  std::memcpy(owned.get()->pixels, image.pixels, image.byteSize);
  std::free(image.pixels);
  return owned;
}

// Another exposure and sensor noise: v x gain + offset + noise in -4..4.
void Reexpose(OwnedImage& image, double gain, int offset, std::uint32_t seed) {
  RgbImage& img = *image.get();
  std::uint32_t state = seed;
  for (std::uint32_t k = 0; k < img.byteSize; ++k) {
    state = state * 1664525u + 1013904223u;
    const int noise = static_cast<int>((state >> 24) % 9) - 4;
    const double v = img.pixels[k] * gain + offset + noise;
    img.pixels[k] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
  }
}

struct Score {
  std::string name;
  bool overlaps;
  double correlation;
};

std::vector<Score> g_scores;

void Measure(const std::string& name, bool overlaps, const OwnedImage& a, const OwnedImage& b) {
  MatchParams params;
  InitMatchParams(&params);
  int x = 0;
  int y = 0;
  double correlation = 0;
  const int code = FindOverlapScored(a.get(), b.get(), &params, &x, &y, 0, 0, nullptr, &correlation);
  std::printf("%-8s %-48s %8.4f  at %5d %5d  code %d\n", overlaps ? "overlap" : "none",
              name.c_str(), correlation, x, y, code);
  g_scores.push_back(Score{name, overlaps, correlation});
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void MeasurePhoto(const std::string& path, std::uint32_t seed) {
  const OwnedImage photo = Load(path);
  const int W = photo->width;
  const int H = photo->height;
  const std::string name = BaseName(path);
  const int cw = W / 2;
  const int ch = H * 8 / 10;
  for (int percent : {25, 40, 60}) {
    for (int shift : {0, H / 20}) {
      const int bx = cw * (100 - percent) / 100;
      const OwnedImage a = Crop(photo, 0, H / 20, cw, ch);
      OwnedImage b = Crop(photo, bx, H / 20 + shift, cw, ch);
      Reexpose(b, 1.08, 5, seed + static_cast<std::uint32_t>(percent + shift));
      Measure(name + " " + std::to_string(percent) + "% dy " + std::to_string(shift), true, a, b);
    }
  }
  // Side by side with no overlap.
  Measure(name + " halves", false, Crop(photo, 0, 0, W / 2, H), Crop(photo, W / 2, 0, W / 2, H));
  // Upper and lower neighbours (overlapping by 20 % of their height) given
  // as left and right.
  const int nh = H * 10 / 18;
  Measure(name + " vertical neighbours", false, Crop(photo, 0, 0, W, nh),
          Crop(photo, 0, H - nh, W, nh));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> photos;
  std::string stereoLeft;
  std::string stereoRight;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--stereo") == 0 && k + 2 < argc) {
      stereoLeft = argv[++k];
      stereoRight = argv[++k];
    } else {
      photos.push_back(argv[k]);
    }
  }
  std::uint32_t seed = 1;
  for (const std::string& photo : photos) MeasurePhoto(photo, seed += 100);
  // Every two photographs, cut to one size.
  for (std::size_t i = 0; i < photos.size(); ++i) {
    for (std::size_t j = i + 1; j < photos.size(); ++j) {
      const OwnedImage a = Load(photos[i]);
      const OwnedImage b = Load(photos[j]);
      const int w = std::min(a->width, b->width) * 6 / 10;
      const int h = std::min(a->height, b->height) * 8 / 10;
      Measure(BaseName(photos[i]) + " / " + BaseName(photos[j]), false, Crop(a, 0, 0, w, h),
              Crop(b, 0, 0, w, h));
    }
  }
  for (std::uint32_t s = 1; s <= 4; ++s) {
    Measure("noise " + std::to_string(s), false, MakeNoise(370, 240, s), MakeNoise(370, 240, s + 10));
  }
  if (!stereoLeft.empty()) {
    const OwnedImage left = Load(stereoLeft);
    const OwnedImage right = Load(stereoRight);
    const int W = std::min(left->width, right->width);
    const int H = std::min(left->height, right->height);
    for (int percent : {30, 45, 60}) {
      const int cw = W * 6 / 10;
      Measure("stereo " + std::to_string(percent) + "%", true, Crop(left, 0, 0, cw, H),
              Crop(right, cw * (100 - percent) / 100, 0, cw, H));
    }
  }
  double lowestOverlap = 2;
  double highestOther = -2;
  for (const Score& score : g_scores) {
    const double c = std::isfinite(score.correlation) ? score.correlation : -1;
    if (score.overlaps) lowestOverlap = std::min(lowestOverlap, c);
    else highestOther = std::max(highestOther, c);
  }
  std::printf("lowest correlation of overlapping pairs: %.4f\n", lowestOverlap);
  std::printf("highest correlation of the others:       %.4f\n", highestOther);
  return 0;
}
