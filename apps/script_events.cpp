/*
 * Turns each session event into one JSON line on the shared JsonLines: message boxes, menus, file
 * dialogs, the properties and finish dialogs, beeps, stitch outcomes, modal screenshots and drag
 * feedback. Three switch helpers map platform constants to fixed lowercase names, so an unlisted
 * value still prints as a word ("none" or "ok") and never as a raw number. The stitch event reads
 * and clears the size that ScriptHost recorded when the host took the result, so TakeResultImage
 * must run before StitchFinished for that size to appear. Modal screenshots are used in the order
 * QueueModalScreenshot queued them, one for each modal dialog.
 */
#include "apps/script_events.h"

#include "apps/script_screenshot.h"
#include "platform/file_dialog.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "resources/resource_ids.h"

namespace {

// Only the four listed icon values get names; any other value, 0 included, prints as none.
const char* IconName(UINT icon) {
  switch (icon) {
    case MB_ICONEXCLAMATION: return "exclamation";
    case MB_ICONSTOP: return "stop";
    case MB_ICONINFORMATION: return "information";
    case MB_ICONQUESTION: return "question";
    default: return "none";
  }
}

// MB_OK is not listed because it is the default case, so it and any unlisted button set both print
// as ok.
const char* ButtonsName(UINT buttons) {
  switch (buttons) {
    case MB_OKCANCEL: return "okcancel";
    case MB_ABORTRETRYIGNORE: return "abortretryignore";
    case MB_YESNOCANCEL: return "yesnocancel";
    case MB_YESNO: return "yesno";
    case MB_RETRYCANCEL: return "retrycancel";
    default: return "ok";
  }
}

// The names match the words the script's answer command takes; IDOK and any unknown ID both print
// as ok.
const char* ButtonName(int id) {
  switch (id) {
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return "ok";
  }
}

// The command a choice really picks: a grayed item, a separator or an ID the
// menu lacks picks nothing, as the platform treats them.
bool Picks(const MenuInfo& menu, UINT chosen) {
  // A grayed or separator item with the chosen ID is skipped without stopping the scan, so a later
  // enabled item with the same ID still counts; a choice of 0 never picks, even if an item has ID
  // 0.
  for (const MenuItemInfo& item : menu.items) {
    if (item.id == chosen && !item.separator && !item.grayed) return chosen != 0;
  }
  return false;
}

}  // namespace

// The default button and the answer both go through ButtonName, for example
// {"box":{...,"default":"ok"},"answer":"yes"}.
void ScriptEvents::BoxShown(const MessageBoxInfo& box) {
  JsonObject shown;
  shown.String("caption", box.caption)
      .String("text", box.text)
      .String("icon", IconName(box.Icon()))
      .String("buttons", ButtonsName(box.Buttons()))
      .String("default", ButtonName(box.DefaultButtonId()));
  m_lines.Write(JsonObject().Object("box", shown).String("answer", ButtonName(box.answer)));
}

void ScriptEvents::MenuShown(const MenuInfo& menu, UINT chosen) {
  // The items array is built by hand because JsonObject only makes objects, and it is inserted
  // with Raw; a comma goes before every item once the string is longer than its opening bracket.
  std::string items = "[";
  for (const MenuItemInfo& item : menu.items) {
    if (items.size() > 1) items += ',';
    if (item.separator) {
      items += JsonObject().Bool("separator", true).Text();
    } else {
      items += JsonObject()
                   .Number("id", item.id)
                   .String("text", item.text)
                   .Bool("grayed", item.grayed)
                   .Text();
    }
  }
  items += "]";
  JsonObject event;
  event.Object("menu", JsonObject().Raw("items", items));
  // The answer is null unless the choice lands on an enabled, non-separator item, so the line
  // shows only what the menu would really deliver.
  if (Picks(menu, chosen)) {
    event.Number("answer", chosen);
  } else {
    event.Null("answer");
  }
  m_lines.Write(event);
}

void ScriptEvents::FileDialogShown(const FileDialogInfo& dialog, const std::string& path) {
  // The filter as the component wrote it: descriptions and patterns between
  // bars, ending with two.
  std::string filter;
  // For example, the filters {Images, *.jpg} and {All, *.*} give Images|*.jpg|All|*.*||; an empty
  // list gives an empty string with no bars.
  for (const auto& [description, patterns] : dialog.filters) {
    filter += description + "|" + patterns + "|";
  }
  if (!filter.empty()) filter += "|";
  JsonObject event;
  event.Object("filedialog", JsonObject().String("title", dialog.title).String("filter", filter));
  // An empty path prints as a null answer, not as an empty string.
  if (path.empty()) {
    event.Null("answer");
  } else {
    event.String("answer", path);
  }
  m_lines.Write(event);
}

void ScriptEvents::PropertiesShown(const std::map<int, std::string>& texts) {
  JsonObject byId;
  // The map keeps control IDs in ascending order, so the texts print in the same order every run;
  // the IDs become member names because JSON keys must be strings.
  for (const auto& [id, text] : texts) byId.String(std::to_string(id), text);
  m_lines.Write(JsonObject().Number("dialog", IDD_PROPERTIES).Object("texts", byId));
}

void ScriptEvents::FinishShown(bool checked, const std::string& answer) {
  m_lines.Write(
      JsonObject().Number("dialog", IDD_FINISH).Bool("checked", checked).String("answer", answer));
}

void ScriptEvents::Beeped(UINT type) { m_lines.Write(JsonObject().Number("beep", type)); }

void ScriptEvents::StitchFinished(int result) {
  // Taking the size also clears it, so a press that handed over no image reports 0 x 0 rather than
  // the size of the previous panorama.
  const ScriptHost::Size taken = m_host.TakeResultSize();
  JsonObject stitch;
  stitch.Number("result", result).Number("width", taken.width).Number("height", taken.height);
  m_lines.Write(JsonObject().Object("stitch", stitch));
}

void ScriptEvents::ModalShown(HWND panorama, HWND dialog, UINT /*templateId*/) {
  // A modal dialog with no queued path is not photographed.
  if (m_modalScreenshots.empty()) return;
  const std::string path = m_modalScreenshots.front();
  // The path is removed before the screenshot is written, so it is used up even if writing fails;
  // WriteScreenshot gets the modal dialog only when no Panorama handle is given.
  m_modalScreenshots.pop_front();
  // The picture shows the Panorama dialog with the modal one above it.
  m_lines.Write(WriteScreenshot(panorama != nullptr ? panorama : dialog, path));
}

void ScriptEvents::DragEffectShown(int cell, DWORD effect) {
  JsonObject shown;
  // A negative cell prints as null.
  if (cell >= 0) {
    shown.Number("cell", cell);
  } else {
    shown.Null("cell");
  }
  m_lines.Write(JsonObject().Object("dragover", shown.Number("effect", effect)));
}
