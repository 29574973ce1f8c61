/*
 * Wraps platform drawing objects and contexts, and tracks which wrapper holds each handle in two
 * kinds of registry. Permanent maps record the wrappers that attached a handle themselves.
 * Temporary maps own wrappers that FromHandle makes on demand for handles no wrapper holds; these
 * are swept out at a later FromHandle once their handle is no longer live, and are freed without
 * deleting the handle. Attach registers a handle and Detach unregisters it. The window contexts
 * attach in their constructor and detach before giving the context back.
 */
#include "platform/cdc.h"

#include <memory>
#include <unordered_map>
#include <utility>

namespace {

// ---------------------------------------------------------------------------
// Which wrapper holds which handle

std::unordered_map<HGDIOBJ, CGdiObject*>& PermanentObjects() {
  // Keyed by handle; attaching a handle that is already present replaces the earlier entry.
  static std::unordered_map<HGDIOBJ, CGdiObject*> map;
  return map;
}

// A temporary wrapper lets go of its handle before it goes, so that its
// destructor neither deletes nor unregisters anything.
struct ReleaseTemporary {
  // Nulling the handle first makes the destructor's DeleteObject return at once, so it deletes no
  // platform object and leaves the permanent map untouched.
  void operator()(CGdiObject* object) const {
    object->m_hObject = nullptr;
    delete object;
  }
  void operator()(CDC* dc) const {
    // With the handle null and m_ownsContext false, the CDC destructor only runs Detach on a null
    // handle, which touches no map.
    dc->m_hDC = nullptr;
    delete dc;
  }
};
template <class T>
using Temporary = std::unique_ptr<T, ReleaseTemporary>;

// Temporary wrappers of handles nobody wraps. Those of deleted objects are
// released at the next FromHandle.
std::unordered_map<HGDIOBJ, Temporary<CGdiObject>>& TemporaryObjects() {
  static std::unordered_map<HGDIOBJ, Temporary<CGdiObject>> map;
  return map;
}

// The wrapper of a handle as a T: its permanent one when that is a T, else
// a temporary T. Null for null.
template <class T>
T* WrapperOf(HGDIOBJ object) {
  if (object == nullptr) return nullptr;
  auto permanent = PermanentObjects().find(object);
  if (permanent != PermanentObjects().end()) {
    // A permanent wrapper of another type, such as a CBrush looked up as a CPen, is passed over
    // and a temporary T is used instead.
    if (auto* typed = dynamic_cast<T*>(permanent->second)) return typed;
  }
  auto& temporaries = TemporaryObjects();
  // Every call drops temporaries whose handle the platform no longer knows, which frees the
  // wrappers of deleted objects.
  std::erase_if(temporaries,
                [](const auto& entry) { return LookupGdiObject(entry.first) == nullptr; });
  auto it = temporaries.find(object);
  if (it != temporaries.end()) {
    if (auto* typed = dynamic_cast<T*>(it->second.get())) return typed;
    // A temporary of the wrong type is dropped first; otherwise emplace below would keep the old
    // entry and free the new wrapper, leaving result dangling.
    temporaries.erase(it);
  }
  Temporary<CGdiObject> wrapper(new T());
  wrapper->m_hObject = object;
  // The wrapper was made as a T, so the downcast is sound.
  T* result = static_cast<T*>(wrapper.get());
  temporaries.emplace(object, std::move(wrapper));
  return result;
}

std::unordered_map<HDC, Temporary<CDC>>& TemporaryContexts() {
  static std::unordered_map<HDC, Temporary<CDC>> map;
  return map;
}

std::unordered_map<HDC, CDC*>& PermanentContexts() {
  static std::unordered_map<HDC, CDC*> map;
  return map;
}

// A live context answers every query; GetBkMode gives 0 only for a handle
// that is not.
bool IsLiveContext(HDC dc) { return ::GetBkMode(dc) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Drawing objects

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (m_hObject != nullptr || LookupGdiObject(object) == nullptr) return FALSE;
  m_hObject = object;
  PermanentObjects()[object] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = std::exchange(m_hObject, nullptr);
  if (object != nullptr) PermanentObjects().erase(object);
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Detach runs first so the map entry is gone before the platform object is deleted; the platform
  // call's result is returned.
  return ::DeleteObject(Detach());
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) { return WrapperOf<CGdiObject>(object); }

// The result is not checked: if creation fails, Attach refuses and the pen stays empty, with
// m_hObject null.
CPen::CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
  return Attach(::CreatePen(style, width, colour));
}

