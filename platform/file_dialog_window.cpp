// The file dialog as a window of its own, for a display (file_dialog.h).
//
// A folder view: the current folder's sub-folders (first, ending in '/',
// with "../" for the parent) and the files that the chosen filter lets
// through, each group sorted by name; hidden entries (names starting with
// '.') are left out. Below it the name field, the filter button (a click
// goes on to the next filter) and the OK and Cancel buttons. The folder
// last shown is where the next dialog opens, unless the initial file name
// names another.
#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/gdi.h"
#include "platform/modal_window_frame.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;

// Each entry takes one row; painting, click hit-testing, VisibleRows and scrolling all multiply or
// divide by this height.
constexpr int kRowHeight = 18;
constexpr int kFolderLabelId = 10;
constexpr int kFolderId = 11;
constexpr int kListId = 12;
constexpr int kNameLabelId = 13;
constexpr int kNameId = 14;
constexpr int kFilterLabelId = 15;
constexpr int kFilterId = 16;
// Two clicks on one entry within this time open it.
constexpr DWORD kDoubleClickTime = 500;

struct Entry {
  std::string name;
  bool folder = false;
};

// One per open dialog. RunFileDialogWindow owns it, and both window procedures reach it through
// weak pointers.
struct FileWindowState {
  const FileDialogInfo* info = nullptr;
  fs::path folder;
  std::vector<Entry> entries;
  int selected = -1;
  int top = 0;  // the first entry shown
  std::size_t filter = 0;
  HWND window = nullptr;
  HWND list = nullptr;
  // 0 keeps the message loop running; Activate, Cancel and the close box set it.
  int result = 0;  // IDOK or IDCANCEL once answered
  std::string path;
  DWORD lastClickTime = 0;
  // Reset to -1 after a double click, so a third quick click starts a new pair instead of opening
  // again.
  int lastClickRow = -1;
};

std::string& LastFolder() {
  static std::string folder;
  return folder;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The patterns of "*.jpg; *.tif" without blanks; "*.*" lets every name
// through, as it does in the dialogs whose filters these are.
std::vector<std::string> SplitPatterns(const std::string& patterns) {
  std::vector<std::string> list;
  std::size_t start = 0;
  // The <= also splits off the piece after the last ';'. Empty pieces, as in "a;;b" or an
  // all-blank pattern, are dropped.
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = patterns.substr(start, end - start);
    pattern.erase(0, pattern.find_first_not_of(' '));
    // For an empty piece find_last_not_of gives npos, and npos plus one is 0, so the piece stays
    // empty.
    pattern.erase(pattern.find_last_not_of(' ') + 1);
    if (pattern == "*.*") pattern = "*";
    if (!pattern.empty()) list.push_back(pattern);
    start = end + 1;
  }
  return list;
}

