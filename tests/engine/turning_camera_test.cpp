// Photographs taken by turning the camera, made in the test: a wide scene
// is painted on a cylinder around the camera, and each photograph is what a
// level pinhole camera with a known angle of view sees of it after turning
// about the cylinder's axis. The cylinder's radius is the camera's focal
// length in pixels, the radius the engine's warp uses, so the scene unrolled
// is the true cylindrical mosaic of the photographs.
//
// A panorama is measured against that truth where the cameras saw it, at
// the whole-pixel placement that fits it best:
// - PSNR of its pixels against the truth,
// - coverage: the share of the seen truth that the panorama's rectangle
//   holds,
// - misregistration: the root mean square of the local shifts of 24 x 24
//   pixel patches against the truth that remain after the best affine fit
//   of those shifts (so a panorama that is the truth scaled or sheared is
//   not counted as misregistered; only bending and tearing are).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/stitch_grid.h"
#include "tests/support/fake_stitch_services.h"
#include "tests/support/stitch_cells.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::OwnedImage;
using testing_stitch::Cells;
using testing_stitch::FakeEnvironment;

constexpr double kPi = 3.14159265358979323846;

// The scene: per colour channel a sum of plane waves over the unrolled
// cylinder, in random directions with wavelengths from 16 to 72 pixels, so
// that it is smooth enough for bilinear sampling to render it faithfully,
// textured at every scale the registration looks at, and nowhere periodic.
class Scene {
 public:
  explicit Scene(std::uint32_t seed) {
    std::mt19937 generator(seed);
    auto uniform = [&generator] { return generator() / 4294967296.0; };
    for (auto& waves : m_waves) {
      for (Wave& wave : waves) {
        const double wavelength = 16.0 + 56.0 * uniform();
        const double direction = 2 * kPi * uniform();
        wave.kx = 2 * kPi * std::cos(direction) / wavelength;
        wave.ky = 2 * kPi * std::sin(direction) / wavelength;
        wave.phase = 2 * kPi * uniform();
      }
    }
  }

  // The value of channel k at arc position a and height b (pixels on the
  // cylinder, b growing downwards).
  double At(int k, double a, double b) const {
    double sum = 128.0;
    for (const Wave& wave : m_waves[k]) {
      sum += kAmplitude * std::sin(wave.kx * a + wave.ky * b + wave.phase);
    }
    return sum;
  }

  // The values of every channel on the grid of whole positions a0 + i,
  // b0 + j (i < width, j < height), row by row, three to a position: the
  // same as At, with each wave's sine split into a part of the column and a
  // part of the row.
  std::vector<double> Grid(int a0, int b0, int width, int height) const {
    std::vector<double> values(static_cast<std::size_t>(width) * height * 3, 128.0);
    std::vector<double> sinA(width), cosA(width);
    for (int k = 0; k < 3; ++k) {
      for (const Wave& wave : m_waves[k]) {
        for (int i = 0; i < width; ++i) {
          sinA[i] = std::sin(wave.kx * (a0 + i));
          cosA[i] = std::cos(wave.kx * (a0 + i));
        }
        for (int j = 0; j < height; ++j) {
          const double sinB = kAmplitude * std::sin(wave.ky * (b0 + j) + wave.phase);
          const double cosB = kAmplitude * std::cos(wave.ky * (b0 + j) + wave.phase);
          double* row = &values[static_cast<std::size_t>(j) * width * 3 + k];
          for (int i = 0; i < width; ++i) row[3 * i] += sinA[i] * cosB + cosA[i] * sinB;
        }
      }
    }
    return values;
  }

 private:
  static constexpr int kWaves = 24;
  static constexpr double kAmplitude = 10.0;
  struct Wave {
    double kx, ky, phase;
  };
  std::array<std::array<Wave, kWaves>, 3> m_waves;
};

// A camera of the set: width x height pixels, its focal length in pixels
// from the angle of view as the engine's warp computes it, turned by yaw
// (radians).
struct Camera {
  int width, height;
  double focal;
  double yaw;

  double hw() const { return width * 0.5; }
  double hh() const { return height * 0.5; }

