// `rivoza open`: the reference host as a person sees it on the desktop.
//
// The host's main window "Rivoza" lists the images it holds (their sizes,
// lens data and angles of view) and opens the component's "Davuvuvu 2V"
// dialog with them. When a stitch hands it a panorama, the window shows it
// scaled to fit and prints "panorama WxH" on stdout (and "shown panorama
// WxH" once it has painted it); with an output file
// the panorama is written there at once ("saved PATH"), and Ctrl+S writes
// it wherever the person chooses in a save dialog, under a temporary name
// and renamed, as the command line writes. Ctrl+O opens the dialog again.
// Closing the main window ends the session.
//
// The same session runs headless (without a display, or with --headless):
// then nobody can act and the message loop ends at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/component.h"
#include "apps/reference_host.h"
#include "apps/session.h"
#include "platform/wnd.h"

struct OpenRequest {
  std::vector<std::string> images;
  std::string output;  // "" for none
  Language language = Language::kCzech;
};

class DesktopHost final : public RUZUdazuvUvarurade, private CWnd {
 public:
  DesktopHost();
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  ReferenceHost& Host() { return m_host; }

  // Makes the main window, loads the component and opens its dialog with the
  // images. False with a reason when the component cannot be loaded.
  bool Start(const OpenRequest& request, std::string* error);
  // The message loop, until the main window is closed or nothing can arrive.
  void Run();

  // The host interface: the reference host's, and the panorama shown.
  void Reserved0() override {}
  HostImage* CreateResultImage() override { return m_host.CreateResultImage(); }
  int LoadImageFile(const char* path, HostImage** image, float* focalLength,
                    float* sensorDiagonal, char* cameraModel) override {
    return m_host.LoadImageFile(path, image, focalLength, sensorDiagonal, cameraModel);
  }
  void TakeResultImage(HostImage* image) override;
  void ReleaseImage(HostImage* image) override { m_host.ReleaseImage(image); }

  // The window's handle, for tests.
  HWND Window() const { return m_hWnd; }
  bool HasPanorama() const { return m_panorama != nullptr; }
  // Saves the panorama through the save dialog, as Ctrl+S does.
  void SaveAs();

 private:
  struct ImageLine {
    std::string text;
  };

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint();
  void OpenDialog();
  bool Save(const std::string& path);
  // The panorama's picture at the size that fits width x height, as a
  // bottom-up 24-bit bitmap; made again when that size changes.
  void ScalePanorama(int width, int height);

  ReferenceHost m_host;
  LoadedComponent m_component;
  void* m_resources = nullptr;  // the English resource module while it is used
  OpenRequest m_request;
  std::vector<ImageLine> m_lines;
  std::unique_ptr<ReferenceHostImage> m_panorama;
  int m_scaledWidth = 0;
  int m_scaledHeight = 0;
  std::vector<unsigned char> m_scaled;  // bottom-up BGR rows padded to 4 bytes
  bool m_panoramaShown = false;         // painted since it arrived ("shown panorama" printed)
};
