#include "apps/command_line_stitch.h"

#include <cstdio>
#include <iostream>

#include "apps/text.h"
#include "dialogs/stitch_button.h"
#include "host/stitch_app.h"
#include "platform/exception.h"

int CommandLineStitch::Responder::AnswerMessageBox(const MessageBoxInfo& box) {
  std::fprintf(stderr, "%s: %s\n", EscapeText(box.caption).c_str(),
               EscapeText(box.text, Newlines::kKeep).c_str());
  if (box.Buttons() == MB_YESNO) {
    // The one question is whether to stitch images of different sizes.
    const int answer = m_answerYes ? IDYES : IDNO;
    std::fprintf(stderr, "(answered %s)%s\n", answer == IDYES ? "Yes" : "No",
                 answer == IDYES ? "" : " Run with --yes to answer Yes.");
    return answer;
  }
  return box.DefaultButtonId();
}

CommandLineStitch::CommandLineStitch(bool quiet, bool answerYes)
    : m_responder(answerYes),
      m_previousResponder(SetUserResponder(&m_responder)),
      m_progress(std::cerr, StderrProgressOptions(quiet)) {}

CommandLineStitch::~CommandLineStitch() { SetUserResponder(m_previousResponder); }

int CommandLineStitch::Stitch(ImageRecord* cells, bool rowsFirst, bool balance) {
  // The component's code runs under its own module state, as behind its
  // exported functions.
  CModuleStateGuard guard(RivozaModuleState());
  TheStitchApp().m_pHost = &m_host;

  CStitchGrid grid(kGridColumns, kGridRows);
  for (int c = 0; c < kGridColumns; ++c) {
    for (int r = 0; r < kGridRows; ++r) grid.SetCell(&cells[r * kGridColumns + c], c, r);
  }
  return RunStitchAndReport(grid, rowsFirst, balance, nullptr);
}
