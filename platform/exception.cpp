#include "platform/exception.h"

#include <cstring>
#include <string>

#include "platform/resource.h"

namespace {

bool CopyMessage(const char* text, char* buffer, unsigned maxLength) {
  if (buffer == nullptr || maxLength == 0) return false;
  std::strncpy(buffer, text, maxLength - 1);
  buffer[maxLength - 1] = '\0';
  return true;
}

}  // namespace

bool CException::GetErrorMessage(char* buffer, unsigned maxLength) const {
  if (buffer != nullptr && maxLength > 0) buffer[0] = '\0';
  return false;
}

int CException::ReportError(UINT type, UINT messageId) {
  char text[512];
  std::string message;
  if (GetErrorMessage(text, sizeof text) && text[0] != '\0') {
    message = text;
  } else if (messageId != 0) {
    message = AfxLoadString(messageId);
  }
  if (message.empty()) message = "No error message is available.";
  return AfxMessageBox(message.c_str(), type);
}

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

bool CMemoryException::GetErrorMessage(char* buffer, unsigned maxLength) const {
  return CopyMessage("Out of memory.", buffer, maxLength);
}

void AfxThrowMemoryException() {
  static CMemoryException memoryException;
  throw &memoryException;
}
