/*
 * Keeps image lists in a process-wide map keyed by a counting integer that, cast to a pointer, is
 * the handle; each entry holds the image size, flags, count and pixels. ImageList_Add slices a
 * bitmap into images one width wide through CutImage. A single DragImage holds a copy of one image
 * from ImageList_BeginDrag to ImageList_EndDrag, while DragEnter, DragMove and DragLeave set its
 * window and position. GetDragImageInfo turns that position into a screen corner that
 * PaintDragImage uses. CImageList wraps one handle and records itself in a second map so
 * FromHandlePermanent can find it.
 */
#include "platform/image_list.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/raster.h"
#include "platform/window.h"

namespace {

// One image of a list: cx x cy pixels, top row first, blue, green, red, and
// where the mask was white (transparent) a 1 in transparent. An image added
// without pixels (a bitmap made with only a size) keeps neither.
struct ListImage {
  std::vector<unsigned char> bgr;
  std::vector<unsigned char> transparent;
};

struct ImageListEntry {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  // ImageList_Add raises this and pushes one ListImage per image, so it matches images.size().
  int count = 0;  // images added
  std::vector<ListImage> images;
};

// The drag image: a copy of one image of a list from ImageList_BeginDrag to
// ImageList_EndDrag, shown over a window between ImageList_DragEnter and
// ImageList_DragLeave.
struct DragImage {
  bool begun = false;
  int width = 0;
  int height = 0;
  POINT hotspot{};
  ListImage image;
  HWND lock = nullptr;  // the window it is shown over; null while hidden
  POINT position{};     // the hot spot's place, relative to lock's window rectangle
};

DragImage& TheDragImage() {
  static DragImage drag;
  return drag;
}

// The pixels of image number index within bitmap (index x cx from its left
// edge), or an empty image when the bitmap has no pixels.
ListImage CutImage(HBITMAP bitmap, HBITMAP mask, int index, int cx, int cy) {
  ListImage image;
  auto* colour = dynamic_cast<BitmapObject*>(LookupGdiObject(bitmap));
  // A bitmap with no pixel memory gives an image with empty vectors, which the drag code treats as
  // no pixels.
  if (colour == nullptr || colour->Bits() == nullptr) return image;
  const Canvas source = BitmapCanvas(*colour);
  // Both vectors start at zero, so a pixel that cannot be read stays black and opaque.
  image.bgr.assign(static_cast<std::size_t>(cx) * cy * 3, 0);
  image.transparent.assign(static_cast<std::size_t>(cx) * cy, 0);
  // ImageList_Add passes null here unless the list has ILC_MASK, so then every pixel is opaque.
  auto* maskBitmap = mask != nullptr ? dynamic_cast<BitmapObject*>(LookupGdiObject(mask)) : nullptr;
  const Canvas maskCanvas =
      maskBitmap != nullptr && maskBitmap->Bits() != nullptr ? BitmapCanvas(*maskBitmap) : Canvas{};
  // Rows below the source bitmap are left as zeros.
  for (int y = 0; y < cy && y < source.height; ++y) {
    for (int x = 0; x < cx; ++x) {
      // With index 2 and cx 16, x from 0 to 15 reads source columns 32 to 47.
      const int sx = index * cx + x;
      COLORREF pixel = 0;
      if (!ReadPixel(source, source.Bounds(), sx, y, &pixel)) continue;
      unsigned char* out = &image.bgr[(static_cast<std::size_t>(y) * cx + x) * 3];
      out[0] = static_cast<unsigned char>(GetBValue(pixel));
      out[1] = static_cast<unsigned char>(GetGValue(pixel));
      out[2] = static_cast<unsigned char>(GetRValue(pixel));
      COLORREF maskPixel = 0;
      // Any non-zero mask pixel counts as transparent, not only white.
      if (!maskCanvas.Empty() && ReadPixel(maskCanvas, maskCanvas.Bounds(), sx, y, &maskPixel) &&
          maskPixel != 0) {
        image.transparent[static_cast<std::size_t>(y) * cx + x] = 1;
      }
    }
  }
  return image;
}

// Handles count up and are never reused, so a destroyed list's handle stays
// dead.
struct ImageListRegistry {
  std::map<std::uintptr_t, ImageListEntry> lists;
  std::uintptr_t nextHandle = 1;
  std::map<HIMAGELIST, CImageList*> objects;  // lists made through CImageList::Create
};

ImageListRegistry& Registry() {
  static ImageListRegistry registry;
  return registry;
}

std::uintptr_t Key(HIMAGELIST list) { return reinterpret_cast<std::uintptr_t>(list); }

ImageListEntry* Find(HIMAGELIST list) {
  auto& lists = Registry().lists;
  auto it = lists.find(Key(list));
  return it == lists.end() ? nullptr : &it->second;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int /*initial*/, int /*grow*/) {
  // Any size below 1 x 1 is refused and uses no key. initial and grow are ignored.
  if (cx < 1 || cy < 1) return nullptr;
  ImageListRegistry& registry = Registry();
  const std::uintptr_t key = registry.nextHandle++;
  registry.lists.emplace(key, ImageListEntry{cx, cy, flags, 0, {}});
  return reinterpret_cast<HIMAGELIST>(key);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  return Registry().lists.erase(Key(list)) != 0 ? TRUE : FALSE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  const ImageListEntry* entry = Find(list);
  if (entry == nullptr) return FALSE;
  if (cx != nullptr) *cx = entry->cx;
  if (cy != nullptr) *cy = entry->cy;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  const ImageListEntry* entry = Find(list);
  return entry == nullptr ? 0 : entry->count;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  ImageListEntry* entry = Find(list);
  int width = 0;
  int height = 0;
  if (entry == nullptr || !GetBitmapSize(image, &width, &height)) return -1;
  // The mask may be null, but a non-null mask must be a live object.
  if (mask != nullptr && LookupGdiObject(mask) == nullptr) return -1;
  // A bitmap 50 wide with cx 16 gives 3 images; its last 2 columns are dropped.
  const int added = width / entry->cx;
  if (added < 1) return -1;
  // The new images take indexes from the old count up, and the first of them is returned.
  const int first = entry->count;
  entry->count += added;
  for (int k = 0; k < added; ++k) {
    entry->images.push_back(CutImage(image, (entry->flags & ILC_MASK) != 0 ? mask : nullptr, k,
                                     entry->cx, entry->cy));
  }
  return first;
}

// ---------------------------------------------------------------------------
// The drag image

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int dxHotspot, int dyHotspot) {
  const ImageListEntry* entry = Find(list);
  if (entry == nullptr || index < 0 || index >= entry->count) return FALSE;
  DragImage& drag = TheDragImage();
  // Resetting the whole record drops the previous drag's window, position and pixels before the
  // new one is set.
  drag = DragImage{};
  drag.begun = true;
  drag.width = entry->cx;
  drag.height = entry->cy;
  drag.hotspot = POINT{dxHotspot, dyHotspot};
  if (static_cast<std::size_t>(index) < entry->images.size()) {
    drag.image = entry->images[static_cast<std::size_t>(index)];
  }
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  DragImage& drag = TheDragImage();
  // A null window is accepted; the image then stays hidden until a live window is given.
  if (!drag.begun || (lock != nullptr && !IsWindow(lock))) return FALSE;
  drag.lock = lock;
  drag.position = POINT{x, y};
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  DragImage& drag = TheDragImage();
  if (!drag.begun) return FALSE;
  // The position moves even while the image is hidden, so a later DragEnter sets it afresh.
  drag.position = POINT{x, y};
  return TRUE;
}

