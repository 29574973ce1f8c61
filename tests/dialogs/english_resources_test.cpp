// The English resource module, loaded by its path the way a host that wants
// English points the component at it. Against the component's own (Czech)
// tables: the same identifiers and layouts, every text translated, and the
// parts of a text that code relies on kept as they are.
#include <elf.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/properties_dlg.h"
#include "platform/input.h"
#include "platform/resource.h"
#include "platform/templates.h"
#include "resources/resource_ids.h"
#include "resources/rivoza_resources.h"
#include "tests/support/dialog_fixture.h"

namespace {

constexpr const char* kEnglishModulePath = RIVOZA_ENGLISH_MODULE;
constexpr const char* kCzechModulePath = RIVOZA_CZECH_MODULE;

// A module loaded for one test and unloaded at its end. Both modules answer
// to the name VoveriRer.so, so one left loaded would be found by every later
// by-name load of the other in this process.
class LoadedModule {
 public:
  explicit LoadedModule(const char* name) : m_handle(LoadLibrary(name)) {}
  ~LoadedModule() {
    if (m_handle != nullptr) FreeLibrary(m_handle);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HINSTANCE Handle() const { return m_handle; }

 private:
  HINSTANCE m_handle;
};

// The mnemonic of a text: the character after a single '&', lower-cased when
// it is ASCII, the whole UTF-8 sequence otherwise; "" when there is none
// ("&&" stands for an ampersand).
std::string Mnemonic(const char* text) {
  if (text == nullptr) return "";
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    const auto first = static_cast<unsigned char>(p[1]);
    if (first == '\0') return "";
    if (first < 0x80) return std::string(1, static_cast<char>(std::tolower(first)));
    std::size_t length = 1;
    while ((static_cast<unsigned char>(p[1 + length]) & 0xC0) == 0x80) ++length;
    return std::string(p + 1, length);
  }
  return "";
}

// The text as shown, without the mnemonic's marker.
std::string WithoutMarker(const char* text) {
  std::string shown;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '&') ++p;
    if (*p == '\0') break;
    shown += *p;
  }
  return shown;
}

// The printf conversions, "%%" and the "%1".."%9" placeholders of a text, in
// order, and any other '%': what the component fills in, so a translation
// must keep them all and add none.
std::vector<std::string> Directives(const char* text) {
  constexpr std::string_view kFlags = "-+ #0";
  constexpr std::string_view kLengths = "hlLzjt";
  constexpr std::string_view kConversions = "diouxXeEfFgGaAcspn";
  auto isIn = [](std::string_view set, char c) {
    return c != '\0' && set.find(c) != std::string_view::npos;
  };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::vector<std::string> found;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      found.emplace_back(p, 2);
      ++p;
      continue;
    }
    const char* end = p + 1;
    while (isIn(kFlags, *end)) ++end;
    while (isDigit(*end)) ++end;
    if (*end == '.') {
      ++end;
      while (isDigit(*end)) ++end;
    }
    while (isIn(kLengths, *end)) ++end;
    if (isIn(kConversions, *end)) {
      found.emplace_back(p, end + 1);
      p = end;
    } else if (p[1] >= '1' && p[1] <= '9') {
      found.emplace_back(p, 2);
      ++p;
    } else {
      found.emplace_back(p, 1);  // a stray '%', which printf would misread
    }
  }
  return found;
}

// A menu item's accelerator text, after the tab; "" when there is none.
std::string Accelerator(const char* text) {
  const char* tab = std::strchr(text, '\t');
  return tab == nullptr ? "" : tab + 1;
}

// The fields of a file filter ("description|patterns|...") with the
// descriptions blanked out: the patterns are handed to the file dialog as
// they are. A text without '|' gives one blank field.
std::vector<std::string> FilterPatterns(const char* text) {
  std::vector<std::string> fields(1);
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '|') {
      fields.emplace_back();
    } else if (fields.size() % 2 == 0) {
      fields.back() += *p;
    }
  }
  return fields;
}

