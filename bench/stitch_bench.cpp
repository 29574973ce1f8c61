// The whole-stitch benchmark: one stitch of a grid of overlapping photographs
// per process, from decoding the files to encoding the panorama, with the
// time spent in each stage and the process's peak memory.
//
//   rivoza_stitch_bench cases               lists the cases
//   rivoza_stitch_bench inputs DIR          writes the input files into DIR
//                                           (once; existing files are kept)
//   rivoza_stitch_bench run DIR CASE        stitches CASE from DIR's files and
//                                           prints one line of figures
//   rivoza_stitch_bench table < LINES       medians of many such lines (and of
//                                           the OpenCV baseline's) as a table
//
// A case is named GRID-SIZE-ORDER[-cyl]: GRID the columns x rows of images
// in the top-left cells of the 4 x 4 grid, SIZE each image's size, ORDER rows
// or columns first, -cyl with the cylindrical projection (every image given
// the same angle of view). The stitch runs as the stitch button runs it:
// Rivoza on a 4 x 4 CStitchGrid, balance on, cylinder allowed. The progress
// window here only answers the engine's messages; it draws nothing.
//
// The inputs are crops of one large textured picture, 40 % overlap between
// neighbours, a few pixels of offset across each join and a slightly
// different gain and offset per image, saved as JPEG: every grid of one image
// size takes its images from the top-left of one 4 x 4 (or 2 x 2) set.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "apps/image_io.h"
#include "engine/progress.h"
#include "engine/stage_clock.h"
#include "engine/stitch_grid.h"
#include "platform/window.h"
#include "tests/support/test_images.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

constexpr int kGridSide = 4;
constexpr float kAngleOfView = 50.0f;

// One set of input images: a side x side grid of width x height crops.
struct InputSet {
  int width;
  int height;
  int side;
  std::uint32_t seed;
};

const InputSet kInputSets[] = {
    {1600, 1200, 4, 1600},
    {6000, 4000, 2, 6000},
};

struct Case {
  std::string name;
  int columns;
  int rows;
  InputSet set;
  bool rowsFirst;
  bool cylinder;
};

std::vector<Case> AllCases() {
  struct Grid {
    int columns;
    int rows;
    int setIndex;
  };
  const Grid grids[] = {{2, 1, 0}, {2, 2, 0}, {4, 4, 0}, {2, 2, 1}};
  std::vector<Case> cases;
  for (const Grid& grid : grids) {
    const InputSet& set = kInputSets[grid.setIndex];
    for (const bool rowsFirst : {false, true}) {
      for (const bool cylinder : {false, true}) {
        const std::string name = std::to_string(grid.columns) + "x" + std::to_string(grid.rows) + "-" +
                                 std::to_string(set.width) + "x" + std::to_string(set.height) +
                                 (rowsFirst ? "-rows" : "-columns") + (cylinder ? "-cyl" : "");
        cases.push_back({name, grid.columns, grid.rows, set, rowsFirst, cylinder});
      }
    }
  }
  return cases;
}

std::string SetFolder(const std::string& dir, const InputSet& set) {
  return dir + "/" + std::to_string(set.width) + "x" + std::to_string(set.height);
}

std::string TilePath(const std::string& dir, const InputSet& set, int column, int row) {
  return SetFolder(dir, set) + "/tile-r" + std::to_string(row) + "-c" + std::to_string(column) + ".jpg";
}

// ---- Inputs ----------------------------------------------------------------

// Offsets of a few pixels, different for every image.
int JitterX(int column, int row) { return (3 * column + 5 * row) % 7; }
int JitterY(int column, int row) { return (5 * column + 3 * row) % 7; }

// Scatters small flat shapes over the picture (rectangles and discs of a
// random colour, mixed into the texture), so that it has the edges and
// corners of a scene, which feature-based stitchers such as the OpenCV
// baseline need.
void AddShapes(OwnedImage* picture, std::uint32_t seed) {
  RgbImage& image = **picture;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> extent(8, 90);
  std::uniform_int_distribution<int> colour(0, 255);
  const long long shapes = static_cast<long long>(image.width) * image.height / 3000;
  for (long long n = 0; n < shapes; ++n) {
    const int sw = extent(random);
    const int sh = extent(random);
    const int x0 = std::uniform_int_distribution<int>(0, image.width - 1)(random);
    const int y0 = std::uniform_int_distribution<int>(0, image.height - 1)(random);
    const bool disc = (n % 3) == 0;
    const int rgb[3] = {colour(random), colour(random), colour(random)};
    for (int y = y0; y < std::min(image.height, y0 + sh); ++y) {
      for (int x = x0; x < std::min(image.width, x0 + sw); ++x) {
        if (disc) {
          const double dx = (x - x0 - sw / 2.0) / (sw / 2.0);
          const double dy = (y - y0 - sh / 2.0) / (sh / 2.0);
          if (dx * dx + dy * dy > 1.0) continue;
        }
        unsigned char* p = picture->At(x, y);
        for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>((3 * rgb[k] + 2 * p[k]) / 5);
      }
    }
  }
}

