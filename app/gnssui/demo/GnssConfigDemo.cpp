// Shows one screen of the GNSS configuration in a real window for a look at it; it closes by
// itself after the given time.
//   tw_gnssconfig_demo <milliseconds> <portrait|landscape> <screen>
// screen: menu, reference-menu, sensor-com, sensor-bt, rover, reference, modem, link, antenna, auto, ntrip,
//         measuring, measured, position, position-nofix, sensor-info, link-base, link-lband, logging,
//         log-files, sky-plot, sky-list, terminal, reference-known, reference-auto, radio, lband-channels
// The NTRIP list shows a real caster's sourcetable, read with the receiver interface's parser;
// the measurement dialog averages the positions of a real u-blox log (gpsd's decode).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/gnssui/GPSDlgLog.h"
#include "app/gnssui/GPSDlgMeas.h"
#include "app/gnssui/GPSDlgRef.h"
#include "app/gnssui/GPSDlgSkyPlot.h"
#include "app/gnssui/GPSDlgTerminal.h"
#include "app/gnssui/GPSStatusDialogs.h"
#include "app/gnssui/GPSDlgNTRIP.h"
#include "app/gnssui/GPSLinkPage.h"
#include "app/gnssui/GPSModemPage.h"
#include "app/gnssui/GPSPages.h"
#include "app/gnssui/GPSRadioPage.h"
#include "app/gnssui/GPSTolerancePages.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/gnssui/tests/GpsdCheckFile.h"
#include "app/gnss/GnssTime.h"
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
  // Counts the fixes handed out. GetLatestData takes it modulo the list's size, so with 3 fixes
  // the calls give numbers 0, 1, 2, 0 and so on, and a dialog can go on asking as long as it is
  // open.
  size_t next = 0;
  int capabilities = 127;
  int StartTask(int) override { return 1; }
  // The comma copies the table into out and then yields 1 as the result. The list has to be in
  // table before a dialog asks for it.
  int GetSourcetable(G2DataNTRIPSourcetable& out) override { return out = table, 1; }
  int GetLatestData(G2Data& out) override {
    // Leaves before the modulo below, which would divide by zero on an empty list; out is then
    // left as the caller had it.
    if (fixes.empty()) return 0;
    out = fixes[next++ % fixes.size()];
    return 1;
  }
  CString GetSolutionTypeText(int type, int) override { return type == 8 ? L"Autonomous" : L"RTK Fixed"; }
  int GetCapabilities() override { return capabilities; }
  int SupportsGlonass() override { return 1; }
  int GlonassOn() override { return 1; }
  int ElevationMask() override { return 10; }
  int RequestFileList() override { return 1; }
  // The length snprintf gives is dropped and 1 is returned instead. A name that does not fit is
  // cut to size - 1 characters and still ended with a zero.
  int QueryLogFile(char* buffer, int size) override { return std::snprintf(buffer, size, "BASE017"), 1; }
  int BeginTerminal(std::function<void(const char*, int)> r) override { return receive = std::move(r), 1; }
  std::function<void(const char*, int)> receive;
};

// A receiver whose internal radio answers with four channels (the radio page reads it first).
class DemoRadioSeam : public gnssui::GnssSeam {
 public:
  // Borrowed from the caller of SetLink and written to by StartTask, so it must outlive the task.
  // It is null until SetLink has been called, and StartTask then fills nothing.
  G2RadioInfo* record = nullptr;
  int HasDriver() override { return 1; }
  // The pointer comes without its type: the caller must pass a G2RadioInfo or null, as the cast
  // checks nothing.
  void SetLink(int, void* arg) override { record = static_cast<G2RadioInfo*>(arg); }
  int StartTask(int) override {
    // Only a record without channels is filled, so a later task does not append the four again or
    // reset what has been chosen since. The frequencies run from 438125000 (i = 0) in steps of
    // 25000 to 438200000 (i = 3).
    if (record && record->channelCount == 0) {
      for (int i = 0; i < 4; ++i) record->AddChannel(CString(std::to_wstring(i).c_str()), 438125000.0 + 25000.0 * i);
      record->currentChannel = 1;
      // The count, the length of offered and the bound of the loop below must stay equal. The
      // protocol chosen after it, 7, is one of the values offered and not an index.
      record->protocolCount = 6;
      const int offered[] = {1, 2, 7, 8, 12, 13};
      for (int i = 0; i < 6; ++i) record->protocols[i] = offered[i];
      record->protocol = 7;
      record->minPower = 100, record->maxPower = 1000, record->power = 500;
    }
    return 1;
  }
};

