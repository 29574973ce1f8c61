/*
 * Implements the reporting path. ReportText picks the message, ReportError hands it to the
 * installed reporter or to stderr, and Delete frees only heap-owned exceptions.
 */
#include "platform/exception.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/resource.h"

namespace {

// Copies at most maxLength - 1 bytes and always terminates, so with maxLength 4 "Out of memory."
// becomes "Out".
bool CopyMessage(const char* text, char* buffer, unsigned maxLength) {
  if (buffer == nullptr || maxLength == 0) return false;
  std::strncpy(buffer, text, maxLength - 1);
  buffer[maxLength - 1] = '\0';
  return true;
}

}  // namespace

bool CException::GetErrorMessage(char* buffer, unsigned maxLength) const {
  // The base class has no message, so ReportText falls back to string messageId.
  if (buffer != nullptr && maxLength > 0) buffer[0] = '\0';
  return false;
}

namespace {

ExceptionReporter& Reporter() {
  static ExceptionReporter reporter = nullptr;
  return reporter;
}

}  // namespace

void SetExceptionReporter(ExceptionReporter reporter) { Reporter() = reporter; }

std::string CException::ReportText(UINT messageId) {
  char text[512];
  std::string message;
  // A subclass that returns true with an empty text is treated as having no message.
  if (GetErrorMessage(text, sizeof text) && text[0] != '\0') {
    message = text;
  } else if (messageId != 0) {
    message = AfxLoadString(messageId);
  }
  if (message.empty()) message = "No error message is available.";
  return message;
}

int CException::ReportError(UINT type, UINT messageId) {
  const std::string message = ReportText(messageId);
  if (ExceptionReporter reporter = Reporter()) return reporter(message, type);
  // A program without the user-interface library has nobody to show a box
  // to; the message goes to stderr and counts as acknowledged.
  std::fprintf(stderr, "%s\n", message.c_str());
  return IDOK;
}

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

bool CMemoryException::GetErrorMessage(char* buffer, unsigned maxLength) const {
  return CopyMessage("Out of memory.", buffer, maxLength);
}

void AfxThrowMemoryException() {
  // Built with autoDelete false, so a handler's Delete() leaves this one object alive for the next
  // throw.
  static CMemoryException memoryException;
  throw &memoryException;
}
