/*
 * Drives the component as a person would from the host's side: Start makes the host's main window,
 * loads the English resource module when asked, and loads the component; Open must follow before
 * any dialog action. Each action posts input at the centre of a control or a grid cell and then
 * calls Pump, which dispatches queued messages and reports new beeps and finished stitches to the
 * listener. The session is installed as the user responder and a window observer, so message
 * boxes, menus, file dialogs and modal dialogs are answered from queues filled beforehand, and
 * progress bars are watched for cancel-at. The destructor undoes all of this in reverse.
 */
#include "apps/session.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/listview.h"
#include "resources/resource_ids.h"

namespace {

// The host's main window: a plain framed window in the middle of the
// headless screen, big enough that the dialog centred over it stays on it.
constexpr RECT kMainWindowRect{112, 84, 912, 684};

// Integer midpoint: {10, 20, 31, 41} gives {20, 30}.
POINT Centre(const RECT& rect) {
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Presses the modifiers of set, in the order Ctrl, Alt, Shift.
std::vector<WPARAM> ModifierKeys(Modifier set) {
  std::vector<WPARAM> keys;
  if (Has(set, Modifier::kCtrl)) keys.push_back(VK_CONTROL);
  if (Has(set, Modifier::kAlt)) keys.push_back(VK_MENU);
  if (Has(set, Modifier::kShift)) keys.push_back(VK_SHIFT);
  return keys;
}

bool IsDialogWindow(HWND hwnd) { return GetWindowClassName(hwnd) == "Dialog"; }

// A whole number after "key": in the component's description, or -1.
int DescribedNumber(const std::string& description, const char* key) {
  // For key "stitches" the pattern is "stitches": in quotes with a colon, so text holding
  // "stitches":3 gives 3; only the first match counts, and atoi stops at the first non-digit,
  // giving 0 for a value that is not a number.
  const std::string pattern = std::string("\"") + key + "\":";
  const std::size_t at = description.find(pattern);
  if (at == std::string::npos) return -1;
  return std::atoi(description.c_str() + at + pattern.size());
}

}  // namespace

Language LanguageFromEnvironment() {
  // The first variable that is set and not empty decides, in this order: LANGUAGE unset and LC_ALL
  // "en_GB.UTF-8" gives English, while LC_ALL "de_DE" gives Czech without LANG being looked at.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return std::strncmp(value, "en", 2) == 0 ? Language::kEnglish : Language::kCzech;
  }
  return Language::kCzech;
}

// Only these four words are accepted; on false, *language is left as it was.
bool ParseLanguage(const std::string& text, Language* language) {
  if (text == "en" || text == "english") {
    *language = Language::kEnglish;
  } else if (text == "cs" || text == "czech") {
    *language = Language::kCzech;
  } else {
    return false;
  }
  return true;
}

namespace {

// The English resource module: in lib/en beside the program's folder (the
// build), or lib/rivoza/en (an installation); "" when there is none.
std::string EnglishModulePath() {
  std::error_code error;
  // The running program's path: prefix/bin/program gives prefix/lib.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path lib = program.parent_path().parent_path() / "lib";
  for (const std::filesystem::path& candidate :
       {lib / "en" / "VoveriRer.so", lib / "rivoza" / "en" / "VoveriRer.so"}) {
    // A failing check counts as missing and the next candidate is tried.
    if (std::filesystem::exists(candidate, error)) return candidate.string();
  }
  return {};
}

}  // namespace

void* LoadEnglishResources(std::string* error) {
  // The component looks for its resource module by name; a module of that
  // name that is loaded already is the one it gets.
  const std::string path = EnglishModulePath();
  // RTLD_NOW resolves every symbol at load and RTLD_LOCAL keeps them out of the global namespace;
  // the caller holds the handle.
  void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) *error = "the English texts (lib/en/VoveriRer.so) are not installed";
  return module;
}

ComponentSession::ComponentSession(RUZUdazuvUvarurade& host, SessionListener* listener)
    : m_host(host), m_listener(listener != nullptr ? listener : &m_silent) {
  // The previous responder is kept so the destructor can put it back.
  m_previousResponder = SetUserResponder(this);
  AddWindowObserver(this);
  // Beeps made before the session are not reported: counting starts at the present size.
  m_beepsSeen = Beeps().size();
}