// A receiver with its own L-band service: its satellite list as the driver reads it (the
// first entry is the receiver's own and is not offered).
class DemoLBandSeam : public gnssui::GnssSeam {
 public:
  int HasDriver() override { return 1; }
  int StartLBandRecord(int request, G2RadioInfo* record) override {
    // Only request 3 fills the record; another request, or a null record, is answered with 1 and
    // changes nothing.
    if (request == 3 && record) {
      for (int i = 0; i < 5; ++i) {
        wchar_t label[32];
        // Entry 2 becomes "2,1545.2,1" with the value 602. The 32 is the room in wide characters,
        // the closing zero included.
        std::swprintf(label, 32, L"%d,%.1f,1", i, 1545.0 + 0.1 * i);
        record->AddChannel(label, 600.0 + i);
      }
      // The same value as the first entry gets above (600.0 + 0).
      record->protocol = 600;
      record->frequency = 15468000.0;
    }
    return 1;
  }
};

// The receiver's answers of a session the terminal shows.
class DemoTerminal : public Timed<gnssui::CGPSDlgTerminal> {
 public:
  using Timed::Timed;
  BOOL OnInitDialog() override {
    // The base goes first, so that the dialog is set up before lines are put into it.
    const BOOL r = Timed::OnInitDialog();
    for (const char* line : {"$PASHR,RID,MB2,51,0A90,BVGS,0AC0*3E", "$PASHR,PRT,A,9*5F", "$PASHR,ACK*3D",
                             "RE 017  %J%GPS week 2345, 11 SVs", "\t@\x7f  non-printing bytes\x01\x02"})
      Receive(line, static_cast<int>(std::strlen(line)));
    TakeReceived();
    SendCommand(L"$PASHQ,PRT");
    SendCommand(L"$PASHQ,RID");
    return r;
  }
};

// The measurement dialog with a number of fixes handed over as it opens.
class DemoMeas : public Timed<gnssui::CGPSDlgMeas> {
 public:
  using Timed::Timed;
  // Read once, while the dialog opens: set it after construction and before Run.
  int fixes = 0;
  BOOL OnInitDialog() override {
    const BOOL r = Timed::OnInitDialog();
    // Calls the message handler directly, so the fixes are in before the first look at the dialog
    // and no receiver has to send them.
    for (int i = 0; i < fixes; ++i) OnG2Message();
    return r;
  }
};

}  // namespace

