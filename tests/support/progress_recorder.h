// A stand-in for the progress dialog's window: it answers the three progress
// messages like the dialog does and records every message it receives, so
// that tests can check the sequence an engine step sends.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/progress.h"
#include "platform/window.h"

namespace testing_progress {

struct Received {
  UINT message;
  long long wParam;
};

class ProgressRecorder {
 public:
  explicit ProgressRecorder(int position = 0, int upper = 1 << 30)
      : position_(position), upper_(upper) {
    WindowDesc desc;
    desc.proc = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      return Handle(message, wParam);
    };
    hwnd_ = CreatePlatformWindow(std::move(desc));
  }
  ~ProgressRecorder() { DestroyWindow(hwnd_); }
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;

  HWND hwnd() const { return hwnd_; }
  int position() const { return position_; }

  // The user cancels when the question number `n` (counting from 1) is asked.
  void CancelAtQuestion(int n) { cancelAt_ = n; }

  const std::vector<Received>& received() const { return received_; }
  int Count(UINT message) const {
    return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                          [&](const Received& r) { return r.message == message; }));
  }
  std::vector<int> Positions() const {
    std::vector<int> positions;
    for (const Received& r : received_) {
      if (r.message == WM_PROGRESS_SETPOS) positions.push_back(static_cast<int>(r.wParam));
    }
    return positions;
  }

 private:
  LRESULT Handle(UINT message, WPARAM wParam) {
    if (message == WM_PROGRESS_GETPOS || message == WM_PROGRESS_SETPOS ||
        message == WM_PROGRESS_CHECKCANCEL) {
      received_.push_back(Received{message, static_cast<int>(wParam)});
    }
    switch (message) {
      case WM_PROGRESS_GETPOS:
        return position_;
      case WM_PROGRESS_SETPOS: {
        const int previous = position_;
        position_ = std::min(static_cast<int>(wParam), upper_);
        return previous;
      }
      case WM_PROGRESS_CHECKCANCEL:
        ++questions_;
        if (cancelAt_ > 0 && questions_ >= cancelAt_) cancelled_ = true;
        return cancelled_ ? 1 : 0;
      default:
        return 0;
    }
  }

  HWND hwnd_ = nullptr;
  int position_;
  int upper_;
  int cancelAt_ = 0;
  int questions_ = 0;
  bool cancelled_ = false;
  std::vector<Received> received_;
};

}  // namespace testing_progress
