/*
 * Checks the app object and the environment it installs: the resource module at start and exit,
 * the size question and unexpected-error boxes, the progress dialog over the main window, and the
 * delivery of a finished panorama to the host. The fake hosts log every call into one vector, and
 * LoggingBar can write into the same vector, so one log shows how host calls and the bar's
 * FillToEnd interleave. Since TheStitchApp() is one shared object, each test sets m_pHost and
 * m_extensions.handover32 itself and puts them back at the end. The fixture holds the component's
 * module state for each test and clears the recorded boxes in SetUp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/stitch_grid.h"
#include "engine/stitch_services.h"
#include "host/stitch_app.h"
#include "platform/message_box.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "tests/support/stitch_cells.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::MakeNoise;
using testing_images::OwnedImage;

// Answers every box with a fixed button and keeps what it was shown.
class Answering : public UserResponder {
 public:
  // Installs itself and keeps the responder it replaced, which the destructor puts back, so nested
  // scopes restore the outer answer on exit.
  explicit Answering(int answer) : answer_(answer), previous_(SetUserResponder(this)) {}
  ~Answering() override { SetUserResponder(previous_); }
  int AnswerMessageBox(const MessageBoxInfo&) override { return answer_; }

 private:
  int answer_;
  UserResponder* previous_;
};

// A host that records the order of the calls the component makes.
class RecordingHost final : public RUZUdazuvUvarurade {
 public:
  class Image final : public HostImage {
   public:
    explicit Image(std::vector<std::string>* log) : log_(log) {}
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved4() override {}
    // Logs the size as, e.g., Allocate 30x20, so the log shows the dimensions asked for.
    int Allocate(int, std::int16_t width, std::int16_t height, int) override {
      log_->push_back("Allocate " + std::to_string(width) + "x" + std::to_string(height));
      return 0;
    }
    int ReadPixels(unsigned char*, int, const HostRect*, int, int) override { return 0; }
    int WritePixels(const unsigned char*, int, const HostRect*, int, int, int) override {
      log_->push_back("WritePixels");
      return 0;
    }

   private:
    std::vector<std::string>* log_;
  };

  void Reserved0() override {}
  // Hands out its own member image, so nothing is allocated or freed; LoadImageFile always returns
  // 1, so this host only serves delivery.
  HostImage* CreateResultImage() override {
    log.push_back("CreateResultImage");
    return &result;
  }
  int LoadImageFile(const char*, HostImage**, float*, float*, char*) override { return 1; }
  void TakeResultImage(HostImage*) override { log.push_back("TakeResultImage"); }
  void ReleaseImage(HostImage*) override {}

  std::vector<std::string> log;
  Image result{&log};
};

// A host whose result image takes 32-bit sizes and keeps the rows it gets.
class WideHost final : public RUZUdazuvUvarurade {
 public:
  class Image final : public HostImage {
   public:
    explicit Image(WideHost* host) : host_(host) {}
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved4() override {}
    int Allocate(int, std::int16_t, std::int16_t, int) override {
      host_->log.push_back("Allocate");
      return 0;
    }
    int ReadPixels(unsigned char*, int, const HostRect*, int, int) override { return 0; }
    int WritePixels(const unsigned char*, int, const HostRect*, int, int, int) override {
      host_->log.push_back("WritePixels");
      return 0;
    }
    // Logs the size, keeps the width for the checks and zeroes width x height x 3 bytes.
    int Allocate32(int, std::int32_t width, std::int32_t height, int) override {
      host_->log.push_back("Allocate32 " + std::to_string(width) + "x" + std::to_string(height));
      host_->width = width;
      host_->pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
      return 0;
    }
    // Copies each of rows rows to (top + y) * width * 3 in the packed store; with top 0 and rows
    // 3, one call covers the whole 11000 x 3 test image.
    int WriteRows32(const unsigned char* buffer, std::int64_t stride, std::int32_t top,
                    std::int32_t rows, std::int32_t width, int, int) override {
      host_->log.push_back("WriteRows32 " + std::to_string(top) + "+" + std::to_string(rows));
      for (std::int32_t y = 0; y < rows; ++y) {
        std::memcpy(&host_->pixels[static_cast<std::size_t>(top + y) * width * 3],
                    buffer + y * stride, static_cast<std::size_t>(width) * 3);
      }
      return 0;
    }

   private:
    WideHost* host_;
  };

  void Reserved0() override {}
  // Like RecordingHost: its own member image and no file loads; its 16-bit Allocate only logs.
  HostImage* CreateResultImage() override {
    log.push_back("CreateResultImage");
    return &result;
  }
  int LoadImageFile(const char*, HostImage**, float*, float*, char*) override { return 1; }
  void TakeResultImage(HostImage*) override { log.push_back("TakeResultImage"); }
  void ReleaseImage(HostImage*) override {}

  std::vector<std::string> log;
  std::vector<unsigned char> pixels;
  int width = 0;
  Image result{this};
};

// A stand-in for the bar that logs into the host's record, so the order of
// the handover can be checked as a whole.
class LoggingBar : public StitchProgress {
 public:
  // Never cancels and always reports position 0; only FillToEnd is logged.
  explicit LoggingBar(std::vector<std::string>* log) : log_(log) {}
  HWND GetSafeHwnd() const override { return nullptr; }
  bool IsCancelled() override { return false; }
  int GetPos() override { return 0; }
  void SetPos(int) override {}
  void SetRange(int, int) override {}
  void FillToEnd() override { log_->push_back("FillToEnd"); }
  void Close() override {}

 private:
  std::vector<std::string>* log_;
};

class StitchAppTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearShownMessageBoxes(); }
  // Constructed before SetUp and held until the test ends, so every call into the component runs
  // under its module state.
  CModuleStateGuard guard_{RivozaModuleState()};
};

TEST_F(StitchAppTest, StartUpLoadsTheResourceModuleAndInstallsTheEnvironment) {
  CStitchApp& app = TheStitchApp();
  // The test program finds VoveriRer.so on its run path.
  ASSERT_NE(app.m_hResources, nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), app.m_hResources);
  EXPECT_NE(GetStitchEnvironment(), nullptr);
  EXPECT_EQ(app.m_pDialog, nullptr);
  EXPECT_EQ(AfxLoadString(IDS_STITCHING), "Spojuji snímky.");

  // Exit drops the resource module and the environment, yet string lookups still succeed.
  app.ExitInstance();
  EXPECT_EQ(app.m_hResources, nullptr);
  EXPECT_EQ(GetStitchEnvironment(), nullptr);
  EXPECT_EQ(AfxLoadString(IDS_STITCHING), "Spojuji snímky.") << "the built-in strings remain";
  // Started again so later tests find the environment installed.
  app.InitInstance();
  EXPECT_NE(app.m_hResources, nullptr);
}

TEST_F(StitchAppTest, TheSizeQuestionAndTheUnexpectedErrorLookAsTheyShould) {
  StitchEnvironment* environment = GetStitchEnvironment();
  ASSERT_NE(environment, nullptr);
  {
    Answering yes(IDYES);
    EXPECT_TRUE(environment->ConfirmDifferentSizes());
  }
  {
    Answering no(IDNO);
    EXPECT_FALSE(environment->ConfirmDifferentSizes());
  }
  // Three boxes in all: yes, no, then the error; only the first and third are inspected.
  environment->ReportUnexpectedError();
  const std::vector<MessageBoxInfo>& boxes = ShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, AfxLoadString(IDS_DIFFERENT_SIZES));
  EXPECT_EQ(boxes[0].caption, "Davuvuvu 2V");
  EXPECT_EQ(boxes[0].Buttons(), MB_YESNO);
  // Both buttons are offered and No is the default.
  EXPECT_EQ(boxes[0].DefaultButtonId(), IDNO);
  EXPECT_EQ(boxes[0].Icon(), MB_ICONINFORMATION);
  EXPECT_EQ(boxes[2].text, "Nastala neočekávaná chyba.");
  EXPECT_EQ(boxes[2].Icon(), MB_ICONSTOP);
  EXPECT_EQ(boxes[2].Buttons(), MB_OK);
}

TEST_F(StitchAppTest, TheProgressDialogOpensOverADisabledMainWindowAndCloses) {
  WindowDesc main;
  HWND mainWindow = CreatePlatformWindow(std::move(main));
  SetMainWindow(mainWindow);
  {
    // Opening disables the main window; Close enables it again.
    std::unique_ptr<StitchProgress> progress = GetStitchEnvironment()->OpenProgress();
    ASSERT_TRUE(IsWindow(progress->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowEnabled(mainWindow));
    EXPECT_EQ(GetWindowTextString(GetDlgItem(progress->GetSafeHwnd(), IDC_PROGRESS_STATUS)),
              "Spojuji snímky.");
    EXPECT_EQ(progress->GetPos(), 0);
    EXPECT_FALSE(progress->IsCancelled());
    progress->Close();
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
  }
  SetMainWindow(nullptr);
  DestroyWindow(mainWindow);
}

TEST_F(StitchAppTest, DeliveryFollowsTheHandoverOrderAndRefusesWhatDoesNotFit) {
  RecordingHost host;
  TheStitchApp().m_pHost = &host;
  LoggingBar bar(&host.log);
  const OwnedImage panorama = MakeNoise(30, 20, 1);
  // The bar fills to its end after the pixels are written and before the image is handed to the
  // host.
  ASSERT_TRUE(GetStitchEnvironment()->DeliverPanorama(*panorama, &bar));
  EXPECT_EQ(host.log, (std::vector<std::string>{"CreateResultImage", "Allocate 30x20", "WritePixels",
                                                "FillToEnd", "TakeResultImage"}));

  host.log.clear();
  RgbImage wide = *panorama;
  // 20000 * 3 bytes is past the 16-bit limit, so the host sees no call at all and a box reports
  // the size.
  wide.width = 20000;
  EXPECT_FALSE(GetStitchEnvironment()->DeliverPanorama(wide, &bar));
  EXPECT_TRUE(host.log.empty());
  ASSERT_FALSE(ShownMessageBoxes().empty());
  EXPECT_EQ(ShownMessageBoxes().back().text, AfxLoadString(IDS_RESULT_TOO_LARGE));
  TheStitchApp().m_pHost = nullptr;
}

TEST_F(StitchAppTest, AHostThatDeclaredHandover32GetsWidePanoramasThroughItsExtensionSlots) {
  // 11000 pixels is past the 10922 limit of the 16-bit slots, so delivery needs handover32.
  const OwnedImage wide = MakeNoise(11000, 3, 7);
  struct Case {
    const char* what;
    bool declared;
    bool implemented;
  };
  for (const Case c : {Case{"declared and implemented", true, true},
                       Case{"declared, slots left at their defaults", true, false},
                       Case{"not declared", false, true}}) {
    SCOPED_TRACE(c.what);
    ClearShownMessageBoxes();
    TheStitchApp().m_extensions.handover32 = c.declared;
    WideHost wideHost;
    RecordingHost oldHost;
    // RecordingHost's image overrides neither 32-bit slot, so the defaults from HostImage apply
    // and delivery is refused.
    RUZUdazuvUvarurade* host = c.implemented ? static_cast<RUZUdazuvUvarurade*>(&wideHost)
                                             : static_cast<RUZUdazuvUvarurade*>(&oldHost);
    TheStitchApp().m_pHost = host;
    std::vector<std::string> barLog;
    LoggingBar bar(&barLog);
    const bool delivered = GetStitchEnvironment()->DeliverPanorama(*wide, &bar);
    // Only a host that both declared handover32 and overrides the 32-bit slots receives the image.
    EXPECT_EQ(delivered, c.declared && c.implemented);
    if (delivered) {
      EXPECT_EQ(wideHost.log, (std::vector<std::string>{"CreateResultImage", "Allocate32 11000x3",
                                                        "WriteRows32 0+3", "TakeResultImage"}));
      ASSERT_EQ(wideHost.pixels.size(), wide->byteSize);
      EXPECT_EQ(0, std::memcmp(wideHost.pixels.data(), wide->pixels, wide->byteSize));
      EXPECT_TRUE(ShownMessageBoxes().empty());
    } else {
      ASSERT_FALSE(ShownMessageBoxes().empty());
      EXPECT_EQ(ShownMessageBoxes().back().text, AfxLoadString(IDS_RESULT_TOO_LARGE));
      const std::vector<std::string>& log = c.implemented ? wideHost.log : oldHost.log;
      // On refusal, the image is never handed over.
      EXPECT_EQ(std::count(log.begin(), log.end(), "TakeResultImage"), 0) << "nothing handed over";
    }
  }
  // A panorama that fits the 16-bit slots takes them whatever was declared.
  WideHost wideHost;
  TheStitchApp().m_pHost = &wideHost;
  const OwnedImage small = MakeNoise(30, 20, 1);
  std::vector<std::string> barLog;
  LoggingBar bar(&barLog);
  EXPECT_TRUE(GetStitchEnvironment()->DeliverPanorama(*small, &bar));
  // The last case left handover32 false, and the 30 x 20 image still takes the 16-bit Allocate
  // right after CreateResultImage.
  EXPECT_EQ(wideHost.log[1], "Allocate");
  TheStitchApp().m_extensions.handover32 = false;
  TheStitchApp().m_pHost = nullptr;
}

// A row of four images whose panorama grows past what the 16-bit interface
// takes (10922 pixels wide) at the second of its three joins: a host without
// the 32-bit slots is told so there, with the last join never made; a host
// with them gets the whole panorama.
TEST_F(StitchAppTest, APanoramaCertainToBeTooWideIsRefusedBeforeTheRemainingJoins) {
  const int width = 6000, height = 120, step = 3600;
  // Four crops of one texture, each offset by step, so each join adds 3600 pixels to a 6000-pixel
  // start: 9600, 13200, then 16800.
  const OwnedImage picture = testing_images::MakeTexture(width + 3 * step, height, 3);
  for (const bool declared : {false, true}) {
    SCOPED_TRACE(declared ? "handover32 declared" : "old host");
    ClearShownMessageBoxes();
    TheStitchApp().m_extensions.handover32 = declared;
    WideHost wideHost;
    RecordingHost oldHost;
    TheStitchApp().m_pHost = declared ? static_cast<RUZUdazuvUvarurade*>(&wideHost)
                                      : static_cast<RUZUdazuvUvarurade*>(&oldHost);
    testing_stitch::Cells cells;
    for (int c = 0; c < 4; ++c) cells.Put(c, 0, testing_images::Crop(picture, c * step, 0, width, height));
    std::unique_ptr<CStitchGrid> grid = cells.Grid();
    // Run here with a host and handover32 as set just above.
    const int result = grid->Rivoza(false, true, true);
    if (declared) {
      EXPECT_EQ(result, kRivozaDone);
      EXPECT_EQ(grid->joins.size(), 3u);
      // The whole 6000 + 3 * 3600 = 16800 pixels reached the host.
      EXPECT_EQ(wideHost.width, width + 3 * step);
      EXPECT_TRUE(ShownMessageBoxes().empty());
    } else {
      EXPECT_EQ(result, kRivozaNothingToReport);
      // 9600 and then 13200 pixels wide: the second join tells.
      EXPECT_EQ(grid->joins.size(), 2u);
      ASSERT_EQ(ShownMessageBoxes().size(), 1u);
      EXPECT_EQ(ShownMessageBoxes()[0].text, AfxLoadString(IDS_RESULT_TOO_LARGE));
      EXPECT_TRUE(oldHost.log.empty()) << "nothing made, nothing handed over";
    }
    // No working copy of a cell is left, whether or not the run finished.
    EXPECT_TRUE(cells.NoWorkingCopies());
  }
  // Reset the shared app state for the tests that follow.
  TheStitchApp().m_extensions.handover32 = false;
  TheStitchApp().m_pHost = nullptr;
}

}  // namespace