// Sets up a device folder, the framework, a demo receiver and one rover profile, then lets the
// screen's name pick a branch that adjusts the profile or the fixes and runs one dialog. The data
// must be complete before the dialog runs, as that call returns only when it has closed. A name no
// branch knows shows nothing and still returns 0.
int main(int argc, char** argv) {
  // Set before any dialog is made. Text that is no number counts as 0, and without the argument
  // the time stays as it was.
  if (argc > 1) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[1]));
  // Made a std::string because == on two char pointers would compare addresses. Any word but
  // "landscape" means portrait.
  const bool landscape = argc > 2 && std::string(argv[2]) == "landscape";
  const std::string screen = argc > 3 ? argv[3] : "menu";
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-gnssconfig-demo";
  // Makes root as well, and does nothing when both exist. It is the folder the application is
  // given below as \Programs.
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  // Keeps the demo off the key file in the user's configuration folder. The last argument, 1,
  // replaces a value the environment already has.
  setenv("TW_SECRET_KEY_FILE", (root / "secret.key").string().c_str(), 1);

  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  landscape ? app->SetScreenSize(640, 480) : app->SetScreenSize(480, 640);
  app->GetSurveyUtility().SetLengthUnit(1, 0);

  DemoSeam seam;
  // Only the pointer is handed over, so seam must live until the pointer is replaced or cleared at
  // the end of main.
  gnssui::SetGnssSeam(&seam);
  gnssui::CGPSConfig config;
  // An empty saver: what the demo changes in the configuration is not written anywhere through it.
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
  // Comes after the Edit that sets GNSSModel, since the model loaded is the one the profile names.
  // A branch that needs another receiver's model loads it again.
  config.LoadReceiverModel();
  // GetAntenna must find number 2, as its result is dereferenced at once.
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
    // Without this the page would still work with the model loaded for 0x10001 above.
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
  } else if (screen == "radio") {
    // The rover's internal radio, read from the receiver.
    config.Edit([](gnssui::structProfileG2& p) {
      p.CorrectionMode = 4;
      p.RadioModel = 4096;
    });
    DemoRadioSeam radio;
    // Put in force before the page runs, because the page gets its channels from the seam's
    // StartTask. The general seam is put back afterwards: radio ends with this branch, and the
    // pointer would outlive it.
    gnssui::SetGnssSeam(&radio);
    Timed<gnssui::CPageGPSCfgRad> page(&config);
    page.RunModal(4);
    gnssui::SetGnssSeam(&seam);
  } else if (screen == "lband-channels") {
    // The task menu's L-band channel list with a user-defined satellite.
    config.Edit([](gnssui::structProfileG2& p) {
      p.GNSSModel = 0x20000001;
      p.RadioChannel = 1;
    });
    DemoLBandSeam lband;
    // Swapped in for this page only and swapped back before lband goes out of scope, as with the
    // radio.
    gnssui::SetGnssSeam(&lband);
    Timed<gnssui::CPageGPSCfgRad> page(&config);
    page.RunModal(0x800);
    gnssui::SetGnssSeam(&seam);
  } else if (screen == "antenna") {
    Timed<gnssui::CPageGPSCfgAnt> page(&config);
    page.RunModal(0);
  } else if (screen == "auto") {
    Timed<gnssui::CPageGPSCfgAuto> page(&config);
    page.DoModal();
  } else if (screen == "ntrip") {
    // The first file replaces the table and the second is appended entry by entry, so the dialog
    // gets one list out of both.
    seam.table =
        ReadSourcetableFile(std::string(TW_SHARED_DATA_DIR) + "/gnss/ntrip/jabastien_ntripcaster2_sourcetable.dat");
    const G2DataNTRIPSourcetable more =
        ReadSourcetableFile(std::string(TW_SHARED_DATA_DIR) + "/gnss/ntrip/gpsd_ntrip_sourcetable.log");
    for (int i = 0; i < more.GetCount(); ++i) seam.table.Add(*more.GetAt(i));
    config.Edit([](gnssui::structProfileG2& p) { gnssui::SetText(p.NTRIPCasterMountpoint, "MAC_3_2G"); });
    Timed<gnssui::CGPSDlgNTRIP> dlg(&config);
    dlg.DoModal();
  } else if (screen.rfind("position", 0) == 0 || screen == "sensor-info" || screen.rfind("link-", 0) == 0 ||
             screen.rfind("sky-", 0) == 0 || screen == "logging" || screen == "log-files" || screen == "terminal" ||
             screen.rfind("reference-", 0) == 0) {
    // Reached by exact names and by prefixes: rfind(x, 0) == 0 holds only when the name begins
    // with x. "link", "reference" and "reference-menu" never get here, as earlier branches take
    // them. A name with a known prefix but no dialog below prepares the data and shows nothing.
    std::filesystem::create_directories(root / "Programs" / "mapping");
    CGPSPosition converter;
    // The folder is made first, then named to the converter, and only then is the system set.
    // EPSG:32633 is UTM zone 33 north, 12 to 18 degrees east, which takes in the reference
    // position at 13.46 used below.
    converter.SetMappingDirectory(L"GNSS");
    converter.SetJobSystem("EPSG:32633", NoGeoid().c_str());
    const std::string chk = std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/gr8013-w.log.chk";
    seam.fixes = gpsdcheck::ReadFixes(chk);
    const auto skies = gpsdcheck::ReadSkies(chk);
    for (G2Data& f : seam.fixes) {
      // Must come before the PDOP is set, as it replaces the whole satellite record. Every fix
      // gets the first sky of the file; without one it keeps the satellites it was read with.
      if (!skies.empty()) f.Satellites = skies.front();
      f.Satellites.PDOP = 1.59;
      // From here on each fix gets the same sample values, so the status dialogs show steady
      // figures while GetLatestData goes round the list.
      f.Hardware.InfoText[0] = L"APS-3 rev B";
      f.Hardware.InfoText[1] = L"4.2.17";
      f.Hardware.InfoText[2] = L"APS3-20417";
      f.Hardware.PowerText[0] = L"87 %";
      f.Hardware.PowerText[1] = L"64 %";
      f.Correction.Format = L"RTCM 3.2";
      f.Correction.MessageCount = 1734;
      f.Correction.Age = 1.4;
      f.Correction.LinkQuality = 96;
      f.Correction.LinkStatus = L"Receiving";
      f.Correction.StationId = L"0017";
      f.Correction.RefLatitude = 52.51;
      f.Correction.RefLongitude = 13.46;
      f.Correction.RefHeight = 102.3;
      f.LBand.ServiceName = L"Precise";
      f.LBand.TrackingStatus = L"Locked";
      f.LBand.SignalToNoise = 42.5;
      f.LBand.LicenceText = L"Licensed/Enabled";
      f.LBand.ServiceText1 = L"Precise";
      f.LBand.ServiceText2 = L"Calendar";
      f.LBand.StatusCode = 1;
      f.LBand.ServiceValue = 1;
      f.LBand.LicenceEnd = gnss::UtcFromFields(2027, 6, 30, 0, 0, 0);
      G2DataFile a, b;
      a.Name = L"BASE016.jps", a.Time = gnss::UtcFromFields(2026, 12, 16, 7, 12, 0), a.SizeKB = 20480;
      // Marked as the current file; its name agrees with the BASE017 that QueryLogFile answers.
      b.Name = L"BASE017.jps", b.Time = gnss::UtcFromFields(2026, 12, 17, 7, 5, 30), b.SizeKB = 3120, b.Current = 1;
      f.Files.Add(a);
      f.Files.Add(b);
      f.Files.MemoryTotal = 1048576;
      f.Files.MemoryFree = 1025000;
    }
    if (screen == "position-nofix")
      for (G2Data& f : seam.fixes) f.Position.SolutionType = gnss::kSolNone;
    if (screen == "position") {
      Timed<gnssui::CGPSDlgDatumInfo> dlg(&config, &converter);
      dlg.DoModal();
    } else if (screen == "position-nofix") {
      Timed<gnssui::CGPSDlgDatumInfo> dlg(&config, &converter);
      dlg.DoModal();
    } else if (screen == "sensor-info") {
      Timed<gnssui::CGPSDlgInfo> dlg(&config);
      dlg.DoModal();
    } else if (screen == "link-base" || screen == "link-lband") {
      Timed<gnssui::CGPSDlgLinkInfo> dlg(&config);
      dlg.RunModal(screen == "link-base" ? 1024 : 2048);
    } else if (screen == "sky-plot" || screen == "sky-list") {
      class Sky : public Timed<gnssui::CGPSDlgSkyPlot> {
       public:
        using Timed::Timed;
        int list = 0;
        BOOL OnInitDialog() override {
          const BOOL r = Timed::OnInitDialog();
          // Stands in for a press of the dialog's button, which brings up the list instead of the
          // plot.
          if (list) OnOK();
          return r;
        }
      } dlg;
      // Set before DoModal, since OnInitDialog reads it while the dialog opens.
      dlg.list = screen == "sky-list";
      dlg.DoModal();
    } else if (screen == "logging" || screen == "log-files") {
      class Log : public Timed<gnssui::CGPSDlgLogCtrl> {
       public:
        using Timed::Timed;
        gnssui::G2ReceiverModel model;
        // Gives the dialog its own copy of the model in place of the configuration's, so model
        // must be filled before DoModal.
        const gnssui::G2ReceiverModel& Model() const override { return model; }
      };
      class Files : public Timed<gnssui::CGPSDlgLogView> {
       public:
        using Timed::Timed;
      };
      // A copy: the changes below reach the two log dialogs, while the configuration keeps its
      // model as loaded.
      gnssui::G2ReceiverModel m = config.Model();
      m.LogNameLength = 8;
      m.LogIntervals = "00001111001";
      m.FileList = m.DeleteOneFile = m.DeleteAllFiles = m.ReportsLogFile = 1;
      if (screen == "logging") {
        Log dlg(&config);
        dlg.model = m;
        dlg.DoModal();
      } else {
        // This dialog takes the model through its constructor and needs no override of Model.
        Files dlg(&config, m);
        dlg.DoModal();
      }
    } else if (screen == "terminal") {
      DemoTerminal dlg;
      dlg.DoModal();
    } else if (screen == "reference-known") {
      config.Edit([](gnssui::structProfileG2& p) {
        p.ReferenceLatitude = 52.514809167;
        p.ReferenceLongitude = 13.464265167;
        p.ReferenceHeight = 104.7;
      });
      Timed<gnssui::CGPSDlgRefKnown> dlg(&config, &converter);
      dlg.DoModal();
    } else if (screen == "reference-auto") {
      class Auto : public Timed<gnssui::CGPSDlgRefAuto> {
       public:
        using Timed::Timed;
        BOOL OnInitDialog() override {
          const BOOL r = Timed::OnInitDialog();
          // The averaging is started before the four messages are handed over, and the base has
          // run before that, so the field for the point's name exists when it is filled.
          Start(1);
          for (int i = 0; i < 4; ++i) OnG2Message();
          SetDlgItemText(kPointName, L"CP7");
          return r;
        }
      } dlg(&config, &converter);
      dlg.DoModal();
    }
  } else if (screen == "measuring" || screen == "measured") {
    std::filesystem::create_directories(root / "Programs" / "mapping");
    CGPSPosition converter;
    converter.SetMappingDirectory(L"GNSS");
    converter.SetJobSystem("EPSG:32633", NoGeoid().c_str());
    seam.fixes =
        gpsdcheck::ReadFixes(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/gr8013-w.log.chk");
    config.Edit([](gnssui::structProfileG2& p) {
      // Selects the set of limits to use, so the values that follow go into Tol[0]. They are loose
      // enough for an autonomous log: solution 8 is the type DemoSeam calls "Autonomous", and the
      // deviations may reach 50. With Time at 0 the number of observations decides.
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
    // Compared with the 5 observations asked for above: 5 messages can complete the measurement,
    // while 2 leave it three short and still running.
    dlg.fixes = screen == "measured" ? 5 : 2;
    dlg.Run(0);
  }
  // Cleared while seam still exists, so that no pointer to a local of main is left behind when it
  // returns.
  gnssui::SetGnssSeam(nullptr);
  return 0;
}
