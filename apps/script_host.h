// The host as a script session sees it: the reference host behind a
// decorator that prints every call the component makes to it, answers
// LoadImageFile for chosen paths with chosen codes without loading
// anything, and writes each panorama the host takes over to the output
// path, if one is set.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "apps/reference_host.h"
#include "apps/script_json.h"

class ScriptHost final : public RUZUdazuvUvarurade {
 public:
  ScriptHost(ReferenceHost& host, JsonLines& lines) : m_host(host), m_lines(lines) {}
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  void Reserved0() override { m_host.Reserved0(); }
  HostImage* CreateResultImage() override;
  int LoadImageFile(const char* path, HostImage** image, float* focalLength,
                    float* sensorDiagonal, char* cameraModel) override;
  void TakeResultImage(HostImage* image) override;
  void ReleaseImage(HostImage* image) override;

  // From now on LoadImageFile answers code for exactly this path.
  void SetLoadResult(const std::string& path, int code) { m_loadResults[path] = code; }
  // Where the panoramas taken from now on are written.
  void SetOutput(const std::string& path) { m_output = path; }

  struct Size {
    int width = 0;
    int height = 0;
  };
  // The size of the latest result image taken since the last call (0 x 0
  // when none was), and forgets it.
  Size TakeResultSize();

 private:
  void Write(const RgbImage& panorama);

  ReferenceHost& m_host;
  JsonLines& m_lines;
  std::map<std::string, int> m_loadResults;
  std::optional<std::string> m_output;
  Size m_taken;
};
