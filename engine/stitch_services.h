// What a whole-grid stitch needs from outside the engine: the progress dialog
// of the running stitch, the user's answers and error reports, and the host
// that receives the panorama. The component supplies these from its dialogs
// and its host interface; tests supply their own. Keeping them behind these
// interfaces keeps the engine free of user-interface types.
#pragma once

#include <memory>

#include "engine/image.h"
#include "platform/exception.h"
#include "platform/types.h"

// The progress dialog of one stitch, as the assembly and the driver use it.
class StitchProgress {
 public:
  virtual ~StitchProgress() = default;

  // The dialog's window, to which the engine's image functions send their
  // progress messages; null when it has none.
  virtual HWND GetSafeHwnd() const = 0;
  // Processes pending messages and tells whether the user has cancelled;
  // once true, always true.
  virtual bool IsCancelled() = 0;
  // The bar's position, read from the bar itself.
  virtual int GetPos() = 0;
  virtual void SetPos(int position) = 0;
  virtual void SetRange(int lower, int upper) = 0;
  // Moves the bar to the end of its range.
  virtual void FillToEnd() = 0;
  // Re-enables the window the dialog disabled and destroys the dialog window.
  virtual void Close() = 0;
};

class StitchEnvironment {
 public:
  virtual ~StitchEnvironment() = default;

  // Asks whether to go on although the images differ in size; true for Yes.
  virtual bool ConfirmDifferentSizes() = 0;
  // Makes and shows the progress dialog with the stitching status text and
  // the bar at 0.
  virtual std::unique_ptr<StitchProgress> OpenProgress() = 0;
  // Reports a class-library exception with its own message; the caller
  // releases the exception afterwards.
  virtual void ReportLibraryException(CException* exception) = 0;
  // Reports an exception of any other kind as an unexpected error.
  virtual void ReportUnexpectedError() = 0;
  // Hands the panorama to the host: makes the host's result image, writes the
  // panorama into it, fills the progress bar and gives the image to the host.
  // False when the panorama could not be handed over; the user has then been
  // told why.
  virtual bool DeliverPanorama(const RgbImage& panorama, StitchProgress* progress) = 0;
  // Asked while the panorama is being made, with sizes it cannot fall below
  // any more (0: nothing known yet): false when a panorama of at least that
  // size certainly cannot be handed over, the user having then been told
  // why as DeliverPanorama would tell it. The stitch then stops.
  virtual bool CanHandOver(int minWidth, int minHeight) {
    static_cast<void>(minWidth);
    static_cast<void>(minHeight);
    return true;
  }
};

// The environment stitches run in; the component sets it when it starts.
void SetStitchEnvironment(StitchEnvironment* environment);
StitchEnvironment* GetStitchEnvironment();