BOOL ImageList_DragLeave(HWND /*lock*/) {
  DragImage& drag = TheDragImage();
  if (!drag.begun) return FALSE;
  // The window argument is ignored; any begun drag is hidden.
  drag.lock = nullptr;
  return TRUE;
}

void ImageList_EndDrag() { TheDragImage() = DragImage{}; }

bool GetDragImageInfo(DragImageInfo* info) {
  const DragImage& drag = TheDragImage();
  if (!drag.begun) return false;
  if (info != nullptr) {
    info->size = SIZE{drag.width, drag.height};
    info->hotspot = drag.hotspot;
    // The window is checked again here, so destroying it hides the image without a DragLeave.
    info->shown = drag.lock != nullptr && IsWindow(drag.lock);
    info->lock = info->shown ? drag.lock : nullptr;
    info->screenTopLeft = POINT{};
    if (info->shown) {
      RECT window;
      GetWindowRect(drag.lock, &window);
      // Window rectangle at 100, 50, position 20, 10 and hot spot 8, 8 put the top-left pixel at
      // 112, 52.
      info->screenTopLeft = POINT{window.left + drag.position.x - drag.hotspot.x,
                                  window.top + drag.position.y - drag.hotspot.y};
    }
  }
  return true;
}

void PaintDragImage(unsigned char* rgb, int width, int height, POINT origin) {
  DragImageInfo info;
  if (!GetDragImageInfo(&info) || !info.shown) return;
  const DragImage& drag = TheDragImage();
  // An image added without pixels is shown only in GetDragImageInfo and draws nothing.
  if (drag.image.bgr.empty()) return;
  for (int y = 0; y < drag.height; ++y) {
    // Screen coordinates become picture ones: a top-left y of 52 with origin y 40 puts row 0 at
    // row 12.
    const int ty = info.screenTopLeft.y - origin.y + y;
    if (ty < 0 || ty >= height) continue;
    for (int x = 0; x < drag.width; ++x) {
      const int tx = info.screenTopLeft.x - origin.x + x;
      const std::size_t at = static_cast<std::size_t>(y) * drag.width + x;
      // Pixels falling outside the picture are clipped and transparent ones are skipped, leaving
      // what was painted there.
      if (tx < 0 || tx >= width || drag.image.transparent[at] != 0) continue;
      unsigned char* out = rgb + (static_cast<std::size_t>(ty) * width + tx) * 3;
      // The stored order is blue, green, red, and the picture wants red first, so the bytes are
      // swapped.
      out[0] = drag.image.bgr[at * 3 + 2];
      out[1] = drag.image.bgr[at * 3 + 1];
      out[2] = drag.image.bgr[at * 3];
    }
  }
}

