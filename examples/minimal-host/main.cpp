// minimal-host: the smallest program that hosts the Rivoza component.
//
//   minimal-host IMAGE.ppm... -o PANORAMA.ppm
//
// It reads binary PPM images itself, opens the component's Panorama dialog
// with them (they fill the 4 x 4 cells row-major, so two images are one row
// of two), presses the dialog's stitch button as a person would, runs the
// message loop until the dialog has gone and writes the panorama the
// component handed over as a PPM file.
//
// A host needs only what Rivoza installs: the host interface and the
// exports (host/), and the windowing layer it shares with the component
// (platform/). The component is never linked; it is loaded with dlopen from
// RIVOZA_COMPONENT_LIBRARY, which the CMake package defines.
#include <dlfcn.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/rivoza_exports.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

// The host interface carries sizes as signed 16-bit numbers.
constexpr int kMaxSide = 32767;

// An image owned by the host: packed red, green, blue bytes, rows without
// padding. The component reads loaded images and writes the panorama
// through the virtual functions, by their position in the table.
class PixelImage final : public HostImage {
 public:
  // Slots the component never calls, declared to keep the others in place.
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved4() override {}

  int Allocate(int /*format*/, std::int16_t width, std::int16_t height, int /*flags*/) override {
    if (width <= 0 || height <= 0) return 1;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
    return 0;
  }

  // The component asks only for rectangles inside the image; anything else
  // is refused rather than clipped.
  int ReadPixels(unsigned char* buffer, int stride, const HostRect* rect, int /*format*/,
                 int /*mode*/) override {
    if (!Inside(rect->left, rect->top, rect->right, rect->bottom)) return 1;
    const std::size_t rowBytes = static_cast<std::size_t>(rect->right - rect->left) * 3;
    for (int y = rect->top; y < rect->bottom; ++y) {
      std::memcpy(buffer + static_cast<std::ptrdiff_t>(y - rect->top) * stride, At(rect->left, y),
                  rowBytes);
    }
    return 0;
  }

  // Here the rectangle's right edge counts bytes (3 x the pixel column).
  int WritePixels(const unsigned char* buffer, int stride, const HostRect* rect, int /*format*/,
                  int /*mode*/, int /*flags*/) override {
    const int right = rect->right / 3;
    if (!Inside(rect->left, rect->top, right, rect->bottom)) return 1;
    const std::size_t rowBytes = static_cast<std::size_t>(right - rect->left) * 3;
    for (int y = rect->top; y < rect->bottom; ++y) {
      std::memcpy(At(rect->left, y), buffer + static_cast<std::ptrdiff_t>(y - rect->top) * stride,
                  rowBytes);
    }
    return 0;
  }

  std::vector<unsigned char> m_pixels;

 private:
  bool Inside(int left, int top, int right, int bottom) const {
    return 0 <= left && left < right && right <= m_width && 0 <= top && top < bottom &&
           bottom <= m_height;
  }
  unsigned char* At(int x, int y) {
    return &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 3];
  }
};

// The next number of a PPM header, after whitespace and # comments.
bool ReadHeaderNumber(std::istream& in, int* value) {
  constexpr std::streamsize kRestOfLine = std::numeric_limits<std::streamsize>::max();
  while ((in >> std::ws).peek() == '#') in.ignore(kRestOfLine, '\n');
  return static_cast<bool>(in >> *value);
}

// A binary PPM file ("P6", 8 bits a sample), or null with the reason.
std::unique_ptr<PixelImage> ReadPpm(const char* path, std::string* error) {
  auto fail = [error](const char* why) {
    *error = why;
    return nullptr;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open the file");
  int width = 0, height = 0, maxValue = 0;
  if (in.get() != 'P' || in.get() != '6' || !ReadHeaderNumber(in, &width) ||
      !ReadHeaderNumber(in, &height) || !ReadHeaderNumber(in, &maxValue) || maxValue != 255 ||
      !std::isspace(in.get())) {  // one whitespace byte ends the header
    return fail("not a binary PPM file with 255 as its largest value");
  }
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    return fail("its sides must be 1 to 32767 pixels");
  }
  auto image = std::make_unique<PixelImage>();
  image->Allocate(0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 0);
  if (!in.read(reinterpret_cast<char*>(image->m_pixels.data()),
               static_cast<std::streamsize>(image->m_pixels.size()))) {
    return fail("the file ends before its pixels do");
  }
  return image;
}

// Writes under a temporary name and renames, so that a failed write leaves
// no half-written panorama behind.
bool WritePpm(const std::string& path, const PixelImage& image) {
  const std::string temporary = path + ".part";
  std::ofstream out(temporary, std::ios::binary);
  out << "P6\n" << image.m_width << ' ' << image.m_height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.m_pixels.data()),
            static_cast<std::streamsize>(image.m_pixels.size()));
  out.close();
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// The host's side of the interface: loading files, making the result image
// and taking it over.
class PpmHost final : public RUZUdazuvUvarurade {
 public:
  void Reserved0() override {}

