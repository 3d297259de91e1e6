// Shows a COGO screen in a real window for a look at it; it closes by itself.
//   tw_cogo_demo <calculator|calculator-shift|results|lt-pairs|lt-pair|lt-params|triangle|tape|
//                 draw-line|draw-arc|draw-join|baseline> <width> <height>
//                [milliseconds]

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/cogo/BaselineToolbar.h"
#include "app/cogo/CalculatorDlg.h"
#include "app/cogo/DrawToolbar.h"
#include "app/cogo/LTPairsDlg.h"
#include "app/cogo/LTParamDlg.h"
#include "app/cogo/ResultsDlg.h"
#include "app/cogo/TapeDlg.h"
#include "app/cogo/PageRotTrans.h"
#include "app/cogo/TriangleDlg.h"
#include "app/shell/LindquayApp.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

namespace {

class DemoCalc : public Timed<CCalculatorDlg> {
 public:
  using Timed<CCalculatorDlg>::Timed;
  // Read in OnInitDialog, so it must be set before DoModal.
  int shifted = 0;
  BOOL OnInitDialog() override {
    const BOOL r = Timed<CCalculatorDlg>::OnInitDialog();
    for (double v : {187.5301, 99.1024}) Engine().PushValue(v, 1);
    Engine().PushValue(12.5, 2);
    Engine().PushValue(0.3048, 3);
    SetShift(shifted);
    return r;
  }
};

// The published 4-parameter example: six points measured in one survey, known in the job.
void FillPairs(CLTParamDlg& lt) {
  // In each row e, n, z are the measured values and je, jn, jz those of the job. The two differ by
  // a nearly constant shift of about 561684.28 east and 246410.86 north, with a scatter of a
  // centimetre or two that leaves small residuals. Where both heights exist the job's is 0.575
  // lower. A jz of -99999999.0 means no job height.
  static const struct {
    const wchar_t* name;
    double e, n, z, je, jn, jz;
  } kPairs[] = {{L"11", 91515.44, 2815.22, 111.92, 653199.72, 249226.07, 111.345},
                {L"12", 90661.58, 1475.28, 0.0, 652345.85, 247886.15, -99999999.0},
                {L"13", 84862.54, 3865.36, 0.0, 646546.83, 250276.24, -99999999.0},
                {L"14", 91164.16, 4415.08, 130.0, 652848.44, 250825.94, 129.425},
                {L"15", 86808.18, 347.66, 0.0, 648492.46, 246758.54, -99999999.0},
                {L"16", 90050.24, 3525.12, 0.0, 651734.51, 249935.97, -99999999.0}};
  // The lambda captures nothing; it can use kPairs because the table is static, which also keeps
  // it valid for calls made after FillPairs has returned.
  lt.SetPointLookup([](const CString& name, PNT& out) {
    for (const auto& p : kPairs) {
      if (name != p.name) continue;
      crds_initPnt(&out);
      std::wcsncpy(out.name, p.name, 32);
      out.E = p.je, out.N = p.jn, out.Z = p.jz;
      return true;
    }
    return false;
  });
  for (const auto& p : kPairs) {
    // Northing goes before easting here, the reverse of the table's columns.
    lt.SetPairLocal(p.name, p.n, p.e, p.z);
    // Points 11 and 14 have a job height and get 4; the other four get 3.
    lt.SetPairUse(p.name, p.jz == -99999999.0 ? 3 : 4);
  }
  lt.SetPairUse(L"99", 4);  // a pair whose point is not in the job
  lt.ComputeParameters(0, 0);
  lt.UpdatePairResiduals();
}

class DemoPairs : public Timed<CLTPairsDlg> {
 public:
  using Timed<CLTPairsDlg>::Timed;
  int page = 0;
  BOOL OnInitDialog() override {
    const BOOL r = Timed<CLTPairsDlg>::OnInitDialog();
    // Northing, easting and height lie within a few millimetres of point 11's job coordinates.
    RefreshAndAddPair(page, 249226.071, 653199.716, 111.35);
    return r;
  }
};

class DemoParams : public Timed<CLTParamDlg> {
 public:
  using Timed<CLTParamDlg>::Timed;
  // The pairs are filled before the base call, unlike the additions in DemoPairs, so the
  // parameters are already computed when the base sets up the dialog.
  BOOL OnInitDialog() override {
    FillPairs(*this);
    return Timed<CLTParamDlg>::OnInitDialog();
  }
};

// A window with one of the map tool bars docked at its bottom, closing itself after the demo's
// time (no job: the bar shows its fields for the mode).
class CBarFrame : public CFrameWnd {
 public:
  // Destroying the window leads to PostNcDestroy, whose quit message ends app.Run in RunBar.
  void OnTimer(UINT_PTR id) override {
    if (id == 1) DestroyWindow();
    else CFrameWnd::OnTimer(id);
  }
  void PostNcDestroy() override { PostQuitMessage(0); }
};

int RunBar(CLindquayApp& app, const std::string& screen, int w, int h) {
  auto* frame = new CBarFrame;
  frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, CRect(0, 0, w, h));
  app.m_pMainWnd = frame;
  // Both bars are static, so the objects outlive the frame window they are created in.
  static CDrawToolbar draw;
  static CBaselineToolbar baseline;
  if (screen == "baseline") {
    baseline.Create(frame, CBaselineToolbar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 2696);
    baseline.Activate();
    baseline.SetStation(L"30");
    baseline.SetOffset(L"5");
  } else {
    draw.Create(frame, CDrawToolbar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, CDrawToolbar::kTemplate);
    draw.Activate(nullptr, nullptr);
    draw.SetDistance(25.0);
    draw.SetDirection(45.0);
    draw.SetRadius(20.0);
    // Any screen name that starts with "draw" reaches this branch, and one that is neither arc nor
    // join gets mode 0.
    draw.SetMode(screen == "draw-arc" ? 1 : screen == "draw-join" ? 4 : 0);
    draw.RefreshFields();
  }
  frame->RecalcLayout();
  frame->ShowWindow(SW_SHOW);
  // Started last, so the demo's time counts from when the window is shown.
  frame->SetTimer(1, g_timedQuitAfterMs, nullptr);
  return app.Run();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string screen = argc > 1 ? argv[1] : "calculator";
  // Width and height are taken only as a pair; a width alone leaves both at 240 by 320.
  const int w = argc > 3 ? std::atoi(argv[2]) : 240, h = argc > 3 ? std::atoi(argv[3]) : 320;
  if (argc > 4) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[4]));
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-cogo-demo";
  // The folder must exist before the results screen writes its file there, since ofstream creates
  // no folders.
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  app->SetScreenSize(w, h);
  if (screen.rfind("draw", 0) == 0 || screen == "baseline") return RunBar(*app, screen, w, h);
  if (screen == "results") {
    // Written through the real path under root, then opened by the dialog through its device path.
    // Binary mode keeps the CR LF pairs as written.
    std::ofstream out(root / "Programs" / "CogoCalcs.txt", std::ios::binary);
    for (int i = 1; i <= 12; ++i)
      out << "----------------------------------------\r\nInverse " << i << " to " << i + 1
          << "\r\n----------------------------------------\r\nAzimuth 187.5301\r\nDistance 48.731 m\r\n";
    // Closed before the dialog opens, so the text is flushed to disk.
    out.close();
    Timed<CDlgResults> dlg(nullptr);
    dlg.SetFile(L"\\Programs\\CogoCalcs.txt");
    dlg.SetTitle(L"COGO history");
    dlg.DoModal();
    return 0;
  }
  if (screen == "tape") {
    // Without a job: names would be refused with a message as the focus leaves them.
    Timed<CTapeDlg> dlg(nullptr);
    dlg.DoModal();
    return 0;
  }
  // Matches by prefix: the shift and scale names pick modes 1 and 2, any other ending mode 0.
  if (screen.rfind("rottrans", 0) == 0) {
    Timed<CPageRotTrans> page(CPageRotTrans::kTemplate);
    page.SetMode(screen == "rottrans-shift" ? 1 : screen == "rottrans-scale" ? 2 : 0);
    page.DoModal();
    return 0;
  }
  if (screen == "triangle") {
    class DemoTriangle : public Timed<CTriangleDlg> {
     public:
      using Timed<CTriangleDlg>::Timed;
      BOOL OnInitDialog() override {
        // The ambiguous case with two real solutions: b sin A = 4 is below a = 6, and a is below b
        // = 8. The sine of B is 8 * 0.5 / 6 = 0.667, so B is about 41.8 or 138.2 degrees and C
        // about 108.2 or 11.8. The angle is stored in radians.
        Elements().a = 6, Elements().b = 8, Elements().A = 30 * 3.14159265358979 / 180;
        SetCase(kSideSideAngle);
        return Timed<CTriangleDlg>::OnInitDialog();
      }
    };
    DemoTriangle dlg(nullptr);
    dlg.DoModal();
    return 0;
  }
  if (screen == "lt-params") {
    DemoParams dlg(nullptr);
    dlg.DoModal();
    return 0;
  }
  if (screen == "lt-pairs" || screen == "lt-pair") {
    // Declared before the dialog that holds its address, so it is destroyed after it. It is filled
    // here but not shown itself.
    CLTParamDlg lt(nullptr);
    FillPairs(lt);
    DemoPairs dlg(&lt, nullptr);
    dlg.page = screen == "lt-pair" ? 1 : 0;
    dlg.DoModal();
    return 0;
  }
  // Reached by the calculator names and by any name not matched above.
  DemoCalc dlg(nullptr);
  dlg.shifted = screen == "calculator-shift" ? 1 : 0;
  dlg.DoModal();
  return 0;
}
