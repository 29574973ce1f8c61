// JSON text for the lines of `rivoza script`: strings that stay valid JSON
// whatever bytes they are given, and a small builder of objects whose
// members keep the order they are added in, so that every line of a session
// reads the same from run to run.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/types.h"

// Appends text as a JSON string. Valid UTF-8 passes as it is; quotes,
// backslashes and control characters are escaped; each byte that is not part
// of a valid UTF-8 sequence (a stray continuation byte, a cut sequence, an
// overlong form, a surrogate, a code point beyond U+10FFFF) becomes \u00XX,
// its value as a code point.
void AppendJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

// [left,top,right,bottom] and [a,b].
std::string JsonRect(const RECT& rect);
std::string JsonPair(long long a, long long b);

// One JSON object, built member by member.
class JsonObject {
 public:
  // A member whose value is JSON text already.
  JsonObject& Raw(std::string_view key, std::string_view json);
  JsonObject& String(std::string_view key, std::string_view text);
  JsonObject& Number(std::string_view key, long long value);
  JsonObject& Bool(std::string_view key, bool value);
  JsonObject& Null(std::string_view key);
  JsonObject& Object(std::string_view key, const JsonObject& value) {
    return Raw(key, value.Text());
  }
  // The members of another object's text (its braces taken off), as they are.
  JsonObject& Members(std::string_view objectText);

  // The object's text, braces included.
  std::string Text() const { return "{" + m_members + "}"; }

 private:
  std::string m_members;
};

// Where a session's lines go: one object a line, flushed as it is written,
// so that a program reading them sees each event as it happens.
class JsonLines {
 public:
  explicit JsonLines(std::FILE* out) : m_out(out) {}
  void Write(const JsonObject& object);

 private:
  std::FILE* m_out;
};
