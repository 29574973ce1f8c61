#include "platform/file_dialog.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/wnd.h"

namespace {

// The caption of the open dialog and of its warnings, as the system's own
// dialog has it.
constexpr const char* kOpenTitle = "Otevřít";
constexpr const char* kSaveTitle = "Uložit jako";

std::vector<FileDialogInfo>& Shown() {
  static std::vector<FileDialogInfo> shown;
  return shown;
}

// Why an answered path is not accepted: the warning to show, or nothing when
// it is accepted.
std::optional<std::string> Refusal(const std::string& path, DWORD flags, bool open) {
  const bool fileMustExist = open && (flags & OFN_FILEMUSTEXIST) != 0;
  const bool pathMustExist = fileMustExist || (flags & OFN_PATHMUSTEXIST) != 0;
  if (!pathMustExist) return std::nullopt;
  namespace fs = std::filesystem;
  std::error_code error;
  // A bare file name lies in the working directory, which exists.
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, error)) {
    return path + "\nCesta neexistuje. Zkontrolujte, zda byla zadána správná cesta.";
  }
  if (fileMustExist && !fs::is_regular_file(fs::path(path), error)) {
    return path +
           "\nSoubor nebyl nalezen. Zkontrolujte, zda byl zadán správný název souboru.";
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseFileFilter(const char* filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (filter == nullptr) return pairs;
  const std::string text = filter;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t bar = text.find('|', start);
    // An empty description is the "||" that ends the filter; a description
    // without patterns is an odd tail.
    if (bar == std::string::npos || bar == start) break;
    std::size_t end = text.find('|', bar + 1);
    if (end == std::string::npos) end = text.size();
    pairs.emplace_back(text.substr(start, bar - start), text.substr(bar + 1, end - bar - 1));
    start = end + 1;
  }
  return pairs;
}

const std::vector<FileDialogInfo>& ShownFileDialogs() { return Shown(); }

void ClearShownFileDialogs() { Shown().clear(); }

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : m_flags(flags),
      m_open(openFileDialog != FALSE),
      m_defaultExtension(defaultExtension != nullptr ? defaultExtension : ""),
      m_fileName(fileName != nullptr ? fileName : ""),
      m_filter(filter != nullptr ? filter : ""),
      m_parent(parent) {}

int CFileDialog::DoModal() {
  CWnd* ownerWnd = CWnd::GetSafeOwner(m_parent);
  HWND owner = ownerWnd != nullptr ? ownerWnd->m_hWnd : nullptr;

  FileDialogInfo info;
  info.open = m_open;
  info.owner = owner;
  const char* title = m_open ? kOpenTitle : kSaveTitle;
  info.title = title;
  info.filters = ParseFileFilter(m_filter.c_str());
  info.flags = m_flags;
  info.defaultExtension = m_defaultExtension;
  info.initialFileName = m_fileName;

  // The dialog is modal to its owner, as a dialog of the class library is.
  const bool disabledOwner = owner != nullptr && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);

  UserResponder fallback;
  UserResponder* responder = GetUserResponder();
  if (responder == nullptr) responder = &fallback;
  m_path.clear();
  std::string refused;
  bool refusedOnce = false;
  for (;;) {
    std::string path;
    if (responder->AnswerFileDialog(info, &path) != IDOK) break;
    if (!m_open && !path.empty() && !m_defaultExtension.empty() &&
        std::filesystem::path(path).extension().empty()) {
      path += "." + m_defaultExtension;
    }
    // An empty answer is no choice: asked again, without a warning.
    const std::optional<std::string> warning =
        path.empty() ? std::nullopt : Refusal(path, m_flags, m_open);
    if (!path.empty() && !warning && Confirmed(owner, path)) {
      m_path = path;
      break;
    }
    // A person who gives the same refused answer again is taken to have
    // given up; a responder that cannot do better would otherwise be asked
    // for ever.
    if (refusedOnce && path == refused) break;
    refused = path;
    refusedOnce = true;
    if (warning) MessageBox(owner, warning->c_str(), title, MB_OK | MB_ICONEXCLAMATION);
  }

  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  const int answer = m_path.empty() ? IDCANCEL : IDOK;
  info.answer = answer;
  info.path = m_path;
  Shown().push_back(std::move(info));
  return answer;
}

bool CFileDialog::Confirmed(HWND owner, const std::string& path) const {
  std::error_code error;
  if (m_open || (m_flags & OFN_OVERWRITEPROMPT) == 0 ||
      !std::filesystem::exists(std::filesystem::path(path), error)) {
    return true;
  }
  const std::string question = path + " již existuje.\nChcete jej nahradit?";
  return MessageBox(owner, question.c_str(), kSaveTitle,
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

std::string CFileDialog::GetFileName() const {
  const std::size_t slash = m_path.rfind('/');
  return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}
