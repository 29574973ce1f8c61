// A session with the component as a person has it.
//
// The reference host makes its main window, loads the component, opens the
// "Davuvuvu 2V" dialog through the exported function and then acts as a
// person: clicks at the centre of a control or a cell, right clicks, keys
// with modifiers, all posted into the platform's queue in screen
// coordinates and handled by its message loop. What appears in front of the
// person (message boxes, the cell menu, the file dialog, the properties and
// completion dialogs) is answered from queued answers, or as a person
// closing it would when none is queued, and told to the listener together
// with the answer. Progress is followed through the platform's observers,
// so that the progress dialog's Cancel can be clicked at a given percent.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/component.h"
#include "platform/file_dialog.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/wnd.h"

// What the session tells about as it happens. Every function has an empty
// default.
class SessionListener {
 public:
  virtual ~SessionListener() = default;
  virtual void BoxShown(const MessageBoxInfo& /*box*/) {}
  virtual void MenuShown(const MenuInfo& /*menu*/, UINT /*chosen*/) {}
  // path is empty for Cancel.
  virtual void FileDialogShown(const FileDialogInfo& /*dialog*/, const std::string& /*path*/) {}
  // The properties dialog with its three texts by control ID.
  virtual void PropertiesShown(const std::map<int, std::string>& /*texts*/) {}
  // The completion dialog, whether its box was checked, and the answer given.
  virtual void FinishShown(bool /*checked*/, const std::string& /*answer*/) {}
  // A modal dialog (template templateId) has appeared and is about to be
  // answered; told first, while it is on the screen. panorama is the
  // Panorama dialog (null when it is not open).
  virtual void ModalShown(HWND /*panorama*/, HWND /*dialog*/, UINT /*templateId*/) {}
  virtual void Beeped(UINT /*type*/) {}
  // A press of the stitch button has run a stitch with this result; told
  // before the completion dialog or the result's message appears.
  virtual void StitchFinished(int /*result*/) {}
  // During a drag, the effect shown changed: over cell (-1 over no cell of
  // the grid), effect DROPEFFECT_...
  virtual void DragEffectShown(int /*cell*/, DWORD /*effect*/) {}
};

// How the completion dialog is answered: its box cleared and OK, OK as it
// is (the box checked: the Panorama dialog closes), or Esc.
enum class FinishAnswer { kKeep, kClose, kEsc };

