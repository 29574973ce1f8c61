#include "platform/exception.h"

#include <cstring>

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
