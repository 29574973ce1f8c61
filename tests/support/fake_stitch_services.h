// A progress dialog and a stitch environment for engine tests: the progress
// stand-in owns a real window that answers the engine's progress messages
// from the same bar state that the driver and the assembly read and move, and
// the environment records every question, report and delivered panorama.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/progress.h"
#include "engine/stitch_services.h"
#include "platform/window.h"
#include "tests/support/test_images.h"

namespace testing_stitch {

struct ProgressLog {
  int opened = 0;
  int closed = 0;
  int rangeUpper = -1;
  int questions = 0;            // IsCancelled calls and CHECKCANCEL messages
  int getPosMessages = 0;       // WM_PROGRESS_GETPOS: one per warp and per join
  int barReads = 0;             // GetPos calls: one per quarter turn
  int positionBeforeFill = -1;  // the bar's position when FillToEnd was called
  int finalPosition = -1;
  // Cancels at this question (1-based); 0 never.
  int cancelAtQuestion = 0;
  // Cancels at the first question after the range was set.
  bool cancelAfterRange = false;
  // Cancels at the first question after the bar reached this position.
  int cancelAtPosition = -1;
  // Thrown (as a std::runtime_error) from SetPos when the bar would pass it.
  int throwAtPosition = -1;
};

class FakeProgress : public StitchProgress {
 public:
  explicit FakeProgress(ProgressLog* log) : m_log(log) {
    ++m_log->opened;
    WindowDesc desc;
    desc.proc = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      switch (message) {
        case WM_PROGRESS_GETPOS:
          ++m_log->getPosMessages;
          return m_position;
        case WM_PROGRESS_SETPOS: {
          const int previous = m_position;
          Move(static_cast<int>(static_cast<std::intptr_t>(wParam)));
          return previous;
        }
        case WM_PROGRESS_CHECKCANCEL:
          return Ask() ? 1 : 0;
        default:
          return 0;
      }
    };
    m_hwnd = CreatePlatformWindow(std::move(desc));
  }
  ~FakeProgress() override {
    if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  }

  HWND GetSafeHwnd() const override { return m_hwnd; }
  bool IsCancelled() override { return Ask(); }
  int GetPos() override {
    ++m_log->barReads;
    return m_position;
  }
  void SetPos(int position) override { Move(position); }
  void SetRange(int, int upper) override {
    m_upper = upper;
    m_log->rangeUpper = upper;
    m_rangeSet = true;
  }
  void FillToEnd() override {
    m_log->positionBeforeFill = m_position;
    Move(m_upper);
  }
  void Close() override {
    ++m_log->closed;
    m_log->finalPosition = m_position;
    DestroyWindow(m_hwnd);
  }

 private:
  bool Ask() {
    ++m_log->questions;
    if (m_log->cancelAtQuestion > 0 && m_log->questions >= m_log->cancelAtQuestion) m_cancelled = true;
    if (m_log->cancelAfterRange && m_rangeSet) m_cancelled = true;
    return m_cancelled;
  }
  void Move(int position) {
    if (m_log->throwAtPosition >= 0 && position >= m_log->throwAtPosition) {
      throw std::runtime_error("progress stand-in told to fail");
    }
    m_position = std::min(position, m_upper);
    if (m_log->cancelAtPosition >= 0 && m_position >= m_log->cancelAtPosition) m_cancelled = true;
  }

  ProgressLog* m_log;
  HWND m_hwnd = nullptr;
  int m_position = 0;
  int m_upper = 100;
  bool m_rangeSet = false;
  bool m_cancelled = false;
};

class FakeEnvironment : public StitchEnvironment {
 public:
  FakeEnvironment() { SetStitchEnvironment(this); }
  ~FakeEnvironment() override { SetStitchEnvironment(nullptr); }

  bool ConfirmDifferentSizes() override {
    ++sizeQuestions;
    return answerYes;
  }
  std::unique_ptr<StitchProgress> OpenProgress() override {
    return std::make_unique<FakeProgress>(&progress);
  }
  void ReportLibraryException(CException* e) override {
    char text[256];
    e->GetErrorMessage(text, sizeof text);
    reports.push_back(std::string("library: ") + text);
  }
  void ReportUnexpectedError() override { reports.push_back("unexpected"); }
  bool DeliverPanorama(const RgbImage& panorama, StitchProgress* bar) override {
    if (refuseDelivery) return false;
    delivered = testing_images::OwnedImage(panorama.width, panorama.height);
    std::memcpy(delivered.get()->pixels, panorama.pixels,
                static_cast<std::size_t>(panorama.width) * panorama.height * 3);
    bar->FillToEnd();
    ++deliveries;
    return true;
  }

  bool answerYes = false;
  bool refuseDelivery = false;
  int sizeQuestions = 0;
  int deliveries = 0;
  std::vector<std::string> reports;
  testing_images::OwnedImage delivered;
  ProgressLog progress;
};

}  // namespace testing_stitch