  // Pixel (x, y) looks along (x - hw, y - hh, focal) in the camera's frame;
  // the cylinder point it sees, as arc position and height.
  void CylinderPoint(double x, double y, double* a, double* b) const {
    const double cx = x - hw(), cy = y - hh();
    *a = focal * (yaw + std::atan2(cx, focal));
    *b = focal * cy / std::hypot(cx, focal);
  }

  // Whether the camera sees the cylinder point (a, b) inside its pixel grid.
  bool Sees(double a, double b) const {
    const double theta = a / focal - yaw;
    if (std::cos(theta) <= 0) return false;
    const double x = focal * std::tan(theta) + hw(), y = b / std::cos(theta) + hh();
    return x >= 0 && x <= width - 1 && y >= 0 && y <= height - 1;
  }

  OwnedImage Photograph(const Scene& scene) const {
    OwnedImage image(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        double a = 0, b = 0;
        CylinderPoint(x, y, &a, &b);
        for (int k = 0; k < 3; ++k) {
          image.At(x, y)[k] =
              static_cast<unsigned char>(std::clamp(std::lround(scene.At(k, a, b)), 0L, 255L));
        }
      }
    }
    return image;
  }
};

// The focal length in pixels that the engine's warp derives from a width
// and an angle of view, rounded as it rounds it.
double WarpFocal(int width, float angle) {
  const float half = angle * 0.5f;
  return static_cast<float>(static_cast<float>(width * 0.5) /
                            std::tan(half * 0.017453292519444445));
}

// The truth on a raster of whole cylinder positions covering everything the
// cameras saw, with a margin for the search of the placement.
class Truth {
 public:
  Truth(const Scene& scene, const std::vector<Camera>& cameras, int margin) {
    double aMin = 1e9, aMax = -1e9, bMin = 1e9, bMax = -1e9;
    for (const Camera& camera : cameras) {
      for (int y = 0; y < camera.height; ++y) {
        for (int x = 0; x < camera.width; ++x) {
          if (x != 0 && x != camera.width - 1 && y != 0 && y != camera.height - 1) continue;
          double a = 0, b = 0;
          camera.CylinderPoint(x, y, &a, &b);
          aMin = std::min(aMin, a), aMax = std::max(aMax, a);
          bMin = std::min(bMin, b), bMax = std::max(bMax, b);
        }
      }
    }
    m_a0 = static_cast<int>(std::floor(aMin)) - margin;
    m_b0 = static_cast<int>(std::floor(bMin)) - margin;
    m_width = static_cast<int>(std::ceil(aMax)) + margin - m_a0 + 1;
    m_height = static_cast<int>(std::ceil(bMax)) + margin - m_b0 + 1;
    m_values = scene.Grid(m_a0, m_b0, m_width, m_height);
    m_seen.resize(static_cast<std::size_t>(m_width) * m_height);
    for (int j = 0; j < m_height; ++j) {
      for (int i = 0; i < m_width; ++i) {
        const double a = m_a0 + i, b = m_b0 + j;
        bool seen = false;
        for (const Camera& camera : cameras) seen = seen || camera.Sees(a, b);
        m_seen[Index(i, j)] = seen ? 1 : 0;
        m_seenCount += seen ? 1 : 0;
      }
    }
  }

  // Whether the cylinder position (a, b) was seen by a camera.
  bool Seen(int a, int b) const {
    const int i = a - m_a0, j = b - m_b0;
    return i >= 0 && i < m_width && j >= 0 && j < m_height && m_seen[Index(i, j)];
  }
  double Value(int a, int b, int k) const { return m_values[Index(a - m_a0, b - m_b0) * 3 + k]; }
  long long SeenCount() const { return m_seenCount; }

 private:
  std::size_t Index(int i, int j) const { return static_cast<std::size_t>(j) * m_width + i; }

  int m_a0 = 0, m_b0 = 0, m_width = 0, m_height = 0;
  std::vector<double> m_values;
  std::vector<unsigned char> m_seen;
  long long m_seenCount = 0;
};

struct Accuracy {
  double psnr = 0;
  double coverage = 0;
  double misregistration = 0;
};

// Panorama pixel (u, v) lies at cylinder position (a + u, b + v).
struct Placement {
  int a, b;
};

