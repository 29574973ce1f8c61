// The file-open dialog over real files in a scratch folder, answered by the
// responder the way a person picks images for the grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/wnd.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr const char* kImageFilter =
    "Soubory obrázků (*.jpg;*.tif;*.bmp;)|*.jpg; *.tif; *.bmp|Všechny soubory (*.*)|*.*||";
constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
// The missing-file and missing-folder warnings are appended straight after the refused path in the
// message box text, which is why each begins with a newline.
constexpr const char* kMissingFile =
    "\nSoubor nebyl nalezen. Zkontrolujte, zda byl zadán správný název souboru.";
constexpr const char* kMissingFolder =
    "\nCesta neexistuje. Zkontrolujte, zda byla zadána správná cesta.";

using Filters = std::vector<std::pair<std::string, std::string>>;

// Descriptions and patterns alternate between bars, and a pair is kept only once both halves are
// read. So "A|*.a|B" yields one pair and drops the lone "B". A "||" where a description would
// start ends the filter, but a "||" right after a description is an empty pattern: "A||B|*.b"
// gives ("A","") then ("B","*.b").
TEST(FileFilterTest, SplitsIntoDescriptionsAndPatterns) {
  struct Case {
    const char* filter;
    Filters expected;
  };
  const Case cases[] = {
      {kImageFilter,
       {{"Soubory obrázků (*.jpg;*.tif;*.bmp;)", "*.jpg; *.tif; *.bmp"},
        {"Všechny soubory (*.*)", "*.*"}}},
      {"Obrázky|*.jpg", {{"Obrázky", "*.jpg"}}},
      {"A|*.a|B", {{"A", "*.a"}}},           // an odd tail is dropped
      {"A|*.a||B|*.b||", {{"A", "*.a"}}},    // "||" ends the filter
      {"A||B|*.b", {{"A", ""}, {"B", "*.b"}}},  // empty patterns are still a pair
      {"", {}},
      {nullptr, {}},
  };
  for (const Case& c : cases) {
    // Streaming a null char* into the failure message is undefined, so a null filter is printed as
    // the word null.
    EXPECT_EQ(ParseFileFilter(c.filter), c.expected) << (c.filter != nullptr ? c.filter : "null");
  }
}

// Answers with the paths of a list in turn, then cancels.
class FileResponder : public UserResponder {
 public:
  // Answers are taken in order, indexed by asked, so a test resets asked whenever it installs a
  // new list.
  std::vector<std::string> answers;
  // Runs before the answer is chosen, so it sees the program's state while the dialog is being
  // asked, such as whether the owner is disabled.
  std::function<void(const FileDialogInfo&)> onAsk;
  // Counts every call, cancels included, so tests can tell how many times the dialog asked.
  int asked = 0;

  int AnswerFileDialog(const FileDialogInfo& dialog, std::string* path) override {
    if (onAsk) onAsk(dialog);
    // Once the list is used up, each further call cancels but still bumps asked.
    if (static_cast<std::size_t>(asked) >= answers.size()) {
      ++asked;
      return IDCANCEL;
    }
    *path = answers[static_cast<std::size_t>(asked++)];
    return IDOK;
  }
};

class FileDialogTest : public ::testing::Test {
 protected:
  // The records of shown dialogs and boxes are cleared first so that index 0 belongs to this test.
  // The child with id 5 lets a test pass a non-top-level parent and check which owner the dialog
  // resolves.
  void SetUp() override {
    ClearShownFileDialogs();
    ClearShownMessageBoxes();
    std::ofstream(m_dir.File("a.jpg")) << "image";
    std::filesystem::create_directory(m_dir.File("folder"));
    ASSERT_TRUE(m_owner.CreateEx(WS_POPUP | WS_VISIBLE, "Host", RECT{0, 0, 400, 300}, nullptr));
    ASSERT_TRUE(m_child.CreateEx(WS_CHILD | WS_VISIBLE, "", RECT{10, 10, 50, 50}, &m_owner, 5));
    SetUserResponder(&m_responder);
  }
  void TearDown() override {
    // The responder is detached before the owner goes, so no later test is answered by this
    // fixture's member.
    SetUserResponder(nullptr);
    m_owner.DestroyWindow();
  }

  testing_files::ScratchDir m_dir;
  CWnd m_owner;
  CWnd m_child;
  FileResponder m_responder;
};

TEST_F(FileDialogTest, AnExistingFileIsAcceptedWhileTheOwnerIsDisabled) {
  const std::string path = m_dir.File("a.jpg");
  m_responder.answers = {path};
  bool ownerDisabled = false;
  m_responder.onAsk = [&](const FileDialogInfo&) {
    ownerDisabled = !IsWindowEnabled(m_owner.m_hWnd);
  };
  // The child is passed as parent, yet the recorded owner must be m_owner: the dialog walks up to
  // the top-level window.
  CFileDialog dialog(TRUE, "jpg", "první.jpg", kOpenFlags, kImageFilter, &m_child);
  // The initial file name is not a result; the path stays empty until DoModal returns IDOK.
  EXPECT_EQ(dialog.GetPathName(), "");

  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(m_owner.m_hWnd));
  EXPECT_EQ(dialog.GetPathName(), path);
  EXPECT_EQ(dialog.GetFileName(), "a.jpg");
  EXPECT_TRUE(ShownMessageBoxes().empty());

  ASSERT_EQ(ShownFileDialogs().size(), 1u);
  const FileDialogInfo& shown = ShownFileDialogs()[0];
  EXPECT_TRUE(shown.open);
  EXPECT_EQ(shown.owner, m_owner.m_hWnd) << "the top-level window of the parent";
  EXPECT_EQ(shown.title, "Otevřít");
  EXPECT_EQ(shown.filters, ParseFileFilter(kImageFilter));
  EXPECT_EQ(shown.flags, kOpenFlags);
  EXPECT_EQ(shown.defaultExtension, "jpg");
  EXPECT_EQ(shown.initialFileName, "první.jpg");
  EXPECT_EQ(shown.answer, IDOK);
  EXPECT_EQ(shown.path, path);
}

