#pragma once
// Occupy by room (mode 19 of the instrument tool bar): the station set up in a room's own
// coordinates from one sighting to an origin point of known room coordinates and one to a
// point on a room axis through it, the axis running north, east, south or west. The dialog
// takes the instrument height, the origin's coordinates and the axis; its measure key sends
// the bar measuring (the dialog closes) and the second sighting opens it again; compute
// stores the station and makes it the current setup with the origin's direction as
// backsight azimuth.
//
// The survey manager makes it on first use, keeps it and runs it modally (StartOccupyRoom,
// OccupyRoomShot). User-interface thread only.

#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"
#include "tools/base/EditEx.h"

class COccupyRoomDlg : public CMeasureDialog {
 public:
  enum : int { kHeight = 2657, kEasting = 2658, kNorthing = 745, kElevation = 746, kDirection = 2656 };
  static constexpr UINT kTemplate = 2658;
  // Result of the measure key: the bar measures in the mode.
  static constexpr int kMeasureResult = 3;
  COccupyRoomDlg();

  // reset 1: everything back to its start (0 returned). Otherwise an observation goes into the
  // next slot; 1 once two are there (also without an observation), else 0.
  int Start(const TSObservation* obs, int reset);
  // The opening question when a setup is in force, once per reset; 0 when the surveyor
  // declines (the dialog is then not shown).
  int AskToReplaceSetup();
  // Computes the station and stores it; with the store dialog left with OK the current setup,
  // the raw file and the map follow and the dialog ends. 1 when stored.
  int OnCompute();
  int CanCompute() const;
  void ShowValues();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int m_nDirection = 0;
  int m_nCount = 0;
  TSObservation m_obs[2]{};
  double m_dHeight = 0.0;
  PNT m_origin{};
  int m_bFirstOpen = 1;

 private:
  double* ValueOf(int id);
  bool m_bClosing = false;
  CEditEx m_height, m_easting, m_northing, m_elevation;
};
