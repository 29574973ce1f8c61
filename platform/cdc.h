// CDC and the classes of drawing objects (CGdiObject, CPen, CBrush,
// CBitmap): thin wrappers over platform/gdi.h and platform/text.h.
//
// A wrapper object holds at most one handle. CPen, CBrush and CBitmap delete
// the object they hold when they go; CDC deletes a memory context it made
// (CreateCompatibleDC) and gives nothing else back; CPaintDC, CClientDC and
// CWindowDC take their window's context when made and give it back when they
// go. FromHandle gives the object holding a handle, or a temporary one owned
// by the platform that stays valid while its handle is live.
#pragma once

#include <string>

#include "platform/gdi.h"
#include "platform/text.h"
#include "platform/wnd.h"

class CGdiObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  virtual ~CGdiObject();

  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  // FALSE when the object holds a handle already or the handle is not live.
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();

  static CGdiObject* FromHandle(HGDIOBJ object);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF colour);
  BOOL CreatePen(int style, int width, COLORREF colour);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF colour);
  BOOL CreateSolidBrush(COLORREF colour);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH brush);
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  int GetBitmap(BITMAP* description) const;
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP bitmap);
};

class CDC {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC();

  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  static CDC* FromHandle(HDC dc);
  BOOL Attach(HDC dc);
  HDC Detach();
  // A memory context of this object's own (dc is not used).
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  // Each returns the object that was selected, or null.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectStockObject(int index);

  COLORREF SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(const RECT* rect);
  int GetClipBox(RECT* rect) const;

  void FillRect(const RECT* rect, CBrush* brush);
  void FillSolidRect(const RECT* rect, COLORREF colour);
  void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
  void FrameRect(const RECT* rect, CBrush* brush);
  // The top and left lines in one colour, the bottom and right ones in the
  // other, one pixel wide along the rectangle's border.
  void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(const RECT* rect);
  // Returns the previous position.
  POINT MoveTo(int x, int y);
  POINT MoveTo(POINT point);
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point);
  BOOL Polyline(const POINT* points, int count);
  COLORREF SetPixel(int x, int y, COLORREF colour);
  COLORREF SetPixel(POINT point, COLORREF colour);
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT point) const;
  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
  void DrawFocusRect(const RECT* rect);
  BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
  BOOL DrawIcon(int x, int y, HICON icon);

  int DrawText(const char* text, int count, RECT* rect, UINT format);
  int DrawText(const std::string& text, RECT* rect, UINT format);
  BOOL TextOut(int x, int y, const char* text, int count);
  BOOL TextOut(int x, int y, const std::string& text);
  SIZE GetTextExtent(const char* text, int count) const;
  SIZE GetTextExtent(const std::string& text) const;

 private:
  bool m_ownsContext = false;  // a memory context this object made
};

// The paint context of a window's WM_PAINT: BeginPaint when made, EndPaint
// when it goes.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 private:
  HWND m_hWnd;
};

// A context on a window's client area (CClientDC) or whole window
// (CWindowDC), given back when the object goes.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  HWND m_hWnd;
};

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 private:
  HWND m_hWnd;
};
