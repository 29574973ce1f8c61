// The environment the component's stitches run in: the progress dialog, the
// message boxes of the driver, and delivery of the panorama to the host.
#pragma once

#include "engine/stitch_services.h"

class ComponentStitchEnvironment : public StitchEnvironment {
 public:
  bool ConfirmDifferentSizes() override;
  std::unique_ptr<StitchProgress> OpenProgress() override;
  void ReportLibraryException(CException* exception) override;
  void ReportUnexpectedError() override;
  bool DeliverPanorama(const RgbImage& panorama, StitchProgress* progress) override;
  bool CanHandOver(int minWidth, int minHeight) override;
};
