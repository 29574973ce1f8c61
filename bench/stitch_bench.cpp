// The whole-stitch benchmark: one stitch of a grid of overlapping photographs
// per process, from decoding the files to encoding the panorama, with the
// time spent in each stage and the process's peak memory; and the pieces
// bench/whole_stitch.sh needs to set the whole `rivoza stitch` process beside
// OpenCV's stitcher and beside the codec floor.
//
//   rivoza_stitch_bench cases [--headline]  lists the cases (--headline: those
//                                           compared as whole processes)
//   rivoza_stitch_bench inputs DIR          writes the input files into DIR
//                                           (once; existing files are kept)
//   rivoza_stitch_bench run DIR CASE        stitches CASE from DIR's files in
//                                           this process and prints one line
//                                           of figures with the stage times
//   rivoza_stitch_bench files DIR CASE      prints CASE's layout and files
//   rivoza_stitch_bench floor DIR CASE PANORAMA
//                                           the codec floor: decodes CASE's
//                                           files concurrently, then encodes
//                                           PANORAMA's pixels again
//   rivoza_stitch_bench measure TOOL CASE -- COMMAND...
//                                           runs COMMAND and prints its wall
//                                           time and peak memory
//   rivoza_stitch_bench table < LINES       medians of many such lines as
//                                           tables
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
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include <thread>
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
  const Grid grids[] = {{2, 1, 0}, {2, 2, 0}, {4, 4, 0}, {2, 1, 1}, {2, 2, 1}};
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
      "case=%s tool=stages result=%d size=%dx%d total=%.4f codecs=%.4f registration=%.4f compositing=%.4f "
      "projection=%.4f turns=%.4f other=%.4f peak_mb=%.1f\n",
      c.name.c_str(), result, environment.result->width, environment.result->height, total, codecs,
      stages[0], stages[1], stages[2], stages[3], other, usage.ru_maxrss / 1024.0);
  return result == kRivozaDone ? 0 : 1;
}

// ---- Whole processes and the codec floor -----------------------------------

// The cases the whole-process comparison runs: the stitch button's defaults
// (columns first, no projection).
bool IsHeadline(const Case& c) { return !c.rowsFirst && !c.cylinder; }

// Prints "CxR FILE..." for a case: the layout and the input files in the
// row-major order in which `rivoza stitch --layout` places them.
int PrintFiles(const std::string& dir, const Case& c) {
  std::printf("%dx%d", c.columns, c.rows);
  for (int r = 0; r < c.rows; ++r) {
    for (int col = 0; col < c.columns; ++col) std::printf(" %s", TilePath(dir, c.set, col, r).c_str());
  }
  std::printf("\n");
  return 0;
}

// Runs a command as a child process and prints its wall time and its own
// peak memory (from wait4) as one line for the table.
int Measure(const std::string& tool, const std::string& name, const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 1;
  }
  const double seconds = Seconds(Clock::now() - start);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("case=%s tool=%s status=%d total=%.4f peak_mb=%.1f\n", name.c_str(), tool.c_str(), code,
              seconds, usage.ru_maxrss / 1024.0);
  return code;
}

