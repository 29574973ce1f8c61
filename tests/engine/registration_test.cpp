/*
 * Checks the engine's overlap search between two images. Pairs are cut from one generated texture
 * at a known offset, and the search must return that offset and the right status code. Further
 * cases cover uniform, narrow, missing and memory-starved inputs. Register wraps FindOverlap with
 * default parameters, and AutoHook keeps an allocation-failure hook installed only for its scope.
 * Progress cases pass a recording window to count the cancellation questions asked between
 * refinement levels. Equivalence cases require the fast window search and overlap search to give
 * the same codes and positions as their reference forms.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/memory.h"
#include "engine/registration.h"
#include "engine/registration_reference.h"
#include "platform/cursor.h"
#include "platform/exception.h"
#include "platform/window.h"
#include "tests/support/progress_recorder.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeNoise;
using testing_images::MakeTexture;
using testing_images::MakeUniform;
using testing_images::OwnedImage;
using testing_progress::ProgressRecorder;

// Every test starts from InitMatchParams' defaults and then changes only single fields such as
// stepX, matchMethod or reduceMethod.
MatchParams Defaults() {
  MatchParams p;
  InitMatchParams(&p);
  return p;
}

// Holds one FindOverlap call's result: the position written through its out-pointers and the
// status code it returned.
struct Found {
  int x;
  int y;
  int code;
};

// Starts from position (0, 0) with both radii 0. A non-null progress is the window that receives
// the cancellation questions.
Found Register(const OwnedImage& a, const OwnedImage& b, HWND progress = nullptr) {
  const MatchParams p = Defaults();
  int x = 0;
  int y = 0;
  const int code = FindOverlap(a.get(), b.get(), &p, &x, &y, 0, 0, progress);
  return Found{x, y, code};
}

// A and B cut from one picture: B's top-left corner lies at (dx, dy) in A.
struct CutPair {
  OwnedImage a;
  OwnedImage b;
};

// A is cut at (0, top) and B at (dx, top + dy), so B's offset in A is exactly (dx, dy). top moves
// both crops down when dy is negative, so B never starts above the picture. Example: Cut(800, 600,
// 800, 600, 520, -31) gives top 31, width max(800, 1320) + 2 = 1322 and height 600 + 31 + 2 = 633.
// A then starts at row 31, and B starts at column 520, row 0.
CutPair Cut(int wA, int hA, int wB, int hB, int dx, int dy, std::uint32_t seed) {
  const int top = dy < 0 ? -dy : 0;
  const int width = std::max(wA, dx + wB) + 2;
  const int height = std::max(hA, hB) + std::abs(dy) + 2;
  OwnedImage picture = MakeTexture(width, height, seed);
  return CutPair{Crop(picture, 0, top, wA, hA), Crop(picture, dx, top + dy, wB, hB)};
}

// Clears the hook on destruction, so a failing test cannot leave later tests with allocations that
// still fail. The hooks passed in return true for the buffer kind that is meant to fail.
class AutoHook {
 public:
  explicit AutoHook(AllocationFailureHook hook) { SetAllocationFailureHook(std::move(hook)); }
  ~AutoHook() { SetAllocationFailureHook(nullptr); }
};

struct CutCase {
  const char* name;
  int wA, hA, wB, hB, dx, dy;
};

// gtest prints a parameter with this overload, so failure messages show the case name instead of
// the struct's raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class ExactPositionTest : public ::testing::TestWithParam<CutCase> {};

// Every case uses seed 11. Exact x and y together with kStitchOk, not kStitchBorderWarning, expect
// the found position to lie strictly inside the last search window.
TEST_P(ExactPositionTest, FindsTheCutPositionStrictlyInsideEveryWindow) {
  const CutCase& c = GetParam();
  CutPair pair = Cut(c.wA, c.hA, c.wB, c.hB, c.dx, c.dy, 11);
  const Found found = Register(pair.a, pair.b);
  EXPECT_EQ(found.x, c.dx);
  EXPECT_EQ(found.y, c.dy);
  EXPECT_EQ(found.code, kStitchOk);
}

// The name generator uses each case's name as the test suffix, so names must be unique and valid
// identifier characters.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ExactPositionTest,
    ::testing::Values(
        // 40 % overlap, no vertical shift; two refinement levels (f = 4, 2).
        CutCase{"Overlap40", 1600, 1200, 1600, 1200, 960, 0},
        CutCase{"ShiftedDown", 800, 600, 800, 600, 470, 23},
        CutCase{"ShiftedUp", 800, 600, 800, 600, 520, -31},
        // The narrower image is A, then B; heights differ.
        CutCase{"NarrowerLeft", 560, 460, 700, 500, 330, 12},
        CutCase{"NarrowerRight", 700, 500, 560, 430, 420, -9},
        CutCase{"Portrait", 480, 640, 480, 640, 300, 14},
        // Below 640 x 480 no refinement level runs.
        CutCase{"SmallNoRefinement", 400, 300, 400, 300, 250, 5}),
    [](const ::testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

TEST(FindOverlapTest, AGreyPairEndsOnTheRightTopCornerOfTheFinalWindow) {
  // Every score is 0, so each search keeps its first candidate. For 1600 x
  // 1200: coarse (144, -12) -> (1440, -120); f = 4 window 356..360 x -33..-26
  // -> (1440, -132); f = 2 window 717..720 x -69..-63 -> (1440, -138); final
  // window 1437..1440 x -141..-135.
  OwnedImage a = MakeUniform(1600, 1200, 128);
  // Identical uniform images make every candidate score equal, so the result depends only on the
  // order in which each window is scanned.
  OwnedImage b = MakeUniform(1600, 1200, 128);
  const Found found = Register(a, b);
  EXPECT_EQ(found.x, 1440);
  EXPECT_EQ(found.y, -141);
  // The result is the final window's right x (1440) and top y (-141). The engine reports a
  // position there as kStitchBorderWarning.
  EXPECT_EQ(found.code, kStitchBorderWarning);
}

TEST(FindOverlapTest, AnOverlapWiderThanAllowedIsNeverReached) {
  // True overlap 90 % of the width; the search may not go beyond 75 %.
  CutPair pair = Cut(800, 600, 800, 600, 80, 0, 5);
  const Found found = Register(pair.a, pair.b);
  EXPECT_NE(found.x, 80);
  // xMin 200 is B overlapping A by 600 columns, 75 % of 800. xMax 720 leaves 80 columns, 10 %. The
  // true 80 lies outside that range.
  EXPECT_GE(found.x, 800 - 600);  // xMin
  EXPECT_LE(found.x, 800 - 80);   // xMax: at least 10 % overlap
}

TEST(FindOverlapTest, AnExtremelyNarrowPairHasNoReducedCopies) {
  OwnedImage a = MakeNoise(5, 5000, 1);
  OwnedImage b = MakeNoise(5, 5000, 2);
  // Images 5 pixels wide and 5000 high cannot be reduced, so the call ends with
  // kStitchNoReducedCopy.
  EXPECT_EQ(Register(a, b).code, kStitchNoReducedCopy);
}

TEST(FindOverlapTest, MissingImagesLeaveThePositionUntouched) {
  OwnedImage a = MakeNoise(64, 48, 1);
  // empty has a size but default pixels, which the engine treats like a null image.
  RgbImage empty;
  empty.width = 64;
  empty.height = 48;
  const MatchParams p = Defaults();
  int x = 17;
  int y = 19;
  EXPECT_EQ(FindOverlap(a.get(), &empty, &p, &x, &y, 0, 0, nullptr), kStitchMissingImage);
  EXPECT_EQ(FindOverlap(nullptr, a.get(), &p, &x, &y, 0, 0, nullptr), kStitchMissingImage);
  EXPECT_EQ(FindOverlap(&empty, a.get(), &p, &x, &y, 0, 0, nullptr), kStitchMissingImage);
  // x and y keep their sentinels 17 and 19, so no missing-image path writes the position.
  EXPECT_EQ(x, 17);
  EXPECT_EQ(y, 19);
}

TEST(FindOverlapTest, UnsupportedMethodsGiveTheirCodes) {
  CutPair pair = Cut(800, 600, 800, 600, 480, 0, 3);
  MatchParams p = Defaults();
  int x = 0;
  int y = 0;
  // matchMethod 2 is rejected before any search, so x and y stay 0.
  p.matchMethod = 2;
  EXPECT_EQ(FindOverlap(pair.a.get(), pair.b.get(), &p, &x, &y, 0, 0, nullptr),
            kStitchUnsupportedMethod);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  p = Defaults();
  // reduceMethod 1 fails when the reduced copies are built, so it surfaces as
  // kStitchNoReducedCopy, not kStitchUnsupportedMethod.
  p.reduceMethod = 1;
  EXPECT_EQ(FindOverlap(pair.a.get(), pair.b.get(), &p, &x, &y, 0, 0, nullptr),
            kStitchNoReducedCopy);
}

TEST(FindOverlapTest, RowStatisticsThatCannotBeAllocatedGiveMinusFour) {
  CutPair pair = Cut(400, 300, 400, 300, 240, 0, 4);
  // Only RowStatistics buffers fail. The fast search, the reference search and a single window
  // must all turn that failure into kStitchOutOfMemory rather than throw.
  AutoHook hook([](EngineBuffer kind, std::size_t) { return kind == EngineBuffer::RowStatistics; });
  const MatchParams p = Defaults();
  int x = 0;
  int y = 0;
  EXPECT_EQ(FindOverlap(pair.a.get(), pair.b.get(), &p, &x, &y, 0, 0, nullptr), kStitchOutOfMemory);
  EXPECT_EQ(FindOverlapReference(pair.a.get(), pair.b.get(), &p, &x, &y, 0, 0, nullptr),
            kStitchOutOfMemory);
  const SearchWindow window{100, -5, 200, 5};
  EXPECT_EQ(CorrelateWindow(3, pair.a.get(), pair.b.get(), &p, window, &x, &y), kStitchOutOfMemory);
}

TEST(FindOverlapTest, AReducedCopyWithoutMemoryRaisesTheMemoryException) {
  CutPair pair = Cut(400, 300, 400, 300, 240, 0, 4);
  // Unlike row statistics, a failed ReducedCopy allocation leaves FindOverlap as a thrown
  // CException pointer.
  AutoHook hook([](EngineBuffer kind, std::size_t) { return kind == EngineBuffer::ReducedCopy; });
  EXPECT_THROW(Register(pair.a, pair.b), CException*);
}

TEST(FindOverlapTest, AsksAboutCancellationOnlyBetweenRefinementLevels) {
  CutPair pair = Cut(1600, 1200, 1600, 1200, 960, 0, 11);
  // The recorder starts its bar at 30. A 1600 x 1200 pair runs the f = 4 and f = 2 levels, one
  // WM_PROGRESS_CHECKCANCEL each, and the position must stay 30.
  ProgressRecorder progress(30);
  const Found found = Register(pair.a, pair.b, progress.hwnd());
  EXPECT_EQ(found.x, 960);
  // Levels f = 4 and f = 2; the bar is neither read nor moved.
  ASSERT_EQ(progress.received().size(), 2u);
  EXPECT_EQ(progress.Count(WM_PROGRESS_CHECKCANCEL), 2);
  EXPECT_EQ(progress.position(), 30);
}

TEST(FindOverlapTest, WithoutAProgressWindowNothingIsSent) {
  CutPair pair = Cut(1600, 1200, 1600, 1200, 960, 0, 11);
  // This recorder is never handed to Register. It checks that a null progress window sends nothing
  // anywhere.
  ProgressRecorder bystander;
  EXPECT_EQ(Register(pair.a, pair.b, nullptr).x, 960);
  EXPECT_TRUE(bystander.received().empty());
}

TEST(FindOverlapTest, ASmallPairAsksNothing) {
  // 400 x 300 is below 640 x 480, so no refinement level runs and no question is asked.
  CutPair pair = Cut(400, 300, 400, 300, 250, 5, 2);
  ProgressRecorder progress;
  Register(pair.a, pair.b, progress.hwnd());
  EXPECT_TRUE(progress.received().empty());
}

TEST(FindOverlapTest, CancellingDuringRefinementStillFinishesAtFullResolution) {
  CutPair pair = Cut(1600, 1200, 1600, 1200, 955, 7, 12);
  // Cancelling at the first or second question stops any later question. The position is still the
  // exact full-resolution (955, 7).
  for (int question : {1, 2}) {
    ProgressRecorder progress;
    progress.CancelAtQuestion(question);
    const Found found = Register(pair.a, pair.b, progress.hwnd());
    EXPECT_EQ(progress.Count(WM_PROGRESS_CHECKCANCEL), question) << "no question after the cancel";
    EXPECT_EQ(found.x, 955) << "cancelled at question " << question;
    EXPECT_EQ(found.y, 7);
  }
}

TEST(FindOverlapTest, PumpsMessagesWhileSearching) {
  int dispatched = 0;
  WindowDesc desc;
  desc.proc = [&dispatched](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER + 5) ++dispatched;
    return 0;
  };
  HWND hwnd = CreatePlatformWindow(std::move(desc));
  // This message is posted before the search and must be dispatched during it. The wait cursor set
  // next must be back to the arrow once the search returns.
  PostMessage(hwnd, WM_USER + 5, 0, 0);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CutPair pair = Cut(400, 300, 400, 300, 250, 5, 2);
  Register(pair.a, pair.b);
  EXPECT_EQ(dispatched, 1);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  DestroyWindow(hwnd);
}

TEST(FindOverlapTest, AHintAndRadiiConfineTheSearch) {
  CutPair pair = Cut(800, 600, 800, 600, 500, 10, 21);
  const MatchParams p = Defaults();
  // Around a hint near the truth the exact position is found.
  int x = 490;
  int y = 4;
  // Radii 80 and 60 around the hint (490, 4) cover the truth (500, 10), so the exact position
  // comes back with kStitchOk.
  EXPECT_EQ(FindOverlap(pair.a.get(), pair.b.get(), &p, &x, &y, 80, 60, nullptr), kStitchOk);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 10);
  // A window far from the truth cannot reach it.
  x = 300;
  y = 0;
  // A hint of 300 with radius 80 leaves 500 out of reach, so only x below 400 is required.
  FindOverlap(pair.a.get(), pair.b.get(), &p, &x, &y, 80, 60, nullptr);
  EXPECT_LT(x, 400);
  // An estimate without radii keeps the full x range and centres y on it.
  x = 0;
  y = 60;
  CutPair low = Cut(800, 600, 800, 600, 500, 70, 22);
  EXPECT_EQ(FindOverlap(low.a.get(), low.b.get(), &p, &x, &y, 0, 0, nullptr), kStitchOk);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 70);
}

TEST(CoarseOverlapSearchTest, ReportsTheFactorAndScalesThePositionBack) {
  CutPair pair = Cut(1600, 1200, 1600, 1200, 960, 20, 11);
  const MatchParams p = Defaults();
  int x = 0;
  int y = 0;
  int factor = 0;
  // The factor is 10 for 1600 x 1200. The reduced position is multiplied back, so x is a multiple
  // of 10 and lies within one factor of the truth.
  const int code = CoarseOverlapSearch(pair.a.get(), pair.b.get(), &p, &x, &y, 0, 0, &factor);
  EXPECT_EQ(factor, 10);
  EXPECT_EQ(code, kStitchOk);
  EXPECT_EQ(x % 10, 0);
  EXPECT_NEAR(x, 960, 10);
  EXPECT_NEAR(y, 20, 10);
}

TEST(CorrelateWindowTest, AnEmptyWindowGivesItsRightTopCornerWithTheWarning) {
  OwnedImage a = MakeNoise(50, 40, 1);
  const MatchParams p = Defaults();
  int x = 0;
  int y = 0;
  // left 30 is greater than right 20, so the window holds no candidate. The result is its right
  // (20) and top (5) with kStitchBorderWarning.
  EXPECT_EQ(CorrelateWindow(3, a.get(), a.get(), &p, SearchWindow{30, 5, 20, 9}, &x, &y),
            kStitchBorderWarning);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 5);
  x = y = 1;
  // Method 4 returns kStitchUnsupportedMethod and leaves x at its sentinel 1.
  EXPECT_EQ(CorrelateWindow(4, a.get(), a.get(), &p, SearchWindow{10, 0, 20, 1}, &x, &y),
            kStitchUnsupportedMethod);
  EXPECT_EQ(x, 1);
}

// The optimised search must choose exactly what the plain one chooses, score
// for score, including ties, flat regions and windows that reach past the
// images.
TEST(RegistrationEquivalenceTest, FastAndPlainWindowSearchesAgree) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> size(20, 160);
  // Eighty rounds vary sides from 20 to 160, uniform or noise content, stepX 1 to 3 and stepY 1 to
  // 2. Windows may reach past the images.
  for (int round = 0; round < 80; ++round) {
    const int wA = size(random), hA = size(random), wB = size(random), hB = size(random);
    OwnedImage a = (round % 5 == 0) ? MakeUniform(wA, hA, 90) : MakeNoise(wA, hA, round);
    OwnedImage b = (round % 7 == 0) ? MakeUniform(wB, hB, 90) : MakeNoise(wB, hB, round + 1000);
    // Some rounds share content, so that strong maxima exist.
    if (round % 3 == 0 && wB <= wA && hB <= hA) b = Crop(a, 0, 0, wB, hB);
    MatchParams p = Defaults();
    p.stepX = 1 + round % 3;
    p.stepY = 1 + (round / 3) % 2;
    std::uniform_int_distribution<int> column(-10, wA + 10);
    // Rows start at -hB - 5, so B can lie wholly above A.
    std::uniform_int_distribution<int> row(-hB - 5, hA + 5);
    SearchWindow w{column(random), row(random), column(random), row(random)};
    // Every fourth round keeps any inverted bounds, so empty windows are compared as well.
    if (w.left > w.right && round % 4 != 0) std::swap(w.left, w.right);
    if (w.top > w.bottom && round % 4 != 0) std::swap(w.top, w.bottom);

    int fx = 0, fy = 0, px = 0, py = 0;
    const int fast = CorrelateWindow(3, a.get(), b.get(), &p, w, &fx, &fy);
    const int plain = CorrelateWindowReference(3, a.get(), b.get(), &p, w, &px, &py);
    ASSERT_EQ(fast, plain) << "round " << round;
    ASSERT_EQ(fx, px) << "round " << round;
    ASSERT_EQ(fy, py) << "round " << round;
  }
}

TEST(RegistrationEquivalenceTest, FastAndPlainFindOverlapAgree) {
  struct Case {
    int wA, hA, wB, hB, dx, dy;
    int stepX;
    bool noise;
  };
  const Case cases[] = {
      {700, 520, 700, 520, 400, 9, 1, false},   {650, 700, 600, 720, 380, -20, 1, false},
      {900, 300, 640, 480, 500, 0, 1, false},   {500, 500, 500, 500, 300, 3, 2, false},
      {720, 540, 700, 500, 350, 40, 1, true},   {330, 900, 300, 880, 200, -60, 1, false},
      // Odd sides, one side odd, and a pyramid three levels deep.
      {701, 523, 699, 521, 400, 5, 1, false},   {800, 600, 801, 600, 470, -4, 1, false},
      {2600, 1800, 2600, 1800, 1500, 12, 1, false},
  };
  int seed = 40;
  for (const Case& c : cases) {
    // Noise cases give unrelated images with no true overlap, and both searches must still agree.
    // The seed advances once per case.
    CutPair pair = c.noise ? CutPair{MakeNoise(c.wA, c.hA, seed), MakeNoise(c.wB, c.hB, seed + 1)}
                           : Cut(c.wA, c.hA, c.wB, c.hB, c.dx, c.dy, static_cast<std::uint32_t>(seed));
    ++seed;
    MatchParams p = Defaults();
    p.stepX = c.stepX;
    int fx = 0, fy = 0, px = 0, py = 0;
    const int fast = FindOverlap(pair.a.get(), pair.b.get(), &p, &fx, &fy, 0, 0, nullptr);
    const int plain = FindOverlapReference(pair.a.get(), pair.b.get(), &p, &px, &py, 0, 0, nullptr);
    EXPECT_EQ(fast, plain) << c.wA << "x" << c.hA;
    EXPECT_EQ(fx, px) << c.wA << "x" << c.hA;
    EXPECT_EQ(fy, py) << c.wA << "x" << c.hA;
  }
}

}  // namespace