// Changes the exposure of an image a little, differently for every image.
void Expose(OwnedImage* image, int column, int row) {
  const double gain = 1.0 + 0.03 * ((column + 2 * row) % 3 - 1);
  const double offset = 2.0 * ((2 * column + row) % 3 - 1);
  unsigned char table[256];
  for (int v = 0; v < 256; ++v) {
    table[v] = static_cast<unsigned char>(std::clamp(std::lround(v * gain + offset), 0L, 255L));
  }
  RgbImage& pixels = **image;
  for (std::uint32_t k = 0; k < pixels.byteSize; ++k) pixels.pixels[k] = table[pixels.pixels[k]];
}

bool MakeInputs(const std::string& dir) {
  for (const InputSet& set : kInputSets) {
    bool complete = true;
    for (int r = 0; r < set.side; ++r) {
      for (int c = 0; c < set.side; ++c) complete = complete && std::filesystem::exists(TilePath(dir, set, c, r));
    }
    if (complete) continue;
    std::filesystem::create_directories(SetFolder(dir, set));
    const int stepX = set.width * 6 / 10;
    const int stepY = set.height * 6 / 10;
    OwnedImage picture =
        MakeTexture(set.width + (set.side - 1) * stepX + 7, set.height + (set.side - 1) * stepY + 7, set.seed);
    AddShapes(&picture, set.seed);
    for (int r = 0; r < set.side; ++r) {
      for (int c = 0; c < set.side; ++c) {
        OwnedImage tile =
            Crop(picture, c * stepX + JitterX(c, r), r * stepY + JitterY(c, r), set.width, set.height);
        Expose(&tile, c, r);
        std::string error;
        if (!SaveImageFile(TilePath(dir, set, c, r), *tile, &error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return false;
        }
      }
    }
    std::fprintf(stderr, "wrote %d images of %d x %d to %s\n", set.side * set.side, set.width,
                 set.height, SetFolder(dir, set).c_str());
  }
  return true;
}

// ---- The stitch ------------------------------------------------------------

// A progress dialog that answers the engine's messages and draws nothing.
class BenchProgress : public StitchProgress {
 public:
  BenchProgress() {
    WindowDesc desc;
    desc.proc = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      if (message == WM_PROGRESS_GETPOS) return m_position;
      if (message == WM_PROGRESS_SETPOS) {
        const int previous = m_position;
        SetPos(static_cast<int>(static_cast<std::intptr_t>(wParam)));
        return previous;
      }
      return 0;
    };
    m_hwnd = CreatePlatformWindow(std::move(desc));
  }
  ~BenchProgress() override {
    if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  }
  HWND GetSafeHwnd() const override { return m_hwnd; }
  bool IsCancelled() override { return false; }
  int GetPos() override { return m_position; }
  void SetPos(int position) override { m_position = std::min(position, m_upper); }
  void SetRange(int, int upper) override { m_upper = upper; }
  void FillToEnd() override { m_position = m_upper; }
  void Close() override { DestroyWindow(m_hwnd); }

 private:
  HWND m_hwnd = nullptr;
  int m_position = 0;
  int m_upper = 100;
};

// Takes a copy of the panorama, as a host copies it into its result image.
class BenchEnvironment : public StitchEnvironment {
 public:
  BenchEnvironment() { SetStitchEnvironment(this); }
  ~BenchEnvironment() override { SetStitchEnvironment(nullptr); }

  bool ConfirmDifferentSizes() override { return true; }
  std::unique_ptr<StitchProgress> OpenProgress() override { return std::make_unique<BenchProgress>(); }
  void ReportLibraryException(CException*) override { std::fprintf(stderr, "class-library exception\n"); }
  void ReportUnexpectedError() override { std::fprintf(stderr, "unexpected error\n"); }
  bool DeliverPanorama(const RgbImage& panorama, StitchProgress* progress) override {
    result = OwnedImage(panorama.width, panorama.height);
    std::memcpy(result->pixels, panorama.pixels, result->byteSize);
    progress->FillToEnd();
    return true;
  }

