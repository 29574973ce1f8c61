/*
 * Wraps the reference host and prints each call the component makes as a {"host":name,...} line
 * before forwarding it; LoadImageFile prints once the result is known. Per-path codes set through
 * SetLoadResult short-circuit loading. TakeResultImage pulls the result back out of the reference
 * host to record its size and, with an output path, save it; StitchFinished then reads that size
 * once through TakeResultSize.
 */
#include "apps/script_host.h"

#include "apps/image_io.h"

namespace {

JsonObject HostCall(const char* name) {
  JsonObject call;
  call.String("host", name);
  return call;
}

std::string SizeOf(const HostImage& image) { return JsonPair(image.m_width, image.m_height); }

}  // namespace

HostImage* ScriptHost::CreateResultImage() {
  m_lines.Write(HostCall("CreateResultImage"));
  return m_host.CreateResultImage();
}

int ScriptHost::LoadImageFile(const char* path, HostImage** image, float* focalLength,
                              float* sensorDiagonal, char* cameraModel) {
  JsonObject call = HostCall("LoadImageFile");
  call.String("path", path);
  // A chosen code takes priority over loading, even when it is 0: the image pointer is nulled and
  // the lens outputs are left untouched.
  const auto chosen = m_loadResults.find(path);
  if (chosen != m_loadResults.end()) {
    *image = nullptr;
    m_lines.Write(call.Number("result", chosen->second));
    return chosen->second;
  }
  const int result = m_host.LoadImageFile(path, image, focalLength, sensorDiagonal, cameraModel);
  call.Number("result", result);
  // A success that returns a null image prints neither a size nor an error.
  if (result == 0 && *image != nullptr) {
    call.Raw("size", SizeOf(**image));
  } else if (result != 0) {
    call.String("error", m_host.LastError());
  }
  m_lines.Write(call);
  return result;
}

void ScriptHost::TakeResultImage(HostImage* image) {
  JsonObject call = HostCall("TakeResultImage");
  if (image != nullptr) call.Raw("size", SizeOf(*image));
  m_lines.Write(call);
  m_host.TakeResultImage(image);
  // The reference host keeps what it took; the session only needs its size
  // and, with an output path, its file.
  std::unique_ptr<ReferenceHostImage> taken = m_host.TakeResult();
  // With no result image in the reference host, the previously recorded size stays unchanged.
  if (taken == nullptr) return;
  const RgbImage panorama = taken->View();
  m_taken = Size{panorama.width, panorama.height};
  if (m_output) Write(panorama);
}

void ScriptHost::ReleaseImage(HostImage* image) {
  JsonObject call = HostCall("ReleaseImage");
  if (image != nullptr) call.Raw("size", SizeOf(*image));
  m_lines.Write(call);
  m_host.ReleaseImage(image);
}

ScriptHost::Size ScriptHost::TakeResultSize() {
  // The size is reset on return, so each taken panorama is reported only once.
  const Size taken = m_taken;
  m_taken = Size{};
  return taken;
}

void ScriptHost::Write(const RgbImage& panorama) {
  JsonObject written;
  written.String("output", *m_output);
  std::string error;
  // A failed save is reported on the line instead of being returned, so the session continues.
  if (SaveImageFile(*m_output, panorama, &error)) {
    written.Bool("written", true);
  } else {
    written.Bool("written", false).String("error", error);
  }
  m_lines.Write(written);
}
