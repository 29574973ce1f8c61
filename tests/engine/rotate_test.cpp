// The quarter turn against its plain row-by-row form: the same bytes and the
// same progress calls in the same order, for whole turns and for turns
// cancelled anywhere, including on both sides of a block of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/rotate_reference.h"
#include "engine/stitch_grid.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::MakeNoise;
using testing_images::OwnedImage;

// Records every call the turn makes and cancels at a chosen question.
class RecordingProgress : public StitchProgress {
 public:
  explicit RecordingProgress(int cancelAtQuestion) : m_cancelAt(cancelAtQuestion) {}

  HWND GetSafeHwnd() const override { return nullptr; }
  bool IsCancelled() override {
    ++m_questions;
    calls.push_back("cancelled?");
    return m_cancelAt > 0 && m_questions >= m_cancelAt;
  }
  int GetPos() override {
    calls.push_back("getpos");
    return m_position;
  }
  void SetPos(int position) override {
    calls.push_back("setpos " + std::to_string(position));
    m_position = position;
    ++positionsSent;
  }
  void SetRange(int, int) override { calls.push_back("setrange"); }
  void FillToEnd() override { calls.push_back("fill"); }
  void Close() override { calls.push_back("close"); }

  std::vector<std::string> calls;
  int positionsSent = 0;

 private:
  int m_cancelAt;
  int m_questions = 0;
  int m_position = 40;
};

TEST(RotateQuarterTurnTest, GivesTheBytesAndCallsOfThePlainTurn) {
  struct Case {
    int width;
    int height;
    int cancelAtQuestion;  // 0: never
  };
  // The fast turn works in blocks of 128 source rows; the cases sit on both
  // sides of one and two blocks, and cancel in, at and after a block's end.
  const Case cases[] = {
      {1, 1, 0},      {7, 1, 0},       {1, 9, 0},       {2, 300, 0},     {5, 3, 0},
      {33, 127, 0},   {70, 128, 0},    {129, 129, 0},   {64, 257, 0},    {70, 200, 1},
      {70, 200, 60},  {70, 200, 128},  {70, 200, 129},  {70, 200, 130},  {129, 257, 200},
      {129, 257, 257}, {129, 257, 258},
  };
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    for (const bool counterClockwise : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", cancelled at question "
                                      << c.cancelAtQuestion << (counterClockwise ? ", ccw" : ", cw"));
      const OwnedImage original = MakeNoise(c.width, c.height, ++seed);
      OwnedImage fast = MakeNoise(c.width, c.height, seed);
      OwnedImage plain = MakeNoise(c.width, c.height, seed);
      RecordingProgress fastProgress(c.cancelAtQuestion);
      RecordingProgress plainProgress(c.cancelAtQuestion);
      EXPECT_TRUE(RotateQuarterTurn(fast.get(), counterClockwise, &fastProgress));
      EXPECT_TRUE(RotateQuarterTurnReference(plain.get(), counterClockwise, &plainProgress));

      EXPECT_EQ(fastProgress.calls, plainProgress.calls);
      ASSERT_EQ(fast->width, c.height);
      ASSERT_EQ(fast->height, c.width);
      ASSERT_EQ(plain->width, c.height);
      ASSERT_EQ(fast->byteSize, plain->byteSize);
      // The rows whose position was sent are turned; the rest of the new image
      // is undefined after a cancellation. Source row i is the turned image's
      // column i (counter-clockwise) or h - 1 - i (clockwise).
      const int turnedRows = plainProgress.positionsSent;
      EXPECT_EQ(turnedRows, c.cancelAtQuestion == 0 ? c.height
                                                     : std::min(c.height, c.cancelAtQuestion - 1));
      for (int i = 0; i < turnedRows; ++i) {
        const int column = counterClockwise ? i : c.height - 1 - i;
        for (int y = 0; y < c.width; ++y) {
          ASSERT_EQ(0, std::memcmp(fast.At(column, y), plain.At(column, y), 3))
              << "source row " << i << ", turned row " << y;
        }
      }
      if (c.cancelAtQuestion == 0) {
        ASSERT_EQ(0, std::memcmp(fast->pixels, plain->pixels, plain->byteSize));
        // And the turn is the one the plain form defines: one pixel checked
        // against the source directly.
        const int j = c.width / 2;
        const int i = c.height / 3;
        const unsigned char* moved =
            counterClockwise ? fast.At(i, c.width - 1 - j) : fast.At(c.height - 1 - i, j);
        EXPECT_EQ(0, std::memcmp(moved, original.At(j, i), 3));
      }
    }
  }
}

}  // namespace