// The codec floor of a case: decoding its input files concurrently, one
// thread per core, then encoding a panorama (here the one a stitch wrote,
// read beforehand and not timed) with our settings. Nothing else.
int CodecFloor(const std::string& dir, const Case& c, const std::string& panoramaPath) {
  std::string error;
  RgbImage panorama;
  if (!LoadImageFile(panoramaPath, &panorama, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> files;
  for (int r = 0; r < c.rows; ++r) {
    for (int col = 0; col < c.columns; ++col) files.push_back(TilePath(dir, c.set, col, r));
  }
  std::vector<RgbImage> images(files.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const std::size_t threads =
      std::min<std::size_t>(files.size(), std::max(1u, std::thread::hardware_concurrency()));

  const Clock::time_point start = Clock::now();
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t k = next++; k < files.size(); k = next++) {
        std::string message;
        if (!LoadImageFile(files[k], &images[k], &message)) failed = true;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  const Clock::time_point decoded = Clock::now();
  for (RgbImage& image : images) std::free(image.pixels);
  if (failed) {
    std::fprintf(stderr, "cannot read the inputs of %s\n", c.name.c_str());
    std::free(panorama.pixels);
    return 1;
  }

  const std::string output = SetFolder(dir, c.set) + "/floor-" + c.name +
                             std::filesystem::path(panoramaPath).extension().string();
  const Clock::time_point encodeStart = Clock::now();
  const bool written = SaveImageFile(output, panorama, &error);
  const Clock::time_point end = Clock::now();
  std::filesystem::remove(output);
  std::free(panorama.pixels);
  if (!written) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double decode = Seconds(decoded - start);
  const double encode = Seconds(end - encodeStart);
  std::printf("case=%s tool=floor total=%.4f decode=%.4f encode=%.4f threads=%zu\n", c.name.c_str(),
              decode + encode, decode, encode, threads);
  return 0;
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

// The median over rounds of a's figure divided by b's, pairing the k-th run
// of each (runs of one round are made one after the other, so a pair shares
// the machine's state of the moment); the ratio of the medians when the
// counts differ.
double PairedRatio(const Runs& a, const Runs& b, const std::string& key) {
  if (a.lines.size() != b.lines.size()) return a.MedianOf(key) / b.MedianOf(key);
  std::vector<double> ratios;
  for (std::size_t k = 0; k < a.lines.size(); ++k) {
    const auto x = a.lines[k].find(key);
    const auto y = b.lines[k].find(key);
    if (x == a.lines[k].end() || y == b.lines[k].end()) continue;
    ratios.push_back(std::atof(x->second.c_str()) / std::atof(y->second.c_str()));
  }
  return Median(ratios);
}

int PrintTable() {
  // Lines by case and tool; the in-process stitch's lines carry tool=stages
  // (or no tool, as older runs wrote them).
  std::map<std::string, std::map<std::string, Runs>> runs;
  std::string line;
  while (std::getline(std::cin, line)) {
    Fields fields = ParseLine(line);
    if (fields.count("case") == 0) continue;
    const std::string tool = fields.count("tool") != 0 ? fields["tool"] : "stages";
    runs[fields["case"]][tool].lines.push_back(fields);
  }
  const auto find = [&](const std::string& name, const std::string& tool) -> const Runs* {
    const auto c = runs.find(name);
    if (c == runs.end()) return nullptr;
    const auto t = c->second.find(tool);
    return t == c->second.end() ? nullptr : &t->second;
  };

  bool header = false;
  for (const Case& c : AllCases()) {
    const Runs* ours = find(c.name, "rivoza");
    if (ours == nullptr) continue;
    if (!header) {
      std::printf(
          "| case | runs | Rivoza s | OpenCV s | OpenCV / Rivoza | OpenCV in-process s | its / Rivoza | "
          "Rivoza peak MB | OpenCV peak MB | Rivoza / OpenCV memory | codec floor s (decode + encode) | "
          "Rivoza / floor |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
      header = true;
    }
    std::printf("| %s | %zu | %.3f |", c.name.c_str(), ours->lines.size(), ours->MedianOf("total"));
    const Runs* opencv = find(c.name, "opencv");
    const Runs* inside = find(c.name, "opencv-inside");
    if (opencv != nullptr) {
      std::printf(" %.3f | **%.1f** |", opencv->MedianOf("total"), PairedRatio(*opencv, *ours, "total"));
    } else {
      std::printf(" - | - |");
    }
    if (inside != nullptr) {
      std::printf(" %.3f | %.1f |", inside->MedianOf("total"), PairedRatio(*inside, *ours, "total"));
    } else {
      std::printf(" - | - |");
    }
    std::printf(" %.0f |", ours->MedianOf("peak_mb"));
    if (opencv != nullptr) {
      std::printf(" %.0f | %.2f |", opencv->MedianOf("peak_mb"),
                  ours->MedianOf("peak_mb") / opencv->MedianOf("peak_mb"));
    } else {
      std::printf(" - | - |");
    }
    const Runs* floor = find(c.name, "floor");
    if (floor != nullptr) {
      std::printf(" %.3f (%.3f + %.3f) | %.2f |\n", floor->MedianOf("total"), floor->MedianOf("decode"),
                  floor->MedianOf("encode"), PairedRatio(*ours, *floor, "total"));
    } else {
      std::printf(" - | - |\n");
    }
  }
  if (header) {
    std::printf(
        "\nWhole processes: `rivoza stitch -q --layout CxR ... -o OUT.jpg` and `opencv_stitch.py` "
        "(interpreter start and import included), both decoding the JPEG files and encoding the "
        "panorama as JPEG quality 92; in-process: OpenCV from the first read to the written file. "
        "Ratios are medians of the rounds' pairs.\n\n");
  }

  const char* stages[] = {"codecs", "registration", "compositing", "projection", "turns", "other"};
  header = false;
  for (const Case& c : AllCases()) {
    const Runs* r = find(c.name, "stages");
    if (r == nullptr) continue;
    if (!header) {
      std::printf(
          "| case (in-process stitch) | result | panorama | runs | median s | decode+encode | "
          "registration | compositing | projection | turns | other | peak MB |\n"
          "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
      header = true;
    }
    const double total = r->MedianOf("total");
    std::printf("| %s | %s | %s | %zu | %.3f |", c.name.c_str(), r->First("result").c_str(),
                r->First("size").c_str(), r->lines.size(), total);
    for (const char* stage : stages) std::printf(" %.1f %% |", 100.0 * r->MedianOf(stage) / total);
    std::printf(" %.0f |\n", r->MedianOf("peak_mb"));
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: rivoza_stitch_bench cases [--headline] | inputs DIR | run DIR CASE |\n"
               "       files DIR CASE | floor DIR CASE PANORAMA | measure TOOL CASE -- COMMAND... |\n"
               "       table < LINES\n");
  return 2;
}

const Case* FindCase(const std::string& name) {
  static const std::vector<Case> cases = AllCases();
  for (const Case& c : cases) {
    if (c.name == name) return &c;
  }
  std::fprintf(stderr, "unknown case %s\n", name.c_str());
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "cases" && args.size() <= 2) {
    const bool headline = args.size() == 2 && args[1] == "--headline";
    if (args.size() == 2 && !headline) return Usage();
    for (const Case& c : AllCases()) {
      if (!headline || IsHeadline(c)) std::printf("%s\n", c.name.c_str());
    }
    return 0;
  }
  if (args.size() == 2 && args[0] == "inputs") return MakeInputs(args[1]) ? 0 : 1;
  if (args.size() == 3 && (args[0] == "run" || args[0] == "files")) {
    const Case* c = FindCase(args[2]);
    if (c == nullptr) return 2;
    return args[0] == "run" ? RunCase(args[1], *c) : PrintFiles(args[1], *c);
  }
  if (args.size() == 4 && args[0] == "floor") {
    const Case* c = FindCase(args[2]);
    return c == nullptr ? 2 : CodecFloor(args[1], *c, args[3]);
  }
  if (args.size() >= 5 && args[0] == "measure" && args[3] == "--") {
    return Measure(args[1], args[2], std::vector<std::string>(args.begin() + 4, args.end()));
  }
  if (args.size() == 1 && args[0] == "table") return PrintTable();
  return Usage();
}
