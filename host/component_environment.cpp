#include "host/component_environment.h"

#include <string>

#include "dialogs/progress_dlg.h"
#include "host/host_image_transfer.h"
#include "host/stitch_app.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "resources/resource_ids.h"

namespace {

// A box with the component's caption, owned by the thread's main window (no
// owner when there is none).
int ShowMessage(UINT textId, UINT type) {
  const std::string text = AfxLoadString(textId);
  const std::string caption = AfxLoadString(IDS_CAPTION);
  return MessageBox(GetMainWindow(), text.c_str(), caption.c_str(), type);
}

// The progress dialog of one stitch, made without a parent so that it
// disables the main window while it is shown.
class DialogProgress : public StitchProgress {
 public:
  DialogProgress() {
    m_dialog.Create(nullptr);
    m_dialog.SetStatusText(AfxLoadString(IDS_STITCHING).c_str());
    m_dialog.SetPos(0);
  }

  HWND GetSafeHwnd() const override { return m_dialog.GetSafeHwnd(); }
  bool IsCancelled() override { return m_dialog.IsCancelled() != FALSE; }
  int GetPos() override { return m_dialog.GetPos(); }
  void SetPos(int position) override { m_dialog.SetPos(position); }
  void SetRange(int lower, int upper) override { m_dialog.SetRange(lower, upper); }
  void FillToEnd() override { m_dialog.FillToEnd(); }
  void Close() override { m_dialog.Close(); }

 private:
  CProgressDlg m_dialog;
};

}  // namespace

bool ComponentStitchEnvironment::ConfirmDifferentSizes() {
  return ShowMessage(IDS_DIFFERENT_SIZES, MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION) == IDYES;
}

std::unique_ptr<StitchProgress> ComponentStitchEnvironment::OpenProgress() {
  return std::make_unique<DialogProgress>();
}

void ComponentStitchEnvironment::ReportLibraryException(CException* exception) {
  exception->ReportError();
}

void ComponentStitchEnvironment::ReportUnexpectedError() {
  ShowMessage(IDS_UNEXPECTED_ERROR, MB_OK | MB_ICONSTOP);
}

bool ComponentStitchEnvironment::DeliverPanorama(const RgbImage& panorama, StitchProgress* progress) {
  RUZUdazuvUvarurade* host = TheStitchApp().m_pHost;
  if (host == nullptr) {
    ReportUnexpectedError();
    return false;
  }
  // The interface carries 16-bit sizes and a row rectangle 3 x width bytes
  // wide; a larger panorama would arrive wrapped, so it is refused, unless
  // the host takes 32-bit sizes through the extension slots.
  const bool fits = FitsHostImage(panorama.width, panorama.height);
  if (!fits && !TheStitchApp().m_extensions.handover32) {
    ShowMessage(IDS_RESULT_TOO_LARGE, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  HostImage* result = host->CreateResultImage();
  if (fits) {
    WriteResultImage(result, panorama);
  } else if (!WriteResultImage32(result, panorama)) {
    // The host refused the size. The empty result image it made stays its
    // own: it was not handed over, and the interface has no call to give
    // a result image back.
    ShowMessage(IDS_RESULT_TOO_LARGE, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  progress->FillToEnd();
  host->TakeResultImage(result);
  return true;
}

bool ComponentStitchEnvironment::CanHandOver(int minWidth, int minHeight) {
  // The check of DeliverPanorama, made as soon as the sizes the panorama
  // cannot fall below give it away: a host without the 32-bit slots can
  // never take it, and the rest of the stitch would be wasted.
  if (TheStitchApp().m_pHost == nullptr || TheStitchApp().m_extensions.handover32) return true;
  if (!ExceedsHostImage(minWidth, minHeight)) return true;
  ShowMessage(IDS_RESULT_TOO_LARGE, MB_OK | MB_ICONEXCLAMATION);
  return false;
}
