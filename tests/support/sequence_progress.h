// A progress dialog for engine tests that writes down every call the engine
// makes on it and every progress message its window receives, in order, so
// that two stitches can be compared call by call; and a stitch environment
// that opens it. It can answer "cancelled" from a chosen question on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/progress.h"
#include "platform/window.h"
#include "tests/support/fake_stitch_services.h"

namespace testing_stitch {

class SequenceProgress : public StitchProgress {
 public:
  // cancelAt: the 1-based question (IsCancelled or WM_PROGRESS_CHECKCANCEL)
  // from which on the answer is "cancelled"; 0 never.
  SequenceProgress(std::vector<std::string>* calls, int cancelAt) : m_calls(calls), m_cancelAt(cancelAt) {
    WindowDesc desc;
    desc.proc = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      switch (message) {
        case WM_PROGRESS_GETPOS:
          m_calls->push_back("GETPOS");
          return m_position;
        case WM_PROGRESS_SETPOS: {
          const int previous = m_position;
          m_position = std::min(static_cast<int>(static_cast<std::intptr_t>(wParam)), m_upper);
          m_calls->push_back("SETPOS " + std::to_string(m_position));
          return previous;
        }
        case WM_PROGRESS_CHECKCANCEL:
          m_calls->push_back("CHECKCANCEL");
          return Ask() ? 1 : 0;
        default:
          return 0;
      }
    };
    m_hwnd = CreatePlatformWindow(std::move(desc));
  }
  ~SequenceProgress() override {
    if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  }
  SequenceProgress(const SequenceProgress&) = delete;
  SequenceProgress& operator=(const SequenceProgress&) = delete;

  HWND GetSafeHwnd() const override { return m_hwnd; }
  bool IsCancelled() override {
    m_calls->push_back("IsCancelled");
    return Ask();
  }
  int GetPos() override {
    m_calls->push_back("GetPos");
    return m_position;
  }
  void SetPos(int position) override {
    m_position = std::min(position, m_upper);
    m_calls->push_back("SetPos " + std::to_string(m_position));
  }
  void SetRange(int, int upper) override {
    m_upper = upper;
    m_calls->push_back("SetRange " + std::to_string(upper));
  }
  void FillToEnd() override {
    m_position = m_upper;
    m_calls->push_back("FillToEnd");
  }
  void Close() override {
    m_calls->push_back("Close");
    DestroyWindow(m_hwnd);
  }

 private:
  bool Ask() {
    ++m_questions;
    if (m_cancelAt > 0 && m_questions >= m_cancelAt) m_cancelled = true;
    return m_cancelled;
  }

  std::vector<std::string>* m_calls;
  int m_cancelAt;
  HWND m_hwnd = nullptr;
  int m_position = 0;
  int m_upper = 100;
  int m_questions = 0;
  bool m_cancelled = false;
};

// The questions among recorded calls.
inline int CountQuestions(const std::vector<std::string>& calls) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), "IsCancelled") +
                          std::count(calls.begin(), calls.end(), "CHECKCANCEL"));
}

class SequenceEnvironment : public FakeEnvironment {
 public:
  explicit SequenceEnvironment(int cancelAt) : m_cancelAt(cancelAt) {}
  std::unique_ptr<StitchProgress> OpenProgress() override {
    return std::make_unique<SequenceProgress>(&calls, m_cancelAt);
  }
  std::vector<std::string> calls;

 private:
  int m_cancelAt;
};

}  // namespace testing_stitch