ComponentSession::~ComponentSession() {
  // The component first: unloading it closes its dialog, which belongs to
  // the main window. Its resource module goes after it.
  m_component.Unload();
  // Pumping after the unload lets the closing dialog's messages run while the host and listener
  // still exist.
  Pump();
  if (m_resources != nullptr) dlclose(m_resources);
  if (m_mainWindow.m_hWnd != nullptr) {
    SetMainWindow(nullptr);
    m_mainWindow.DestroyWindow();
  }
  RemoveWindowObserver(this);
  SetUserResponder(m_previousResponder);
}

bool ComponentSession::Start(std::string* error, Language language) {
  // The module is loaded only before the component is, since the component finds its resources
  // when it loads; a later Start with English does nothing more.
  if (language == Language::kEnglish && m_resources == nullptr && !m_component.Loaded()) {
    m_resources = LoadEnglishResources(error);
    if (m_resources == nullptr) return false;
  }
  // Start may be called again: an existing main window is reused.
  if (m_mainWindow.m_hWnd == nullptr) {
    if (!m_mainWindow.CreateEx(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE,
                               "Rivoza", kMainWindowRect, nullptr)) {
      *error = "cannot make the main window";
      return false;
    }
    SetMainWindow(m_mainWindow.m_hWnd);
  }
  if (!m_component.Load(error)) return false;
  // The reference host takes panoramas of any size its memory holds.
  m_component.SetHostExtension("handover32", 1);
  return true;
}

HWND ComponentSession::Open(const std::vector<std::string>& paths) {
  HWND dialog = m_component.Open(paths, &m_host);
  // The dialog's first messages are handled before the handle is returned.
  Pump();
  return dialog;
}

bool ComponentSession::Close() {
  HWND dialog = Dialog();
  if (dialog == nullptr) return false;
  // Posted rather than sent, so WM_CLOSE is handled through Pump like a person's; true means only
  // that a dialog was there.
  PostMessage(dialog, WM_CLOSE, 0, 0);
  Pump();
  return true;
}

// ---------------------------------------------------------------------------
// The person's actions

bool ComponentSession::RequireDialog(std::string* error) const {
  if (Dialog() != nullptr) return true;
  *error = "the dialog is not open";
  return false;
}

bool ComponentSession::ControlRect(int id, RECT* rect) const {
  HWND control = GetDlgItem(Dialog(), id);
  // In screen coordinates, ready for Centre and PostClickAt.
  return control != nullptr && GetWindowRect(control, rect);
}

bool ComponentSession::CellRect(int index, RECT* rect) const {
  HWND grid = GetDlgItem(Dialog(), IDC_CELL_GRID);
  if (grid == nullptr) return false;
  const int count = static_cast<int>(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0));
  if (index < 0 || index >= count) return false;
  // LVM_GETITEMRECT reads which part is wanted from rect.left on input; LVIR_ICON asks for the
  // cell's icon, which the click then aims at.
  rect->left = LVIR_ICON;
  if (SendMessage(grid, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                  reinterpret_cast<LPARAM>(rect)) == 0) {
    return false;
  }
  // The two corners of the grid's client rectangle become screen coordinates.
  MapWindowPoints(grid, nullptr, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

bool ComponentSession::ClickControl(int id, std::string* error) {
  if (!RequireDialog(error)) return false;
  RECT rect;
  if (!ControlRect(id, &rect)) {
    *error = "the dialog has no control " + std::to_string(id);
    return false;
  }
  // Pumped even when the click was refused, so anything already queued is handled.
  const bool clicked = PostClickAt(Centre(rect)) != FALSE;
  Pump();
  if (!clicked) *error = "control " + std::to_string(id) + " takes no input now";
  return clicked;
}

bool ComponentSession::ClickCell(int index, Modifier modifiers, std::string* error) {
  if (!RequireDialog(error)) return false;
  RECT rect;
  if (!CellRect(index, &rect)) {
    *error = "the grid has no cell " + std::to_string(index);
    return false;
  }
  const std::vector<WPARAM> keys = ModifierKeys(modifiers);
  // Modifiers go down before the click and come up in reverse order after it: Ctrl and Shift give
  // Ctrl down, Shift down, click, Shift up, Ctrl up.
  for (WPARAM key : keys) PostKeyDown(key);
  const bool clicked = PostClickAt(Centre(rect)) != FALSE;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) PostKeyUp(*it);
  Pump();
  if (!clicked) *error = "the grid takes no input now";
  return clicked;
}

bool ComponentSession::RightClickCell(int index, std::string* error) {
  if (!RequireDialog(error)) return false;
  RECT rect;
  if (!CellRect(index, &rect)) {
    *error = "the grid has no cell " + std::to_string(index);
    return false;
  }
  const bool clicked = PostClickAt(Centre(rect), MouseButton::kRight) != FALSE;
  Pump();
  if (!clicked) *error = "the grid takes no input now";
  return clicked;
}

