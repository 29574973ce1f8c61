#include "platform/gdi_object.h"

#include <unordered_set>

namespace {

std::unordered_set<GdiObject*>& Registry() {
  static std::unordered_set<GdiObject*> registry;
  return registry;
}

}  // namespace

HGDIOBJ RegisterGdiObject(GdiObject* object) {
  if (object == nullptr) return nullptr;
  Registry().insert(object);
  return object;
}

GdiObject* LookupGdiObject(HGDIOBJ handle) {
  auto* object = static_cast<GdiObject*>(handle);
  return Registry().count(object) != 0 ? object : nullptr;
}

BOOL DeleteObject(HGDIOBJ handle) {
  GdiObject* object = LookupGdiObject(handle);
  if (object == nullptr) return FALSE;
  Registry().erase(object);
  delete object;
  return TRUE;
}

int LiveGdiObjectCount() { return static_cast<int>(Registry().size()); }

BOOL GetBitmapSize(HBITMAP bitmap, int* width, int* height) {
  const auto* object = dynamic_cast<const BitmapObject*>(LookupGdiObject(bitmap));
  *width = object != nullptr ? object->Width() : 0;
  *height = object != nullptr ? object->Height() : 0;
  return object != nullptr ? TRUE : FALSE;
}
