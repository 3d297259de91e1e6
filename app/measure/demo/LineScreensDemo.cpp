// Shows one of the line-mode and plane screens in a real window, for a look at it:
//   tw_measure_line_demo angoffset|distoffset|intersect|perp|plane [--landscape] [--quit-after ms]
// A setup on a small job with the rows of each dialog measured (the line offsets complete, the
// intersection with three rows, the perpendicular point with a job point as third point) and
// the plane of the planar projection on two job points.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/measure/LineDlgs.h"
#include "app/measure/PlanarProjDlg.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/demo/DemoPoints.h"
#include "app/shell/LindquayApp.h"
#include "testing/DemoMain.h"
#include "testing/ScriptedDialog.h"
#include "tools/model/CgPoint.h"

using namespace tw::measure;

namespace {

constexpr double kRad = 3.14159265358979 / 180.0;

// The sighting from the station (N 5000, E 2000, Z 50, circle zero north) to a position.
TSObservation Sight(double n, double e, double z) {
  const double dn = n - 5000.0, de = e - 2000.0, dz = z + 1.8 - 51.55;
  double az = std::atan2(de, dn) / kRad;
  if (az < 0) az += 360.0;
  const double hd = std::hypot(dn, de);
  return TSObservation{az, std::atan2(hd, dz) / kRad, std::hypot(hd, dz), 1.8};
}

template <class D>
void Feed(D& dlg, std::initializer_list<TSObservation> rows) {
  dlg.Prepare(nullptr, 1);
  dlg.Refresh();
  for (const TSObservation& o : rows) {
    dlg.Prepare(&o, 0);
    dlg.Refresh();
  }
  dlg.Prepare(nullptr, 0);
}

class CDemoApp : public CLindquayApp {
 public:
  std::string screen = "angoffset";
  int width = 480, height = 640;
  BOOL InitInstance() override {
    if (!StartDemo(*this, width, height)) return FALSE;
    if (!points.Open(*this)) return FALSE;
    points.Add(L"100", 5000, 2000, 50);
    points.Add(L"101", 5120.25, 2035.5, 51.2);
    points.Add(L"W1", 5012.0, 1994.0, 50.4);
    points.Add(L"W2", 5012.0, 2010.0, 50.4);
    if (!StartDemoTotalStation(*this)) return FALSE;
    SurveyManager manager;
    manager.Init();
    COrientate& o = manager.CurrentSetup();
    DemoStation(o, 0.0);
    o.m_dBacksightAzimuth = 0.0;
    const TSObservation a = Sight(5010, 1992, 50.2), b = Sight(5010, 2008, 50.6);
    if (screen == "angoffset") {
      Timed<CLineAngOffsetDlg> dlg;
      Feed(dlg, {a, b, TSObservation{2.5, 88.0, kNull, 0.0}});
      dlg.DoModal();
    } else if (screen == "distoffset") {
      Timed<CLineDistOffsetDlg> dlg;
      Feed(dlg, {a, b});
      dlg.m_dAlong = 3.25, dlg.m_dSquare = 0.8, dlg.m_dHeight = 0.15, dlg.m_dSquareSign = -1.0;
      dlg.DoModal();
    } else if (screen == "intersect") {
      Timed<CLineIntersectDlg> dlg;
      Feed(dlg, {a, b, Sight(5015, 2012, 50.1)});
      dlg.DoModal();
    } else if (screen == "perp") {
      Timed<CLinePerpPntDlg> dlg;
      dlg.Prepare(nullptr, nullptr, 1);
      dlg.Prepare(&a, nullptr, 0);
      dlg.Prepare(&b, nullptr, 0);
      dlg.Prepare(nullptr, points.Lookup(L"W1"), 0);
      dlg.DoModal();
    } else {
      TSC_STAT& st = *manager.GetState();
      points.GetPnt(points.Lookup(L"W1"), &st.PlanePoint1);
      points.GetPnt(points.Lookup(L"W2"), &st.PlanePoint2);
      Timed<CPlanarProjDlg> dlg(st.PlanePoint1, st.PlanePoint2);
      dlg.DoModal();
    }
    return FALSE;
  }
  DemoPoints points;
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return RunScreensDemo(theApp, argc, argv); }