bool ComponentSession::Key(WPARAM virtualKey, Modifier modifiers, std::string* error) {
  const std::vector<WPARAM> keys = ModifierKeys(modifiers);
  bool posted = true;
  // The post comes first in each `&&`, so every key is still posted after one fails and no
  // modifier is left down.
  for (WPARAM key : keys) posted = PostKeyDown(key) && posted;
  posted = PostKeyDown(virtualKey) && posted;
  posted = PostKeyUp(virtualKey) && posted;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) posted = PostKeyUp(*it) && posted;
  Pump();
  if (!posted) *error = "no window takes the keyboard now";
  return posted;
}

bool ComponentSession::DragEdge(int side, int dx, int dy, std::string* error) {
  if (!RequireDialog(error)) return false;
  RECT rect;
  GetWindowRect(Dialog(), &rect);
  // A corner moves two edges: WMSZ_BOTTOMRIGHT with dx 30 and dy -20 moves the right edge out by
  // 30 and the bottom up by 20.
  const bool left = side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT;
  const bool right = side == WMSZ_RIGHT || side == WMSZ_TOPRIGHT || side == WMSZ_BOTTOMRIGHT;
  const bool top = side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT;
  const bool bottom = side == WMSZ_BOTTOM || side == WMSZ_BOTTOMLEFT || side == WMSZ_BOTTOMRIGHT;
  if (left) rect.left += dx;
  if (right) rect.right += dx;
  if (top) rect.top += dy;
  if (bottom) rect.bottom += dy;
  // True once a dialog exists; whether the window took the new size is not checked.
  SizeWindowAsUser(Dialog(), side, rect);
  Pump();
  return true;
}

bool ComponentSession::Resize(int width, int height, std::string* error) {
  if (!RequireDialog(error)) return false;
  RECT rect;
  GetWindowRect(Dialog(), &rect);
  // Width and height are the outer size measured from the present top-left corner: 800 by 600
  // gives right = left + 800.
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  SizeWindowAsUser(Dialog(), WMSZ_BOTTOMRIGHT, rect);
  Pump();
  return true;
}

void ComponentSession::HoverDialog() {
  HWND dialog = Dialog();
  if (dialog == nullptr) return;
  // Just inside the client area's top-left corner, turned into screen coordinates.
  POINT point{2, 2};
  ClientToScreen(dialog, &point);
  PostMouseMove(point);
  Pump();
}

void ComponentSession::Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Modeless dialogs get their keyboard handling, as a host's loop gives
    // it them.
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && IsDialogWindow(root) && IsDialogMessage(root, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // Only once the queue is empty are beeps and finished stitches reported.
  ReportBeeps();
  NoticeStitches();
}

void ComponentSession::NoticeStitches() {
  HWND dialog = Dialog();
  if (dialog == nullptr) return;
  // A dialog opened again counts its stitches from none; handles are never
  // reused, so a new handle is a new dialog.
  if (dialog != m_stitchDialog) {
    m_stitchDialog = dialog;
    m_stitchesSeen = 0;
  }
  const std::string description = m_component.Describe();
  const int stitches = DescribedNumber(description, "stitches");
  // Only growth is reported, once: seen 1 and a description saying 2 gives one report; a missing
  // count gives -1 and is never reported.
  if (stitches <= m_stitchesSeen) return;
  m_stitchesSeen = stitches;
  m_lastResult = DescribedNumber(description, "lastResult");
  m_lastJoins = m_component.Joins();
  m_listener->StitchFinished(m_lastResult);
}

void ComponentSession::ReportBeeps() {
  const std::vector<UINT>& beeps = Beeps();
  // A beep list that shrank was cleared, so counting starts again from its first entry.
  if (beeps.size() < m_beepsSeen) m_beepsSeen = 0;
  for (; m_beepsSeen < beeps.size(); ++m_beepsSeen) m_listener->Beeped(beeps[m_beepsSeen]);
}

// ---------------------------------------------------------------------------
// What appears in front of the person