bool IsAscii(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

// The texts that read the same in both languages: the product's name, the
// OK button and the placeholders of texts that are set at run time.
const std::set<std::string> kSameInBothLanguages = {"Davuvuvu 2V", "OK", "", " "};

// What the English text of a resource must keep of the Czech one: a text
// where there is one, an empty text where it is empty, a mnemonic where there
// is one, the conversions and placeholders, the accelerator and the filter
// patterns. A text is translated unless it reads the same in both languages,
// and English texts are plain ASCII, which catches Czech words left in one.
void ExpectTranslation(const char* czech, const char* english, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_EQ(czech == nullptr, english == nullptr);
  if (czech == nullptr) return;
  if (std::strcmp(czech, english) == 0) {
    EXPECT_TRUE(kSameInBothLanguages.contains(czech)) << "not translated: " << english;
  }
  EXPECT_EQ(*czech == '\0', *english == '\0') << '"' << english << '"';
  EXPECT_EQ(Mnemonic(czech).empty(), Mnemonic(english).empty()) << english;
  EXPECT_EQ(Directives(czech), Directives(english)) << english;
  EXPECT_EQ(Accelerator(czech), Accelerator(english)) << english;
  EXPECT_EQ(FilterPatterns(czech), FilterPatterns(english)) << english;
  EXPECT_TRUE(IsAscii(english)) << english;
}

const DialogItemTemplate* FindItem(const DialogTemplate& dialog, int id) {
  for (const DialogItemTemplate& item : dialog.items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// The SONAME of a 64-bit ELF shared object on disk; "" when it has none.
std::string SonameOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Elf64_Ehdr header{};
  if (bytes.size() < sizeof header) return "";
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return "";
  }
  // Copied out rather than cast in place: the file's bytes are not aligned.
  auto read = [&bytes]<typename T>(std::size_t offset, T& value) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof value) return false;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return true;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr dynamic{};
    if (!read(header.e_shoff + i * header.e_shentsize, dynamic)) return "";
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    Elf64_Shdr names{};
    if (!read(header.e_shoff + dynamic.sh_link * header.e_shentsize, names)) return "";
    for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      if (!read(dynamic.sh_offset + at, entry) || entry.d_tag == DT_NULL) break;
      const std::size_t name = names.sh_offset + entry.d_un.d_val;
      if (entry.d_tag == DT_SONAME && name < bytes.size()) return bytes.c_str() + name;
    }
  }
  return "";
}

class EnglishModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(m_english.Handle(), nullptr) << kEnglishModulePath; }

  HINSTANCE English() const { return m_english.Handle(); }
  const ResourceTable& Table() const { return *GetResourceTable(m_english.Handle()); }

 private:
  LoadedModule m_english{kEnglishModulePath};
};

TEST_F(EnglishModuleTest, IsItsOwnTableWithoutAnIconGroup) {
  EXPECT_NE(&Table(), &RivozaResources());
  EXPECT_TRUE(Table().icons.empty()) << "the component takes its icon from itself";
  EXPECT_EQ(FindIconResource(English(), IDI_PANORAMA), nullptr);
}

TEST_F(EnglishModuleTest, HasEveryStringOfTheComponentTranslated) {
  std::set<UINT> ids;
  for (const StringResource& entry : Table().strings) {
    EXPECT_TRUE(ids.insert(entry.id).second) << "string " << entry.id << " twice";
  }
  EXPECT_EQ(Table().strings.size(), RivozaResources().strings.size());
  for (const StringResource& czech : RivozaResources().strings) {
    const char* english = FindStringResource(English(), czech.id);
    ASSERT_NE(english, nullptr) << "string " << czech.id;
    ExpectTranslation(czech.text, english, "string " + std::to_string(czech.id));
  }
}

TEST_F(EnglishModuleTest, HasEveryDialogWithTheSameLayoutAndTranslatedTexts) {
  EXPECT_EQ(Table().dialogs.size(), RivozaResources().dialogs.size());
  for (const DialogResource& entry : RivozaResources().dialogs) {
    const std::string where = "dialog " + std::to_string(entry.id);
    const DialogTemplate& czech = *entry.dialog;
    const DialogTemplate* found = FindDialogResource(English(), entry.id);
    ASSERT_NE(found, nullptr) << where;
    const DialogTemplate& english = *found;
    EXPECT_EQ(english.style, czech.style) << where;
    EXPECT_STREQ(english.fontName, czech.fontName) << where;
    EXPECT_EQ(english.fontSize, czech.fontSize) << where;
    EXPECT_EQ(english.x, czech.x) << where;
    EXPECT_EQ(english.y, czech.y) << where;
    EXPECT_EQ(english.cx, czech.cx) << where;
    EXPECT_EQ(english.cy, czech.cy) << where;
    ExpectTranslation(czech.title, english.title, where + " title");
    ASSERT_EQ(english.items.size(), czech.items.size()) << where;
    for (std::size_t i = 0; i < czech.items.size(); ++i) {
      const DialogItemTemplate& a = czech.items[i];
      const DialogItemTemplate& b = english.items[i];
      const std::string item =
          where + " item " + std::to_string(i) + " (" + std::to_string(a.id) + ")";
      EXPECT_EQ(b.id, a.id) << item;
      EXPECT_EQ(b.kind, a.kind) << item;
      EXPECT_EQ(b.style, a.style) << item;
      EXPECT_EQ(b.x, a.x) << item;
      EXPECT_EQ(b.y, a.y) << item;
      EXPECT_EQ(b.cx, a.cx) << item;
      EXPECT_EQ(b.cy, a.cy) << item;
      ExpectTranslation(a.text, b.text, item);
    }
  }
}