CPen* CPen::FromHandle(HPEN pen) { return WrapperOf<CPen>(pen); }

CBrush::CBrush(COLORREF colour) { CreateSolidBrush(colour); }

BOOL CBrush::CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }

CBrush* CBrush::FromHandle(HBRUSH brush) { return WrapperOf<CBrush>(brush); }

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                           const void* bits) {
  return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

int CBitmap::GetBitmap(BITMAP* description) const {
  return ::GetObject(m_hObject, sizeof(BITMAP), description);
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return WrapperOf<CBitmap>(bitmap); }

// ---------------------------------------------------------------------------
// CDC

CDC::~CDC() {
  // Only a memory context made by CreateCompatibleDC is deleted; any other handle is just
  // unregistered, and its owner gives it back. The window-context destructors detach first, so by
  // this point their handle is already null.
  if (m_ownsContext) {
    DeleteDC();
  } else {
    Detach();
  }
}

CDC* CDC::FromHandle(HDC dc) {
  if (dc == nullptr) return nullptr;
  auto permanent = PermanentContexts().find(dc);
  // A permanent wrapper is returned without any type check.
  if (permanent != PermanentContexts().end()) return permanent->second;
  auto& temporaries = TemporaryContexts();
  // Temporaries whose context no longer answers GetBkMode are freed here, before the lookup.
  std::erase_if(temporaries, [](const auto& entry) { return !IsLiveContext(entry.first); });
  auto it = temporaries.find(dc);
  if (it != temporaries.end()) return it->second.get();
  Temporary<CDC> wrapper(new CDC());
  wrapper->m_hDC = dc;
  CDC* result = wrapper.get();
  temporaries.emplace(dc, std::move(wrapper));
  return result;
}

BOOL CDC::Attach(HDC dc) {
  if (m_hDC != nullptr || !IsLiveContext(dc)) return FALSE;
  m_hDC = dc;
  PermanentContexts()[dc] = this;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = std::exchange(m_hDC, nullptr);
  // Clearing ownership means the handle now held by the caller is not deleted when this object
  // goes.
  m_ownsContext = false;
  if (dc != nullptr) {
    auto it = PermanentContexts().find(dc);
    // The entry is erased only if it still points here; a later Attach of the same handle by
    // another CDC replaced it, and that registration must stay.
    if (it != PermanentContexts().end() && it->second == this) PermanentContexts().erase(it);
  }
  return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC != nullptr) return FALSE;
  // Ownership is set only after Attach succeeds, so a failed creation leaves an empty object that
  // deletes nothing.
  if (!Attach(::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr))) return FALSE;
  m_ownsContext = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  return ::DeleteDC(Detach());
}

CPen* CDC::SelectObject(CPen* pen) {
  // The returned wrapper may be a platform-owned temporary, which the caller must not delete.
  HGDIOBJ old = ::SelectObject(m_hDC, pen != nullptr ? pen->m_hObject : nullptr);
  return CPen::FromHandle(static_cast<HPEN>(old));
}

CBrush* CDC::SelectObject(CBrush* brush) {
  HGDIOBJ old = ::SelectObject(m_hDC, brush != nullptr ? brush->m_hObject : nullptr);
  return CBrush::FromHandle(static_cast<HBRUSH>(old));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  HGDIOBJ old = ::SelectObject(m_hDC, bitmap != nullptr ? bitmap->m_hObject : nullptr);
  return CBitmap::FromHandle(static_cast<HBITMAP>(old));
}

CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, GetStockObject(index)));
}

COLORREF CDC::SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  return ::IntersectClipRect(m_hDC, left, top, right, bottom);
}

