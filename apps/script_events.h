// What a script session prints as it happens: every message box, menu, file
// dialog, properties and completion dialog that appears in front of the
// person, with the answer given; every beep; and the outcome of every press
// of the stitch button, with the size of the panorama the host took.
#pragma once

#include <deque>
#include <string>

#include "apps/script_host.h"
#include "apps/script_json.h"
#include "apps/session.h"

class ScriptEvents final : public SessionListener {
 public:
  ScriptEvents(JsonLines& lines, ScriptHost& host) : m_lines(lines), m_host(host) {}

  void BoxShown(const MessageBoxInfo& box) override;
  void MenuShown(const MenuInfo& menu, UINT chosen) override;
  void FileDialogShown(const FileDialogInfo& dialog, const std::string& path) override;
  void PropertiesShown(const std::map<int, std::string>& texts) override;
  void FinishShown(bool checked, const std::string& answer) override;
  void Beeped(UINT type) override;
  void StitchFinished(int result) override;
  void ModalShown(HWND panorama, HWND dialog, UINT templateId) override;
  void DragEffectShown(int cell, DWORD effect) override;

  // The next modal dialog that appears is photographed to path before it
  // is answered.
  void QueueModalScreenshot(const std::string& path) { m_modalScreenshots.push_back(path); }

 private:
  JsonLines& m_lines;
  ScriptHost& m_host;
  std::deque<std::string> m_modalScreenshots;
};
