// The two small modal dialogs around the cell grid: the properties of the
// image in a cell (template 2001) and the notice that a panorama is finished
// (template 2004). Both live on the stack of whoever shows them, for one
// modal run; everything they do is construction, data exchange and
// initialisation.
#pragma once

#include <string>

#include "platform/dialog.h"

// Location, angle of view and size of one image, in three read-only edits.
// The close button ends the dialog without reading anything back.
class CPropertiesDlg : public CDialog {
 public:
  explicit CPropertiesDlg(CWnd* parent = nullptr);

  std::string m_location;  // edit 3001: the record's path
  std::string m_angle;     // edit 3002: string 21 with the angle, or empty
  std::string m_size;      // edit 3003: string 20 with width and height

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

// "Spojení dokočeno." with a check box that asks whether the Panorama dialog
// should close. The box is read back only when the dialog ends with OK; Esc
// and the close box leave m_closePanorama as it was (true unless the caller
// changed it).
class CFinishDlg : public CDialog {
 public:
  explicit CFinishDlg(CWnd* parent = nullptr);

  BOOL m_closePanorama = TRUE;  // check box 4024

  // The base initialisation, then the system's information icon in the
  // icon control 4025.
  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

// The size text of the properties dialog: string 20 ("%d x %d pixelů") with
// width and height.
std::string FormatImageSize(int width, int height);
// The angle text: string 21 ("%.1f stupňů") with the angle widened to a
// double, or "" for an angle of exactly 0 (no angle known).
std::string FormatAngleOfView(float angle);