// FNM_CASEFOLD ignores case, so "*.jpg" lets "A.JPG" through. Without filters every file passes; a
// filter whose patterns are all empty lets none through.
bool PassesFilter(const FileWindowState& state, const std::string& name) {
  const auto& filters = state.info->filters;
  if (filters.empty()) return true;
  for (const std::string& pattern : SplitPatterns(filters[state.filter].second)) {
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

// Never below 1, so paging and scrolling still work on a list lower than one row. A client 216
// pixels high gives 12 rows.
int VisibleRows(const FileWindowState& state) {
  RECT client;
  GetClientRect(state.list, &client);
  return std::max<int>(1, client.bottom / kRowHeight);
}

// Scrolls only as far as needed. With 12 rows, top 0 and selection 15, top becomes 4 and the
// selection is the last visible row.
void ScrollToSelection(FileWindowState& state) {
  const int rows = VisibleRows(state);
  if (state.selected < state.top) state.top = std::max(0, state.selected);
  if (state.selected >= state.top + rows) state.top = state.selected - rows + 1;
}

void Select(FileWindowState& state, int index) {
  const int count = static_cast<int>(state.entries.size());
  if (count == 0) return;
  // Clamped, so Up on the first entry or Page Down near the end stops at the ends.
  index = std::clamp(index, 0, count - 1);
  state.selected = index;
  ScrollToSelection(state);
  const Entry& entry = state.entries[static_cast<std::size_t>(index)];
  // Only a file's name goes into the name field; selecting a folder leaves whatever was typed.
  if (!entry.folder) SetWindowText(GetDlgItem(state.window, kNameId), entry.name.c_str());
  InvalidateRect(state.list, nullptr, TRUE);
}

void ShowFolder(FileWindowState& state, const fs::path& folder) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(folder, error);
  if (error) canonical = folder;
  state.folder = canonical;
  LastFolder() = canonical.string();
  std::vector<Entry> folders;
  std::vector<Entry> files;
  // Any error opening or stepping through the folder ends the listing with the entries gathered so
  // far.
  for (fs::directory_iterator it(canonical, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kindError;
    // Sub-folders are listed whatever the filter, so every folder stays reachable.
    if (it->is_directory(kindError)) {
      folders.push_back(Entry{name, true});
    } else if (PassesFilter(state, name)) {
      files.push_back(Entry{name, false});
    }
  }
  // Sorts without regard to case, with a case-sensitive tie-break, so "b", "B", "a" come out as
  // "a", "B", "b".
  const auto byName = [](const Entry& a, const Entry& b) {
    const std::string la = Lower(a.name);
    const std::string lb = Lower(b.name);
    return la != lb ? la < lb : a.name < b.name;
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  state.entries.clear();
  // There is no ".." entry at the root, whose parent is itself.
  if (canonical.has_parent_path() && canonical != canonical.root_path()) {
    state.entries.push_back(Entry{"..", true});
  }
  state.entries.insert(state.entries.end(), folders.begin(), folders.end());
  state.entries.insert(state.entries.end(), files.begin(), files.end());
  state.selected = state.entries.empty() ? -1 : 0;
  state.top = 0;
  SetWindowText(GetDlgItem(state.window, kFolderId), canonical.string().c_str());
  InvalidateRect(state.list, nullptr, TRUE);
}

// Opens a folder entry, or takes a file: Enter, a double click, OK.
void Activate(FileWindowState& state) {
  HWND nameField = GetDlgItem(state.window, kNameId);
  const std::string typed = GetWindowTextString(nameField);
  const bool listFocused = GetFocus() == state.list;
  fs::path target;
  // Typed text wins only while the list lacks the focus. With the list focused the selection wins,
  // and typed text is the last resort when nothing is selected. A relative name is joined to the
  // shown folder.
  if (!typed.empty() && !listFocused) {
    target = fs::path(typed).is_absolute() ? fs::path(typed) : state.folder / typed;
  } else if (state.selected >= 0) {
    const Entry& entry = state.entries[static_cast<std::size_t>(state.selected)];
    target = entry.name == ".." ? state.folder.parent_path() : state.folder / entry.name;
  } else if (!typed.empty()) {
    target = state.folder / typed;
  } else {
    MessageBeep(MB_OK);
    return;
  }
  std::error_code error;
  if (fs::is_directory(target, error)) {
    // The field is cleared only when its text chose the folder: typing "sub" and pressing Enter
    // opens sub with an empty field.
    if (!typed.empty() && !listFocused) SetWindowText(nameField, "");
    ShowFolder(state, target);
    return;
  }
  // The path is not checked here. Setting result ends the loop in RunFileDialogWindow, and its
  // caller decides whether to accept the path.
  state.path = target.string();
  state.result = IDOK;
}

void PaintList(HWND hwnd, const FileWindowState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  if (dc == nullptr) {
    EndPaint(hwnd, &paint);
    return;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  const bool focused = GetFocus() == hwnd;
  for (int row = 0; row * kRowHeight < client.bottom; ++row) {
    const int index = state.top + row;
    if (index >= static_cast<int>(state.entries.size())) break;
    const Entry& entry = state.entries[static_cast<std::size_t>(index)];
    RECT line{0, row * kRowHeight, client.right, (row + 1) * kRowHeight};
    const bool selected = index == state.selected;
    // While the list has the focus, the selection uses the highlight colours; otherwise it gets
    // the button face colour with normal text.
    if (selected) FillRect(dc, &line, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = line;
    text.left += 4;
    const std::string shown = entry.folder ? entry.name + "/" : entry.name;
    DrawText(dc, shown.c_str(), -1, &text,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  EndPaint(hwnd, &paint);
}

WindowProc MakeListProcedure(const std::shared_ptr<FileWindowState>& shared) {
  // The pointer is weak, so the procedure does not keep the state alive. Once RunFileDialogWindow
  // has returned, messages fall through to DefWindowProc.
  std::weak_ptr<FileWindowState> weak = shared;
  return [weak](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    std::shared_ptr<FileWindowState> state = weak.lock();
    if (state == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
      case WM_PAINT:
        PaintList(hwnd, *state);
        return 0;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      case WM_LBUTTONDOWN: {
        // Taking the focus first makes Activate, on a double click, use the clicked entry rather
        // than typed text.
        SetFocus(hwnd);
        // The high word is read as signed, so a negative y gives a negative index, which is
        // ignored. y 40 with top 3 hits entry 5.
        const int y = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
        const int index = state->top + y / kRowHeight;
        if (index < 0 || index >= static_cast<int>(state->entries.size())) return 0;
        const DWORD now = GetTickCount();
        const bool twice = index == state->lastClickRow && now - state->lastClickTime <= kDoubleClickTime;
        state->lastClickRow = twice ? -1 : index;
        state->lastClickTime = now;
        Select(*state, index);
        if (twice) Activate(*state);
        return 0;
      }
      case WM_KEYDOWN: {
        // A page is one row less than a screen, so one row stays in view. With a single visible
        // row, Page Up and Page Down do not move.
        const int page = VisibleRows(*state) - 1;
        switch (wParam) {
          case VK_UP: Select(*state, state->selected - 1); break;
          case VK_DOWN: Select(*state, state->selected + 1); break;
          case VK_PRIOR: Select(*state, state->selected - page); break;
          case VK_NEXT: Select(*state, state->selected + page); break;
          case VK_HOME: Select(*state, 0); break;
          case VK_END: Select(*state, static_cast<int>(state->entries.size()) - 1); break;
          case VK_BACK:
            if (state->folder.has_parent_path()) ShowFolder(*state, state->folder.parent_path());
            break;
          default: break;
        }
        return 0;
      }
      case WM_CHAR: {
        // Typing a letter goes to the next entry that starts with it.
        if (wParam < 0x21 || wParam >= 0x80 || state->entries.empty()) return 0;
        const char wanted = static_cast<char>(std::tolower(static_cast<int>(wParam)));
        const int count = static_cast<int>(state->entries.size());
        for (int k = 1; k <= count; ++k) {
          const int index = (state->selected + k) % count;
          const std::string& name = state->entries[static_cast<std::size_t>(index)].name;
          if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == wanted) {
            Select(*state, index);
            break;
          }
        }
        return 0;
      }
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
}

std::string FilterText(const FileWindowState& state) {
  const auto& filters = state.info->filters;
  return filters.empty() ? std::string() : filters[state.filter].first;
}

// Starts in the initial file name's folder when it exists, made absolute, so "/tmp/a.jpg" starts
// in /tmp. Failing that, the last folder shown, then the working directory.
fs::path StartFolder(const FileDialogInfo& info) {
  std::error_code error;
  const fs::path initial(info.initialFileName);
  if (!info.initialFileName.empty() && initial.has_parent_path() &&
      fs::is_directory(initial.parent_path(), error)) {
    return fs::absolute(initial.parent_path(), error);
  }
  if (!LastFolder().empty() && fs::is_directory(LastFolder(), error)) return LastFolder();
  return fs::current_path(error);
}

}  // namespace

int RunFileDialogWindow(const FileDialogInfo& info, std::string* path) {
  // The only owning pointer, since both procedures hold weak ones; the state ends with this call.
  auto state = std::make_shared<FileWindowState>();
  state->info = &info;

  constexpr int kWidth = 470;
  constexpr int kHeight = 330;
  std::weak_ptr<FileWindowState> weak = state;
  WindowDesc desc = ModalWindowDesc(kWidth, kHeight, info.owner, info.title);
  desc.proc = [weak](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    std::shared_ptr<FileWindowState> s = weak.lock();
    // Button clicks and the commands IsDialogMessage sends for Enter and Esc arrive here alike, so
    // Enter in the list activates the selected entry.
    if (s != nullptr && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      switch (LOWORD(wParam)) {
        case IDOK: Activate(*s); break;
        case IDCANCEL: s->result = IDCANCEL; break;
        case kFilterId:
          // The filter button cycles, so with three filters the third goes back to the first. The
          // folder is then listed again through the new filter.
          s->filter = s->info->filters.empty() ? 0 : (s->filter + 1) % s->info->filters.size();
          SetWindowText(GetDlgItem(hwnd, kFilterId), FilterText(*s).c_str());
          ShowFolder(*s, s->folder);
          break;
        default: break;
      }
      return 0;
    }
    // The close box only cancels; DestroyWindow after the loop removes the window.
    if (s != nullptr && message == WM_CLOSE) {
      s->result = IDCANCEL;
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  HWND window = CreatePlatformWindow(std::move(desc));
  if (window == nullptr) return IDCANCEL;
  state->window = window;

  const auto control = [window](ControlKind kind, int id, DWORD controlStyle, const char* text,
                                RECT rect) {
    return CreateControl(kind, window, id, WS_VISIBLE | controlStyle, text, rect);
  };
  control(ControlKind::kStatic, kFolderLabelId, SS_LEFT, "Složka:", RECT{10, 12, 70, 25});
  control(ControlKind::kStatic, kFolderId, SS_LEFT | SS_NOPREFIX, "", RECT{72, 12, 460, 25});
  WindowDesc list;
  list.parent = window;
  list.id = kListId;
  list.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
  list.rect = RECT{10, 32, 460, 248};
  list.className = kFileListClassName;
  list.proc = MakeListProcedure(state);
  state->list = CreatePlatformWindow(std::move(list));
  control(ControlKind::kStatic, kNameLabelId, SS_LEFT, "Název:", RECT{10, 261, 70, 274});
  // The name field starts with only the file part of the initial name, since StartFolder already
  // used its folder.
  control(ControlKind::kEdit, kNameId, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
          fs::path(info.initialFileName).filename().string().c_str(), RECT{72, 256, 352, 279});
  control(ControlKind::kStatic, kFilterLabelId, SS_LEFT, "Typ:", RECT{10, 293, 70, 306});
  control(ControlKind::kButton, kFilterId, BS_PUSHBUTTON | WS_TABSTOP, "", RECT{72, 288, 352, 311});
  control(ControlKind::kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP,
          info.open ? "&Otevřít" : "&Uložit", RECT{365, 256, 460, 279});
  control(ControlKind::kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "Storno",
          RECT{365, 288, 460, 311});
  SetWindowText(GetDlgItem(window, kFilterId), FilterText(*state).c_str());
  ShowFolder(*state, StartFolder(info));
  ShowWindow(window, SW_SHOWNORMAL);
  // Open mode starts in the list and save mode in the name field, which decides what Activate
  // takes on Enter.
  SetFocus(info.open ? state->list : GetDlgItem(window, kNameId));

  while (state->result == 0 && IsWindow(window)) {
    MSG msg;
    const BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == -1) break;  // nobody is there to choose
    // The quit message is posted again for the outer loop, and the dialog counts as cancelled.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // IsDialogMessage returns FALSE only for messages of windows outside this one.
    if (!IsDialogMessage(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // The window is destroyed however the loop ended, and a result still 0 counts as Cancel.
  DestroyWindow(window);
  if (state->result != IDOK) return IDCANCEL;
  *path = state->path;
  return IDOK;
}
