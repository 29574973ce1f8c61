// Text layout and drawing: UTF-8 decoding, prefixes, lines, ellipses, and
// glyphs blended onto the context's canvas.
#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dc_internal.h"
#include "platform/font.h"
#include "platform/window.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One line to draw: its characters and which of them are underlined.
struct Line {
  // Same length as underlined, one flag per character; Slice, Ellipsize and DrawLine index both by
  // the same position.
  std::u32string text;
  std::vector<bool> underlined;
  // Stays 0 until Layout or TextOut measures the final text.
  int width = 0;
};

// Decodes UTF-8; a malformed sequence becomes U+FFFD and decoding goes on
// with the next byte.
std::u32string Decode(const char* text, int count) {
  std::u32string out;
  if (text == nullptr) return out;
  // A negative count means the text runs to its terminator.
  const std::size_t size = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Example: bytes C3 A9 have lead & 0xE0 == 0xC0, so length is 2 and value is 0x03. The next byte
  // gives (0x03 << 6) | 0x29 = U+00E9.
  for (std::size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    }
    // A sequence cut off by the end of the buffer is malformed. So is a stray continuation byte,
    // because its length stays 0.
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= size;
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
      valid = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    if (!valid) {
      out += kReplacement;
      // Only one byte is skipped, so each byte of a broken sequence yields its own U+FFFD.
      ++i;
      continue;
    }
    out += value;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

int Advance(char32_t ch) {
  // Control characters measure 0, matching DrawLine, which skips them.
  if (ch < 0x20) return 0;
  const text_font::Glyph* glyph = text_font::FindGlyph(ch);
  return glyph != nullptr ? glyph->advance : kFallbackAdvance;
}

int Measure(const std::u32string& text) {
  int width = 0;
  for (char32_t ch : text) width += Advance(ch);
  return width;
}

// Takes out the prefix characters: "&x" underlines x, "&&" is one "&", and
// a lone "&" at the end goes.
Line StripPrefixes(const std::u32string& text, bool prefixes) {
  Line line;
  // Example: "&&A&b" gives the text "&Ab" with flags false, false, true; the first "&&" collapses
  // to "&" and the "&" before b marks b.
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool underline = false;
    if (prefixes && text[i] == U'&') {
      if (i + 1 == text.size()) break;
      ++i;
      underline = text[i] != U'&';
    }
    line.text += text[i];
    line.underlined.push_back(underline);
  }
  return line;
}

Line Slice(const Line& line, std::size_t from, std::size_t to) {
  Line part;
  // Width is left 0 here; Layout measures each piece afterwards.
  part.text = line.text.substr(from, to - from);
  part.underlined.assign(line.underlined.begin() + static_cast<std::ptrdiff_t>(from),
                         line.underlined.begin() + static_cast<std::ptrdiff_t>(to));
  return part;
}

// Breaks a line between words so that each piece fits width, where it can.
void WrapWords(const Line& line, int width, std::vector<Line>* out) {
  std::size_t start = 0;
  while (start < line.text.size()) {
    std::size_t end = start;  // the end of the words that fit so far
    std::size_t scan = start;
    while (scan < line.text.size()) {
      std::size_t wordEnd = line.text.find(U' ', scan);
      if (wordEnd == std::u32string::npos) wordEnd = line.text.size();
      // The end > start guard means the first word is always taken, however wide it is. Example
      // without the font (6 px per character), width 30: "ab cd" is 30 and fits, "ab cd efgh" is
      // 60 and does not, so the pieces are "ab cd" and "efgh".
      if (end > start && Measure(line.text.substr(start, wordEnd - start)) > width) break;
      end = wordEnd;
      scan = wordEnd + 1;
    }
    // Keeps each piece non-empty so that start always advances, as with a line of only a space,
    // whose one word ends where it begins.
    if (end == start) end = std::min(line.text.size(), scan);
    out->push_back(Slice(line, start, end));
    start = end;
    while (start < line.text.size() && line.text[start] == U' ') ++start;
  }
}

// Cuts a line that is wider than width down to what fits with "..." after it.
void Ellipsize(Line* line, int width) {
  if (Measure(line->text) <= width) return;
  const std::u32string dots = U"...";
  const int dotsWidth = Measure(dots);
  std::size_t keep = line->text.size();
  int kept = Measure(line->text);
  // Example without the font, width 30: "abcdefgh" is 48 and "..." is 18, so characters go until
  // 12 px remain, giving "ab...". If even "..." is too wide, keep reaches 0 and the line is just
  // "...".
  while (keep > 0 && kept + dotsWidth > width) {
    --keep;
    kept -= Advance(line->text[keep]);
  }
  line->text.resize(keep);
  line->underlined.resize(keep);
  line->text += dots;
  line->underlined.insert(line->underlined.end(), dots.size(), false);
}