int ComponentSession::AnswerMessageBox(const MessageBoxInfo& box) {
  // Beeps and stitches up to this moment are reported first, so events come out in the order they
  // happened.
  ReportBeeps();
  NoticeStitches();
  int answer = box.DefaultButtonId();
  // A yes/no box takes the standing yes/no answer; a queued answer overrides both it and the
  // default.
  if (box.Buttons() == MB_YESNO && m_yesNoAnswer != 0) answer = m_yesNoAnswer;
  if (!m_boxAnswers.empty()) {
    answer = m_boxAnswers.front();
    m_boxAnswers.pop_front();
  }
  MessageBoxInfo shown = box;
  const std::vector<int> ids = box.ButtonIds();
  // An answer that is not one of the box's buttons falls back to the default: a queued IDYES for a
  // box whose only button is OK gives IDOK.
  shown.answer = std::find(ids.begin(), ids.end(), answer) != ids.end() ? answer
                                                                         : box.DefaultButtonId();
  m_listener->BoxShown(shown);
  return shown.answer;
}

UINT ComponentSession::ChooseMenuItem(const MenuInfo& menu) {
  // Without a queued choice the answer is 0, no item.
  UINT chosen = 0;
  if (!m_menuChoices.empty()) {
    chosen = m_menuChoices.front();
    m_menuChoices.pop_front();
  }
  m_listener->MenuShown(menu, chosen);
  return chosen;
}

int ComponentSession::AnswerFileDialog(const FileDialogInfo& dialog, std::string* path) {
  std::optional<std::string> answer;
  if (!m_fileAnswers.empty()) {
    answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
  }
  m_listener->FileDialogShown(dialog, answer.value_or(std::string()));
  // No queued answer, or one queued as none, means Cancel; the listener then gets an empty path.
  if (!answer) return IDCANCEL;
  *path = *answer;
  return IDOK;
}

void ComponentSession::ModalDialogOpened(HWND dialog, UINT templateId) {
  m_listener->ModalShown(Dialog(), dialog, templateId);
  // The properties texts are read before Escape is posted to close the dialog.
  if (templateId == IDD_PROPERTIES) {
    std::map<int, std::string> texts;
    for (int id : {IDC_PROPERTY_LOCATION, IDC_PROPERTY_ANGLE, IDC_PROPERTY_SIZE}) {
      texts[id] = GetWindowTextString(GetDlgItem(dialog, id));
    }
    m_listener->PropertiesShown(texts);
    PostKey(VK_ESCAPE);
    return;
  }
  if (templateId == IDD_FINISH) {
    // Stitches are counted before the finish dialog is reported.
    NoticeStitches();
    FinishAnswer answer = FinishAnswer::kClose;
    if (!m_finishAnswers.empty()) {
      answer = m_finishAnswers.front();
      m_finishAnswers.pop_front();
    }
    HWND box = GetDlgItem(dialog, IDC_CLOSE_PANORAMA);
    const bool checked = SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    m_listener->FinishShown(checked, answer == FinishAnswer::kKeep    ? "keep"
                                     : answer == FinishAnswer::kClose ? "close"
                                                                      : "esc");
    if (answer == FinishAnswer::kEsc) {
      PostKey(VK_ESCAPE);
      return;
    }
    // The box is clicked only when it disagrees with the answer: keep with the box checked clicks
    // it to clear it, close with the box checked leaves it, so checked means the panorama is
    // closed.
    if ((answer == FinishAnswer::kKeep) == checked) PostClick(box);
    PostClick(GetDlgItem(dialog, IDOK));
    return;
  }
  // Any other dialog is closed as a person who does not want it would.
  PostKey(VK_ESCAPE);
}

void ComponentSession::WindowChanged(HWND hwnd, WindowEvent event) {
  // Acts only on a state change while a cancel percent is armed.
  if (event != WindowEvent::kStateChanged || !m_cancelAtPercent) return;
  if (GetWindowClassName(hwnd) != ControlClassName(ControlKind::kProgressBar)) return;
  const auto low = static_cast<long long>(SendMessage(hwnd, PBM_GETRANGE, TRUE, 0));
  const auto high = static_cast<long long>(SendMessage(hwnd, PBM_GETRANGE, FALSE, 0));
  const auto position = static_cast<long long>(SendMessage(hwnd, PBM_GETPOS, 0, 0));
  // Compared in whole numbers without dividing: range 0 to 200, position 100 and 50 percent give
  // 10000 ≥ 10000, so Cancel is clicked; an empty or reversed range is skipped.
  if (high <= low || (position - low) * 100 < *m_cancelAtPercent * (high - low)) return;
  HWND cancel = GetDlgItem(GetParent(hwnd), IDCANCEL);
  // The armed percent is cleared only when the click is posted, so a click that could not be
  // posted is tried again at the next change.
  if (cancel != nullptr && PostClick(cancel)) m_cancelAtPercent.reset();
}