// The mean squared error of the panorama's pixels at placement, taking
// every step-th pixel in each direction where the truth was seen; infinite
// when fewer than a quarter of those pixels were.
double SquaredError(const RgbImage& panorama, const Truth& truth, Placement at, int step) {
  double sum = 0;
  long long compared = 0, total = 0;
  for (int v = 0; v < panorama.height; v += step) {
    for (int u = 0; u < panorama.width; u += step) {
      ++total;
      if (!truth.Seen(at.a + u, at.b + v)) continue;
      const unsigned char* pixel =
          panorama.pixels + (static_cast<std::size_t>(v) * panorama.width + u) * 3;
      for (int k = 0; k < 3; ++k) {
        const double d = pixel[k] - truth.Value(at.a + u, at.b + v, k);
        sum += d * d;
      }
      ++compared;
    }
  }
  if (compared * 4 < total) return std::numeric_limits<double>::infinity();
  return sum / (3.0 * static_cast<double>(compared));
}

// The placement with the smallest error within radius of guess: every
// fourth pixel first, then all of them around the best.
Placement BestPlacement(const RgbImage& panorama, const Truth& truth, Placement guess, int radius) {
  Placement best = guess;
  double bestError = std::numeric_limits<double>::infinity();
  for (int db = -radius; db <= radius; db += 2) {
    for (int da = -radius; da <= radius; da += 2) {
      const Placement at{guess.a + da, guess.b + db};
      const double error = SquaredError(panorama, truth, at, 4);
      if (error < bestError) bestError = error, best = at;
    }
  }
  const Placement coarse = best;
  bestError = std::numeric_limits<double>::infinity();
  for (int db = -3; db <= 3; ++db) {
    for (int da = -3; da <= 3; ++da) {
      const Placement at{coarse.a + da, coarse.b + db};
      const double error = SquaredError(panorama, truth, at, 1);
      if (error < bestError) bestError = error, best = at;
    }
  }
  return best;
}

// The squared difference of the patch at (u0, v0) of the panorama against
// the truth shifted by (ea, eb) from the placement, over every step-th pixel
// in each direction.
double PatchError(const RgbImage& panorama, const Truth& truth, Placement at, int u0, int v0,
                  int size, int ea, int eb, int step) {
  double sum = 0;
  for (int v = v0; v < v0 + size; v += step) {
    for (int u = u0; u < u0 + size; u += step) {
      const int a = at.a + u + ea, b = at.b + v + eb;
      if (!truth.Seen(a, b)) return std::numeric_limits<double>::infinity();
      const unsigned char* pixel =
          panorama.pixels + (static_cast<std::size_t>(v) * panorama.width + u) * 3;
      for (int k = 0; k < 3; ++k) {
        const double d = pixel[k] - truth.Value(a, b, k);
        sum += d * d;
      }
    }
  }
  return sum;
}

// The parabola's vertex through three errors at -1, 0 and 1.
double SubPixel(double left, double centre, double right) {
  const double curvature = left - 2 * centre + right;
  if (!(curvature > 0) || !std::isfinite(curvature)) return 0;
  return std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
}

// Solves the 3 x 3 normal equations m x = r by Cramer's rule.
std::array<double, 3> Solve3(const std::array<std::array<double, 3>, 3>& m,
                             const std::array<double, 3>& r) {
  auto det = [](const std::array<std::array<double, 3>, 3>& q) {
    return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
           q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
  };
  const double d = det(m);
  std::array<double, 3> x{};
  for (int c = 0; c < 3; ++c) {
    auto q = m;
    for (int row = 0; row < 3; ++row) q[row][c] = r[row];
    x[c] = det(q) / d;
  }
  return x;
}

// Whether the truth was seen all over the rectangle of the panorama's pixels
// [u0, u1) x [v0, v1) at placement.
bool SeenAllOver(const Truth& truth, Placement at, int u0, int v0, int u1, int v1) {
  for (int v = v0; v < v1; ++v) {
    for (int u = u0; u < u1; ++u) {
      if (!truth.Seen(at.a + u, at.b + v)) return false;
    }
  }
  return true;
}

