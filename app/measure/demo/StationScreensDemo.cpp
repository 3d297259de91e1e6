// Shows one of the reference line, trilateration and occupy-by-room screens in a real window,
// for a look at it:
//   tw_measure_station_demo refline|trilat|trilatadd|room [--landscape] [--quit-after ms]
// The reference line with its values typed and both ends measured (a small misfit), the
// trilateration list with a stored and a complete point, the add dialog, and the room
// dialog after its two sightings.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/measure/OccupyRoomDlg.h"
#include "app/measure/ReferenceLineDlg.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/TrilaterationDlg.h"
#include "app/measure/demo/DemoPoints.h"
#include "app/shell/LindquayApp.h"
#include "testing/DemoMain.h"
#include "testing/ScriptedDialog.h"

using namespace tw::measure;

namespace {

constexpr double kRad = 3.14159265358979 / 180.0;

// The sighting from a station 1.55 above N, E, Z to a point with target height 1.8.
TSObservation Sight(double sn, double se, double sz, double n, double e, double z) {
  const double dn = n - sn, de = e - se, dz = z + 1.8 - (sz + 1.55);
  double az = std::atan2(de, dn) / kRad + 20.0;
  if (az < 0) az += 360.0;
  const double hd = std::hypot(dn, de);
  return TSObservation{std::fmod(az, 360.0), std::atan2(hd, dz) / kRad, std::hypot(hd, dz), 1.8};
}

class CDemoApp : public CLindquayApp {
 public:
  std::string screen = "refline";
  int width = 480, height = 640;
  BOOL InitInstance() override {
    if (!StartDemo(*this, width, height)) return FALSE;
    if (!points.Open(*this)) return FALSE;
    points.Add(L"100", 5000, 2000, 50);
    points.Add(L"W1", 5012.0, 1994.0, 50.4);
    points.Add(L"W2", 5012.0, 2010.0, 50.4);
    SurveyManager manager;
    manager.Init();
    manager.SetNextPointIdStr(L"200", 1);
    if (screen == "refline") {
      Timed<CReferenceLineDlg> dlg;
      ReferenceLine& l = dlg.m_line;
      l.instrumentHeight = 1.55, l.bearing = 90.0, l.first = 5.0, l.separation = 20.0, l.last = 5.012;
      l.obsA = Sight(4992, 5012, 99.8, 5000, 5000, 100);
      l.obsB = Sight(4992, 5012, 99.8, 5000, 5030, 100.3);
      dlg.m_bMeasuredA = dlg.m_bMeasuredB = 1;
      dlg.DoModal();
    } else if (screen == "trilat" || screen == "trilatadd") {
      Timed<CTrilaterationDlg> dlg;
      points.GetPnt(points.Lookup(L"W1"), &dlg.m_a);
      points.GetPnt(points.Lookup(L"W2"), &dlg.m_b);
      dlg.m_bHasA = dlg.m_bHasB = true;
      dlg.m_strA = L"W1", dlg.m_strB = L"W2";
      const double d[2][2] = {{10.0, 10.0}, {6.5, 12.25}};
      const wchar_t* names[2] = {L"200", L"201"};
      for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<structObsRec>();
        crds_initPnt(&p->pnt);
        std::wcsncpy(p->pnt.name, names[i], 32);
        p->distA = d[i][0], p->distB = d[i][1];
        p->side = i;
        p->stored = i == 0;
        dlg.m_pCurrent = p.get();
        dlg.m_points.push_back(std::move(p));
      }
      if (screen == "trilat") {
        dlg.DoModal();
      } else {
        structObsRec rec;
        crds_initPnt(&rec.pnt);
        std::wcsncpy(rec.pnt.name, dlg.NextFreeName().GetString(), 32);
        std::wcsncpy(rec.pnt.code, L"FENCE", 64);
        Timed<CTrilaterationAddDlg> add(rec);
        add.DoModal();
      }
    } else {
      Timed<COccupyRoomDlg> dlg;
      dlg.Start(nullptr, 1);
      dlg.m_dHeight = 1.55;
      dlg.m_origin.E = 10.0, dlg.m_origin.N = 20.0, dlg.m_origin.Z = 0.0;
      dlg.m_nDirection = 1;
      TSObservation first = Sight(14, 13, 0, 20, 10, 0), second = Sight(14, 13, 0, 20, 18, 0);
      dlg.Start(&first, 0);
      dlg.Start(&second, 0);
      dlg.DoModal();
    }
    return FALSE;
  }
  DemoPoints points;
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return RunScreensDemo(theApp, argc, argv); }