std::vector<Line> Layout(const char* text, int count, int width, UINT format) {
  std::u32string decoded = Decode(text, count);
  // Dropping '\r' makes "\r\n" one break.
  std::erase(decoded, U'\r');
  const bool single = (format & DT_SINGLELINE) != 0;
  if (single) std::replace(decoded.begin(), decoded.end(), U'\n', U' ');
  std::vector<Line> lines;
  std::size_t start = 0;
  for (;;) {
    // When find returns npos, min turns it into the end, so the last line needs no '\n'. Empty
    // text yields one empty line, and a trailing '\n' yields an empty last line.
    const std::size_t end = std::min(decoded.find(U'\n', start), decoded.size());
    const Line line =
        StripPrefixes(decoded.substr(start, end - start), (format & DT_NOPREFIX) == 0);
    // Empty lines bypass WrapWords, which would push nothing, so blank lines keep their height.
    if ((format & DT_WORDBREAK) != 0 && !single && !line.text.empty()) {
      WrapWords(line, width, &lines);
    } else {
      lines.push_back(line);
    }
    if (end >= decoded.size()) break;
    start = end + 1;
  }
  for (Line& line : lines) {
    // The ellipsis is applied to each wrapped piece, and width is measured after it, so alignment
    // uses the width actually drawn.
    if ((format & DT_END_ELLIPSIS) != 0) Ellipsize(&line, width);
    line.width = Measure(line.text);
  }
  return lines;
}

// Draws one line with its box's top-left corner at x, y (logical).
void DrawLine(const DeviceContext& context, const Canvas& canvas, const RECT& clip,
              const Line& line, int x, int y) {
  // Logical coordinates become canvas coordinates by adding the context's origin; clip is already
  // in canvas coordinates.
  const int left = x + context.origin.x;
  const int top = y + context.origin.y;
  if (context.bkMode == OPAQUE) {
    FillArea(canvas, clip, RECT{left, top, left + line.width, top + kTextLineHeight},
             context.bkColor);
  }
  const int baseline = top + kTextBaseline;
  int pen = left;
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    const char32_t ch = line.text[i];
    if (ch < 0x20) continue;
    const text_font::Glyph* glyph = text_font::FindGlyph(ch);
    // Without a glyph the rest of the line is not drawn, although Measure counted kFallbackAdvance
    // for each such character.
    if (glyph == nullptr) return;
    BlendCoverage(canvas, clip, pen + glyph->left, baseline - glyph->top, glyph->coverage.data(),
                  glyph->width, glyph->width, glyph->height, context.textColor);
    if (line.underlined[i]) {
      FillArea(canvas, clip, RECT{pen, baseline + 1, pen + glyph->advance, baseline + 2},
               context.textColor);
    }
    pen += glyph->advance;
  }
}

}  // namespace

int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  const DeviceContext* context = LookupDeviceContext(dc);
  if (context == nullptr || rect == nullptr || text == nullptr) return 0;
  const int width = rect->right - rect->left;
  const std::vector<Line> lines = Layout(text, count, width, format);
  // Every line is kTextLineHeight high, so 3 lines give 39 pixels.
  const int height = static_cast<int>(lines.size()) * kTextLineHeight;
  if ((format & DT_CALCRECT) != 0) {
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width);
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  if ((format & DT_SINGLELINE) != 0) {
    if ((format & DT_VCENTER) != 0) {
      // Example: a rectangle 23 high gives (23 - 13) / 2 = 5 pixels below its top.
      y += (rect->bottom - rect->top - kTextLineHeight) / 2;
    } else if ((format & DT_BOTTOM) != 0) {
      y = rect->bottom - kTextLineHeight;
    }
  }
  Canvas canvas;
  RECT clip;
  // When the context has no canvas nothing is drawn, but the height is still returned.
  if (DrawingTarget(*context, &canvas, &clip)) {
    if ((format & DT_NOCLIP) == 0) {
      RECT bounds = *rect;
      // The rectangle is shifted by the origin because clip is in canvas coordinates.
      OffsetRect(&bounds, context->origin.x, context->origin.y);
      IntersectRect(&clip, &clip, &bounds);
    }
    // Drawing stops once the clip is empty, as when the rectangle has no area.
    for (std::size_t i = 0; i < lines.size() && !IsRectEmpty(&clip); ++i) {
      const Line& line = lines[i];
      int x = rect->left;
      if ((format & DT_CENTER) != 0) {
        x += (width - line.width) / 2;
      } else if ((format & DT_RIGHT) != 0) {
        x = rect->right - line.width;
      }
      DrawLine(*context, canvas, clip, line, x, y + static_cast<int>(i) * kTextLineHeight);
    }
  }
  // With DT_BOTTOM, a rectangle from 0 to 40 puts y at 27, so this returns 27 + 13 = 40.
  return y - rect->top + height;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
  const DeviceContext* context = LookupDeviceContext(dc);
  if (context == nullptr || text == nullptr) return FALSE;
  Line line;
  line.text = Decode(text, count);
  // No prefix handling, so no character is underlined.
  line.underlined.assign(line.text.size(), false);
  line.width = Measure(line.text);
  Canvas canvas;
  RECT clip;
  if (DrawingTarget(*context, &canvas, &clip)) DrawLine(*context, canvas, clip, line, x, y);
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size) {
  if (LookupDeviceContext(dc) == nullptr || text == nullptr || size == nullptr) return FALSE;
  size->cx = Measure(Decode(text, count));
  size->cy = kTextLineHeight;
  return TRUE;
}

bool TextFontAvailable() { return text_font::Available(); }

void SetTextFontFamily(const char* family) {
  text_font::SetFamily(family != nullptr ? family : "");
}
