// The exception family of the class library. Library code throws pointers to
// heap objects (as `throw new CMemoryException`) and a handler releases the
// object with Delete() after reporting it; the shared out-of-memory object is
// static and Delete() leaves it alone, so that reporting exhaustion needs no
// memory.
#pragma once

#include <string>

#include "platform/message_box.h"
#include "platform/types.h"

class CException {
 public:
  CException() = default;
  CException(const CException&) = delete;
  CException& operator=(const CException&) = delete;
  virtual ~CException() = default;

  // Writes a user-facing description into buffer (at most maxLength bytes with
  // the terminator). Returns false when there is none.
  virtual bool GetErrorMessage(char* buffer, unsigned maxLength) const;

  // The class library's own report: a message box (AfxMessageBox) with the
  // exception's message, else string messageId of the current module, else a
  // fixed text. Returns the box's answer. The box comes from the
  // user-interface library, which installs itself as the reporter; without
  // it the text goes to stderr.
  virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);
  // The text ReportError shows.
  std::string ReportText(UINT messageId);

  // Releases the exception object unless it is a static one.
  void Delete();

 protected:
  explicit CException(bool autoDelete) : m_bAutoDelete(autoDelete) {}

 private:
  bool m_bAutoDelete = true;
};

class CMemoryException : public CException {
 public:
  CMemoryException() : CException(false) {}
  bool GetErrorMessage(char* buffer, unsigned maxLength) const override;
};

// Shows an exception's report text with the box type; returns the answer.
using ExceptionReporter = int (*)(const std::string& text, UINT type);
void SetExceptionReporter(ExceptionReporter reporter);

// Throws the library's one CMemoryException object.
[[noreturn]] void AfxThrowMemoryException();