TEST_F(EnglishModuleTest, HasEveryMenuWithTheSameCommandsAndTranslatedTexts) {
  EXPECT_EQ(Table().menus.size(), RivozaResources().menus.size());
  for (const MenuResource& entry : RivozaResources().menus) {
    const MenuTemplate& czech = *entry.menu;
    const MenuTemplate* english = FindMenuResource(English(), entry.id);
    ASSERT_NE(english, nullptr) << "menu " << entry.id;
    ASSERT_EQ(english->popups.size(), czech.popups.size()) << "menu " << entry.id;
    for (std::size_t p = 0; p < czech.popups.size(); ++p) {
      const MenuPopupTemplate& a = czech.popups[p];
      const MenuPopupTemplate& b = english->popups[p];
      const std::string where = "menu " + std::to_string(entry.id) + " popup " + std::to_string(p);
      EXPECT_STREQ(b.text, a.text) << where << ": a name that is never shown";
      ASSERT_EQ(b.items.size(), a.items.size()) << where;
      for (std::size_t i = 0; i < a.items.size(); ++i) {
        const std::string item = where + " item " + std::to_string(i);
        EXPECT_EQ(b.items[i].id, a.items[i].id) << item;
        EXPECT_EQ(b.items[i].flags, a.items[i].flags) << item;
        ExpectTranslation(a.items[i].text, b.items[i].text, item);
      }
    }
  }
}

TEST_F(EnglishModuleTest, MnemonicsAreLettersUsedOnceInEachDialogAndEachPopup) {
  auto expectUnique = [](const std::string& where, std::map<std::string, std::string>& owners,
                         const char* text) {
    const std::string mnemonic = Mnemonic(text);
    if (mnemonic.empty()) return;
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(mnemonic[0]))) << where << ": " << text;
    const auto [owner, added] = owners.emplace(mnemonic, text);
    EXPECT_TRUE(added) << where << ": \"" << text << "\" and \"" << owner->second << "\"";
  };
  for (const DialogResource& dialog : Table().dialogs) {
    std::map<std::string, std::string> owners;
    for (const DialogItemTemplate& item : dialog.dialog->items) {
      expectUnique("dialog " + std::to_string(dialog.id), owners, item.text);
    }
  }
  for (const MenuResource& menu : Table().menus) {
    for (const MenuPopupTemplate& popup : menu.menu->popups) {
      std::map<std::string, std::string> owners;
      for (const MenuItemTemplate& item : popup.items) {
        expectUnique(std::string("menu popup ") + popup.text, owners, item.text);
      }
    }
  }
}

TEST_F(EnglishModuleTest, TheSettingsButtonKeepsItsMnemonicWhenItsTextChanges) {
  // The Panorama dialog shows string 10 or 11 on the button as the options
  // panel folds and unfolds; a different mnemonic there could clash.
  struct Module {
    const char* language;
    HINSTANCE handle;
  };
  const Module modules[] = {{"Czech", RivozaResourceInstance()}, {"English", English()}};
  for (const Module& module : modules) {
    const DialogTemplate* panorama = FindDialogResource(module.handle, IDD_PANORAMA);
    ASSERT_NE(panorama, nullptr) << module.language;
    const DialogItemTemplate* button = FindItem(*panorama, IDC_SETTINGS);
    ASSERT_NE(button, nullptr) << module.language;
    const std::string mnemonic = Mnemonic(button->text);
    EXPECT_FALSE(mnemonic.empty()) << module.language;
    for (UINT id : {IDS_SETTINGS_FOLDED, IDS_SETTINGS_UNFOLDED}) {
      EXPECT_EQ(Mnemonic(FindStringResource(module.handle, id)), mnemonic)
          << module.language << " string " << id;
    }
  }
}

