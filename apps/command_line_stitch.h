// `rivoza stitch` as a session with the component: the reference host loads
// Rivoza.so, opens the "Davuvuvu 2V" dialog and does what a person would to
// stitch the images: puts them into the cells (through the dialog's file
// list, or one cell at a time with the browse command for a layout), sets
// the options by clicking them, presses the stitch button and lets the
// completion dialog close the Panorama dialog. The component's message boxes
// are printed to stderr with the answers given; the progress dialog is shown
// on stderr (Ctrl-C clicks its Cancel).
#pragma once

#include <string>
#include <vector>

#include "apps/reference_host.h"
#include "apps/session.h"
#include "apps/terminal_progress.h"

struct StitchRequest {
  std::vector<std::string> images;
  bool useLayout = false;  // place row-major into the top-left columns x rows cells
  int columns = 4;
  int rows = 4;
  bool rowsFirst = false;
  bool balance = true;
  // The host's extension "cylindrical": a projected panorama stays on the
  // cylinder.
  bool cylindrical = false;
  Language language = Language::kCzech;  // of the component's texts
};

class CommandLineStitch : private SessionListener {
 public:
  // quiet: no live progress line. answerYes: Yes to the question whether to
  // stitch images of different sizes (No otherwise, the box's default).
  CommandLineStitch(bool quiet, bool answerYes);
  CommandLineStitch(const CommandLineStitch&) = delete;
  CommandLineStitch& operator=(const CommandLineStitch&) = delete;

  ReferenceHost& Host() { return m_host; }
  // The joins of the stitch, as the component reported them.
  const std::vector<RivozaJoinInfo>& Joins() const { return m_session.LastStitchJoins(); }

  // The whole session. Returns the stitch's result code; -1 with error set
  // when the images could not be put into the cells or the component could
  // not be loaded (then nothing was stitched); 6 without a stitch when
  // Ctrl-C stopped the loading (interrupts.h).
  int Stitch(const StitchRequest& request, std::string* error);

 private:
  void BoxShown(const MessageBoxInfo& box) override;
  bool PutImages(const StitchRequest& request, std::string* error);

  bool m_answerYes;
  ReferenceHost m_host;
  TerminalProgress m_progress;
  ComponentSession m_session;
};
