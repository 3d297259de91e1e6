// Shows one of the check, benchmark and traverse screens in a real window, for a look at it:
//   tw_measure_checks_demo checkbs|checkshot|benchmark|traverse0|traverse2|closure|note|notecamera|
//                          roundslist|rounds|move [--landscape]
//                          [--quit-after ms]
// A setup on a small job with a check backsight across the circle's zero, a check shot of a
// known point, a benchmark shot, the traverse definition (closing on a backsight, closing on
// an azimuth), the closure report of a four-leg traverse, the rounds and the first question of
// moving the instrument.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "app/measure/CheckDlgs.h"
#include "app/measure/HostCalls.h"
#include "app/measure/MultiSetDlgs.h"
#include "app/measure/NoteDlg.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/demo/DemoPoints.h"
#include "app/measure/TravCloseDlg.h"
#include "app/measure/TravDefineDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "platform/resources/ResourceLibrary.h"
#include "testing/DemoMain.h"
#include "testing/ScriptedDialog.h"
#include "tools/calc/DCalc.h"
#include "tools/model/CgPoint.h"

using namespace tw::measure;

namespace {

PNT Record(DemoPoints& pts, const wchar_t* name) {
  PNT p;
  pts.GetPnt(pts.Lookup(name), &p);
  return p;
}

class CDemoApp : public CLindquayApp {
 public:
  std::string screen = "checkbs";
  int width = 480, height = 640;
  BOOL InitInstance() override {
    if (!StartDemo(*this, width, height)) return FALSE;
    if (!points.Open(*this)) return FALSE;
    points.Add(L"100", 5000, 2000, 50);
    points.Add(L"101", 5120.25, 2035.5, 51.2);
    points.Add(L"102", 5210.4, 2290.7, 52.3);
    points.Add(L"103", 5160.2, 2480.1, 53.0);
    points.Add(L"104", 5060.9, 2620.0, 52.1);
    points.Add(L"K104", 5060.92, 2620.03, 52.11);
    points.Add(L"105", 4990.0, 2750.0, 51.0);
    points.Add(L"K105", 4990.0, 2750.0, 51.0);
    if (!StartDemoTotalStation(*this)) return FALSE;
    SurveyManager manager;
    COrientate& o = manager.CurrentSetup();
    DemoStation(o, 0.0028);
    TSC_STAT& st = *manager.GetState();
    if (screen == "move") {
      Timed<CPrompt> prompt(tw::measure::host::Text(26000));
      prompt.SetHelpPage(L"Move_Instrument.htm");
      prompt.AskYesNo(tw::measure::host::Text(26001));
    } else if (screen == "checkbs") {
      Timed<CDlgCheckBs> dlg(o, TSObservation{359.9972, 89.4570, 125.588, 1.8});
      dlg.DoModal();
    } else if (screen == "checkshot") {
      const PNT known = Record(points, L"102");
      PNT measured = known;
      measured.N += 0.012, measured.E -= 0.008, measured.Z += 0.004;
      Timed<CDlgCheckShot> dlg;
      dlg.m_known = known;
      dlg.m_pComputedGiven = &measured;
      dlg.DoModal();
    } else if (screen == "note" || screen == "notecamera") {
      PNT p = Record(points, L"102");
      crds_copyText(p.note, L"Fence corner", 33);
      Timed<CNoteDlg> dlg;
      dlg.SetPoint(p);
      dlg.m_bCamera = screen == "notecamera";
      dlg.DoModal();
    } else if (screen == "benchmark") {
      PNT bm = Record(points, L"102");
      TSObservation obs{45.0, 91.5, 240.0, 1.8};
      double hi = 1.55;
      Timed<CDlgShootBm> dlg(bm, obs, hi, o);
      dlg.DoModal();
    } else if (screen == "rounds" || screen == "roundslist") {
      // The rounds' screens themselves, not the instructions a new device shows before them.
      tw::measure::host::SetMultisetInstructions(0);
      // Rounds on the backsight 101 and foresights 102 (stored) and 103, both faces.
      CMultiSetListDlg& list = *manager.GetMultiSetListDlg();
      manager.MultiSetOrientation() = o;
      list.ResetTargets(L"101");
      list.AddObservation(L"101", TSObservation{0.0028, 89.4567, 125.60, 1.8});
      list.AddObservation(L"101", TSObservation{180.0034, 270.5431, 125.61, 1.8});
      structMultiSetListRec* fs = list.AddTarget(L"102");
      list.AddTarget(L"103");
      list.AddObservation(L"102", TSObservation{63.2511, 90.1203, 270.412, 1.8});
      list.AddObservation(L"102", TSObservation{243.2517, 269.8801, 270.409, 1.8});
      list.AddObservation(L"102", TSObservation{63.2509, 90.1205, 270.415, 1.8});
      list.Select(fs);
      if (screen == "roundslist") {
        fs->stored = 1;
        Timed<CMultiSetListDlg> dlg(manager);
        dlg.ResetTargets(L"101");
        dlg.AddTarget(L"102")->stored = 1;
        dlg.AddTarget(L"103");
        dlg.AddObservation(L"102", TSObservation{63.2511, 90.1203, 270.412, 1.8});
        dlg.AddObservation(L"102", TSObservation{243.2517, 269.8801, 270.409, 1.8});
        dlg.DoModal();
      } else {
        Timed<CMultiSetObsDlg> dlg(manager);
        dlg.SetTargets(fs, list.Backsight());
        dlg.DoModal();
      }
    } else {
      // A traverse 100 -> 101 -> 102 -> 103 -> 104, closing on K104 with a sight onto K105.
      CTravDefineDlg& def = *manager.GetTravDefineDlg();
      const PNT bs = Record(points, L"101");
      def.StartFromSetup(Record(points, L"100"), nullptr);
      (void)bs;
      for (const wchar_t* n : {L"101", L"102", L"103", L"104"}) def.AddStation(Record(points, n), nullptr, 2);
      st.TravOccupied = Record(points, L"104");
      st.TravForesight = Record(points, L"105");
      st.TravForesight.E += 0.02;
      def.m_nClosingMethod = screen == "traverse2" ? 2 : 0;
      st.TravRefAzimuth = 112.5;
      if (screen == "closure") {
        st.TravClosingStation = Record(points, L"K104");
        st.TravClosingPoint = Record(points, L"K105");
        st.TravClosingKind = 4;
        st.TravRefAzimuth = azm(&st.TravClosingStation, &st.TravClosingPoint) - 0.002;
        Timed<CTravCloseDlg> dlg(def);
        dlg.DoModal();
      } else {
        Timed<CTravDefineDlg> dlg(manager);
        dlg.GetStations().swap(def.GetStations());
        dlg.m_nClosingMethod = def.m_nClosingMethod;
        dlg.m_bClosingCleared = 1;
        dlg.DoModal();
      }
    }
    return FALSE;
  }
  DemoPoints points;
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return RunScreensDemo(theApp, argc, argv); }
