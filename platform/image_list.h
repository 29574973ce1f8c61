// Image lists: a row of equally sized images behind one handle.
//
// The list view takes its icon size from its normal image list. Dragging
// with an image list (begin, enter, move, leave, end) comes with drag and
// drop.
#pragma once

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
