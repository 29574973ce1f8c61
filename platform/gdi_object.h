// Drawing objects (bitmaps, later pens, brushes and fonts) and their handles.
//
// A drawing object is a heap object derived from GdiObject; its handle is the
// object's address, known to a registry so that DeleteObject can tell a live
// handle from a stale or made-up one.
#pragma once

#include "platform/types.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

class GdiObject {
 public:
  GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  virtual ~GdiObject() = default;
};

// A bitmap. Its pixels and drawing come with the drawing layer; the registry
// already knows its size.
class BitmapObject : public GdiObject {
 public:
  BitmapObject(int width, int height) : m_width(width), m_height(height) {}
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  int m_width;
  int m_height;
};

// The size of a live bitmap; FALSE (and 0 x 0) otherwise.
BOOL GetBitmapSize(HBITMAP bitmap, int* width, int* height);

// Registers object (taking ownership) and returns its handle.
HGDIOBJ RegisterGdiObject(GdiObject* object);

// The object behind a live handle, or null.
GdiObject* LookupGdiObject(HGDIOBJ handle);

// Destroys the object; FALSE for null or a handle that is not live.
BOOL DeleteObject(HGDIOBJ handle);

// Number of live drawing objects, for leak checks in tests.
int LiveGdiObjectCount();
