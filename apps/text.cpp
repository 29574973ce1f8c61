#include "apps/text.h"

#include <cstdio>

namespace {

void AppendHex(unsigned char byte, std::string* out) {
  // Two uppercase digits per byte, so 0x7F becomes \x7F.
  static const char kDigits[] = "0123456789ABCDEF";
  out->append("\\x");
  out->push_back(kDigits[byte >> 4]);
  out->push_back(kDigits[byte & 0x0F]);
}

// Code points that a terminal acts on instead of showing: the C1 controls
// and the bidirectional embeddings, overrides and isolates, which can make
// text appear in another order than it is stored.
bool IsHidden(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t* codePoint) {
  // Precondition: at < text.size(), since the lead byte is read before any length check.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed second-byte ranges reject overlong forms after E0 and F0, surrogates after ED,
    // and values above U+10FFFF after F4.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is rejected rather than read past.
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to 4. C3 A9 gives
  // (0x03 << 6) | 0x29 = 0xE9.
  char32_t value = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (byte(k) & 0x3F);
  *codePoint = value;
  return length;
}

std::string EscapeText(std::string_view text, Newlines newlines) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++at;
    } else if (c == '\n' && newlines == Newlines::kKeep) {
      out.push_back('\n');
      ++at;
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex(c, &out);
      ++at;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++at;
    } else {
      char32_t codePoint = 0;
      const std::size_t length = Utf8Sequence(text, at, &codePoint);
      // Only the lead byte is escaped here. The continuation bytes after it then fail as leads on
      // the following passes and are escaped one by one.
      if (length == 0) {
        AppendHex(c, &out);
        ++at;
        continue;
      }
      for (std::size_t k = 0; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        // A hidden code point has every byte of its sequence escaped, so U+202E comes out as
        // \xE2\x80\xAE and never reaches the terminal whole.
        if (IsHidden(codePoint)) {
          AppendHex(b, &out);
        } else {
          out.push_back(static_cast<char>(b));
        }
      }
      at += length;
    }
  }
  return out;
}

std::string FormatByteSize(std::uint64_t bytes) {
  // Counts under 1024 are exact, and "1 byte" is the only singular; zero gives "0 bytes".
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // The unit stops at EiB, the largest a 64-bit count needs. Worked: 1536 gives 1.5 and so "1.5
  // KiB"; 3 * 1024^3 divides three times down to "3.0 GiB".
  while (value >= 1024.0 && unit < 5) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}