  HostImage* CreateResultImage() override {
    m_made.push_back(std::make_unique<PixelImage>());
    return m_made.back().get();
  }

  int LoadImageFile(const char* path, HostImage** image, float* focalLength, float* sensorDiagonal,
                    char* cameraModel) override {
    std::string error;
    std::unique_ptr<PixelImage> loaded = ReadPpm(path, &error);
    if (loaded == nullptr) {
      std::fprintf(stderr, "minimal-host: %s: %s\n", path, error.c_str());
      return 1;  // any code but 0, 4 and 5: the component tells the user
    }
    // PPM files carry no lens data. Zeros leave the angle of view unknown,
    // and the images are joined flat, without the cylindrical projection.
    *focalLength = 0.0f;
    *sensorDiagonal = 0.0f;
    std::memset(cameraModel, 0, kCameraModelSize);
    *image = loaded.release();  // ours again through ReleaseImage
    return 0;
  }

  void TakeResultImage(HostImage* image) override {
    for (std::unique_ptr<PixelImage>& made : m_made) {
      if (made.get() == image) m_result = std::move(made);
    }
    std::erase(m_made, nullptr);
  }

  void ReleaseImage(HostImage* image) override { delete static_cast<PixelImage*>(image); }

  const PixelImage* Result() const { return m_result.get(); }

 private:
  std::vector<std::unique_ptr<PixelImage>> m_made;  // result images not yet handed over
  std::unique_ptr<PixelImage> m_result;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> inputs;
  std::string output;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "-o") == 0 && k + 1 < argc) {
      output = argv[++k];
    } else {
      inputs.push_back(argv[k]);
    }
  }
  if (inputs.empty() || inputs.size() > 16 || output.empty()) {
    std::fprintf(stderr, "usage: minimal-host IMAGE.ppm... -o PANORAMA.ppm (1 to 16 images)\n");
    return 2;
  }

  // The component, and its exports by their symbol names.
  void* library = dlopen(RIVOZA_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "minimal-host: %s\n", dlerror());
    return 1;
  }
  auto createDialog =
      reinterpret_cast<CreateStitchDlgFunction>(dlsym(library, kCreateStitchDlgSymbol));
  auto currentDialog =
      reinterpret_cast<GetCurrentStitchDlgFunction>(dlsym(library, kGetCurrentStitchDlgSymbol));
  if (createDialog == nullptr || currentDialog == nullptr) {
    std::fprintf(stderr, "minimal-host: %s lacks its exports\n", RIVOZA_COMPONENT_LIBRARY);
    dlclose(library);
    return 1;
  }

  // The main window. The dialog belongs to it and is centred over it, so it
  // is large enough to hold the dialog on the screen.
  WindowDesc desc;
  desc.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  desc.text = "minimal-host";
  desc.rect = RECT{112, 84, 912, 684};
  HWND mainWindow = CreatePlatformWindow(desc);
  SetMainWindow(mainWindow);

  // The dialog, with the images in its cells. The host object must outlive
  // the dialog.
  PpmHost host;
  HWND dialog = createDialog(static_cast<short>(inputs.size()), inputs.data(), &host);

  // The stitch button (IDOK) pressed: a click at its centre, in screen
  // coordinates, posted like the mouse's own input. No responder is
  // installed (platform/message_box.h), so what would ask a person gets the
  // platform's headless answers: a message box its default button, and a
  // modal dialog that nobody can answer ends as abandoned. So ends the
  // completion dialog, its box "close the Panorama dialog" still checked:
  // after a stitch the Panorama dialog closes itself. A host that wants to
  // answer otherwise installs a UserResponder.
  RECT button;
  if (dialog == nullptr || !GetWindowRect(GetDlgItem(dialog, IDOK), &button) ||
      !PostClickAt(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2})) {
    std::fprintf(stderr, "minimal-host: the dialog did not open, or cannot stitch now\n");
  }

  // The message loop, until the dialog has gone. Headless, GetMessage gives
  // -1 once the queue is empty and nothing can arrive: that ends it too (the
  // dialog stayed open, say, after a message that the images cannot be
  // stitched). IsDialogMessage gives the dialog its keys (Enter, Esc, Tab).
  MSG msg;
  while (currentDialog() != nullptr && GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessage(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }

  // Unloading the component closes a dialog that is still open; then the
  // main window can go. The panorama is the host's own image and stays.
  dlclose(library);
  DestroyWindow(mainWindow);

  // What the component told the person, for the record.
  for (const MessageBoxInfo& box : ShownMessageBoxes()) {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
  }
  const PixelImage* panorama = host.Result();
  if (panorama == nullptr) {
    std::fprintf(stderr, "minimal-host: no panorama\n");
    return 1;
  }
  if (!WritePpm(output, *panorama)) {
    std::fprintf(stderr, "minimal-host: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%s %dx%d\n", output.c_str(), panorama->m_width, panorama->m_height);
  return 0;
}