// The local shift of every 24 x 24 patch whose truth was seen, as far as
// the search reaches (8 pixels around the placement, refined to a fraction
// of a pixel), and what is left of them after the best affine fit: their
// root mean square.
double Misregistration(const RgbImage& panorama, const Truth& truth, Placement at) {
  constexpr int kPatch = 24, kReach = 8;
  struct Shift {
    double u, v, da, db;
  };
  std::vector<Shift> shifts;
  for (int v0 = 0; v0 + kPatch <= panorama.height; v0 += kPatch) {
    for (int u0 = 0; u0 + kPatch <= panorama.width; u0 += kPatch) {
      const int reach = kReach + 1;
      if (!SeenAllOver(truth, at, u0 - reach, v0 - reach, u0 + kPatch + reach,
                       v0 + kPatch + reach)) {
        continue;
      }
      auto error = [&](int ea, int eb, int step) {
        return PatchError(panorama, truth, at, u0, v0, kPatch, ea, eb, step);
      };
      // Every second pixel finds the whole-pixel shift (the scene has no
      // detail below 16 pixels), all of them the fraction.
      double best = std::numeric_limits<double>::infinity();
      int ba = 0, bb = 0;
      for (int eb = -kReach; eb <= kReach; ++eb) {
        for (int ea = -kReach; ea <= kReach; ++ea) {
          const double e = error(ea, eb, 2);
          if (e < best) best = e, ba = ea, bb = eb;
        }
      }
      best = error(ba, bb, 1);
      const double da = ba + SubPixel(error(ba - 1, bb, 1), best, error(ba + 1, bb, 1));
      const double db = bb + SubPixel(error(ba, bb - 1, 1), best, error(ba, bb + 1, 1));
      shifts.push_back(Shift{u0 + kPatch * 0.5, v0 + kPatch * 0.5, da, db});
    }
  }
  if (shifts.size() < 3) return std::numeric_limits<double>::infinity();
  std::array<std::array<double, 3>, 3> m{};
  std::array<double, 3> ra{}, rb{};
  for (const Shift& s : shifts) {
    const double p[3] = {s.u, s.v, 1.0};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += p[i] * p[j];
      ra[i] += p[i] * s.da;
      rb[i] += p[i] * s.db;
    }
  }
  const std::array<double, 3> fa = Solve3(m, ra), fb = Solve3(m, rb);
  double sum = 0;
  for (const Shift& s : shifts) {
    const double ea = s.da - (fa[0] * s.u + fa[1] * s.v + fa[2]);
    const double eb = s.db - (fb[0] * s.u + fb[1] * s.v + fb[2]);
    sum += ea * ea + eb * eb;
  }
  return std::sqrt(sum / static_cast<double>(shifts.size()));
}

Accuracy Measure(const RgbImage& panorama, const Truth& truth, Placement guess, int radius) {
  const Placement at = BestPlacement(panorama, truth, guess, radius);
  Accuracy accuracy;
  accuracy.psnr = 10 * std::log10(255.0 * 255.0 / SquaredError(panorama, truth, at, 1));
  long long held = 0;
  for (int v = 0; v < panorama.height; ++v) {
    for (int u = 0; u < panorama.width; ++u) held += truth.Seen(at.a + u, at.b + v) ? 1 : 0;
  }
  accuracy.coverage = 100.0 * static_cast<double>(held) / static_cast<double>(truth.SeenCount());
  accuracy.misregistration = Misregistration(panorama, truth, at);
  return accuracy;
}

// A set of photographs in one row: count cameras, each turned by `step`
// pixels of arc on the cylinder further than the one before (a whole
// number, so that the pair stitch's whole-pixel registration can be exact).
struct TurningSet {
  const char* name;
  int count;
  int width, height;
  float angle;
  int step;
};

std::vector<Camera> Cameras(const TurningSet& set) {
  const double focal = WarpFocal(set.width, set.angle);
  std::vector<Camera> cameras;
  for (int c = 0; c < set.count; ++c) {
    cameras.push_back(Camera{set.width, set.height, focal, c * set.step / focal});
  }
  return cameras;
}

