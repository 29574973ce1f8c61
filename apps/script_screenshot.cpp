/*
 * Captures the screen area of the dialog and saves it as an image file, returning a JSON event
 * whether or not that worked. When nothing is captured, size and area are null; otherwise the
 * captured RGB bytes are copied into a newly allocated RgbImage, saved, and the pixel buffer
 * freed, with "written" and "error" telling which step failed.
 */
#include "apps/script_screenshot.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/image_io.h"
#include "engine/image.h"
#include "platform/surface.h"

JsonObject WriteScreenshot(HWND window, const std::string& path) {
  JsonObject event;
  event.String("screenshot", path);
  RECT area{};
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  if (!CaptureScreenArea(window, &area, &width, &height, &rgb)) {
    return event.Null("size").Null("area").Bool("written", false).String("error",
                                                                         "nothing to see");
  }
  event.Raw("size", JsonPair(width, height)).Raw("area", JsonRect(area));
  RgbImage image;
  std::string error;
  bool written = AllocateImage(&image, width, height);
  if (!written) {
    error = "out of memory";
  } else {
    std::memcpy(image.pixels, rgb.data(), rgb.size());
    written = SaveImageFile(path, image, &error);
    std::free(image.pixels);
  }
  event.Bool("written", written);
  if (!written) event.String("error", error);
  return event;
}
