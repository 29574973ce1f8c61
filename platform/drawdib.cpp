/*
 * Simulates the DrawDib renderer. A process-wide set holds the open handle numbers, and
 * DrawDibDraw copies a 24-bit image into a device context's drawing target only at its own size.
 */
#include "platform/drawdib.h"

#include <memory>
#include <unordered_set>

#include "platform/dc_internal.h"

namespace {

struct DrawDibState {
  bool available = true;
  std::unordered_set<std::uintptr_t> open;
  // Starts at 1 and only grows, so a handle is never null and a closed number is never handed out
  // again.
  std::uintptr_t next = 1;
};

DrawDibState& State() {
  static DrawDibState state;
  return state;
}

bool IsOpen(HDRAWDIB drawDib) {
  return State().open.count(reinterpret_cast<std::uintptr_t>(drawDib)) != 0;
}

}  // namespace

HDRAWDIB DrawDibOpen() {
  DrawDibState& state = State();
  if (!state.available) return nullptr;
  const std::uintptr_t handle = state.next++;
  state.open.insert(handle);
  return reinterpret_cast<HDRAWDIB>(handle);
}

BOOL DrawDibClose(HDRAWDIB drawDib) {
  // FALSE for a handle that was never opened or is already closed.
  return State().open.erase(reinterpret_cast<std::uintptr_t>(drawDib)) != 0 ? TRUE : FALSE;
}

UINT DrawDibRealize(HDRAWDIB /*drawDib*/, HDC /*dc*/, BOOL /*background*/) { return 0; }

BOOL DrawDibDraw(HDRAWDIB drawDib, HDC dc, int xDst, int yDst, int dxDst, int dyDst,
                 const BITMAPINFOHEADER* header, const void* bits, int xSrc, int ySrc, int dxSrc,
                 int dySrc, UINT /*flags*/) {
  const DeviceContext* context = LookupDeviceContext(dc);
  if (!IsOpen(drawDib) || context == nullptr || header == nullptr || bits == nullptr ||
      header->biBitCount != 24 || header->biCompression != BI_RGB || header->biWidth <= 0 ||
      header->biHeight == 0) {
    return FALSE;
  }
  // Equal sizes count as unscaled: 10 x 20 onto 10 x 20 is drawn, while 10 x 20 onto 20 x 40
  // returns FALSE.
  const bool unscaled = (dxDst == -1 && dyDst == -1) || (dxDst == dxSrc && dyDst == dySrc);
  if (!unscaled) return FALSE;
  const Canvas source = DibCanvas(bits, header->biWidth, header->biHeight);
  Canvas canvas;
  RECT clip;
  // Without a drawing target nothing is copied, yet the call still returns TRUE.
  if (DrawingTarget(*context, &canvas, &clip)) {
    CopyArea(canvas, clip, xDst + context->origin.x, yDst + context->origin.y, source, xSrc, ySrc,
             dxSrc, dySrc);
  }
  return TRUE;
}

void SetDrawDibAvailable(bool available) { State().available = available; }
