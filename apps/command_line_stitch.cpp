#include "apps/command_line_stitch.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "apps/cell_table.h"
#include "apps/interrupts.h"
#include "apps/text.h"
#include "engine/stitch_grid.h"
#include "resources/resource_ids.h"

CommandLineStitch::CommandLineStitch(bool quiet, bool answerYes)
    : m_answerYes(answerYes),
      m_progress(std::cerr, StderrProgressOptions(quiet)),
      m_session(m_host, this) {}

void CommandLineStitch::BoxShown(const MessageBoxInfo& box) {
  std::fprintf(stderr, "%s: %s\n", EscapeText(box.caption).c_str(),
               EscapeText(box.text, Newlines::kKeep).c_str());
  if (box.Buttons() == MB_YESNO) {
    // The one question is whether to stitch images of different sizes.
    std::fprintf(stderr, "(answered %s)%s\n", box.answer == IDYES ? "Yes" : "No",
                 box.answer == IDYES ? "" : " Run with --yes to answer Yes.");
  }
}

bool CommandLineStitch::PutImages(const StitchRequest& request, std::string* error) {
  // The component asks for the images in this order, one at a time; they
  // are decoded ahead meanwhile, and what it does not ask for is dropped.
  const ExpectedFiles expected(m_host, request.images);
  if (!request.useLayout) {
    m_session.Open(request.images);
  } else {
    // An empty dialog, and each image dropped on its cell as a file from
    // the desktop.
    m_session.Open({});
    CellLayout layout;
    layout.columns = request.columns;
    layout.rows = request.rows;
    for (std::size_t k = 0; k < request.images.size(); ++k) {
      int column = 0;
      int row = 0;
      CellOfFile(layout, static_cast<int>(k), &column, &row);
      const int cell = row * kGridColumns + column;
      if (!m_session.DropFiles(cell, false, {request.images[k]}, error)) return false;
      if (!m_host.Failures().empty() || InterruptRequested()) break;
    }
  }
  if (!m_host.Failures().empty()) {
    const ReferenceHost::LoadFailure& failure = m_host.Failures().front();
    *error = "cannot read " + failure.path + ": " + failure.error;
    return false;
  }
  if (m_session.Dialog() == nullptr) {
    *error = "the component could not open its dialog";
    return false;
  }
  return true;
}

int CommandLineStitch::Stitch(const StitchRequest& request, std::string* error) {
  if (!m_session.Start(error, request.language)) return -1;
  // Extensions are declared before the dialog opens.
  if (request.cylindrical && !m_session.Component().SetHostExtension("cylindrical", 1)) {
    *error = "the component " + m_session.Component().Path() +
             " does not take the host extension \"cylindrical\"";
    return -1;
  }
  m_session.SetYesNoAnswer(m_answerYes ? IDYES : IDNO);
  if (!PutImages(request, error)) return -1;
  // Ctrl-C while the images were loading stops here: nothing to report.
  if (InterruptRequested()) return kRivozaNothingToReport;

  // The options are in the panel under the settings button.
  if (!m_session.ClickControl(IDC_SETTINGS, error)) return -1;
  if (request.rowsFirst && !m_session.ClickControl(IDC_ROWS_FIRST, error)) return -1;
  if (!request.balance && !m_session.ClickControl(IDC_BALANCE, error)) return -1;

  m_session.QueueFinishAnswer(FinishAnswer::kClose);
  if (!m_session.ClickControl(IDOK, error)) return -1;
  return m_session.LastStitchResult();
}
