// The platform's one text font, inside the platform core (not for
// components): "DejaVu Sans" at 8 points on a 96-dpi screen, found through
// fontconfig and rendered by FreeType into anti-aliased coverage masks. It
// is a library of its own so that FreeType and fontconfig stay behind this
// header.
//
// The font is looked for the first time a glyph is asked for. When
// fontconfig knows no font of the family (it would offer a substitute,
// which is refused), there is no font: FindGlyph gives null and text is not
// drawn.
#pragma once

#include <string>
#include <vector>

namespace text_font {

// A rendered glyph: its coverage mask (width x height bytes, top row first,
// 0 to 255), placed left pixels right of the pen and with its top row top
// pixels above the baseline; the pen then moves advance pixels on.
struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<unsigned char> coverage;
};

// The glyph of a code point (the font's missing-glyph box for one it lacks),
// rendered once and kept; null when there is no font.
const Glyph* FindGlyph(char32_t codepoint);

// True when the font was found (looking for it if nobody has yet).
bool Available();

// The family to look for instead of DejaVu Sans (empty: DejaVu Sans), for
// tests; the next glyph asked for looks again.
void SetFamily(const std::string& family);

// The font's file, empty without a font.
std::string FontFile();

}  // namespace text_font
