/*
 * Keeps the current cursor and a record of every SetCursor call in one process-wide state, and
 * tells an optional hook of each change. Stock cursors and stock icons are plain handle values:
 * cursors carry their resource id, while icons are moved into a range of their own and mapped back
 * by StockIconId. Module icons are drawn from their text pixel images, enlarged by whole factors
 * when needed, and cached by module, id and size. Their handles are the cache entries' addresses,
 * which GetIconPixels looks up again.
 */
#include "platform/cursor.h"

#include <map>
#include <memory>
#include <tuple>

#include "platform/resource.h"

namespace {

// Stock cursors are handles with fixed values that no window handle takes.
HCURSOR StockCursor(std::uintptr_t id) { return reinterpret_cast<HCURSOR>(id); }

// Stock icons are handles with fixed values too, in a range of their own
// (0xFE00 and up) so that no icon handle equals a cursor handle.
constexpr std::uintptr_t kFirstStockIcon = 32512;
// With IDI_APPLICATION to IDI_ASTERISK at 32512 to 32516, the stock icons take the handles 0xFE00
// to 0xFE04.
constexpr std::uintptr_t kLastStockIcon = 32516;
constexpr std::uintptr_t kStockIconBase = 0xFE00;

struct CursorState {
  // Starts as the arrow cursor: this is the value of IDC_ARROW.
  HCURSOR current = StockCursor(32512);
  // Grows with every SetCursor until ClearCursorHistory.
  std::vector<HCURSOR> history;
  CursorHook hook;
};

CursorState& State() {
  static CursorState state;
  return state;
}

// Icons loaded from modules, by module, group and size. Their handles are
// the addresses of these entries, which never move or go.
struct LoadedIcon {
  // Width and height are the drawn size after enlarging, so pixels holds width * height colours.
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
using IconKey = std::tuple<HINSTANCE, UINT, int, int>;

std::map<IconKey, std::unique_ptr<LoadedIcon>>& LoadedIcons() {
  static std::map<IconKey, std::unique_ptr<LoadedIcon>> icons;
  return icons;
}

// The colour of each palette character; false for a malformed palette.
bool ParsePalette(const char* palette, std::uint32_t (&colours)[256], bool (&known)[256]) {
  // Entries are one character, '=', and six hex digits, separated by spaces; e.g. "r=FF0000" makes
  // 'r' the opaque colour 0xFFFF0000. A null palette names nothing and succeeds.
  for (const char* p = palette; p != nullptr && *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    const auto symbol = static_cast<unsigned char>(p[0]);
    // A missing '=' or a non-hex digit, including the string ending early, fails the whole
    // palette, so reading never runs past the terminator.
    if (p[1] != '=') return false;
    std::uint32_t rgb = 0;
    for (int k = 0; k < 6; ++k) {
      const char c = p[2 + k];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (digit < 0) return false;
      rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    // Alpha is always full; a character named twice keeps its last colour.
    colours[symbol] = 0xFF000000u | rgb;
    known[symbol] = true;
    p += 8;
  }
  return true;
}

// The image drawn at its own size and enlarged scale times.
std::unique_ptr<LoadedIcon> DrawIcon(const IconImage& image, int scale) {
  std::uint32_t colours[256] = {};
  bool known[256] = {};
  if (!ParsePalette(image.palette, colours, known)) return nullptr;
  // '.' always means transparent (alpha 0) and overrides any palette entry for it.
  known[static_cast<unsigned char>('.')] = true;
  colours[static_cast<unsigned char>('.')] = 0;
  auto icon = std::make_unique<LoadedIcon>();
  icon->width = image.width * scale;
  icon->height = image.height * scale;
  icon->pixels.resize(static_cast<std::size_t>(icon->width) * icon->height);
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  for (std::size_t k = 0; k < count; ++k) {
    const auto symbol = static_cast<unsigned char>(image.pixels[k]);
    if (symbol == 0 || !known[symbol]) return nullptr;  // too short, or a colour not named
    // Each source pixel fills a scale by scale block: with scale 2, source pixel (3, 1) covers x 6
    // to 7 and y 2 to 3.
    const int x = static_cast<int>(k % image.width) * scale;
    const int y = static_cast<int>(k / image.width) * scale;
    for (int dy = 0; dy < scale; ++dy) {
      for (int dx = 0; dx < scale; ++dx) {
        icon->pixels[static_cast<std::size_t>(y + dy) * icon->width + x + dx] = colours[symbol];
      }
    }
  }
  return icon;
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  // Only stock cursors exist: a module or a string name gives null.
  if (instance != nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  // Any other number gives null, even a valid stock icon id.
  if (name != IDC_ARROW && name != IDC_WAIT && name != IDC_NO) return nullptr;
  return StockCursor(id);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  if (id < kFirstStockIcon || id > kLastStockIcon) return nullptr;
  // E.g. IDI_QUESTION (32514) gives 0xFE02.
  return reinterpret_cast<HICON>(kStockIconBase + (id - kFirstStockIcon));
}

UINT StockIconId(HICON icon) {
  const auto value = reinterpret_cast<std::uintptr_t>(icon);
  // The reverse of LoadIcon: 0xFE02 gives 32514 back, and values outside 0xFE00 to 0xFE04, cursor
  // handles included, give 0.
  if (value < kStockIconBase || value > kStockIconBase + (kLastStockIcon - kFirstStockIcon)) {
    return 0;
  }
  return static_cast<UINT>(kFirstStockIcon + (value - kStockIconBase));
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorState& state = State();
  HCURSOR previous = state.current;
  state.current = cursor;
  // Recorded even when the cursor is the same as before, so the history shows every call.
  state.history.push_back(cursor);
  // Called after the state is updated, so the hook sees GetCursor return the new cursor.
  if (state.hook) state.hook(cursor);
  return previous;
}

void SetCursorHook(CursorHook hook) { State().hook = std::move(hook); }

HCURSOR GetCursor() { return State().current; }

const std::vector<HCURSOR>& CursorHistory() { return State().history; }

void ClearCursorHistory() { State().history.clear(); }

void* LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT /*flags*/) {
  if (type != IMAGE_ICON || !IS_INTRESOURCE(name) || cx <= 0 || cy <= 0) return nullptr;
  const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  const IconKey key{module, id, cx, cy};
  auto& icons = LoadedIcons();
  // A cached icon gives the same handle again, so two loads of one size compare equal.
  if (auto it = icons.find(key); it != icons.end()) return it->second.get();
  const IconResource* group = FindIconResource(module, id);
  if (group == nullptr) return nullptr;
  const IconImage* chosen = nullptr;
  int scale = 0;
  for (const IconImage& image : group->images) {
    // An exact size wins over any enlarged one.
    if (image.width == cx && image.height == cy) {
      chosen = &image;
      scale = 1;
      break;
    }
  }
  for (const IconImage& image : group->images) {
    if (chosen != nullptr) break;
    if (image.width > 0 && image.height > 0 && cx % image.width == 0 &&
        cy % image.height == 0 && cx / image.width == cy / image.height) {
      chosen = &image;
      scale = cx / image.width;
    }
  }
  if (chosen == nullptr) return nullptr;
  std::unique_ptr<LoadedIcon> icon = DrawIcon(*chosen, scale);
  // A failed draw is not cached, so a later call tries again.
  if (icon == nullptr) return nullptr;
  LoadedIcon* handle = icon.get();
  icons.emplace(key, std::move(icon));
  return handle;
}

bool GetIconPixels(HICON icon, int* width, int* height, std::vector<std::uint32_t>* pixels) {
  // A linear search that compares each entry's address with the handle; stock icons and null give
  // false.
  for (const auto& [key, loaded] : LoadedIcons()) {
    if (reinterpret_cast<HICON>(loaded.get()) != icon) continue;
    if (width != nullptr) *width = loaded->width;
    if (height != nullptr) *height = loaded->height;
    if (pixels != nullptr) *pixels = loaded->pixels;
    return true;
  }
  return false;
}
