// The functions a host calls. Each runs under the component's module
// state, so that its resources, application object and windows are the
// component's while the host's code runs around it.
#include "host/rivoza_exports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/stitch_dlg.h"
#include "host/stitch_app.h"
#include "platform/window.h"
#include "resources/resource_ids.h"

#define RIVOZA_EXPORT __attribute__((visibility("default")))

RIVOZA_EXPORT HWND CreateStitchDlg(short count, const char** paths, RUZUdazuvUvarurade* host) {
  CModuleStateGuard guard(RivozaModuleState());
  CStitchApp& app = TheStitchApp();
  // When InitInstance failed at load, this returns null before the host pointer is stored.
  if (!app.m_started) return nullptr;
  // The host is replaced on every call, including the one that only brings an open dialog to the
  // front below.
  app.m_pHost = host;
  // The object is made only when none exists, so repeated calls share it; only its window is made
  // again below.
  if (app.m_pDialog == nullptr) app.m_pDialog = new CStitchDlg(nullptr);
  CStitchDlg* dialog = app.m_pDialog;
  // An open window is reused as it is, with no files inserted and no second window made.
  if (dialog->m_hWnd != nullptr) {
    ::SetForegroundWindow(dialog->m_hWnd);
    return dialog->m_hWnd;
  }
  // On failure null comes back and the object stays in m_pDialog, so the next call tries Create on
  // it again.
  if (!dialog->Create(IDD_PANORAMA, AfxGetMainWnd())) return nullptr;
  dialog->CenterWindow();
  dialog->ShowWindow(SW_SHOW);
  // Files go in from cell 0 only after the window is shown; a zero or negative count, or null
  // paths, inserts nothing.
  if (count > 0 && paths != nullptr) dialog->m_grid.InsertPaths(0, count, paths);
  return dialog->m_hWnd;
}

RIVOZA_EXPORT HWND GetCurrentStitchDlg() {
  CModuleStateGuard guard(RivozaModuleState());
  const CStitchDlg* dialog = TheStitchApp().m_pDialog;
  HWND hwnd = dialog != nullptr ? dialog->m_hWnd : nullptr;
  // IsWindow is false for null, so this one check covers both a missing dialog and a window
  // already destroyed.
  return ::IsWindow(hwnd) ? hwnd : nullptr;
}

RIVOZA_EXPORT int SetHostExtension(const char* name, long long value) {
  CModuleStateGuard guard(RivozaModuleState());
  CStitchApp& app = TheStitchApp();
  // Null is turned away here, before it reaches the string_view that SetHostExtensionValue is
  // called with.
  if (!app.m_started || name == nullptr) return 0;
  // An open dialog keeps what it opened with, so that no stitch changes
  // its kind halfway through a session.
  if (app.m_pDialog != nullptr && ::IsWindow(app.m_pDialog->m_hWnd)) return 0;
  // The lookup's true or false becomes the 1 or 0 of the exported interface.
  return SetHostExtensionValue(&app.m_extensions, name, value) ? 1 : 0;
}

