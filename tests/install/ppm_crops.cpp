// Writes a generated picture and two overlapping crops of it as binary PPM
// files, for the example host, which reads nothing else:
//
//   rivoza_ppm_crops DIR
//
// DIR/picture.ppm is 320 x 160; DIR/left.ppm and DIR/right.ppm are its
// 200-pixel-wide left and right parts, which overlap by 80 columns. Stitched
// side by side they give the picture back.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 160;
constexpr int kCropWidth = 200;

bool WritePpm(const std::string& path, const OwnedImage& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image->width << ' ' << image->height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image->pixels),
            static_cast<std::streamsize>(image->byteSize));
  out.close();
  if (!out) std::fprintf(stderr, "rivoza_ppm_crops: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rivoza_ppm_crops DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const OwnedImage picture = MakeTexture(kPictureWidth, kPictureHeight, 37);
  const bool written =
      WritePpm(dir + "/picture.ppm", picture) &&
      WritePpm(dir + "/left.ppm", Crop(picture, 0, 0, kCropWidth, kPictureHeight)) &&
      WritePpm(dir + "/right.ppm",
               Crop(picture, kPictureWidth - kCropWidth, 0, kCropWidth, kPictureHeight));
  return written ? 0 : 1;
}
