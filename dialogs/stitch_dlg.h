// The Panorama dialog "Davuvuvu 2V": the cell grid, an options panel that
// folds away under the settings button, and the stitch and close buttons.
//
// The dialog is modeless and there is one at a time; it deletes itself when
// its window is destroyed and then clears the application object's pointer.
// It keeps its controls laid out when the window is resized (the grid takes
// the new room, the buttons stay at the right and bottom, the options panel
// stays centred below), shows the strings the grid posts to it, and keeps
// its stitch button in step with the host's main window, so that no stitch
// starts while the host is busy with a modal window of its own.
//
// Pressing the stitch button (or Enter) builds the stitch grid from the
// cells, runs the stitch with the buttons, options, grid and host window
// disabled, and tells the user the outcome.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/stitch_grid.h"
#include "grid/cell_list_ctrl.h"
#include "platform/dialog.h"

class CStitchDlg : public CDialog {
 public:
  explicit CStitchDlg(CWnd* parent = nullptr);
  ~CStitchDlg() override;

  // Destroys the window, frees the layout, deletes the object and clears the
  // application object's dialog pointer. Nothing of the object is touched
  // afterwards, so the caller must not touch it either.
  BOOL DestroyWindow() override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  const MessageMap* GetMessageMap() const override;

  static constexpr int kMaxLayoutControls = 64;

  RECT m_rcFull{};       // the window right after creation, options shown
  RECT m_rcCollapsed{};  // the same, ending at the separator
  bool m_collapsed = false;
  std::uint32_t m_layoutIds[kMaxLayoutControls] = {};
  std::uint32_t m_layoutCount = 0;
  RECT* m_layoutRects = nullptr;  // owned; each control's rectangle as the template placed it
  bool m_okLocked = false;  // the stitch button stays disabled while the dialog is
  CCellListCtrl m_grid;
  // The result of the latest press of the stitch button (-1 before the
  // first), for hosts that report it.
  int m_lastResult = -1;
  int m_stitchCount = 0;  // presses of the stitch button that ran a stitch
  // The joins of the latest stitch, for hosts that report them.
  std::vector<JoinRecord> m_lastJoins;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void PostNcDestroy() override;
  // The stitch button and Enter.
  void OnOK() override;
  // The close button, Esc and the close box: the window goes, and with it
  // the object.
  void OnCancel() override;

 private:
  void OnSettings();
  void OnNoGaps();
  void OnCellSize();
  LRESULT OnShowMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSizing(WPARAM wParam, LPARAM lParam);
  LRESULT OnSize(WPARAM wParam, LPARAM lParam);

  // Frees the layout, clears the application object's pointer and deletes
  // the object.
  void Forget();
  void EnableOptions(bool enable);
  // Keeps rect at least the minimum size for the current state, moving the
  // edge that the side (WMSZ_..., -1 for none) drags. True when it changed.
  bool EnforceMinSize(int side, RECT* rect) const;
  void LayoutControls();
  // The options as the controls show them.
  bool NoGapsChecked() const;
  bool LargeCellsChecked() const;

  bool m_destroyingItself = false;
};
