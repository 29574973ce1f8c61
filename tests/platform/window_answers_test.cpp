// Message boxes, popup menus and the file dialog as windows a person works,
// as a display shows them: the person is a message source that acts (posts
// clicks and keys) each time the windows wait, until it has nothing left to
// do.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/file_dialog.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "tests/support/scratch_dir.h"

namespace {

using Act = std::function<void()>;

// Installs a message source that carries out one act each time the queue
// runs empty; with none left, nothing can arrive any more.
class Person {
 public:
  explicit Person(std::vector<Act> acts) : m_acts(acts.begin(), acts.end()) {
    SetMessageSource([this] {
      if (m_acts.empty()) return false;
      Act act = std::move(m_acts.front());
      m_acts.pop_front();
      act();
      return true;
    });
  }
  ~Person() { SetMessageSource(nullptr); }
  Person(const Person&) = delete;
  Person& operator=(const Person&) = delete;
  bool Done() const { return m_acts.empty(); }

 private:
  std::deque<Act> m_acts;
};

POINT Centre(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

Act Key(WPARAM key) {
  return [key] {
    PostKeyDown(key);
    PostKeyUp(key);
  };
}

Act ClickButton(int id) {
  return [id] { PostClickAt(Centre(GetDlgItem(GetActiveWindow(), id))); };
}

class WindowAnswersTest : public testing::Test {
 protected:
  void SetUp() override { ResetInputState(); }
};

TEST_F(WindowAnswersTest, AMessageBoxWindowAnswersWithTheButtonThePersonPresses) {
  struct Case {
    const char* name;
    UINT type;
    std::vector<Act> acts;
    int answer;
  };
  const Case cases[] = {
      {"a click on OK", MB_OK | MB_ICONEXCLAMATION, {ClickButton(IDOK)}, IDOK},
      {"a click on No", MB_YESNO | MB_ICONQUESTION, {ClickButton(IDNO)}, IDNO},
      {"Enter presses the focused default", MB_YESNO | MB_DEFBUTTON2, {Key(VK_RETURN)}, IDNO},
      {"a button's letter", MB_YESNO | MB_DEFBUTTON2, {Key('A')}, IDYES},
      {"Esc is Cancel", MB_OKCANCEL, {Key(VK_ESCAPE)}, IDCANCEL},
      {"Tab then Enter", MB_OKCANCEL, {Key(VK_TAB), Key(VK_RETURN)}, IDCANCEL},
      {"the close box of an OK box", MB_OK,
       {[] { PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0); }}, IDOK},
      // A question has no Cancel: Esc does nothing, and when nothing more
      // can come the box gives its default.
      {"Esc in a question", MB_YESNO | MB_DEFBUTTON2, {Key(VK_ESCAPE)}, IDNO},
  };
  for (const Case& c : cases) {
    MessageBoxInfo box;
    box.text = "Chcete pokračovat?";
    box.caption = "Davuvuvu 2V";
    box.type = c.type;
    std::string shownText;
    std::vector<Act> acts{[&shownText] {
      // What the person reads: the box in front, with its text.
      HWND front = GetActiveWindow();
      shownText = GetWindowTextString(front);
      for (HWND child = GetWindow(front, GW_CHILD); child != nullptr;
           child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowTextString(child) == "Chcete pokračovat?") shownText += " / text";
      }
    }};
    acts.insert(acts.end(), c.acts.begin(), c.acts.end());
    Person person(acts);
    EXPECT_EQ(RunMessageBoxWindow(box), c.answer) << c.name;
    EXPECT_EQ(shownText, "Davuvuvu 2V / text") << c.name;
    EXPECT_EQ(GetActiveWindow(), nullptr) << c.name << ": the box has gone";
  }
}

TEST_F(WindowAnswersTest, APopupMenuWindowChoosesWhatThePersonPicks) {
  // The window the menu belongs to is active and has the keyboard, as the
  // grid does when its menu opens; the popup takes the keys all the same.
  WindowDesc desc;
  desc.style = WS_POPUP | WS_VISIBLE;
  desc.rect = RECT{100, 100, 600, 500};
  HWND owner = CreatePlatformWindow(std::move(desc));
  SetFocus(owner);
  MenuInfo menu;
  menu.owner = owner;
  menu.point = POINT{200, 150};
  menu.items = {{1, "&Jedna", false, false},
                {0, "", true, false},
                {2, "Dvě", false, true},
                {3, "Tři\tCtrl+T", false, false}};
  // Rows are 20 pixels, a separator 8, inside a 1-pixel border.
  const auto at = [&menu](int y) { return POINT{menu.point.x + 30, menu.point.y + y}; };
  const POINT one = at(11);
  const POINT grayed = at(39);
  const POINT three = at(59);
  const auto click = [](POINT point) {
    return Act{[point] { PostClickAt(point); }};
  };
  struct Case {
    const char* name;
    std::vector<Act> acts;
    UINT chosen;
  };
  const Case cases[] = {
      {"a click on an item", {click(three)}, 3},
      {"Up wraps to the last item, Enter", {Key(VK_UP), Key(VK_RETURN)}, 3},
      {"Down past the separator to a grayed item, Enter, Esc",
       {Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN), Key(VK_ESCAPE)}, 0},
      {"a click on a grayed item chooses nothing", {click(grayed)}, 0},
      {"a release without a press", {[one] { PostMouseButton(MouseButton::kRight, false, one); }},
       0},
      {"a click outside", {click(POINT{20, 20})}, 0},
      {"the program loses the keyboard",
       {[] { PostMessage(GetCapture(), WM_CANCELMODE, 0, 0); }}, 0},
  };
  for (const Case& c : cases) {
    Person person(c.acts);
    EXPECT_EQ(TrackMenuWindow(menu), c.chosen) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
  DestroyWindow(owner);
}

