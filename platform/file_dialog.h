// The file-open dialog (CFileDialog in open mode).
//
// Headless, the user responder (platform/message_box.h) stands in for the
// person: AnswerFileDialog is given the dialog as it is shown (title, owner,
// the filter as pairs of description and patterns, the flags, the initial
// file name) and answers IDOK with a path or IDCANCEL. With
// OFN_FILEMUSTEXIST a path that is not an existing file, and with
// OFN_PATHMUSTEXIST a path whose folder does not exist, is not accepted: a
// warning box is shown (owned by the dialog's owner) and the responder is
// asked again; the same refused path twice in a row counts as Cancel. An
// empty path is refused too, without a warning. The dialog and its warnings
// are titled "Otevřít". Every dialog shown is recorded with its answer, for
// assertions.
//
// In save mode (the first argument FALSE) the dialog is titled "Uložit
// jako": the file need not exist (OFN_FILEMUSTEXIST does not apply), a name
// without an extension gets the default extension, and with
// OFN_OVERWRITEPROMPT an existing file is only taken when the person
// answers Yes to the question whether to replace it (No, the default, asks
// for another name, and counts as a refusal).
//
// Paths are bytes (UTF-8 in practice) and relative paths are taken as they
// are, relative to the working directory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "platform/types.h"

class CWnd;

// Flags.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

// One file dialog as it was shown.
struct FileDialogInfo {
  bool open = true;  // open mode; false for save mode
  HWND owner = nullptr;
  std::string title;
  // The filter string split at '|': description and patterns, in order.
  std::vector<std::pair<std::string, std::string>> filters;
  DWORD flags = 0;
  std::string defaultExtension;
  std::string initialFileName;
  int answer = IDCANCEL;  // IDOK or IDCANCEL once answered
  std::string path;       // the accepted path with IDOK
};

// Splits "desc|patterns|desc|patterns||" into pairs; an odd tail is dropped.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const char* filter);

// Every file dialog shown since the last clear, oldest first.
const std::vector<FileDialogInfo>& ShownFileDialogs();
void ClearShownFileDialogs();

// For a display, where a person chooses: shows the dialog as a window of its
// own, with a folder view (sub-folders and the files the chosen filter lets
// through; Up, Down, Page Up, Page Down, Home, End and a typed letter move
// the selection, Enter and a double click open a folder or take a file,
// Backspace goes to the parent folder), a name field, a button that goes
// on to the next filter, OK and Cancel. IDOK with *path set, or IDCANCEL
// (also when nothing can arrive). A display's responder calls it from
// AnswerFileDialog.
int RunFileDialogWindow(const FileDialogInfo& dialog, std::string* path);
// The class name of its folder view.
inline constexpr const char* kFileListClassName = "FileList";

class CFileDialog {
 public:
  // The class library's order: open mode, default extension, initial file
  // name, flags, filter ("desc|patterns|...||"), parent.
  explicit CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr,
                       const char* fileName = nullptr, DWORD flags = 0,
                       const char* filter = nullptr, CWnd* parent = nullptr);
  virtual ~CFileDialog() = default;

  // Shows the dialog modally (the owner, the safe owner of the parent, is
  // disabled meanwhile); IDOK or IDCANCEL.
  virtual int DoModal();

  // The chosen file's full path as answered; "" before or after Cancel.
  std::string GetPathName() const { return m_path; }
  // The file name with its extension, without the folder.
  std::string GetFileName() const;

  DWORD m_flags;

 private:
  // Save mode with OFN_OVERWRITEPROMPT: whether the person wants an
  // existing file replaced.
  bool Confirmed(HWND owner, const std::string& path) const;

  bool m_open;
  std::string m_defaultExtension;
  std::string m_fileName;
  std::string m_filter;
  CWnd* m_parent;
  std::string m_path;
};