bool GetDragImagePixels(int* width, int* height, std::vector<std::uint32_t>* argb) {
  const DragImage& drag = TheDragImage();
  if (!drag.begun || drag.image.bgr.empty()) return false;
  if (width != nullptr) *width = drag.width;
  if (height != nullptr) *height = drag.height;
  // A null argb asks only for the size.
  if (argb == nullptr) return true;
  const std::size_t count = static_cast<std::size_t>(drag.width) * drag.height;
  argb->resize(count);
  for (std::size_t at = 0; at < count; ++at) {
    const unsigned char* bgr = &drag.image.bgr[at * 3];
    // Opaque pixels get alpha 0xFF, transparent ones 0; the colour bytes keep their values either
    // way.
    const std::uint32_t alpha = drag.image.transparent[at] != 0 ? 0u : 0xFF000000u;
    (*argb)[at] = alpha | (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
  }
  return true;
}

int LiveImageListCount() { return static_cast<int>(Registry().lists.size()); }

// ---------------------------------------------------------------------------
// CImageList

CImageList::~CImageList() { DeleteImageList(); }

CImageList* CImageList::FromHandlePermanent(HIMAGELIST list) {
  if (list == nullptr) return nullptr;
  auto& objects = Registry().objects;
  auto it = objects.find(list);
  // The object may have been given another handle by hand since.
  return it != objects.end() && it->second->m_hImageList == list ? it->second : nullptr;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  // An object holds at most one list; a second Create fails without touching the first.
  if (m_hImageList != nullptr) return FALSE;
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  if (m_hImageList == nullptr) return FALSE;
  // Records this object so FromHandlePermanent can map the handle back to it.
  Registry().objects[m_hImageList] = this;
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  // The member is cleared before the list is destroyed, so calling this again (as the destructor
  // does) gives FALSE.
  HIMAGELIST list = std::exchange(m_hImageList, nullptr);
  if (list == nullptr) return FALSE;
  auto& objects = Registry().objects;
  auto it = objects.find(list);
  // The entry is erased only when it still names this object.
  if (it != objects.end() && it->second == this) objects.erase(it);
  return ImageList_Destroy(list);
}

int CImageList::Add(HBITMAP image, HBITMAP mask) {
  // With no list held the handle is null, no entry is found and the result is -1.
  return ImageList_Add(m_hImageList, image, mask);
}

// With no list held this gives 0.
int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
