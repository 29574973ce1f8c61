/*
 * Escapes text for JSON one byte at a time, letting valid multi-byte UTF-8 through whole. Objects
 * are built as a growing, comma-separated member string, which Text wraps in braces. JsonLines
 * writes each object as a single line.
 */
#include "apps/script_json.h"

#include <cstdio>

#include "apps/text.h"

namespace {

// The length of the valid UTF-8 sequence at the start of text (1 for an
// ASCII byte), or 0 when it does not start with one.
std::size_t Utf8SequenceLength(std::string_view text) {
  // An ASCII byte is a sequence of length 1 without decoding; any other lead byte goes to
  // Utf8Sequence. The caller must pass a non-empty view, because text[0] is read first.
  if (static_cast<unsigned char>(text[0]) < 0x80) return 1;
  char32_t codePoint = 0;
  return Utf8Sequence(text, 0, &codePoint);
}

void AppendEscape(std::string& out, unsigned char byte) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", byte);
  out += escape;
}

void AppendKey(std::string& members, std::string_view key) {
  // A comma goes before every member except the first.
  if (!members.empty()) members += ',';
  AppendJsonString(members, key);
  members += ':';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    const std::size_t length = Utf8SequenceLength(text);
    // A whole multi-byte sequence is copied unchanged; only single bytes are checked for
    // characters that need escaping.
    if (length > 1) {
      out.append(text.substr(0, length));
    } else if (length == 0) {
      AppendEscape(out, byte);
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      AppendEscape(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
    // Anything that is not a whole multi-byte sequence advances exactly one byte, so an invalid
    // byte never swallows the bytes after it.
    text.remove_prefix(length > 1 ? length : 1);
  }
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

std::string JsonRect(const RECT& rect) {
  return "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "]";
}

std::string JsonPair(long long a, long long b) {
  return "[" + std::to_string(a) + "," + std::to_string(b) + "]";
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  AppendKey(m_members, key);
  m_members.append(json);
  return *this;
}

JsonObject& JsonObject::String(std::string_view key, std::string_view text) {
  AppendKey(m_members, key);
  AppendJsonString(m_members, text);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, long long value) {
  return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  return Raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::Members(std::string_view objectText) {
  // Text without surrounding braces is ignored, and {} adds nothing, so no stray comma is written.
  if (objectText.size() < 2 || objectText.front() != '{' || objectText.back() != '}') return *this;
  objectText = objectText.substr(1, objectText.size() - 2);
  if (objectText.empty()) return *this;
  if (!m_members.empty()) m_members += ',';
  m_members.append(objectText);
  return *this;
}

JsonObject& JsonObject::Null(std::string_view key) { return Raw(key, "null"); }

void JsonLines::Write(const JsonObject& object) {
  const std::string line = object.Text() + "\n";
  std::fwrite(line.data(), 1, line.size(), m_out);
  std::fflush(m_out);
}
