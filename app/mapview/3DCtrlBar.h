#pragma once
// The 3D control bar (UI mode 13): orbit the camera, choose the camera target by a job point,
// switch the horizontal and the vertical map grid, open the map grid settings, look at the
// vertical plane from the station, and leave the 3D mode. The bar keeps the map grid settings.

#include "app/mapview/3DSettingsDlg.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "app/mapview/MapToolBar.h"

class CgPointLQ;
struct PNT;

class C3DCtrlBar : public CMapToolBar {
 public:
  static constexpr UINT kTemplate = 2109;
  enum : UINT {
    kOrbit = 1794,
    kHorizontalGrid = 1793,
    kVerticalGrid = 59,
    kSettings = 1209,
    kTarget = 1211,
    kPlaneView = 67,
    kHidden = 70,
    kClose = 52,
  };
  static constexpr int kButtons = 8;

  C3DCtrlBar();
  ~C3DCtrlBar() override;

  void Activate();
  C3DSettingsDlg& Settings() { return m_settings; }
  const CString& GetTargetName() const { return m_strTarget; }
  // The camera target on a job point (none leaves it as it is).
  void SetTarget(CgPointLQ* point);
  // Whether the survey state's two plane points are two different job points.
  static bool HasPlane();
  // Whether the map's operator is the orbit operator.
  static bool Orbiting();
  // The occupied point of the station set up (false when none is).
  static bool OccupiedStation(PNT* out);
  // Looks from the station at the plane between the two plane points and redraws the vertical
  // grid as its button shows; false (nothing changes) without a plane or a station.
  bool ViewPlaneFromStation();
  CBtn* Button(UINT id);
  void Layout() override;
  // The buttons' enabled and check states from the survey state and the map's operator.
  void UpdateControls();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  // Runs the map grid settings; its result (1 OK, 2 cancel, 3 pick the origin).
  virtual int RunSettings();

 private:
  static void PickCallback(int code, CgPointLQ* point);
  void OnGridSettings();

  CBtn m_buttons[kButtons];
  C3DSettingsDlg m_settings;
  CString m_strTarget;
  int m_bOrbit = 0;
  int m_bReady = 0;
};
