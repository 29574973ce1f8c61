/*
 * Runs the desktop session: the main window lists each requested image with its size, lens data
 * and angle of view, then loads the component and opens its dialog with those images, and Run
 * pumps messages until the window is destroyed. The component calls back through the host
 * interface. TakeResultImage keeps the panorama it hands over, writes it to the requested output
 * at once and invalidates the window, so that Paint scales and draws it. Start must come before
 * Run. The destructor unloads the component before freeing the resource module and destroying the
 * window.
 */
#include "apps/desktop_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "apps/image_io.h"
#include "apps/text.h"
#include "engine/projection.h"
#include "engine/registration.h"
#include "platform/dialog.h"
#include "platform/drawdib.h"
#include "platform/file_dialog.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace {

// The main window where the headless session has it, big enough that the
// dialog centred over it stays on it.
constexpr RECT kMainWindowRect{112, 84, 912, 684};
// Pixel spacing used by Paint: the margin around the text and the picture, and the height given to
// each text line.
constexpr int kMargin = 10;
constexpr int kLineHeight = 18;

// Filter for the save dialog: description and pattern pairs separated by bars, ended by a double
// bar; JPEG comes first to match the default extension jpg.
constexpr const char* kSaveFilter =
    "JPEG (*.jpg)|*.jpg;*.jpeg|PNG (*.png)|*.png|TIFF (*.tif)|*.tif;*.tiff|BMP (*.bmp)|*.bmp||";

// One listing line per image, with its name, stored size, focal length, sensor diagonal, model and
// the angle computed from them; a file the host cannot describe gives its name and the host's last
// error instead.
std::string Describe(ReferenceHost& host, const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  int width = 0;
  int height = 0;
  float focal = 0;
  float diagonal = 0;
  char model[kCameraModelSize] = {};
  // A non-zero return means the host could not describe the file.
  if (host.DescribeImageFile(path.c_str(), &width, &height, &focal, &diagonal, model) != 0) {
    return EscapeText(name) + ": " + host.LastError();
  }
  // snprintf cuts a longer description to fit 512 bytes rather than writing past the buffer.
  char line[512];
  const float angle = ComputeAngleOfView(width, height, focal, diagonal, model);
  std::snprintf(line, sizeof line, "%s   %d x %d   focal %.2f, diagonal %.2f, model \"%s\", angle %.1f°",
                EscapeText(name).c_str(), width, height, static_cast<double>(focal),
                static_cast<double>(diagonal), EscapeText(model).c_str(),
                static_cast<double>(angle));
  return line;
}

// Every message box of the session uses the same caption.
void Box(HWND owner, const std::string& text, UINT type) {
  MessageBox(owner, text.c_str(), "Rivoza", type);
}

}  // namespace

DesktopHost::DesktopHost() = default;

DesktopHost::~DesktopHost() {
  // The component first: unloading it closes its dialog, which belongs to
  // the main window. Its resource module goes after it.
  m_component.Unload();
  if (m_resources != nullptr) dlclose(m_resources);
  // Only when Start made the window; it stops being the main window before it is destroyed.
  if (m_hWnd != nullptr) {
    SetMainWindow(nullptr);
    DestroyWindow();
  }
}

// Each failing step returns false with error set and leaves whatever was made so far, which the
// destructor releases.
bool DesktopHost::Start(const OpenRequest& request, std::string* error) {
  m_request = request;
  // Only English loads a resource module; any other language loads none.
  if (request.language == Language::kEnglish) {
    m_resources = LoadEnglishResources(error);
    if (m_resources == nullptr) return false;
  }
  // Descriptions are made once, before the window exists, so each paint only draws stored text.
  for (const std::string& path : request.images) m_lines.push_back(ImageLine{Describe(m_host, path)});
  if (!CreateEx(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, "Rivoza",
                kMainWindowRect, nullptr)) {
    *error = "cannot make the main window";
    return false;
  }
  // The window becomes the main window before the component is loaded, because the component's
  // dialog belongs to it.
  SetMainWindow(m_hWnd);
  if (!m_component.Load(error)) return false;
  OpenDialog();
  return true;
}