enum class Modifier : unsigned { kNone = 0, kCtrl = 1, kAlt = 2, kShift = 4 };
constexpr Modifier operator|(Modifier a, Modifier b) {
  return static_cast<Modifier>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(Modifier set, Modifier one) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// The language of the component's texts: its own Czech texts, or the
// English resource module put in front of them.
enum class Language { kCzech, kEnglish };

// English when the environment's language (LANGUAGE, LC_ALL, LC_MESSAGES or
// LANG, the first that is set) is English, else Czech.
Language LanguageFromEnvironment();
// "en" or "cs" (also "english", "czech"); false for anything else.
bool ParseLanguage(const std::string& text, Language* language);

// Loads the English resource module, to be put in front of the component's
// own texts before the component is loaded (dlclose it after unloading the
// component). Null with a reason when it is not installed.
void* LoadEnglishResources(std::string* error);

class ComponentSession : private UserResponder, private WindowObserver {
 public:
  explicit ComponentSession(RUZUdazuvUvarurade& host, SessionListener* listener = nullptr);
  ~ComponentSession() override;
  ComponentSession(const ComponentSession&) = delete;
  ComponentSession& operator=(const ComponentSession&) = delete;

  // Makes the main window and loads the component, with the English
  // resource module in front of it when that language is asked for. False
  // with a reason.
  bool Start(std::string* error, Language language = Language::kCzech);
  LoadedComponent& Component() { return m_component; }
  HWND MainWindow() const { return m_mainWindow.m_hWnd; }

  // CreateStitchDlg with paths, then the queue is handled. The dialog's
  // window, or null.
  HWND Open(const std::vector<std::string>& paths);
  HWND Dialog() const { return m_component.Current(); }
  // The result of the latest stitch of this session (-1 before the first).
  int LastStitchResult() const { return m_lastResult; }
  // The joins of that stitch, as the component reported them.
  const std::vector<RivozaJoinInfo>& LastStitchJoins() const { return m_lastJoins; }
  // WM_CLOSE to the dialog, as its close box sends it.
  bool Close();

  // The person's actions; each is followed by handling the queue. False with
  // a reason when there is nothing to act on (no dialog, no such control or
  // cell) or the input was refused (a disabled or hidden window).
  bool ClickControl(int id, std::string* error);
  bool ClickCell(int index, Modifier modifiers, std::string* error);
  bool RightClickCell(int index, std::string* error);
  bool Key(WPARAM virtualKey, Modifier modifiers, std::string* error);
  // The person drags the dialog's border on side (WMSZ_...) by dx, dy.
  bool DragEdge(int side, int dx, int dy, std::string* error);
  bool Resize(int width, int height, std::string* error);
  // The pointer moves onto the dialog's client area (which brings its
  // buttons up to date, as a moving pointer does).
  void HoverDialog();

  // Answers for what appears next, in order of appearance.
  void QueueBoxAnswer(int answer) { m_boxAnswers.push_back(answer); }
  // How a question (Yes and No buttons) is answered when no answer is
  // queued; 0 for its default button.
  void SetYesNoAnswer(int answer) { m_yesNoAnswer = answer; }
  void QueueMenuChoice(UINT id) { m_menuChoices.push_back(id); }
  void QueueFileAnswer(const std::optional<std::string>& path) { m_fileAnswers.push_back(path); }
  void QueueFinishAnswer(FinishAnswer answer) { m_finishAnswers.push_back(answer); }
  // The progress dialog's Cancel is clicked when its bar reaches percent of
  // its range (once, for the next stitch).
  void CancelAt(int percent) { m_cancelAtPercent = percent; }

  // Handles everything in the queue, as the host's message loop does.
  void Pump();

  // Drag and drop as the person does it (apps/session_drag.cpp).
  //
  // DragCells: a press on cell from, which must be selected, a move in
  // steps to cell to and the release there.
  bool DragCells(int from, int to, std::string* error);
  // Without a drag held: a press on the selection (its focused cell, or
  // else its first) and a move in steps to cell; the drag is then held
  // there, and the drag waiter acts for the person until the drag ends.
  // With a drag held (called by the waiter): the pointer moves on to cell.
  bool DragHover(int cell, std::string* error);
  // The held drag is taken away from the dialog and released there.
  bool DragLeave(std::string* error);
  // A drag of files from the desktop onto cell, dropped there or, for
  // HoverFiles, taken away again.
  bool DropFiles(int cell, bool wide, const std::vector<std::string>& paths, std::string* error);
  bool HoverFiles(int cell, const std::vector<std::string>& paths, std::string* error);
  // True while a drag of cells waits for the person.
  bool DragHeld() const { return m_dragHeld; }
  // What acts for the person while a drag is held: true when it posted
  // input for the drag, false to let the drag go (as Esc).
  void SetDragWaiter(std::function<bool()> waiter) { m_dragWaiter = std::move(waiter); }
  // The effect of the last drag-over or drop (DROPEFFECT_NONE before any).
  DWORD LastEffect() const { return m_lastEffect; }

  // The screen rectangle of control id of the dialog (false when none).
  bool ControlRect(int id, RECT* rect) const;
  // The screen rectangle of cell index's icon (false when none).
  bool CellRect(int index, RECT* rect) const;

 private:
  // UserResponder
  int AnswerMessageBox(const MessageBoxInfo& box) override;
  void ModalDialogOpened(HWND dialog, UINT templateId) override;
  UINT ChooseMenuItem(const MenuInfo& menu) override;
  int AnswerFileDialog(const FileDialogInfo& dialog, std::string* path) override;
  bool DragIdle() override;
  void DropEffectShown(HWND window, POINT screenPoint, DWORD effect) override;
  void DragEnded(HWND window, POINT screenPoint, DWORD effect) override;
  // The grid's cell at a screen point, or -1.
  int CellAt(POINT screenPoint) const;
  // Posts the pointer's way from one point to another as a person moves it.
  static void PostMovesTo(POINT from, POINT to);
  void StartDragReport();
  // WindowObserver: follows the progress bar for CancelAt.
  void WindowChanged(HWND hwnd, WindowEvent event) override;

  void ReportBeeps();
  // Tells the listener about a stitch that finished since the last look.
  void NoticeStitches();
  bool RequireDialog(std::string* error) const;

  RUZUdazuvUvarurade& m_host;
  SessionListener* m_listener;
  SessionListener m_silent;
  UserResponder* m_previousResponder = nullptr;
  CWnd m_mainWindow;
  void* m_resources = nullptr;  // the English resource module while it is used
  LoadedComponent m_component;
  std::deque<int> m_boxAnswers;
  std::deque<UINT> m_menuChoices;
  std::deque<std::optional<std::string>> m_fileAnswers;
  std::deque<FinishAnswer> m_finishAnswers;
  std::optional<int> m_cancelAtPercent;
  std::size_t m_beepsSeen = 0;
  HWND m_stitchDialog = nullptr;  // the dialog whose stitches m_stitchesSeen counts
  int m_stitchesSeen = 0;
  int m_lastResult = -1;
  std::vector<RivozaJoinInfo> m_lastJoins;
  int m_yesNoAnswer = 0;
  std::function<bool()> m_dragWaiter;
  bool m_dragHeld = false;
  bool m_dragStarted = false;  // the drag loop waited at least once for this command
  POINT m_pointer{};           // where the session last put the pointer during a drag
  DWORD m_lastEffect = 0;
  int m_shownCell = -2;        // the last dragover event told, to tell only changes
  DWORD m_shownEffect = 0;
};
