// The reference host around one whole stitch on the command line: its host
// interface, a responder that answers the component's message boxes and
// prints them to stderr, and the progress dialog presented in the terminal.
// Stitch does what the Panorama dialog's stitch button does with the cells.
#pragma once

#include "apps/cell_table.h"
#include "apps/reference_host.h"
#include "dialogs/terminal_progress.h"
#include "platform/message_box.h"

class CommandLineStitch {
 public:
  // quiet: no live progress line. answerYes: Yes to the question whether to
  // stitch images of different sizes (No otherwise, the box's default).
  CommandLineStitch(bool quiet, bool answerYes);
  ~CommandLineStitch();
  CommandLineStitch(const CommandLineStitch&) = delete;
  CommandLineStitch& operator=(const CommandLineStitch&) = delete;

  ReferenceHost& Host() { return m_host; }

  // Builds the stitch grid from the 4 x 4 cells and runs the stitch with the
  // cylinder allowed; the panorama, if any, is then the host's result.
  // Returns the stitch's result code.
  int Stitch(ImageRecord* cells, bool rowsFirst, bool balance);

 private:
  class Responder : public UserResponder {
   public:
    explicit Responder(bool answerYes) : m_answerYes(answerYes) {}
    int AnswerMessageBox(const MessageBoxInfo& box) override;

   private:
    bool m_answerYes;
  };

  ReferenceHost m_host;
  Responder m_responder;
  UserResponder* m_previousResponder;
  TerminalProgress m_progress;
};