namespace {

// A JSON string: UTF-8 passes as it is, quotes, backslashes and control
// characters are escaped, and a byte that is not part of valid UTF-8 becomes
// \u00XX (its value as a code point), so the text stays valid JSON whatever
// a file name holds.
void AppendJsonString(std::string& out, const char* text) {
  // A cell with no record writes JSON null instead of a string.
  if (text == nullptr) {
    out += "null";
    return;
  }
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  char escape[8];
  while (*p != 0) {
    const unsigned char c = *p;
    // The lead byte decides the sequence length: below 0x80 gives 1, 110xxxxx gives 2, 1110xxxx
    // gives 3, 11110xxx gives 4, and a continuation byte or 0xF8 and up gives 0. For example 0xC3
    // shifted right by 5 is 6, so 2.
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Each following byte must be 10xxxxxx; the first one that is not sets length to 0 and ends
    // the loop, and the terminator is such a byte, so nothing past it is read.
    for (int k = 1; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) length = 0;
    }
    // Only a complete multibyte sequence is copied raw; single bytes go on to the escape checks.
    if (length > 1) {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
      p += length;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
    ++p;
  }
  out += '"';
}

const char* Bool(bool value) { return value ? "true" : "false"; }

std::string Describe(const CStitchDlg& dialog, const HostExtensions& extensions) {
  const CCellListCtrl& grid = dialog.m_grid;
  std::string out = "{\"collapsed\":";
  out += Bool(dialog.m_collapsed);
  out += ",\"lastResult\":" + std::to_string(dialog.m_lastResult);
  out += ",\"stitches\":" + std::to_string(dialog.m_stitchCount);
  out += std::string(",\"hostExtensions\":{\"cylindrical\":") +
         (extensions.cylindrical ? "1" : "0") +
         ",\"handover32\":" + (extensions.handover32 ? "1" : "0") + "}";
  out += ",\"grid\":{\"columns\":" + std::to_string(grid.columns) +
         ",\"rows\":" + std::to_string(grid.rows) + ",\"noGaps\":" + Bool(grid.noGaps) +
         ",\"large\":" + Bool(grid.largeCells) + "},\"cells\":[";
  const int count = grid.GetItemCount();
  for (int item = 0; item < count; ++item) {
    const ImageRecord* record = grid.GetRecord(item);
    // The grid's current column count places the item: with 3 columns, item 4 is column 1, row 1;
    // zero columns puts every item at 0, 0 instead of dividing by zero.
    const int column = grid.columns != 0 ? item % static_cast<int>(grid.columns) : 0;
    const int row = grid.columns != 0 ? item / static_cast<int>(grid.columns) : 0;
    POINT position{};
    grid.GetItemPosition(item, &position);
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.4f",
                  record != nullptr ? static_cast<double>(record->angleOfView) : 0.0);
    if (item > 0) out += ',';
    out += "{\"index\":" + std::to_string(item) +
           ",\"pool\":" + std::to_string(row * kMaxGridColumns + column) + ",\"path\":";
    AppendJsonString(out, record != nullptr ? record->path : nullptr);
    out += ",\"size\":";
    if (record != nullptr && record->HasImage()) {
      out += "[" + std::to_string(record->image.width) + "," +
             std::to_string(record->image.height) + "]";
    } else {
      out += "null";
    }
    out += std::string(",\"angle\":") + angle;
    out += std::string(",\"selected\":") + Bool(grid.GetItemState(item, LVIS_SELECTED) != 0);
    out += std::string(",\"focused\":") + Bool(grid.GetItemState(item, LVIS_FOCUSED) != 0);
    out += std::string(",\"highlighted\":") +
           Bool(grid.GetItemState(item, LVIS_DROPHILITED) != 0);
    out += ",\"position\":[" + std::to_string(position.x) + "," + std::to_string(position.y) + "]";
    out += ",\"preview\":";
    if (record != nullptr && record->preview.pixels != nullptr) {
      out += "[" + std::to_string(record->preview.width) + "," +
             std::to_string(record->preview.height) + "]";
    } else {
      out += "null";
    }
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
    if (record != nullptr) record->GetThumbnailSize(&thumbnailWidth, &thumbnailHeight);
    out += ",\"thumbnail\":";
    // Both sizes start at 0 and stay so without a record, so null is written unless both came back
    // positive.
    if (thumbnailWidth > 0 && thumbnailHeight > 0) {
      out += "[" + std::to_string(thumbnailWidth) + "," + std::to_string(thumbnailHeight) + "]";
    } else {
      out += "null";
    }
    out += ",\"thumbnailsMade\":" +
           std::to_string(static_cast<unsigned>(item) < kCellPoolSize ? grid.thumbnailsMade[item] : 0u) + "}";
  }
  out += "]}";
  return out;
}

}  // namespace

RIVOZA_EXPORT int DescribeStitchDlg(char* buffer, int size) {
  CModuleStateGuard guard(RivozaModuleState());
  const CStitchApp& app = TheStitchApp();
  const CStitchDlg* dialog = app.m_pDialog;
  const std::string text = dialog != nullptr && ::IsWindow(dialog->m_hWnd)
                               ? Describe(*dialog, app.m_extensions)
                               : std::string("null");
  if (buffer != nullptr && size > 0) {
    // At most size - 1 bytes are copied and a terminator always follows: text of 10 bytes into
    // size 4 writes 3 bytes and returns 10, so a caller can retry with 11.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
  }
  return static_cast<int>(text.size());
}