TEST_F(FileDialogTest, ARefusedPathShowsAWarningAndTheNextAnswerIsTaken) {
  // The working directory is the scratch folder, so that bare names can be
  // tried too.
  const std::filesystem::path working = std::filesystem::current_path();
  // Bare names such as "b.jpg" are resolved against the working directory, so it is switched to
  // the scratch folder for these cases and switched back after the loop.
  std::filesystem::current_path(m_dir.path());
  struct Case {
    DWORD flags;
    std::string refused;
    const char* warning;  // null: the first answer is accepted
  };
  // FILEMUSTEXIST alone still gives the missing-folder warning when the folder is absent,
  // PATHMUSTEXIST alone accepts a missing file in an existing folder, and with no flags nothing is
  // checked.
  const Case cases[] = {
      {kOpenFlags, m_dir.File("b.jpg"), kMissingFile},
      {kOpenFlags, m_dir.File("folder"), kMissingFile},  // a folder is not a file
      {kOpenFlags, "b.jpg", kMissingFile},               // the working directory exists
      {kOpenFlags, m_dir.File("none/a.jpg"), kMissingFolder},
      {OFN_FILEMUSTEXIST, m_dir.File("none/a.jpg"), kMissingFolder},
      {OFN_PATHMUSTEXIST, m_dir.File("none/a.jpg"), kMissingFolder},
      {OFN_PATHMUSTEXIST, m_dir.File("b.jpg"), nullptr},  // a new file in a folder that exists
      {0, m_dir.File("none/a.jpg"), nullptr},
      {kOpenFlags, "a.jpg", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    ClearShownMessageBoxes();
    // Each case restarts the responder so its refused path is the first answer and a.jpg the
    // second.
    m_responder.asked = 0;
    m_responder.answers = {c.refused, m_dir.File("a.jpg")};
    std::vector<bool> ownerDisabled;
    m_responder.onAsk = [&](const FileDialogInfo&) {
      ownerDisabled.push_back(!IsWindowEnabled(m_owner.m_hWnd));
    };
    CFileDialog dialog(TRUE, nullptr, nullptr, c.flags, kImageFilter, &m_owner);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    if (c.warning == nullptr) {
      EXPECT_EQ(dialog.GetPathName(), c.refused);
      EXPECT_TRUE(ShownMessageBoxes().empty());
      continue;
    }
    EXPECT_EQ(dialog.GetPathName(), m_dir.File("a.jpg"));
    // Both asks ran with the owner disabled, so the owner stays disabled across the warning box
    // and the second ask.
    EXPECT_EQ(ownerDisabled, (std::vector<bool>{true, true}));
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    const MessageBoxInfo& box = ShownMessageBoxes()[0];
    EXPECT_EQ(box.text, c.refused + c.warning);
    EXPECT_EQ(box.caption, "Otevřít");
    EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(box.owner, m_owner.m_hWnd);
  }
  std::filesystem::current_path(working);
  EXPECT_TRUE(IsWindowEnabled(m_owner.m_hWnd));
}

// Repeating a refused path cancels the dialog after two asks, so the third answer is never read
// and only one warning box is shown.
TEST_F(FileDialogTest, TheSameRefusedPathTwiceEndsAsCancel) {
  const std::string missing = m_dir.File("b.jpg");
  m_responder.answers = {missing, missing, m_dir.File("a.jpg")};
  CFileDialog dialog(TRUE, nullptr, nullptr, kOpenFlags, kImageFilter, &m_owner);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(m_responder.asked, 2);
  EXPECT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(dialog.GetPathName(), "");
  ASSERT_EQ(ShownFileDialogs().size(), 1u);
  EXPECT_EQ(ShownFileDialogs()[0].answer, IDCANCEL);
  EXPECT_EQ(ShownFileDialogs()[0].path, "");
  EXPECT_TRUE(IsWindowEnabled(m_owner.m_hWnd));
}

// With the responder, its empty answer list cancels after one ask. Without a responder, the dialog
// cancels without asking but is still recorded, which gives two shown dialogs and asked == 1.
TEST_F(FileDialogTest, CancelAndNobodyToAskGiveNoPath) {
  for (const bool withResponder : {true, false}) {
    SetUserResponder(withResponder ? &m_responder : nullptr);
    CFileDialog dialog(TRUE, nullptr, nullptr, kOpenFlags, kImageFilter, &m_owner);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");
    EXPECT_EQ(dialog.GetFileName(), "");
    EXPECT_TRUE(IsWindowEnabled(m_owner.m_hWnd));
  }
  EXPECT_EQ(m_responder.asked, 1);
  ASSERT_EQ(ShownFileDialogs().size(), 2u);
  EXPECT_EQ(ShownFileDialogs()[1].answer, IDCANCEL);
  EXPECT_TRUE(ShownMessageBoxes().empty());
}

// An empty answer draws no warning and the dialog simply asks again. A null filter shows no
// filters, and flags 0 skip the existence checks.
TEST_F(FileDialogTest, AnEmptyPathIsNoChoice) {
  m_responder.answers = {"", m_dir.File("a.jpg")};
  CFileDialog dialog(TRUE, nullptr, nullptr, 0, nullptr, &m_owner);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetFileName(), "a.jpg");
  EXPECT_TRUE(ShownMessageBoxes().empty());
  EXPECT_TRUE(ShownFileDialogs()[0].filters.empty());
}

}  // namespace