  OwnedImage result;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int RunCase(const std::string& dir, const Case& c) {
  ImageRecord cells[kGridSide * kGridSide];
  const Clock::time_point start = Clock::now();
  for (int r = 0; r < c.rows; ++r) {
    for (int col = 0; col < c.columns; ++col) {
      ImageRecord& record = cells[r * kGridSide + col];
      std::string error;
      if (!LoadImageFile(TilePath(dir, c.set, col, r), &record.image, &error)) {
        std::fprintf(stderr, "%s (run '%s inputs DIR' first)\n", error.c_str(), "rivoza_stitch_bench");
        return 1;
      }
      record.angleOfView = c.cylinder ? kAngleOfView : 0.0f;
    }
  }
  const Clock::time_point decoded = Clock::now();

  BenchEnvironment environment;
  CStitchGrid grid(kGridSide, kGridSide);
  for (int r = 0; r < kGridSide; ++r) {
    for (int col = 0; col < kGridSide; ++col) grid.SetCell(&cells[r * kGridSide + col], col, r);
  }
  ResetStageClock();
  EnableStageClock(true);
  const int result = grid.Rivoza(c.rowsFirst, true, true);
  EnableStageClock(false);
  const Clock::time_point stitched = Clock::now();

  const std::string output = SetFolder(dir, c.set) + "/panorama-" + c.name + ".jpg";
  if (environment.result->pixels != nullptr) {
    std::string error;
    if (!SaveImageFile(output, *environment.result, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  const Clock::time_point end = Clock::now();
  std::filesystem::remove(output);
  for (ImageRecord& record : cells) record.Release();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double stages[] = {StageSeconds(StitchStage::Registration), StageSeconds(StitchStage::Compositing),
                           StageSeconds(StitchStage::Projection), StageSeconds(StitchStage::Turns)};
  const double total = Seconds(end - start);
  const double codecs = Seconds(decoded - start) + Seconds(end - stitched);
  const double other = total - codecs - stages[0] - stages[1] - stages[2] - stages[3];
  std::printf(
      "case=%s result=%d size=%dx%d total=%.4f codecs=%.4f registration=%.4f compositing=%.4f "
      "projection=%.4f turns=%.4f other=%.4f peak_mb=%.1f\n",
      c.name.c_str(), result, environment.result->width, environment.result->height, total, codecs,
      stages[0], stages[1], stages[2], stages[3], other, usage.ru_maxrss / 1024.0);
  return result == kRivozaDone ? 0 : 1;
}

// ---- The table -------------------------------------------------------------

using Fields = std::map<std::string, std::string>;

Fields ParseLine(const std::string& line) {
  Fields fields;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const std::size_t eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return fields;
}

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Runs {
  std::vector<Fields> lines;
  double MedianOf(const std::string& key) const {
    std::vector<double> values;
    for (const Fields& f : lines) {
      auto it = f.find(key);
      if (it != f.end()) values.push_back(std::atof(it->second.c_str()));
    }
    return Median(values);
  }
  std::string First(const std::string& key) const {
    for (const Fields& f : lines) {
      auto it = f.find(key);
      if (it != f.end()) return it->second;
    }
    return "";
  }
};

int PrintTable() {
  std::map<std::string, Runs> runs;
  std::string line;
  while (std::getline(std::cin, line)) {
    Fields fields = ParseLine(line);
    if (fields.count("case") != 0) runs[fields["case"]].lines.push_back(fields);
  }
  const char* stages[] = {"codecs", "registration", "compositing", "projection", "turns", "other"};
  std::printf(
      "| case | result | panorama | runs | median s | decode+encode | registration | compositing | "
      "projection | turns | other | peak MB |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Case& c : AllCases()) {
    auto it = runs.find(c.name);
    if (it == runs.end()) continue;
    const Runs& r = it->second;
    const double total = r.MedianOf("total");
    std::printf("| %s | %s | %s | %zu | %.3f |", c.name.c_str(), r.First("result").c_str(),
                r.First("size").c_str(), r.lines.size(), total);
    for (const char* stage : stages) std::printf(" %.1f %% |", 100.0 * r.MedianOf(stage) / total);
    std::printf(" %.0f |\n", r.MedianOf("peak_mb"));
  }

  // The OpenCV baseline beside the same grid stitched here.
  const auto ours = runs.find("2x2-1600x1200-columns");
  bool header = false;
  for (const auto& [name, r] : runs) {
    if (name.rfind("opencv", 0) != 0) continue;
    if (!header) {
      std::printf(
          "\n| baseline | status | panorama | runs | median s | stitch only s | peak MB | "
          "its time / Rivoza's |\n|---|---|---|---|---|---|---|---|\n");
      header = true;
    }
    const double total = r.MedianOf("total");
    std::printf("| %s | %s | %s | %zu | %.3f | %.3f | %.0f |", name.c_str(), r.First("status").c_str(),
                r.First("size").c_str(), r.lines.size(), total, r.MedianOf("stitch"),
                r.MedianOf("peak_mb"));
    if (ours != runs.end()) {
      std::printf(" %.2f |\n", total / ours->second.MedianOf("total"));
    } else {
      std::printf(" - |\n");
    }
  }
  if (header && ours != runs.end()) {
    std::printf("\nRatios against 2x2-1600x1200-columns (%.3f s, decoding and encoding included on "
                "both sides).\n",
                ours->second.MedianOf("total"));
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: rivoza_stitch_bench cases | inputs DIR | run DIR CASE | table < LINES\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "cases") {
    for (const Case& c : AllCases()) std::printf("%s\n", c.name.c_str());
    return 0;
  }
  if (args.size() == 2 && args[0] == "inputs") return MakeInputs(args[1]) ? 0 : 1;
  if (args.size() == 3 && args[0] == "run") {
    for (const Case& c : AllCases()) {
      if (c.name == args[2]) return RunCase(args[1], c);
    }
    std::fprintf(stderr, "unknown case %s\n", args[2].c_str());
    return 2;
  }
  if (args.size() == 1 && args[0] == "table") return PrintTable();
  return Usage();
}
