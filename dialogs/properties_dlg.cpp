#include "dialogs/properties_dlg.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/data_exchange.h"
#include "platform/resource.h"
#include "resources/resource_ids.h"
#include "resources/rivoza_resources.h"

namespace {

// The kinds of printf conversions in a format, in order: 'd' for integers,
// 'f' for floating point; '?' for anything else (strings, pointers, %n,
// widths taken from arguments), which a text from a resource module must not
// bring into a call that passes numbers.
std::string ConversionKinds(const char* format) {
  std::string kinds;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::string_view("-+ #0").find(*p) != std::string_view::npos) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    switch (*p) {
      case 'd':
      case 'i':
        kinds += 'd';
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        kinds += 'f';
        break;
      case '\0':
        return kinds + '?';
      default:
        kinds += '?';
        break;
    }
  }
  return kinds;
}

// String id of the current module formatted with the arguments, when its
// conversions are exactly the expected ones; otherwise the component's own
// text of that string is used, so a damaged resource module cannot make the
// formatting read arguments that are not there.
std::string FormatResource(UINT id, const char* expected, ...) {
  std::string format = AfxLoadString(id);
  if (ConversionKinds(format.c_str()) != expected) {
    const char* own = FindStringResource(RivozaResourceInstance(), id);
    format = own != nullptr ? own : "";
  }
  std::va_list args;
  va_start(args, expected);
  std::va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format.c_str(), copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format.c_str(), args);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}

}  // namespace

std::string FormatImageSize(int width, int height) {
  return FormatResource(IDS_SIZE_FORMAT, "dd", width, height);
}

std::string FormatAngleOfView(float angle) {
  if (angle == 0.0f) return std::string();
  return FormatResource(IDS_ANGLE_FORMAT, "f", static_cast<double>(angle));
}

CPropertiesDlg::CPropertiesDlg(CWnd* parent) : CDialog(IDD_PROPERTIES, parent) {}

void CPropertiesDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_PROPERTY_LOCATION, m_location);
  DDX_Text(dx, IDC_PROPERTY_ANGLE, m_angle);
  DDX_Text(dx, IDC_PROPERTY_SIZE, m_size);
}

CFinishDlg::CFinishDlg(CWnd* parent) : CDialog(IDD_FINISH, parent) {}

void CFinishDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, IDC_CLOSE_PANORAMA, m_closePanorama);
}

BOOL CFinishDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendDlgItemMessage(IDC_FINISH_ICON, STM_SETICON,
                     reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_ASTERISK)), 0);
  return TRUE;
}
