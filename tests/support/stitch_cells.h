// The 4 x 4 cells of the Panorama dialog for engine tests: image records
// that the tests fill with copies of their images, and the stitch grid the
// stitch button would build over them.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/stitch_grid.h"
#include "tests/support/test_images.h"

namespace testing_stitch {

class Cells {
 public:
  Cells() = default;
  Cells(const Cells&) = delete;
  Cells& operator=(const Cells&) = delete;
  ~Cells() {
    for (ImageRecord& record : records_) record.Release();
  }

  // Puts a copy of image into cell (c, r).
  void Put(int c, int r, const testing_images::OwnedImage& image, float angle = 0.0f) {
    ImageRecord& record = records_[r * 4 + c];
    record.Release();
    record.image = *image;
    record.image.pixels = static_cast<unsigned char*>(std::malloc(image->byteSize));
    std::memcpy(record.image.pixels, image->pixels, image->byteSize);
    record.angleOfView = angle;
  }
  ImageRecord& At(int c, int r) { return records_[r * 4 + c]; }

  // The stitch grid as the stitch button builds it.
  std::unique_ptr<CStitchGrid> Grid() {
    auto grid = std::make_unique<CStitchGrid>(4, 4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) grid->SetCell(&records_[r * 4 + c], c, r);
    return grid;
  }

  bool NoWorkingCopies() const {
    for (const ImageRecord& record : records_) {
      if (record.workImage != nullptr) return false;
    }
    return true;
  }

 private:
  ImageRecord records_[16];
};

}  // namespace testing_stitch