TEST_F(EnglishModuleTest, TextsReadAsTranslated) {
  const DialogTemplate* panorama = FindDialogResource(English(), IDD_PANORAMA);
  ASSERT_NE(panorama, nullptr);
  auto button = [panorama](int id) {
    const DialogItemTemplate* item = FindItem(*panorama, id);
    return item != nullptr && item->text != nullptr ? WithoutMarker(item->text) : "(none)";
  };
  auto text = [this](UINT id) {
    const char* found = FindStringResource(English(), id);
    return found != nullptr ? std::string(found) : "(none)";
  };
  struct Case {
    const char* what;
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"stitch button", button(IDOK), "Stitch"},
      {"close button", button(IDCANCEL), "Close"},
      {"settings button", button(IDC_SETTINGS), "Settings"},
      {"balance check box", button(IDC_BALANCE), "Balance images"},
      {"size format", text(IDS_SIZE_FORMAT), "%d x %d pixels"},
      {"angle format", text(IDS_ANGLE_FORMAT), "%.1f degrees"},
      {"file filter", text(IDS_IMAGE_FILTER),
       "Image files (*.jpg;*.tif;*.bmp;)|*.jpg; *.tif; *.bmp|All files (*.*)|*.*||"},
      {"message box caption", text(IDS_CAPTION), "Davuvuvu 2V"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(EnglishModuleLoadingTest, OnceLoadedByItsPathItIsTheModuleFoundByName) {
  {
    LoadedModule english(kEnglishModulePath);
    ASSERT_NE(english.Handle(), nullptr);
    // What the component does when it looks for its resource module.
    LoadedModule byName("VoveriRer.so");
    ASSERT_NE(byName.Handle(), nullptr);
    EXPECT_STREQ(FindStringResource(byName.Handle(), IDS_CLOSING), "Closing.");
  }
  // Not on the run path: once unloaded, the name finds the Czech module.
  LoadedModule byName("VoveriRer.so");
  ASSERT_NE(byName.Handle(), nullptr);
  EXPECT_STREQ(FindStringResource(byName.Handle(), IDS_CLOSING), "Zavírám.");
}

TEST(EnglishModuleLoadingTest, BothModulesAreVoveriRerSoInFoldersOfTheirOwn) {
  for (const char* path : {kCzechModulePath, kEnglishModulePath}) {
    EXPECT_EQ(std::filesystem::path(path).filename().string(), "VoveriRer.so") << path;
    EXPECT_EQ(SonameOf(path), "VoveriRer.so") << path;
  }
  EXPECT_NE(std::filesystem::path(kCzechModulePath).parent_path().string(),
            std::filesystem::path(kEnglishModulePath).parent_path().string());
}

// The component's dialogs with the English module as its resource module:
// the resource handle is the English module, the instance handle the
// component's own tables, as when a host has it load a resource module.
class EnglishDialogTest : public testing_dialogs::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_NE(m_english.Handle(), nullptr) << kEnglishModulePath;
    AfxSetResourceHandle(m_english.Handle());
  }

 private:
  LoadedModule m_english{kEnglishModulePath};
};

TEST_F(EnglishDialogTest, ThePropertiesDialogSpeaksEnglish) {
  CPropertiesDlg dialog;
  dialog.m_angle = FormatAngleOfView(48.7f);
  dialog.m_size = FormatImageSize(640, 480);
  std::string title, closeButton, angle, size;
  testing_dialogs::OnOpen respond([&](HWND shown) {
    title = GetWindowTextString(shown);
    closeButton = testing_dialogs::ItemText(shown, IDCANCEL);
    angle = testing_dialogs::ItemText(shown, IDC_PROPERTY_ANGLE);
    size = testing_dialogs::ItemText(shown, IDC_PROPERTY_SIZE);
    PostKey(VK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(title, "Properties");
  EXPECT_EQ(closeButton, "&Close");
  // The formats pass the component's check of their conversions.
  EXPECT_EQ(angle, "48.7 degrees");
  EXPECT_EQ(size, "640 x 480 pixels");
}

}  // namespace