// expected is made before Open and lives until OpenDialog returns, so it spans the whole Open
// call; Ctrl+O runs this again.
void DesktopHost::OpenDialog() {
  const ExpectedFiles expected(m_host, m_request.images);
  // A null result means no dialog opened; the person is told, and nothing else changes.
  if (m_component.Open(m_request.images, this) == nullptr) {
    Box(m_hWnd, "The Davuvuvu 2V dialog could not be opened.", MB_OK | MB_ICONEXCLAMATION);
  }
}

void DesktopHost::Run() {
  MSG msg;
  // GetMessage gives 0 on the quit message posted at WM_DESTROY and -1 on error; either ends the
  // loop.
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    // Modeless dialogs get their keyboard handling.
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // Keys for windows under a dialog root other than the main window go through IsDialogMessage
    // for Tab and Enter handling; a message it consumes must not be translated or dispatched
    // again.
    if (root != nullptr && root != m_hWnd && GetWindowClassName(root) == "Dialog" &&
        ::IsDialogMessage(root, &msg)) {
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void DesktopHost::TakeResultImage(HostImage* image) {
  m_host.TakeResultImage(image);
  // A null result leaves any earlier panorama, and what is shown, as it was.
  std::unique_ptr<ReferenceHostImage> panorama = m_host.TakeResult();
  if (panorama == nullptr) return;
  m_panorama = std::move(panorama);
  // Zeroing the cached size makes ScalePanorama rebuild even when the new panorama fits to the
  // same size; clearing the flag lets the next paint print its line again.
  m_scaledWidth = 0;
  m_scaledHeight = 0;
  m_panoramaShown = false;
  const RgbImage view = m_panorama->View();
  std::printf("panorama %dx%d\n", view.width, view.height);
  std::fflush(stdout);
  if (!m_request.output.empty()) Save(m_request.output);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool DesktopHost::Save(const std::string& path) {
  std::string error;
  const RgbImage view = m_panorama->View();
  // The path check runs first, so a refused path never reaches SaveImageFile; either failure shows
  // its reason in a box.
  if (!CheckOutputImagePath(path, m_request.images, &error) || !SaveImageFile(path, view, &error)) {
    Box(m_hWnd, "Cannot write " + path + ":\n" + error, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::printf("saved %s\n", EscapeText(path).c_str());
  std::fflush(stdout);
  return true;
}

void DesktopHost::SaveAs() {
  // Without a panorama there is nothing to save, so the person only hears a beep.
  if (m_panorama == nullptr) {
    MessageBeep(MB_OK);
    return;
  }
  const std::string initial = m_request.output.empty() ? "panorama.jpg" : m_request.output;
  // A name with an unsupported extension reopens a fresh dialog starting from the same initial
  // name; cancelling returns without saving.
  for (;;) {
    CFileDialog dialog(FALSE, "jpg", initial.c_str(), OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                       kSaveFilter, this);
    if (dialog.DoModal() != IDOK) return;
    const std::string path = dialog.GetPathName();
    if (!IsWritableImagePath(path)) {
      Box(m_hWnd, path + "\nThe name must end in .jpg, .jpeg, .png, .tif, .tiff or .bmp.",
          MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    // A failed save has already shown its own box, and the dialog is not reopened.
    Save(path);
    return;
  }
}

// Fits the panorama into width x height keeping its proportions (never
// enlarged), box-averaged down as the grid's previews are.
void DesktopHost::ScalePanorama(int width, int height) {
  const RgbImage view = m_panorama->View();
  // With no room or an empty image the cache is cleared, so Paint draws no picture.
  if (width <= 0 || height <= 0 || view.width <= 0 || view.height <= 0) {
    m_scaled.clear();
    return;
  }
  // For example, a 4000 x 1000 panorama in a 780 x 500 area gives scale min(1, 0.195, 0.5) =
  // 0.195, so 780 x 195; a 300 x 200 panorama there keeps scale 1.
  const double scale = std::min({1.0, static_cast<double>(width) / view.width,
                                 static_cast<double>(height) / view.height});
  const int w = std::max(1, static_cast<int>(view.width * scale));
  const int h = std::max(1, static_cast<int>(view.height * scale));
  // Paints at an unchanged size reuse the cached bitmap.
  if (w == m_scaledWidth && h == m_scaledHeight && !m_scaled.empty()) return;
  unsigned char* reduced = ReduceImage(w, h, view.pixels, view.width, view.height, 3);
  // If reduction fails, the previous cache is kept.
  if (reduced == nullptr) return;
  // 24-bit bitmap rows are padded to a multiple of 4 bytes: a width of 195 needs 585 bytes,
  // rounded up to 588.
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  m_scaled.assign(stride * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    const unsigned char* in = reduced + static_cast<std::size_t>(y) * w * 3;
    // Rows are written in reverse order, because the bitmap header's positive height means
    // bottom-up.
    unsigned char* out = m_scaled.data() + static_cast<std::size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x, in += 3, out += 3) {
      // The reduced pixels are RGB; the bitmap wants BGR.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  std::free(reduced);
  m_scaledWidth = w;
  m_scaledHeight = h;
}

void DesktopHost::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  // EndPaint is still called when BeginPaint gives no device context.
  if (dc == nullptr) {
    EndPaint(m_hWnd, &paint);
    return;
  }
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  int y = kMargin;
  // Each call draws one line and moves y down; text too long for the width ends in an ellipsis.
  const auto line = [&](const std::string& text) {
    RECT rect{kMargin, y, client.right - kMargin, y + kLineHeight};
    DrawText(dc, text.c_str(), -1, &rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    y += kLineHeight;
  };
  line(m_lines.empty() ? std::string("No images: drop photographs on the cells of the Davuvuvu 2V "
                                     "dialog (Ctrl+O opens it).")
                       : "Images (" + std::to_string(m_lines.size()) + "):");
  for (const ImageLine& image : m_lines) line("    " + image.text);
  y += kLineHeight / 2;
  if (m_panorama == nullptr) {
    line("No panorama yet.");
  } else {
    const RgbImage view = m_panorama->View();
    line("Panorama " + std::to_string(view.width) + " x " + std::to_string(view.height) +
         " (Ctrl+S saves it)");
    // The picture gets the full width less both margins and the height left below the text less
    // the bottom margin.
    ScalePanorama(client.right - 2 * kMargin, client.bottom - y - kMargin);
    if (!m_scaled.empty()) {
      BITMAPINFOHEADER header;
      header.biSize = sizeof header;
      header.biWidth = m_scaledWidth;
      header.biHeight = m_scaledHeight;
      header.biPlanes = 1;
      header.biBitCount = 24;
      header.biCompression = BI_RGB;
      HDRAWDIB drawDib = DrawDibOpen();
      // Centred horizontally, directly below the text.
      const int x = (client.right - m_scaledWidth) / 2;
      // Destination sizes of -1 draw at the bitmap's own size, which ScalePanorama has already
      // fitted.
      DrawDibDraw(drawDib, dc, x, y, -1, -1, &header, m_scaled.data(), 0, 0, m_scaledWidth,
                  m_scaledHeight, 0);
      DrawDibClose(drawDib);
      // Printed only once for each panorama that arrives.
      if (!m_panoramaShown) {
        m_panoramaShown = true;
        std::printf("shown panorama %dx%d\n", view.width, view.height);
        std::fflush(stdout);
      }
    }
  }
  EndPaint(m_hWnd, &paint);
}

LRESULT DesktopHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      break;
    case WM_KEYDOWN:
      // GetKeyState is negative while Ctrl is held down.
      if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0 && wParam == 'S') {
        SaveAs();
        return 0;
      }
      if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0 && wParam == 'O') {
        OpenDialog();
        return 0;
      }
      break;
    case WM_DESTROY:
      // Ends the message loop in Run.
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  // Messages not returned above, including WM_SIZE and WM_DESTROY after their handling, also reach
  // the default handling.
  return CWnd::WindowProc(message, wParam, lParam);
}