class FileDialogWindowTest : public WindowAnswersTest {
 protected:
  void SetUp() override {
    WindowAnswersTest::SetUp();
    for (const char* name : {"a.jpg", "b.png", "c.TIF", ".hidden.jpg", "sub/d.jpg"}) {
      std::filesystem::create_directories(std::filesystem::path(m_dir.File(name)).parent_path());
      std::ofstream(m_dir.File(name)) << "x";
    }
    m_info.title = "Otevřít";
    m_info.filters = ParseFileFilter(
        "Soubory obrázků (*.jpg;*.tif;*.bmp;)|*.jpg; *.tif; *.bmp|Všechny soubory (*.*)|*.*||");
    m_info.initialFileName = m_dir.path() + "/";
  }

  std::string Folder() const {
    return std::filesystem::weakly_canonical(m_dir.path()).string();
  }

  testing_files::ScratchDir m_dir;
  FileDialogInfo m_info;
};

TEST_F(FileDialogWindowTest, TheFolderViewIsWorkedWithTheKeyboardAndTheMouse) {
  const std::string folder = Folder();
  // The view: "..", "sub", then the files the filter lets through, sorted
  // by name whatever their case: a.jpg, c.TIF (b.png and hidden files not).
  struct Case {
    const char* name;
    std::vector<Act> acts;
    int answer;
    std::string path;
  };
  const Case cases[] = {
      {"End, Enter: the last file", {Key(VK_END), Key(VK_RETURN)}, IDOK, folder + "/c.TIF"},
      {"a letter finds a file", {Key('A'), Key(VK_RETURN)}, IDOK, folder + "/a.jpg"},
      {"into a folder and a file there",
       {Key(VK_DOWN), Key(VK_RETURN), Key(VK_DOWN), Key(VK_RETURN)}, IDOK, folder + "/sub/d.jpg"},
      {"into a folder and back with Backspace",
       {Key('S'), Key(VK_RETURN), Key(VK_BACK), Key('C'), Key(VK_RETURN)}, IDOK,
       folder + "/c.TIF"},
      {"the filtered file cannot be found", {Key('B'), Key(VK_ESCAPE)}, IDCANCEL, ""},
      {"the next filter shows every file",
       {Key(VK_TAB), Key(VK_TAB), Key(VK_SPACE), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key('B'),
        Key(VK_RETURN)},
       IDOK, folder + "/b.png"},
      {"a double click on a file",
       {[] {
          // The list's third row (18 pixels each): a.jpg.
          HWND list = GetWindow(GetActiveWindow(), GW_CHILD);
          while (list != nullptr && GetWindowClassName(list) != kFileListClassName) {
            list = GetWindow(list, GW_HWNDNEXT);
          }
          POINT row{20, 2 * 18 + 9};
          ClientToScreen(list, &row);
          PostClickAt(row);
          PostClickAt(row);
        }},
       IDOK, folder + "/a.jpg"},
      {"Cancel", {ClickButton(IDCANCEL)}, IDCANCEL, ""},
      {"nobody there", {}, IDCANCEL, ""},
  };
  for (const Case& c : cases) {
    Person person(c.acts);
    std::string path;
    EXPECT_EQ(RunFileDialogWindow(m_info, &path), c.answer) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
}

TEST_F(FileDialogWindowTest, ASaveDialogTakesATypedName) {
  m_info.open = false;
  m_info.initialFileName = m_dir.File("panorama.jpg");
  Person person({[] {
                   // The name field has the focus: the person types over
                   // the proposed name's last three letters.
                   HWND field = GetFocus();
                   for (int k = 0; k < 3; ++k) PostMessage(field, WM_CHAR, VK_BACK, 0);
                   for (char ch : std::string("png")) PostMessage(field, WM_CHAR, ch, 0);
                 },
                 Key(VK_RETURN)});
  std::string path;
  EXPECT_EQ(RunFileDialogWindow(m_info, &path), IDOK);
  EXPECT_EQ(path, Folder() + "/panorama.png");
}

// The save mode of CFileDialog, answered by a responder.
class SaveResponder : public UserResponder {
 public:
  int AnswerFileDialog(const FileDialogInfo& dialog, std::string* path) override {
    titles.push_back(dialog.title);
    if (paths.empty()) return IDCANCEL;
    *path = paths.front();
    paths.pop_front();
    return IDOK;
  }
  int AnswerMessageBox(const MessageBoxInfo& box) override {
    boxes.push_back(box.text);
    return box.DefaultButtonId();  // No, for the question whether to replace
  }
  std::deque<std::string> paths;
  std::vector<std::string> titles;
  std::vector<std::string> boxes;
};

TEST_F(FileDialogWindowTest, ASaveDialogAsksBeforeReplacingAndAddsTheExtension) {
  SaveResponder responder;
  UserResponder* previous = SetUserResponder(&responder);
  responder.paths = {m_dir.File("a.jpg"), m_dir.File("new")};
  CFileDialog dialog(FALSE, "jpg", "panorama.jpg", OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                     "JPEG|*.jpg||");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  SetUserResponder(previous);
  EXPECT_EQ(dialog.GetPathName(), m_dir.File("new.jpg"));
  EXPECT_EQ(responder.titles, (std::vector<std::string>{"Uložit jako", "Uložit jako"}));
  ASSERT_EQ(responder.boxes.size(), 1u);
  EXPECT_EQ(responder.boxes[0], m_dir.File("a.jpg") + " již existuje.\nChcete jej nahradit?");
}

}  // namespace
