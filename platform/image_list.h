// Image lists: a row of equally sized images behind one handle.
//
// The list view takes its icon size from its normal image list. The images
// keep their pixels and, in a list made with ILC_MASK, their mask (white
// where the image is transparent).
//
// One image at a time can be the drag image that follows the pointer during
// a drag: ImageList_BeginDrag copies it with its hot spot, ImageList_DragEnter
// shows it over a window, ImageList_DragMove moves it, ImageList_DragLeave
// hides it and ImageList_EndDrag forgets it. Positions are those of the hot
// spot relative to the top-left corner of the window's rectangle (not of its
// client area). The drag image is drawn over what windows paint, never into
// their surfaces: screenshots put it on top.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi_object.h"
#include "platform/types.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

// Creation flags.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;

// Null for a size below 1 x 1.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// FALSE for a handle that is not live.
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
int ImageList_GetImageCount(HIMAGELIST list);
// Adds the bitmap (and mask) as bitmap width / cx images side by side;
// returns the index of the first or -1 (a bitmap that is not live, a mask
// that is neither null nor live, or one narrower than an image). Until
// drawing exists the list keeps the images' count, not their pixels.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int dxHotspot, int dyHotspot);
// FALSE before ImageList_BeginDrag or for a window that is not live.
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();

// The drag image as it stands, for screenshots and scripted sessions.
struct DragImageInfo {
  SIZE size{};
  POINT hotspot{};
  bool shown = false;       // over a live window
  HWND lock = nullptr;      // that window while shown
  POINT screenTopLeft{};    // where its top-left pixel is while shown
};
// False when no drag image has begun.
bool GetDragImageInfo(DragImageInfo* info);
// Draws the shown drag image, where it is not transparent, into a picture of
// width x height RGB pixels (top row first) whose top-left pixel is at
// origin on the screen.
void PaintDragImage(unsigned char* rgb, int width, int height, POINT origin);

// The drag image's pixels for a display that shows it in a window of its
// own: width x height colours 0xAARRGGBB, top row first, alpha 0 where the
// image is transparent. False when no drag image has begun or it has no
// pixels.
bool GetDragImagePixels(int* width, int* height, std::vector<std::uint32_t>* argb);

// Number of live image lists, for leak checks in tests.
int LiveImageListCount();

class CImageList {
 public:
  CImageList() = default;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  // Destroys the list it holds.
  ~CImageList();

  // The object whose Create made the live list, or null.
  static CImageList* FromHandlePermanent(HIMAGELIST list);

  // FALSE when the object already holds a list or the list cannot be made.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  BOOL DeleteImageList();
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  int Add(HBITMAP image, HBITMAP mask);
  int GetImageCount() const;

  HIMAGELIST m_hImageList = nullptr;
};
