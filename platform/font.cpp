/*
 * Finds one font file through fontconfig on first use, opens it with FreeType at a fixed size, and
 * renders code points into coverage masks that are cached per code point. All state lives in one
 * function-local static FontState. Open runs the search once and records that it did, so
 * FindGlyph, Available and FontFile all share one result. That result holds until SetFamily closes
 * everything and clears the flag. Glyphs are rendered lazily by FindGlyph and kept in a map whose
 * entries stay where they are as the map grows.
 */
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>

#include <cstring>
#include <unordered_map>

namespace text_font {
namespace {

constexpr const char* kDefaultFamily = "DejaVu Sans";
constexpr FT_F26Dot6 kPointSize = 8 * 64;  // 26.6 fixed point
constexpr FT_UInt kDotsPerInch = 96;

// Shared by every public function through State(); face and library are either both live or both
// null after any failed Open.
struct FontState {
  std::string family = kDefaultFamily;
  bool searched = false;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string file;
  std::unordered_map<char32_t, Glyph> glyphs;

  FontState() = default;
  FontState(const FontState&) = delete;
  FontState& operator=(const FontState&) = delete;
  // Runs on the static state at program exit, so FreeType is released then.
  ~FontState() { Close(); }

  // Frees the face before the library, since FT_Done_FreeType also destroys the faces it owns.
  // Clears searched so the next Open looks again; family is kept.
  void Close() {
    glyphs.clear();
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
    face = nullptr;
    library = nullptr;
    file.clear();
    searched = false;
  }
};

FontState& State() {
  static FontState state;
  return state;
}

// The file of the family's regular face, or empty when fontconfig has no
// font of that family.
std::string FindFontFile(const std::string& family) {
  std::string found;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (pattern != nullptr) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* matchedFamily = nullptr;
    FcChar8* file = nullptr;
    // Fontconfig answers with its best match even when it is another family. The matched family is
    // therefore compared, ignoring case, with the one asked for, and a substitute leaves found
    // empty.
    if (match != nullptr &&
        FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char*>(matchedFamily), family.c_str()) == 0) {
      found = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}

bool Open(FontState& state) {
  // searched is set before looking, so a failed search is not repeated for every glyph; only Close
  // clears it.
  if (state.searched) return state.face != nullptr;
  state.searched = true;
  const std::string file = FindFontFile(state.family);
  if (file.empty() || FT_Init_FreeType(&state.library) != 0) return false;
  if (FT_New_Face(state.library, file.c_str(), 0, &state.face) != 0 ||
      FT_Set_Char_Size(state.face, 0, kPointSize, kDotsPerInch, kDotsPerInch) != 0) {
    // Close resets searched, so it is set again here to keep the failure remembered.
    state.Close();
    state.searched = true;
    return false;
  }
  state.file = file;
  return true;
}

Glyph Render(FT_Face face, char32_t codepoint) {
  // A load failure returns this all-zero glyph, which FindGlyph caches like any other.
  Glyph glyph;
  // Light hinting: outlines fitted to the pixel grid vertically only, which
  // keeps the shapes and still gives crisp horizontal strokes.
  if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // Converts the 26.6 advance to whole pixels, rounding to nearest: 420 (6.56 px) gives (420 + 32)
  // >> 6 = 7.
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  // A glyph with no pixels, or with a mode other than 8-bit grey, keeps only its advance and an
  // empty mask.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
  // Rows are copied one at a time because pitch, the byte step between FreeType's rows, can exceed
  // width. The mask is packed at width bytes per row.
  for (int row = 0; row < glyph.height; ++row) {
    const unsigned char* in = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::memcpy(glyph.coverage.data() + static_cast<std::size_t>(row) * glyph.width, in,
                static_cast<std::size_t>(glyph.width));
  }
  return glyph;
}

}  // namespace

const Glyph* FindGlyph(char32_t codepoint) {
  FontState& state = State();
  if (!Open(state)) return nullptr;
  // Each code point is rendered at most once. unordered_map keeps element addresses across
  // rehashing, so returned pointers stay valid until Close clears the map.
  auto it = state.glyphs.find(codepoint);
  if (it == state.glyphs.end())
    it = state.glyphs.emplace(codepoint, Render(state.face, codepoint)).first;
  return &it->second;
}

bool Available() { return Open(State()); }

void SetFamily(const std::string& family) {
  FontState& state = State();
  state.Close();
  // Close drops the face and glyphs, so pointers from FindGlyph dangle; the next call searches for
  // the new family.
  state.family = family.empty() ? kDefaultFamily : family;
}

std::string FontFile() {
  FontState& state = State();
  // Runs the search if nobody has yet; file stays empty when it failed.
  Open(state);
  return state.file;
}

}  // namespace text_font