int CDC::IntersectClipRect(const RECT* rect) {
  // A null rect gives ERROR without calling the platform.
  if (rect == nullptr) return ERROR;
  return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
}

int CDC::GetClipBox(RECT* rect) const { return ::GetClipBox(m_hDC, rect); }

void CDC::FillRect(const RECT* rect, CBrush* brush) {
  ::FillRect(m_hDC, rect, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour) {
  // A brush is created and deleted on every call.
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour) {
  // Width and height become an exclusive right and bottom: x = 10 and width = 5 give left 10 and
  // right 15.
  const RECT rect{x, y, x + width, y + height};
  FillSolidRect(&rect, colour);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush) {
  ::FrameRect(m_hDC, rect, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
  if (rect == nullptr) return;
  const RECT& r = *rect;
  // For rect {0, 0, 10, 10}: the top row covers x 0 to 8 and the left column y 0 to 8, both in
  // topLeft; the right column at x = 9 covers y 0 to 9, and the bottom row at y = 9 covers x 0 to
  // 9, both in bottomRight. So the corners (9, 0) and (0, 9) take bottomRight.
  FillSolidRect(r.left, r.top, r.right - r.left - 1, 1, topLeft);
  FillSolidRect(r.left, r.top, 1, r.bottom - r.top - 1, topLeft);
  FillSolidRect(r.right - 1, r.top, 1, r.bottom - r.top, bottomRight);
  FillSolidRect(r.left, r.bottom - 1, r.right - r.left, 1, bottomRight);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  return ::Rectangle(m_hDC, left, top, right, bottom);
}

BOOL CDC::Rectangle(const RECT* rect) {
  // A null rect gives FALSE and draws nothing.
  return rect != nullptr && Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

POINT CDC::MoveTo(int x, int y) {
  POINT previous;
  ::MoveToEx(m_hDC, x, y, &previous);
  return previous;
}

POINT CDC::MoveTo(POINT point) { return MoveTo(point.x, point.y); }
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::LineTo(POINT point) { return LineTo(point.x, point.y); }
BOOL CDC::Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) { return ::SetPixel(m_hDC, x, y, colour); }
COLORREF CDC::SetPixel(POINT point, COLORREF colour) { return SetPixel(point.x, point.y, colour); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT point) const { return GetPixel(point.x, point.y); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr, xSrc,
                  ySrc, rop);
}

void CDC::DrawFocusRect(const RECT* rect) { ::DrawFocusRect(m_hDC, rect); }
BOOL CDC::DrawEdge(RECT* rect, UINT edge, UINT flags) {
  return ::DrawEdge(m_hDC, rect, edge, flags);
}
BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

int CDC::DrawText(const char* text, int count, RECT* rect, UINT format) {
  return ::DrawText(m_hDC, text, count, rect, format);
}

int CDC::DrawText(const std::string& text, RECT* rect, UINT format) {
  return DrawText(text.c_str(), static_cast<int>(text.size()), rect, format);
}

BOOL CDC::TextOut(int x, int y, const char* text, int count) {
  return ::TextOut(m_hDC, x, y, text, count);
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
  return TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
}

SIZE CDC::GetTextExtent(const char* text, int count) const {
  SIZE size;
  ::GetTextExtentPoint32(m_hDC, text, count, &size);
  return size;
}

SIZE CDC::GetTextExtent(const std::string& text) const {
  return GetTextExtent(text.c_str(), static_cast<int>(text.size()));
}

// ---------------------------------------------------------------------------
// Window contexts

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd != nullptr ? wnd->m_hWnd : nullptr) {
  // If BeginPaint gives no context, Attach refuses and the object stays empty, but the destructor
  // still calls EndPaint.
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  // Unregistering before EndPaint means the map never holds a handle that has already been given
  // back.
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd != nullptr ? wnd->m_hWnd : nullptr) {
  Attach(::GetDC(m_hWnd));
}

// Detach returns the handle and unregisters it in the same call, before ReleaseDC gives the
// context back.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd != nullptr ? wnd->m_hWnd : nullptr) {
  Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
