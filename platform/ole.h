// Drag and drop between windows: data in global memory blocks, drop targets
// registered with windows, and the drag loop.
//
// A drag carries a data source: blocks of global memory by clipboard format.
// Drop targets see it through a data object. A drag started inside the
// application (COleDataSource::DoDragDrop) runs a loop on the user-interface
// thread that takes the mouse and keyboard input from the queue: each move
// finds the registered target under the pointer (the window there or the
// nearest of its parents that registered one, enabled and in an enabled
// top-level window) and calls its operations as the pointer enters, moves
// over and leaves it; releasing the left button drops, Esc cancels. A drag
// that comes from outside the application (files from the desktop's file
// manager) is delivered through ExternalDrag and seen by the targets in
// exactly the same way.
//
// The target's operations, for one position in the target window's client
// coordinates:
//   entering  OnDragScroll; unless that answers DROPEFFECT_SCROLL, OnDragEnter;
//             then at once as moving, as the system's drag loop does
//   moving    OnDragScroll; unless that answers DROPEFFECT_SCROLL, OnDragOver
//   leaving   OnDragLeave
//   dropping  OnDropEx; when that answers -1 (the default), OnDrop with the
//             last effect; OnDrop's FALSE makes the drop's effect NONE
// The effect shown is the answer cut to the effects the source allows. A
// release where the last effect shown is NONE is no drop: the target is left
// instead. While the pointer rests, the loop asks again as the clock
// advances (each kTickStep), so that a target can scroll by time. The
// cursor shows IDC_NO while the effect shown is NONE and the arrow
// otherwise; the cursor from before the drag comes back when it ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/global_memory.h"
#include "platform/wnd.h"

using CLIPFORMAT = unsigned short;
// The shell's file list: a DROPFILES block.
constexpr CLIPFORMAT CF_HDROP = 15;
// The first format number an application may give its own data.
constexpr CLIPFORMAT CF_PRIVATEFIRST = 0x0200;

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000u;

// The head of a CF_HDROP block. The names follow at byte offset pFiles from
// the block's start, each ended by a NUL character, the list by an empty
// name: bytes of UTF-8 when fWide is 0, UTF-16LE code units otherwise.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20, "DROPFILES is 20 bytes");

// A CF_HDROP block with the paths (UTF-8) as narrow or wide names; null when
// the memory cannot be had.
HGLOBAL MakeFileDropBlock(const std::vector<std::string>& paths, bool wide);

class COleDataSource {
 public:
  COleDataSource() = default;
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;
  // Frees what it holds.
  virtual ~COleDataSource();

  // Offers block as format; the source owns it from now on (a block that
  // the format had already is freed).
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL block);
  // Runs the drag loop until the drop or the cancel and returns the effect
  // of the drop (DROPEFFECT_NONE for a cancel or no drop). allowed says which
  // effects the source permits; startRect and dropSource are accepted for
  // the callers' sake and change nothing: the drag starts at once.
  DROPEFFECT DoDragDrop(DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        const RECT* startRect = nullptr, void* dropSource = nullptr);
  // Frees every block.
  void Empty();

  // The block of format, or null.
  HGLOBAL Block(CLIPFORMAT format) const;

 private:
  std::map<CLIPFORMAT, HGLOBAL> m_blocks;
};

// What a drop target sees of the data of a drag.
class COleDataObject {
 public:
  COleDataObject() = default;
  explicit COleDataObject(const COleDataSource* source) : m_source(source) {}
  void Attach(const COleDataSource* source) { m_source = source; }
  void Release() { m_source = nullptr; }

  BOOL IsDataAvailable(CLIPFORMAT format) const;
  // A copy of the format's block, which the caller frees (GlobalFree); null
  // when the format is not offered or the memory cannot be had.
  HGLOBAL GetGlobalData(CLIPFORMAT format) const;

 private:
  const COleDataSource* m_source = nullptr;
};

class COleDropTarget {
 public:
  COleDropTarget() = default;
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;
  // Revokes the registration.
  virtual ~COleDropTarget();

  // Makes this the drop target of window; FALSE when the window is not live,
  // already has a target, or this target is registered elsewhere.
  BOOL Register(CWnd* window);
  void Revoke();
  HWND RegisteredWindow() const { return m_hWnd; }

  // The defaults are those of a window that accepts nothing: NONE, FALSE,
  // -1 (OnDropEx defers to OnDrop), and no scrolling.
  virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, POINT point);
  virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, POINT point);
  virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point);
  virtual DROPEFFECT OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault,
                              DROPEFFECT dropList, POINT point);
  virtual void OnDragLeave(CWnd* window);
  virtual DROPEFFECT OnDragScroll(CWnd* window, DWORD keyState, POINT point);

  // Automatic scrolling: the width of the band along each edge (pixels) and
  // the time between two scrolls (milliseconds).
  static int nScrollInset;
  static UINT nScrollInterval;

 private:
  HWND m_hWnd = nullptr;
};

// The registered target of window, or null.
COleDropTarget* DropTargetOf(HWND window);

class DragTracker;

// A drag from outside the application, as the desktop's drops or a script
// deliver one: the pointer moves with data over the windows, then drops or
// goes away. The targets see it as any other drag.
class ExternalDrag {
 public:
  ExternalDrag(const COleDataSource& data, DROPEFFECT allowed);
  // Leaves the target it is over.
  ~ExternalDrag();
  ExternalDrag(const ExternalDrag&) = delete;
  ExternalDrag& operator=(const ExternalDrag&) = delete;

  // The effect shown after the move.
  DROPEFFECT MoveTo(POINT screenPoint, DWORD keyState = 0);
  // Moves there when the pointer is not there yet, then drops; the effect of
  // the drop. The drag is over afterwards.
  DROPEFFECT Drop(POINT screenPoint, DWORD keyState = 0);
  // The pointer takes the data away: the target is left.
  void Leave();

 private:
  std::unique_ptr<DragTracker> m_tracker;
};
