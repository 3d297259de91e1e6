// Shows one screen of the GNSS configuration in a real window for a look at it; it closes by
// itself after the given time.
//   tw_gnssconfig_demo <milliseconds> <portrait|landscape> <screen>
// screen: menu, reference-menu, sensor-com, sensor-bt, rover, reference, modem, link, antenna, auto, ntrip,
//         measuring, measured
// The NTRIP list shows a real caster's sourcetable, read with the receiver interface's parser;
// the measurement dialog averages the positions of a real u-blox log (gpsd's decode).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/gnssui/GPSDlgMeas.h"
#include "app/gnssui/GPSDlgNTRIP.h"
#include "app/gnssui/GPSLinkPage.h"
#include "app/gnssui/GPSModemPage.h"
#include "app/gnssui/GPSPages.h"
#include "app/gnssui/GPSTolerancePages.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/gnssui/tests/GpsdCheckFile.h"
#include "app/gnssui/tests/SourcetableFile.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MenuDlg.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

namespace {

// A receiver that hands over a caster's table and starts every task.
class DemoSeam : public gnssui::GnssSeam {
 public:
  G2DataNTRIPSourcetable table;
  std::vector<G2Data> fixes;
  size_t next = 0;
  int StartTask(int) override { return 1; }
  int GetSourcetable(G2DataNTRIPSourcetable& out) override { return out = table, 1; }
  int GetLatestData(G2Data& out) override {
    if (fixes.empty()) return 0;
    out = fixes[next++ % fixes.size()];
    return 1;
  }
};

// The measurement dialog with a number of fixes handed over as it opens.
class DemoMeas : public Timed<gnssui::CGPSDlgMeas> {
 public:
  using Timed::Timed;
  int fixes = 0;
  BOOL OnInitDialog() override {
    const BOOL r = Timed::OnInitDialog();
    for (int i = 0; i < fixes; ++i) OnG2Message();
    return r;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[1]));
  const bool landscape = argc > 2 && std::string(argv[2]) == "landscape";
  const std::string screen = argc > 3 ? argv[3] : "menu";
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-gnssconfig-demo";
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  setenv("TW_SECRET_KEY_FILE", (root / "secret.key").string().c_str(), 1);

  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  landscape ? app->SetScreenSize(640, 480) : app->SetScreenSize(480, 640);
  app->GetSurveyUtility().SetLengthUnit(1, 0);

  DemoSeam seam;
  gnssui::SetGnssSeam(&seam);
  gnssui::CGPSConfig config;
  config.SetSaver([] {});
  config.SetDefaults();
  config.AddProfile(L"Rover RTK", gnssui::kModeRover);
  config.Edit([&](gnssui::structProfileG2& p) {
    p.GNSSModel = 0x10001;
    p.Port = screen == "sensor-bt" ? -1 : 1;
    gnssui::SetText(p.BluetoothName, L"APS-3 #2041");
    gnssui::SetText(p.AntennaModel, L"Altus APS-3 (2)");
    p.AntennaHeight = 1.8;
    if (screen == "reference-menu") p.GNSSMode = gnssui::kModeReference;
  });
  config.LoadReceiverModel();
  config.ChooseAntenna(*gnssui::GetAntenna(2));
  config.ValidateProfile();

  if (screen == "menu" || screen == "reference-menu") {
    Timed<CMenu1Dlg> menu;
    config.BuildConfigurationMenu(menu);
    menu.DoModal(0);
  } else if (screen == "sensor-com" || screen == "sensor-bt") {
    Timed<gnssui::CPageGPSCfgSen> page(&config);
    page.DoModal();
  } else if (screen == "rover") {
    // An L-band receiver on its L-band solution: the L-band button replaces the station list.
    config.Edit([](gnssui::structProfileG2& p) {
      p.GNSSModel = 0x800008;
      p.Tol[0].Solution = 1024;
    });
    config.LoadReceiverModel();
    Timed<gnssui::CPageGPSCfgRov> page(&config);
    page.RunModal(0);
  } else if (screen == "modem") {
    // NTRIP through the receiver's own modem.
    config.Edit([](gnssui::structProfileG2& p) {
      p.CorrectionMode = 8;
      p.MobileMode = 8;
      gnssui::SetText(p.NTRIPIPAddress, "caster.example.net");
      p.NTRIPPort = 2101;
      gnssui::SetText(p.NTRIPUsername, "rover");
      gnssui::SetText(p.NTRIPPassword, "not-shown");
    });
    Timed<gnssui::CPageGPSCfgMod> page(&config);
    page.DoModal();
  } else if (screen == "link") {
    // A reference sending RTCM 3 through an external device.
    config.Edit([](gnssui::structProfileG2& p) {
      p.GNSSMode = gnssui::kModeReference;
      p.CorrectionMode = 2;
      p.CorrectionMsg = 2;
    });
    Timed<gnssui::CPageGPSCfgLnk> page(&config);
    page.DoModal();
  } else if (screen == "reference") {
    Timed<gnssui::CPageGPSCfgRef> page(&config);
    page.DoModal();
  } else if (screen == "antenna") {
    Timed<gnssui::CPageGPSCfgAnt> page(&config);
    page.RunModal(0);
  } else if (screen == "auto") {
    Timed<gnssui::CPageGPSCfgAuto> page(&config);
    page.DoModal();
  } else if (screen == "ntrip") {
    seam.table =
        ReadSourcetableFile(std::string(TW_SHARED_DATA_DIR) + "/gnss/ntrip/jabastien_ntripcaster2_sourcetable.dat");
    const G2DataNTRIPSourcetable more =
        ReadSourcetableFile(std::string(TW_SHARED_DATA_DIR) + "/gnss/ntrip/gpsd_ntrip_sourcetable.log");
    for (int i = 0; i < more.GetCount(); ++i) seam.table.Add(*more.GetAt(i));
    config.Edit([](gnssui::structProfileG2& p) { gnssui::SetText(p.NTRIPCasterMountpoint, "MAC_3_2G"); });
    Timed<gnssui::CGPSDlgNTRIP> dlg(&config);
    dlg.DoModal();
  } else if (screen == "measuring" || screen == "measured") {
    std::filesystem::create_directories(root / "Programs" / "mapping");
    CGPSPosition converter;
    converter.SetMappingDirectory(L"GNSS");
    converter.SetJobSystem("EPSG:32633", NoGeoid().c_str());
    seam.fixes =
        gpsdcheck::ReadFixes(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/gr8013-w.log.chk");
    config.Edit([](gnssui::structProfileG2& p) {
      p.Tolerance = 0;
      p.Tol[0].Solution = 8;
      p.Tol[0].SVs = 5;
      p.Tol[0].PDOP = 6.0;
      p.Tol[0].StdDevHorz = 50.0;
      p.Tol[0].StdDevVert = 50.0;
      p.Tol[0].Observations = 5;
      p.Tol[0].Time = 0;
    });
    DemoMeas dlg(&config, &converter);
    dlg.fixes = screen == "measured" ? 5 : 2;
    dlg.Run(0);
  }
  gnssui::SetGnssSeam(nullptr);
  return 0;
}
