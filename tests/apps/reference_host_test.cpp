// The reference host's LoadImageFile as the component sees it: 0 and every
// output written for an image it can read; for one it cannot, a code that
// neither claims success nor asks to stop quietly (so the component names
// the file), with the reason kept for the command line.
#include "apps/reference_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "apps/image_io.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_images.h"

namespace {

using testing_files::ScratchDir;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

TEST(ReferenceHostTest, ALoadedImageFillsEveryOutput) {
  ScratchDir dir;
  OwnedImage image = MakeTexture(24, 16, 3);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("a.png"), *image, &error)) << error;

  ReferenceHost host;
  HostImage* loaded = nullptr;
  float focal = -1.0f;
  float diagonal = -1.0f;
  char model[kCameraModelSize];
  std::memset(model, 'x', sizeof model);
  ASSERT_EQ(host.LoadImageFile(dir.File("a.png").c_str(), &loaded, &focal, &diagonal, model), 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_width, 24);
  EXPECT_EQ(loaded->m_height, 16);
  EXPECT_EQ(focal, 0.0f) << "no EXIF block";
  EXPECT_EQ(diagonal, 0.0f);
  EXPECT_STREQ(model, "");
  EXPECT_EQ(host.OutstandingImages(), 1);
  host.ReleaseImage(loaded);
  EXPECT_EQ(host.OutstandingImages(), 0);
}

TEST(ReferenceHostTest, AFileItCannotReadGivesAnErrorCodeAndTheReason) {
  ScratchDir dir;
  std::ofstream(dir.File("notes.jpg")) << "not a picture";
  OwnedImage wide = MakeTexture(40000, 2, 1);
  std::string error;
  ASSERT_TRUE(SaveImageFile(dir.File("wide.png"), *wide, &error)) << error;

  struct Case {
    std::string path;
    const char* reason;  // a piece of the kept reason
  };
  const Case cases[] = {
      {dir.File("missing.jpg"), "No such file"},
      {dir.File("notes.jpg"), ""},
      {dir.File("wide.png"), "32767"},
  };
  for (const Case& c : cases) {
    ReferenceHost host;
    HostImage* loaded = nullptr;
    float focal = 0.0f;
    float diagonal = 0.0f;
    char model[kCameraModelSize] = {};
    const int code = host.LoadImageFile(c.path.c_str(), &loaded, &focal, &diagonal, model);
    EXPECT_NE(code, 0) << c.path;
    EXPECT_NE(code, kHostLoadStopQuietly) << c.path;
    EXPECT_NE(code, kHostLoadStopQuietlyToo) << c.path;
    EXPECT_EQ(loaded, nullptr) << c.path;
    EXPECT_FALSE(host.LastError().empty()) << c.path;
    EXPECT_NE(host.LastError().find(c.reason), std::string::npos) << host.LastError();
    EXPECT_EQ(host.OutstandingImages(), 0);
  }
}

}  // namespace
