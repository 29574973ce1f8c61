// Dialog templates and menus as data.
//
// A dialog template lists its controls with IDs, kinds, styles, texts and
// positions in dialog units. Dialog units are converted to pixels with fixed
// font metrics (platform/dialog.h, MapDialogRect), whatever font the template
// names, so a dialog has the same layout on every machine. Templates and menus
// live in a module's ResourceTable (platform/resource.h) and are found by ID.
#pragma once

#include <cstdint>
#include <span>

#include "platform/types.h"

// The control identifier of controls that have none.
constexpr int IDC_STATIC = -1;

enum class ControlKind : std::uint8_t {
  kButton,       // push button, check box, radio button, group box (BS_ styles)
  kStatic,       // text, icon, line (SS_ styles)
  kEdit,
  kProgressBar,
  kListView,
};

struct DialogItemTemplate {
  int id;
  ControlKind kind;
  DWORD style;       // WS_CHILD and WS_VISIBLE are added when the control is made
  const char* text;  // UTF-8; null for none
  short x;
  short y;
  short cx;
  short cy;
};

struct DialogTemplate {
  DWORD style;        // WS_VISIBLE: shown as soon as it is created
  const char* title;  // UTF-8
  const char* fontName;
  short fontSize;
  short x;
  short y;
  short cx;           // client area, dialog units
  short cy;
  std::span<const DialogItemTemplate> items;  // in creation (and tab) order
};

// Menu item flags.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_SEPARATOR = 0x0800;

struct MenuItemTemplate {
  UINT id;           // command identifier; 0 for a separator
  const char* text;  // UTF-8; "\t" separates the accelerator text; null for a separator
  UINT flags;
};

struct MenuPopupTemplate {
  const char* text;
  std::span<const MenuItemTemplate> items;
};

// A menu bar of popups; context menus use one of its popups.
struct MenuTemplate {
  std::span<const MenuPopupTemplate> popups;
};
