// A small, strict JSON reader for tests of the JSON lines the command line
// prints: a text that is not valid JSON (raw control characters or bytes
// that are not UTF-8 in strings, lone surrogates, trailing commas, anything
// after the value) is refused, so reading a line also checks it.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_json {

// Only the fields for the value's kind are filled: text for strings, items for arrays and members
// for objects, while the other fields keep their defaults.
class Value {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  // Duplicate keys are all kept, and the lookups below return the first of them.
  std::vector<std::pair<std::string, Value>> members;  // in the order written

  bool IsNull() const { return kind == Kind::kNull; }
  // The cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
  int Int() const { return static_cast<int>(number); }
  bool Has(std::string_view key) const {
    for (const auto& member : members) {
      if (member.first == key) return true;
    }
    return false;
  }
  // The member, or a null value when there is none.
  const Value& operator[](std::string_view key) const {
    for (const auto& member : members) {
      if (member.first == key) return member.second;
    }
    // Returning a reference to one shared static null lets chained lookups such as v["a"]["b"][0]
    // pass through missing keys without throwing.
    return Null();
  }
  // The item, or a null value past the end.
  const Value& operator[](std::size_t index) const {
    return index < items.size() ? items[index] : Null();
  }
  // Items are counted only for an array; any other kind counts members, which stay empty for
  // everything but an object.
  std::size_t size() const { return kind == Kind::kArray ? items.size() : members.size(); }

 private:
  static const Value& Null() {
    static const Value null;
    return null;
  }
};

