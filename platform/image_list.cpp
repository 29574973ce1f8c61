#include "platform/image_list.h"

#include <map>
#include <utility>

namespace {

struct ImageListEntry {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  int count = 0;  // images added; their pixels come with drawing
};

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
  if (cx < 1 || cy < 1) return nullptr;
  ImageListRegistry& registry = Registry();
  const std::uintptr_t key = registry.nextHandle++;
  registry.lists.emplace(key, ImageListEntry{cx, cy, flags, 0});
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
  if (mask != nullptr && LookupGdiObject(mask) == nullptr) return -1;
  const int added = width / entry->cx;
  if (added < 1) return -1;
  const int first = entry->count;
  entry->count += added;
  return first;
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
  if (m_hImageList != nullptr) return FALSE;
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  if (m_hImageList == nullptr) return FALSE;
  Registry().objects[m_hImageList] = this;
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  HIMAGELIST list = std::exchange(m_hImageList, nullptr);
  if (list == nullptr) return FALSE;
  auto& objects = Registry().objects;
  auto it = objects.find(list);
  if (it != objects.end() && it->second == this) objects.erase(it);
  return ImageList_Destroy(list);
}

int CImageList::Add(HBITMAP image, HBITMAP mask) {
  return ImageList_Add(m_hImageList, image, mask);
}

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
