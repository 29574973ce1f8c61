// Painting the full 4 x 4 grid of 6000 x 4000 photographs: the first time,
// when each cell reduces its image to the preview kept with it and makes its
// thumbnail from that, against every later time, when the cells only draw
// the thumbnails they have.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/grid/grid_fixture.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kCells = 16;

// The dialog with its grid and a host whose every image is 6000 x 4000, as
// the grid tests set it up, kept for the whole benchmark.
class PaintedGrid {
 public:
  PaintedGrid() {
    m_previous = SetUserResponder(&m_responder);
    TheStitchApp().m_pHost = &m_host;
    m_main.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Host", RECT{600, 500, 1000, 760},
                    nullptr);
    SetMainWindow(m_main.m_hWnd);
    m_dialog.Create(IDD_PANORAMA, nullptr);
    ShowWindow(m_dialog.m_hWnd, SW_SHOW);
    testing_grid::Pump(m_dialog.m_hWnd);
    for (int k = 0; k < kCells; ++k) {
      const std::string path = "photo" + std::to_string(k);
      m_host.answers[path] = {0, kWidth, kHeight};
      m_list += path;
      m_list.push_back('\0');
    }
    m_list.push_back('\0');
  }
  ~PaintedGrid() {
    m_dialog.DestroyWindow();
    m_main.DestroyWindow();
    SetMainWindow(nullptr);
    SetUserResponder(m_previous);
  }

  // Fills the 16 cells with fresh images (no preview yet) without painting.
  void Fill() {
    Empty();
    m_dialog.m_grid.InsertFiles(0, m_list.data());
    ValidateRect(m_dialog.m_grid.m_hWnd, nullptr);
  }
  void Empty() {
    for (int item = 0; item < m_dialog.m_grid.GetItemCount(); ++item) {
      ImageRecord* record = m_dialog.m_grid.GetRecord(item);
      if (record != nullptr && record->HasImage()) record->Release();
    }
  }
  // The whole grid painted now, as after a change that invalidates it.
  void Paint() {
    InvalidateRect(m_dialog.m_grid.m_hWnd, nullptr, TRUE);
    UpdateWindow(m_dialog.m_grid.m_hWnd);
  }
  unsigned ThumbnailsMade() const {
    unsigned made = 0;
    for (unsigned count : m_dialog.m_grid.thumbnailsMade) made += count;
    return made;
  }

 private:
  CModuleStateGuard m_guard{RivozaModuleState()};
  testing_grid::TestHost m_host;
  testing_grid::ScriptedResponder m_responder;
  UserResponder* m_previous = nullptr;
  CWnd m_main;
  testing_grid::GridDialog m_dialog;
  std::string m_list;
};

PaintedGrid& Grid() {
  static PaintedGrid grid;
  return grid;
}

void BM_PaintGridFirstTime(benchmark::State& state) {
  PaintedGrid& grid = Grid();
  for (auto _ : state) {
    state.PauseTiming();
    grid.Fill();
    const unsigned before = grid.ThumbnailsMade();
    state.ResumeTiming();
    grid.Paint();
    state.PauseTiming();
    if (grid.ThumbnailsMade() - before != kCells) state.SkipWithError("not every cell made its thumbnail");
    state.ResumeTiming();
  }
}

void BM_PaintGridAgain(benchmark::State& state) {
  PaintedGrid& grid = Grid();
  grid.Fill();
  grid.Paint();
  const unsigned before = grid.ThumbnailsMade();
  for (auto _ : state) grid.Paint();
  if (grid.ThumbnailsMade() != before) state.SkipWithError("a repaint made thumbnails anew");
}

BENCHMARK(BM_PaintGridFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaintGridAgain)->Unit(benchmark::kMillisecond);

}  // namespace