class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  // The whole text as one value; false when it is not exactly one valid
  // JSON value, with the byte offset of the fault in error.
  bool ReadAll(Value* value, std::string* error) {
    Blanks();
    // The comma operator skips trailing blanks before the end check, so "1 " is accepted while "1
    // 2" is refused. On failure, m_at is where reading stopped.
    if (!ReadValue(value, 0) || (Blanks(), m_at != m_text.size())) {
      *error = "not valid JSON at byte " + std::to_string(m_at);
      return false;
    }
    return true;
  }

 private:
  // Each nested array or object adds one to depth, so nesting deeper than 64 levels below the top
  // value fails instead of recursing further.
  static constexpr int kMaxDepth = 64;

  bool More() const { return m_at < m_text.size(); }
  // Returning '\0' at the end lets callers test one character without a bounds check. No token
  // starts with it, so an early end falls through to ReadNumber and fails.
  char Peek() const { return More() ? m_text[m_at] : '\0'; }
  void Blanks() {
    while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++m_at;
  }
  // Steps over the closing character of a value.
  bool Take() {
    ++m_at;
    return true;
  }
  bool Literal(std::string_view word) {
    // substr clamps at the end of the text, so a word cut short, such as "tru" at the very end,
    // compares unequal instead of reading past the end.
    if (m_text.substr(m_at, word.size()) != word) return false;
    m_at += word.size();
    return true;
  }

  bool ReadValue(Value* value, int depth) {
    if (depth > kMaxDepth) return false;
    switch (Peek()) {
      case '{': return ReadObject(value, depth);
      case '[': return ReadArray(value, depth);
      // The kind is set before reading, so a failed read may leave a kind and partial content
      // behind; a value should only be used when true was returned.
      case '"': value->kind = Value::Kind::kString; return ReadString(&value->text);
      case 't': value->kind = Value::Kind::kBool; value->boolean = true; return Literal("true");
      case 'f': value->kind = Value::Kind::kBool; return Literal("false");
      case 'n': value->kind = Value::Kind::kNull; return Literal("null");
      // Anything that starts no other kind is read as a number, and ReadNumber refuses what is not
      // one, so a stray character fails here.
      default: value->kind = Value::Kind::kNumber; return ReadNumber(&value->number);
    }
  }

  bool ReadObject(Value* value, int depth) {
    value->kind = Value::Kind::kObject;
    ++m_at;
    Blanks();
    // An empty object is taken at once. After that, '}' is accepted only after a member, so
    // {"a":1,} fails at the key check.
    if (Peek() == '}') return Take();
    while (true) {
      std::string key;
      Value member;
      Blanks();
      if (Peek() != '"' || !ReadString(&key)) return false;
      Blanks();
      if (Peek() != ':') return false;
      ++m_at;
      Blanks();
      if (!ReadValue(&member, depth + 1)) return false;
      value->members.emplace_back(std::move(key), std::move(member));
      Blanks();
      if (Peek() == '}') return Take();
      if (Peek() != ',') return false;
      ++m_at;
    }
  }

  bool ReadArray(Value* value, int depth) {
    value->kind = Value::Kind::kArray;
    ++m_at;
    Blanks();
    // As with objects, ']' right after a comma reaches ReadValue, which reads it as a number and
    // fails, so [1,] is refused.
    if (Peek() == ']') return Take();
    while (true) {
      Value item;
      Blanks();
      if (!ReadValue(&item, depth + 1)) return false;
      value->items.push_back(std::move(item));
      Blanks();
      if (Peek() == ']') return Take();
      if (Peek() != ',') return false;
      ++m_at;
    }
  }

  bool ReadNumber(double* number) {
    // The start of the token is kept so that, once the grammar has been checked, the exact text
    // can be copied into a null-terminated string for strtod; for example "-0.5e2" gives -50.
    const std::size_t start = m_at;
    auto digits = [this] {
      const std::size_t from = m_at;
      while (Peek() >= '0' && Peek() <= '9') ++m_at;
      return m_at > from;
    };
    if (Peek() == '-') ++m_at;
    // A leading zero ends the integer part, so in "01" the "1" is left over and fails later. A
    // lone '-' fails because no digit follows it.
    if (Peek() == '0') {
      ++m_at;
    } else if (!digits()) {
      return false;
    }
    if (Peek() == '.') {
      ++m_at;
      // A fraction or an exponent needs at least one digit, so "1.", "1e" and "1e+" are refused.
      if (!digits()) return false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_at;
      if (Peek() == '+' || Peek() == '-') ++m_at;
      if (!digits()) return false;
    }
    *number = std::strtod(std::string(m_text.substr(start, m_at - start)).c_str(), nullptr);
    return true;
  }

  bool Hex4(unsigned* code) {
    // The length is checked first so that the four characters can then be read without bounds
    // checks.
    if (m_text.size() - m_at < 4) return false;
    *code = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = m_text[m_at++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      *code = *code * 16 + static_cast<unsigned>(digit);
    }
    return true;
  }

  static void AppendUtf8(std::string* out, unsigned code) {
    // The code point's range decides its byte count. For example, U+00E9 is below 0x800 and
    // becomes 0xC3 0xA9.
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | (code >> 6));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += static_cast<char>(0xE0 | (code >> 12));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (code >> 18));
      *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // One UTF-8 sequence of raw bytes, checked as strictly as a writer must
  // produce it: no overlong forms, surrogates or code points past U+10FFFF.
  bool RawUtf8(std::string* out) {
    const auto lead = static_cast<unsigned char>(m_text[m_at]);
    std::size_t length = 0;
    // The allowed range of the second byte narrows for some leads. After 0xE0 it starts at 0xA0,
    // refusing overlong forms; after 0xED it ends at 0x9F, refusing surrogates; after 0xF0 it
    // starts at 0x90, and after 0xF4 it ends at 0x8F, staying within U+10FFFF. Later bytes need
    // only the 10xxxxxx form.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Leads from 0x80 to 0xC1 are continuation bytes or overlong two-byte leads, and 0xF5 and
      // above lie beyond the range, so all of them are refused.
      return false;
    }
    if (m_text.size() - m_at < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(m_text[m_at + k]);
      if (k == 1 ? (byte < low || byte > high) : (byte & 0xC0) != 0x80) return false;
    }
    // Valid raw bytes are copied as they are, not decoded and re-encoded.
    out->append(m_text.substr(m_at, length));
    m_at += length;
    return true;
  }

  bool ReadString(std::string* out) {
    ++m_at;
    while (More()) {
      const auto c = static_cast<unsigned char>(m_text[m_at]);
      if (c == '"') return Take();
      // JSON requires control characters below 0x20, tab and newline included, to be escaped, so a
      // raw one fails here.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!RawUtf8(out)) return false;
        continue;
      }
      ++m_at;
      if (c != '\\') {
        *out += static_cast<char>(c);
        continue;
      }
      const char escape = Peek();
      ++m_at;
      switch (escape) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(&code)) return false;
          // A low surrogate with no high surrogate before it is refused.
          if (code >= 0xDC00 && code <= 0xDFFF) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            // A high surrogate must be followed at once by an escaped low surrogate; anything
            // else, including a second high one, fails.
            if (!Literal("\\u") || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        // An unknown escape such as \x fails, and so does a backslash at the very end, where Peek
        // gives '\0'.
        default: return false;
      }
    }
    // Reaching the end of the text without a closing quote leaves the string unterminated.
    return false;
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

// Parses text as one JSON value.
inline bool Parse(std::string_view text, Value* value, std::string* error) {
  return Reader(text).ReadAll(value, error);
}

}  // namespace testing_json