// The photographs in the first cells of the top row, stitched with the
// dialog's defaults (balanced) in the given order and cylinder mode.
OwnedImage Stitch(const std::vector<OwnedImage>& photographs, float angle, bool rowsFirst,
                  CylinderMode mode) {
  FakeEnvironment environment;
  Cells cells;
  for (std::size_t c = 0; c < photographs.size(); ++c) {
    cells.Put(static_cast<int>(c), 0, photographs[c], angle);
  }
  EXPECT_EQ(cells.Grid()->Rivoza(rowsFirst, true, true, mode), kRivozaDone);
  return std::move(environment.delivered);
}

// Where the panorama's top-left pixel lies when it comes from the first
// camera's projected top-left corner: on the cylinder, the projected
// image's column 0 lies at arc xs - hw, its row 0 at height -hh.
Placement NominalPlacement(const TurningSet& set) {
  const double focal = WarpFocal(set.width, set.angle);
  const double hw = set.width * 0.5;
  const double xs = std::ceil(hw - focal * std::atan(hw / focal));
  return Placement{static_cast<int>(xs - hw), static_cast<int>(-set.height * 0.5)};
}

void Report(const TurningSet& set, const char* what, const Accuracy& accuracy) {
  std::printf("[ measure  ] %s, %s: PSNR %.1f dB, coverage %.1f %%, misregistration %.2f px\n",
              set.name, what, accuracy.psnr, accuracy.coverage, accuracy.misregistration);
}

// Kept on the cylinder, the panorama is the true mosaic up to its placement:
// at least 30 dB, 99 % of what the cameras saw, no local shift beyond 0.3
// px. Taken back to the plane after each phase it is at least 10 dB worse
// and bent by a pixel or more. In one row both orders join the same upright
// cylindrical images left to right, so the kept panoramas of both orders
// are the same to the byte.
TEST(TurningCameraTest, AKeptCylinderIsTheTrueMosaicAndTheFlatResultIsNot) {
  const TurningSet sets[] = {
      // 41 % overlap: turned by 31.9 degrees each.
      {"3 photographs at 55 degrees", 3, 240, 180, 55.0f, 130},
      // 34 % overlap: turned by 38.5 degrees each.
      {"4 photographs at 60 degrees", 4, 256, 192, 60.0f, 146},
  };
  const Scene scene(2024);
  for (const TurningSet& set : sets) {
    const std::vector<Camera> cameras = Cameras(set);
    std::vector<OwnedImage> photographs;
    for (const Camera& camera : cameras) photographs.push_back(camera.Photograph(scene));
    const Truth truth(scene, cameras, 60);

    const OwnedImage kept = Stitch(photographs, set.angle, true, CylinderMode::kKeep);
    const OwnedImage keptColumnsFirst = Stitch(photographs, set.angle, false, CylinderMode::kKeep);
    ASSERT_NE(kept->pixels, nullptr) << set.name;
    ASSERT_NE(keptColumnsFirst->pixels, nullptr) << set.name;
    ASSERT_EQ(keptColumnsFirst->width, kept->width) << set.name;
    ASSERT_EQ(keptColumnsFirst->height, kept->height) << set.name;
    EXPECT_EQ(0, std::memcmp(keptColumnsFirst->pixels, kept->pixels, kept->byteSize)) << set.name;

    const Accuracy keptAccuracy = Measure(*kept, truth, NominalPlacement(set), 4);
    Report(set, "kept cylinder, either order", keptAccuracy);
    EXPECT_GE(keptAccuracy.psnr, 30.0) << set.name;
    EXPECT_GE(keptAccuracy.coverage, 99.0) << set.name;
    EXPECT_LE(keptAccuracy.misregistration, 0.3) << set.name;

    for (const bool rowsFirst : {true, false}) {
      const std::string name =
          std::string(set.name) + (rowsFirst ? ", rows first" : ", columns first");
      const OwnedImage flat = Stitch(photographs, set.angle, rowsFirst, CylinderMode::kEachPhase);
      ASSERT_NE(flat->pixels, nullptr) << name;
      const Accuracy flatAccuracy = Measure(*flat, truth, NominalPlacement(set), 40);
      Report(set, rowsFirst ? "each phase, rows first" : "each phase, columns first", flatAccuracy);
      EXPECT_LE(flatAccuracy.psnr, keptAccuracy.psnr - 10.0) << name;
      EXPECT_GE(flatAccuracy.misregistration, 1.0) << name;
    }
  }
}

}  // namespace
