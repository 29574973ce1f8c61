/*
 * Runs the stitch behind a final catch of every exception and turns its result code into a message
 * box. RunStitchGuarded does the catching, ShowStitchResult does the reporting, and
 * RunStitchAndReport chains the two. The owner handle only parents the boxes.
 */
#include "dialogs/stitch_button.h"

#include <new>
#include <string>

#include "platform/exception.h"
#include "platform/message_box.h"
#include "platform/resource.h"
#include "resources/resource_ids.h"

namespace {

void Show(HWND owner, UINT textId, UINT type) {
  const std::string text = AfxLoadString(textId);
  const std::string caption = AfxLoadString(IDS_CAPTION);
  MessageBox(owner, text.c_str(), caption.c_str(), type);
}

}  // namespace

void ReportMemoryException() {
  try {
    // Throwing and catching the library's own exception is how its standard out-of-memory report
    // is reached.
    AfxThrowMemoryException();
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
}

int RunStitchGuarded(CStitchGrid& grid, bool rowsFirst, bool balance, CylinderMode cylinderMode,
                     HWND owner) {
  // This stays kRivozaNothingToReport when Rivoza throws, so a following ShowStitchResult shows no
  // second box.
  int result = kRivozaNothingToReport;
  try {
    // The second argument allows the cylinder.
    result = grid.Rivoza(rowsFirst, true, balance, cylinderMode);
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  } catch (const std::bad_alloc&) {
    // The platform allocator's failure is the class library's memory case.
    ReportMemoryException();
  } catch (...) {
    Show(owner, IDS_UNEXPECTED_ERROR, MB_OK | MB_ICONSTOP);
  }
  return result;
}

void ShowStitchResult(int result, HWND owner) {
  switch (result) {
    case kRivozaNoImage:
    case kRivozaOneImage:
      Show(owner, IDS_TOO_FEW_IMAGES, MB_OK | MB_ICONEXCLAMATION);
      break;
    case kRivozaNotARectangle:
      Show(owner, IDS_BAD_ARRANGEMENT, MB_OK | MB_ICONEXCLAMATION);
      break;
    case kRivozaJoinFailed:
      Show(owner, IDS_CANNOT_STITCH, MB_OK | MB_ICONEXCLAMATION);
      break;
    // Success and the nothing-to-report code need no box here.
    default:
      break;
  }
}

int RunStitchAndReport(CStitchGrid& grid, bool rowsFirst, bool balance, CylinderMode cylinderMode,
                       HWND owner) {
  const int result = RunStitchGuarded(grid, rowsFirst, balance, cylinderMode, owner);
  ShowStitchResult(result, owner);
  return result;
}
