// The GNSS configuration's costs, offscreen, in one run:
//  - opening each page to its first paint (median and 95th percentile of 50 openings), the
//    mount point list with 2,000 generated mount points among them (no row of the receiver
//    table offers reference IDs yet, so the rover page's station list holds its one item);
//  - filling the mount point list (it keeps no cells: the grid asks for the ones it draws)
//    against filling a bare grid with the same cells;
//  - the settings save with 20 profiles and their secrets against the shell's save alone, and
//    reading the profiles back.
//   bench_gnssui [openings]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/gnssui/GPSDlgNTRIP.h"
#include "bench/BenchShort.h"
#include "bench/gnssui/BenchSupport.h"
#include "app/gnssui/GPSPages.h"
#include "app/gnssui/GPSTolerancePages.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MenuDlg.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"

using namespace gnssbench;

namespace {

// Measures the configuration pages, the mount point list and the profile storage with no receiver
// or caster, by answering the pages' requests from a table in memory. Main sets up the device
// folder and application first, then the seam and one configuration that the later parts share.
// Each page is built, run until its first paint and dropped; the list fill and the settings file
// are timed afterwards in rounds of their own. The profiles are added last, so the page timings
// run without them.
class BenchSeam : public gnssui::GnssSeam {
 public:
  // Filled by main before the seam is installed; each GetSourcetable call hands out a full copy,
  // so the caller may change its own.
  G2DataNTRIPSourcetable table;
  int StartTask(int) override { return 1; }
  // The assignment comes before the comma, so the table is copied first and the call then returns
  // 1.
  int GetSourcetable(G2DataNTRIPSourcetable& out) override { return out = table, 1; }
};

// The rows depend on i alone, so each run gets the same table. Row 0 has RTCM 2.3, carrier 0 and
// latitude 0; row 1 has RTCM 3.2, carrier 1 and latitude 48.001. Every 50th row has latitude 0 but
// keeps its longitude, which makes 40 such rows in 2,000.
G2DataNTRIPSourcetable Generated(int count) {
  G2DataNTRIPSourcetable table;
  for (int i = 0; i < count; ++i) {
    G2DataNTRIPMountpoint m;
    m.Mountpoint.Format(L"MP%05d_RTCM3", i);
    m.Identifier.Format(L"Station %d", i);
    m.Format = i % 3 ? L"RTCM 3.2" : L"RTCM 2.3";
    m.FormatDetails = L"1004(1),1005(10),1012(1),1033(10)";
    m.Carrier = i % 3;
    m.NavSystem = L"GPS+GLO+GAL";
    m.Network = L"NET";
    m.Country = L"DEU";
    m.Latitude = i % 50 ? 48.0 + i * 0.001 : 0.0;
    m.Longitude = 11.0 + i * 0.001;
    m.Nmea = i % 2;
    m.Solution = i % 2;
    table.Add(m);
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  const int openings = argc > 1 ? std::atoi(argv[1]) : tw::bench::Pick(50, 2);
  // Must come before any dialog or settings call: it empties the bench's folder, makes it the
  // device root and starts the framework.
  gnssbench::StartApp("tw-bench-gnssui", false);

  BenchSeam seam;
  seam.table = Generated(2000);
  gnssui::SetGnssSeam(&seam);
  gnssui::CGPSConfig config;
  // The saver does nothing, so whatever the configuration saves through it adds no file writing to
  // the timings.
  config.SetSaver([] {});
  config.SetDefaults();
  config.Edit([](gnssui::structProfileG2& p) { p.GNSSModel = 0x10001; });
  config.LoadReceiverModel();

  std::printf("%-34s %10s %10s\n", "first paint (ms)", "median", "p95");
  // Each run returns its own time, so building the dialog counts. With 50 openings the median is
  // sorted entry 25 and the p95 entry 47; with 2, both are entry 1, the slower one.
  auto open = [&](const char* name, const std::function<double()> run) {
    std::vector<double> times;
    for (int i = 0; i < openings; ++i) times.push_back(run());
    const Stats s = Summarise(times);
    std::printf("%-34s %10.2f %10.2f\n", name, s.median, s.p95);
  };
  // The end point is the time noted in the first paint, not the return of DoModal, so closing the
  // dialog is left out. The other pages are timed the same way.
  open("configuration menu", [&] {
    const double start = NowMs();
    FirstPaint<CMenu1Dlg> menu;
    config.BuildConfigurationMenu(menu);
    menu.DoModal(0);
    return menu.paintedAt - start;
  });
  open("sensor page", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CPageGPSCfgSen> page(&config);
    page.DoModal();
    return page.paintedAt - start;
  });
  open("antenna page", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CPageGPSCfgAnt> page(&config);
    page.RunModal(0);
    return page.paintedAt - start;
  });
  open("auto-record page", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CPageGPSCfgAuto> page(&config);
    page.DoModal();
    return page.paintedAt - start;
  });
  open("rover page (tolerance mode 1)", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CPageGPSCfgRov> page(&config);
    page.RunModal(0);
    return page.paintedAt - start;
  });
  open("reference page", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CPageGPSCfgRef> page(&config);
    page.DoModal();
    return page.paintedAt - start;
  });
  // The dialog fills its list while opening, so this figure includes the 2,000 entries as well as
  // the window.
  open("mount points (2,000)", [&] {
    const double start = NowMs();
    FirstPaint<gnssui::CGPSDlgNTRIP> dlg(&config);
    dlg.DoModal();
    return dlg.paintedAt - start;
  });

  // The list fill against a bare grid given the same cells.
  {
    std::vector<double> ours, bare;
    CWnd host;
    host.CreateEx(0, L"TwBenchHost", L"host", WS_POPUP, CRect(0, 0, 480, 640), nullptr, 0);
    for (int round = 0; round < 10; ++round) {
      gnssui::CGPSDlgNTRIP dlg(&config);
      dlg.Create(480, &host);  // its opening fills the list once; the fill is timed again
      double t = NowMs();
      dlg.FillList(seam.table);
      ours.push_back(NowMs() - t);
      std::vector<std::vector<CString>> cells;
      // The texts are read back from the filled list, its heading row included, so the bare grid
      // gets exactly the same cells. This happens between the two timings and counts in neither.
      for (int r = 0; r < dlg.List().GetRowCount(); ++r) {
        cells.emplace_back();
        for (int c = 0; c < 12; ++c) cells.back().push_back(dlg.List().GetItemText(r, c));
      }
      CGridCtrl grid;
      grid.Create(CRect(0, 0, 400, 400), &host, 1);
      t = NowMs();
      // Redraw is off while the cells go in, so the grid is not repainted for each of them; it is
      // turned on again inside the timed part.
      grid.SetRedraw(FALSE);
      grid.SetRowCount(static_cast<int>(cells.size()));
      grid.SetColumnCount(12);
      grid.SetFixedRowCount(1);
      for (size_t r = 0; r < cells.size(); ++r)
        for (int c = 0; c < 12; ++c) grid.SetItemText(static_cast<int>(r), c, cells[r][static_cast<size_t>(c)]);
      grid.AutoSize();
      grid.SetRedraw(TRUE);
      bare.push_back(NowMs() - t);
      dlg.DestroyWindow();
    }
    const Stats a = Summarise(ours), b = Summarise(bare);
    // Below 1 the list's fill is cheaper than the bare grid's.
    std::printf("\n%-34s %10.2f ms\n%-34s %10.2f ms\n%-34s %10.2f\n", "mount point list fill (median)", a.median,
                "bare grid, same cells (median)", b.median, "ratio", a.median / b.median);
  }

  // The settings file: 20 profiles with secrets.
  {
    for (int i = 0; i < 20; ++i) {
      CString name;
      name.Format(L"Profile %02d", i + 1);
      // Odd i gives a rover, so Profile 01 is a reference, Profile 02 a rover, and so on to ten of
      // each.
      config.AddProfile(name, i % 2 ? gnssui::kModeRover : gnssui::kModeReference);
      config.Edit([](gnssui::structProfileG2& p) {
        gnssui::SetText(p.NTRIPPassword, "caster-pass");
        gnssui::SetText(p.GSMPIN, "1234");
        gnssui::SetText(p.NetworkPassword, "net-pass");
        gnssui::SetText(p.GSMPassword, "gsm-pass");
        gnssui::SetText(p.BluetoothPIN, L"0000");
      });
      // Stores the edited profile before the next turn adds another one.
      config.StoreCurrentProfile();
    }
    const CString path = L"\\Programs\\Tarnwell.ini";
    ProgramSettings settings;
    std::vector<double> shell, with, load;
    for (int round = 0; round < 30; ++round) {
      double t = NowMs();
      settings_save(path, settings);
      shell.push_back(NowMs() - t);
      t = NowMs();
      // The extra entry pairs a test for profile groups with the call that saves them, so this
      // time covers the shell's settings and the profiles together. It has to run before the load
      // below, which reads the same file.
      settings_save(path, settings, {{gnssui::CGPSConfig::IsProfileGroup, [&] { config.SaveProfiles(); }}});
      with.push_back(NowMs() - t);
      // A new reader each round, so nothing loaded earlier is still in it; building it is not
      // timed.
      gnssui::CGPSConfig reader;
      reader.SetSaver([] {});
      t = NowMs();
      reader.LoadProfiles(path);
      load.push_back(NowMs() - t);
    }
    const Stats s = Summarise(shell), w = Summarise(with), l = Summarise(load);
    std::printf("\n%-34s %10s %10s\n", "settings file (ms)", "median", "p95");
    std::printf("%-34s %10.2f %10.2f\n", "shell's save alone", s.median, s.p95);
    std::printf("%-34s %10.2f %10.2f\n", "save with 20 profiles and secrets", w.median, w.p95);
    std::printf("%-34s %10.2f %10.2f\n", "reading the 20 profiles", l.median, l.p95);
    std::printf("%-34s %10.2f\n", "ratio save / shell's save", w.median / s.median);
  }
  // The seam is a local of main, so the pointer to it is cleared before it goes out of scope.
  gnssui::SetGnssSeam(nullptr);
  // Takes the settings file and the key file with it, as both lie under the bench's folder.
  std::filesystem::remove_all(gnssbench::BenchFolder("tw-bench-gnssui"));
  return 0;
}
