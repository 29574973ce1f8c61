/*
 * Tests StitchPair, which registers two overlapping images, writes the found or refined offset
 * into a StitchPlacement and, in composing modes, blends the pair into an output image. Each pair
 * is cut from one generated texture at a known offset (dx, dy), so the true offset is known. The
 * composed output can then be checked against CompositePair called directly with the matching
 * overlap. Each test checks the return code together with what was written: placement fields,
 * whether the output record was touched, and the progress bar messages seen by a recorder.
 * AutoHook makes chosen buffer kinds fail on demand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/compositing.h"
#include "engine/memory.h"
#include "engine/stitch_pair.h"
#include "tests/support/progress_recorder.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::MakeUniform;
using testing_images::OwnedImage;
using testing_progress::ProgressRecorder;

using Output = testing_images::EngineOutput;

// Installs the allocation failure hook for its lifetime and clears it on destruction, so a failing
// hook set in one loop iteration never reaches the next iteration or another test.
class AutoHook {
 public:
  explicit AutoHook(AllocationFailureHook hook) { SetAllocationFailureHook(std::move(hook)); }
  ~AutoHook() { SetAllocationFailureHook(nullptr); }
};

// Match parameters as InitMatchParams sets them; tests copy this and change single fields.
MatchParams Defaults() {
  MatchParams p;
  InitMatchParams(&p);
  return p;
}

// A and B cut from one picture: B's top-left corner lies at (dx, dy) of A.
struct CutPair {
  OwnedImage a;
  OwnedImage b;
};

CutPair Cut(int w, int h, int dx, int dy, std::uint32_t seed) {
  // For a negative dy both crops move down by -dy, so B's top row stays inside the picture. For
  // example, Cut(320, 240, 200, 6, s) draws a 522 x 248 texture and takes A at (0, 0) and B at
  // (200, 6). dx must be at least zero, since it is B's crop column.
  const int top = dy < 0 ? -dy : 0;
  OwnedImage picture = MakeTexture(dx + w + 2, h + std::abs(dy) + 2, seed);
  return CutPair{Crop(picture, 0, top, w, h), Crop(picture, dx, top + dy, w, h)};
}

// The same placement as StitchPlacement, with a marker in the fields that
// must keep their value.
StitchPlacement Marked(int ax, int ay, int bx, int by) {
  StitchPlacement p;
  p.ax = ax;
  p.ay = ay;
  p.bx = bx;
  p.by = by;
  p.bxf = 0.25;
  p.byf = 0.75;
  p.angle = 12.5;
  return p;
}

// Exact equality, doubles included, so a write of any other value to any field, the markers among
// them, is caught.
bool SamePlacement(const StitchPlacement& p, const StitchPlacement& q) {
  return p.ax == q.ax && p.ay == q.ay && p.bx == q.bx && p.by == q.by && p.bxf == q.bxf &&
         p.byf == q.byf && p.angle == q.angle;
}

// The final 10 is the amount the composition advances the progress bar (see the progress checks
// below); adjustment and balancing are fixed to kAdjustBoth and kBalancePerChannel.
int Stitch(Output* out, const CutPair& pair, StitchPlacement* placement, int mode,
           const MatchParams& params, int extent = kExtentUnion, HWND progress = nullptr) {
  return StitchPair(&out->image, pair.a.get(), pair.b.get(), placement, &params, mode, extent,
                    kAdjustBoth, kBalancePerChannel, progress, 10);
}

TEST(StitchPairTest, MissingInputsAndUnknownModesLeaveEverythingUntouched) {
  CutPair pair = Cut(320, 240, 200, 6, 1);
  OwnedImage empty;
  const MatchParams params = Defaults();
  struct Case {
    const char* name;
    bool withOut;
    const RgbImage* left;
    const RgbImage* right;
    bool withPlacement;
    bool withParams;
    int mode;
    int code;
  };
  // The cases with mode 2 show that a missing input gives kStitchMissingImage whatever the mode;
  // only a mode outside the supported set with all inputs present gives kStitchUnsupportedMode.
  const Case cases[] = {
      {"no output record", false, pair.a.get(), pair.b.get(), true, true, 0, kStitchMissingImage},
      {"no left image", true, nullptr, pair.b.get(), true, true, 0, kStitchMissingImage},
      {"no right image", true, pair.a.get(), nullptr, true, true, 0, kStitchMissingImage},
      {"left without pixels", true, empty.get(), pair.b.get(), true, true, 0, kStitchMissingImage},
      {"right without pixels", true, pair.a.get(), empty.get(), true, true, 2, kStitchMissingImage},
      {"no placement", true, pair.a.get(), pair.b.get(), false, true, 0, kStitchMissingImage},
      {"no parameters", true, pair.a.get(), pair.b.get(), true, false, 2, kStitchMissingImage},
      {"pair mode 5", true, pair.a.get(), pair.b.get(), true, true, 5, kStitchUnsupportedMode},
      {"pair mode 12", true, pair.a.get(), pair.b.get(), true, true, 12, kStitchUnsupportedMode},
      {"pair mode -1", true, pair.a.get(), pair.b.get(), true, true, -1, kStitchUnsupportedMode},
  };
  for (const Case& c : cases) {
    Output out;
    // Marked(120, 0, 0, 0) is a usable placement, so finding it unchanged shows the call returned
    // before writing any field; the recorder must also see no progress message at all.
    StitchPlacement placement = Marked(120, 0, 0, 0);
    ProgressRecorder progress;
    EXPECT_EQ(StitchPair(c.withOut ? &out.image : nullptr, c.left, c.right,
                         c.withPlacement ? &placement : nullptr, c.withParams ? &params : nullptr,
                         c.mode, kExtentUnion, kAdjustBoth, kBalancePerChannel, progress.hwnd(),
                         10),
              c.code)
        << c.name;
    EXPECT_TRUE(out.Untouched()) << c.name;
    EXPECT_TRUE(SamePlacement(placement, Marked(120, 0, 0, 0))) << c.name;
    EXPECT_TRUE(progress.received().empty()) << c.name;
  }
}

TEST(StitchPairTest, SearchOnlyModesFillThePlacementAndNothingElse) {
  CutPair pair = Cut(320, 240, 200, 6, 2);
  const MatchParams params = Defaults();
  {
    Output out;
    StitchPlacement placement = Marked(7, 8, 9, 10);
    EXPECT_EQ(Stitch(&out, pair, &placement, kPairSearchOnly, params), kStitchOk);
    // Search-only stores the true offset as ax = 200, ay = 6 with B's point at (0, 0), zeroes bxf
    // and byf, and leaves angle at its marker.
    StitchPlacement expected = Marked(200, 6, 0, 0);
    expected.bxf = 0;
    expected.byf = 0;
    EXPECT_TRUE(SamePlacement(placement, expected));
    EXPECT_TRUE(out.Untouched());
  }
  {
    // The hint: the point (500, 40) of A is the point (297, 36) of B, an
    // offset of (203, 4), three columns and two rows off the true one.
    Output out;
    StitchPlacement placement = Marked(500, 40, 297, 36);
    EXPECT_EQ(Stitch(&out, pair, &placement, kPairHintedOnly, params), kStitchOk);
    // The hinted search keeps A's point and moves B's point to the true offset: 500 - 300 = 200
    // and 40 - 34 = 6. bxf and byf take B's new coordinates.
    StitchPlacement expected = Marked(500, 40, 300, 34);
    expected.bxf = 300;
    expected.byf = 34;
    EXPECT_TRUE(SamePlacement(placement, expected));
    EXPECT_TRUE(out.Untouched());
  }
}

TEST(StitchPairTest, ComposesAtThePositionFoundOrGiven) {
  CutPair pair = Cut(320, 240, 200, 6, 3);
  const MatchParams params = Defaults();
  // ov 120: band 36.
  Output expected;
  // Overlap 320 - 200 = 120 columns with dy 6 gives the 520 x 246 reference that every case below
  // must equal.
  ASSERT_EQ(CompositePair(&expected.image, pair.a.get(), pair.b.get(), 6, 120, 36, kExtentUnion,
                          kAdjustBoth, kBalancePerChannel, nullptr, 10),
            kStitchOk);
  struct Case {
    const char* name;
    int mode;
    StitchPlacement in;
    StitchPlacement out;
  };
  StitchPlacement searched = Marked(200, 6, 0, 0);
  searched.bxf = 0;
  searched.byf = 0;
  // The hint (210, 16) against (12, 9) is an offset of (198, 7), two columns and one row off. The
  // search keeps A's point and lands B on (10, 10), giving 200 and 6.
  StitchPlacement hinted = Marked(210, 16, 10, 10);
  hinted.bxf = 10;
  hinted.byf = 10;
  const Case cases[] = {
      {"search", kPairSearch, Marked(1, 2, 3, 4), searched},
      {"hint", kPairHinted, Marked(210, 16, 12, 9), hinted},
      // Given: used as it is (dx = 250 - 50, dy = 26 - 20), nothing searched.
      {"given", kPairPlaced, Marked(250, 26, 50, 20), Marked(250, 26, 50, 20)},
  };
  for (const Case& c : cases) {
    Output out;
    StitchPlacement placement = c.in;
    ProgressRecorder progress(30);
    ASSERT_EQ(Stitch(&out, pair, &placement, c.mode, params, kExtentUnion, progress.hwnd()),
              kStitchOk)
        << c.name;
    EXPECT_TRUE(SamePlacement(placement, c.out)) << c.name;
    EXPECT_TRUE(out.SameAs(expected)) << c.name;
    // byteSize is exactly width x height x 3, so output rows carry no padding: 520 x 246 x 3 =
    // 383760 bytes.
    EXPECT_EQ(out.image.byteSize,
              static_cast<std::uint32_t>(out.image.width) * out.image.height * 3)
        << c.name;
    // The composition moves the bar by the span, one row at a time.
    EXPECT_EQ(progress.position(), 40) << c.name;
    EXPECT_EQ(progress.Count(WM_PROGRESS_SETPOS), 246) << c.name;
    EXPECT_EQ(progress.Count(WM_PROGRESS_GETPOS), 1) << c.name;
  }
}

TEST(StitchPairTest, AGivenPlacementIsNotSearchedFrom) {
  CutPair pair = Cut(320, 240, 200, 6, 3);
  const MatchParams params = Defaults();
  // Ten columns and four rows off the true position: ov 130, band 39.
  Output expected;
  // Placement (190, 2) gives overlap 320 - 190 = 130 with dy 2. The output must match a composite
  // at this wrong offset, which shows kPairPlaced never searches.
  ASSERT_EQ(CompositePair(&expected.image, pair.a.get(), pair.b.get(), 2, 130, 39, kExtentUnion,
                          kAdjustBoth, kBalancePerChannel, nullptr, 10),
            kStitchOk);
  Output out;
  StitchPlacement placement = Marked(190, 2, 0, 0);
  ASSERT_EQ(Stitch(&out, pair, &placement, kPairPlaced, params), kStitchOk);
  EXPECT_TRUE(SamePlacement(placement, Marked(190, 2, 0, 0)));
  EXPECT_TRUE(out.SameAs(expected));
}

TEST(StitchPairTest, OverlapsNotNarrowerThanBothImagesAreRefused) {
  CutPair pair = Cut(320, 240, 200, 6, 4);
  // B keeps only its first 100 columns, so an overlap can equal B's width while staying below A's.
  CutPair narrowRight{Crop(pair.a, 0, 0, 320, 240), Crop(pair.b, 0, 0, 100, 240)};
  const MatchParams params = Defaults();
  struct Case {
    const char* name;
    const CutPair* images;
    int ax;
  };
  // Here ax is dx, with bx = 0. An ax of 0 gives an overlap of 320 = wA, and -5 gives 325, above
  // wA. An ax of 220 gives 100 = the narrowed B's width. Each is refused before any output is
  // made.
  const Case cases[] = {
      {"ov = wA (dx 0)", &pair, 0},
      {"ov > wA", &pair, -5},
      {"ov = wB", &narrowRight, 220},
  };
  for (const Case& c : cases) {
    Output out;
    StitchPlacement placement = Marked(c.ax, 0, 0, 0);
    EXPECT_EQ(Stitch(&out, *c.images, &placement, kPairPlaced, params), kStitchOverlapTooWide)
        << c.name;
    EXPECT_TRUE(out.Untouched()) << c.name;
  }
}

TEST(StitchPairTest, AnUnknownExtentIsFoundAfterTheSearch) {
  CutPair pair = Cut(320, 240, 200, 6, 5);
  const MatchParams params = Defaults();
  Output out;
  StitchPlacement placement;
  // The search runs before the extent is checked: ax already holds 200 when the unknown extent 4
  // is rejected, and nothing is composed.
  EXPECT_EQ(Stitch(&out, pair, &placement, kPairSearch, params, 4), kStitchUnsupportedMode);
  EXPECT_EQ(placement.ax, 200);
  EXPECT_TRUE(out.Untouched());
  // Without compositing the extent is not looked at.
  EXPECT_EQ(Stitch(&out, pair, &placement, kPairSearchOnly, params, 4), kStitchOk);
}

TEST(StitchPairTest, ABorderWarningOfTheSearchIsTheResultOfTheStitch) {
  // A grey pair: every score 0, every search ends on its window's corner.
  CutPair grey{MakeUniform(320, 240, 90), MakeUniform(320, 240, 90)};
  const MatchParams params = Defaults();
  Output out;
  StitchPlacement placement;
  EXPECT_EQ(Stitch(&out, grey, &placement, kPairSearch, params), kStitchBorderWarning);
  // The border warning does not stop composition; the search-only call returns the same code and
  // leaves its output untouched.
  EXPECT_NE(out.image.pixels, nullptr);
  Output none;
  EXPECT_EQ(Stitch(&none, grey, &placement, kPairSearchOnly, params), kStitchBorderWarning);
  EXPECT_TRUE(none.Untouched());
}

TEST(StitchPairTest, SearchCodesThatAreNotFailuresGoOnWithTheOffsetLeft) {
  // An unknown similarity measure leaves the offset (0, 0): ov = wA.
  CutPair pair = Cut(320, 240, 200, 6, 6);
  MatchParams params = Defaults();
  // The result is kStitchOverlapTooWide, not a search error: the search's code does not end the
  // stitch, and the offset (0, 0) gives an overlap of 320 = wA.
  params.matchMethod = 2;
  Output out;
  StitchPlacement placement = Marked(3, 4, 5, 6);
  EXPECT_EQ(Stitch(&out, pair, &placement, kPairSearch, params), kStitchOverlapTooWide);
  EXPECT_EQ(placement.ax, 0);
  EXPECT_EQ(placement.ay, 0);
  EXPECT_TRUE(out.Untouched());

  // No reduced copies in a pair with refinement levels: the search stops at
  // (0, 0) as well.
  CutPair large = Cut(800, 600, 500, 6, 7);
  // Parameters are reset first, so the earlier matchMethod 2 cannot be what stops this search.
  params = Defaults();
  params.reduceMethod = 1;
  EXPECT_EQ(Stitch(&out, large, &placement, kPairSearch, params), kStitchOverlapTooWide);
  EXPECT_TRUE(out.Untouched());
}

TEST(StitchPairTest, MemoryRunningOutAnywhereGivesMinusFourAndNoException) {
  CutPair pair = Cut(320, 240, 200, 6, 8);
  const MatchParams params = Defaults();
  struct Case {
    const char* name;
    int mode;
    EngineBuffer kind;
    bool outputAttached;
  };
  // The search's failures in a searching mode, the composition's with the
  // placement given.
  const Case cases[] = {
      {"registration planes", kPairSearch, EngineBuffer::Plane, false},
      {"row statistics", kPairSearch, EngineBuffer::RowStatistics, false},
      {"reduced copy (memory exception)", kPairSearch, EngineBuffer::ReducedCopy, false},
      {"output", kPairPlaced, EngineBuffer::Pixels, false},
      {"working rows", kPairPlaced, EngineBuffer::RowBuffer, true},
      {"weight tables", kPairPlaced, EngineBuffer::Table, true},
  };
  for (const Case& c : cases) {
    Output out;
    StitchPlacement placement = Marked(200, 6, 0, 0);
    // The hook fails every allocation of the chosen kind and no other. Capturing c by reference
    // holds because the hook is cleared when AutoHook leaves scope at the end of each iteration.
    AutoHook hook([&](EngineBuffer kind, std::size_t) { return kind == c.kind; });
    int code = 0;
    // The reduced copy's failure arises as a memory exception inside the engine. No exception may
    // leave StitchPair, and the code must still be kStitchOutOfMemory.
    EXPECT_NO_THROW(code = Stitch(&out, pair, &placement, c.mode, params)) << c.name;
    EXPECT_EQ(code, kStitchOutOfMemory) << c.name;
    if (c.outputAttached) {
      // When working rows or weight tables fail, the output was already allocated at 320 + 200 =
      // 520 by 240 + 6 = 246 and stays attached to the record.
      EXPECT_EQ(out.image.width, 520) << c.name;
      EXPECT_EQ(out.image.height, 246) << c.name;
      EXPECT_NE(out.image.pixels, nullptr) << c.name;
    } else {
      EXPECT_TRUE(out.Untouched()) << c.name;
    }
  }
}

}  // namespace
