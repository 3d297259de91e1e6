// Shows one screen of the job's points in a real window for a look at it, over a job of
// generated points: the coordinate database scrolled to its last row, the pick of one point,
// or the point search on one of its tabs. The screen closes by itself after the given time.
//   tw_jobdata_demo grid|select|find-names|find-coordinates|find-code [points] [milliseconds]
//   tw_jobdata_demo table <points> <path.dbf>   (only writes a points table of generated points)
// TW_SCREEN=WxH gives the screen size (a wide screen takes the landscape templates).

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tools/base/CgPointDB.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/CoordDatabaseDlg.h"
#include "app/jobdata/FindDlg.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/SvPnts.h"
#include "app/shell/LindquayApp.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

namespace {
// The browse screen in a modal run of its own, scrolled to its last row with a few selected.
class GridScreen : public Timed<CCgPointDBFDlg> {
 public:
  using Timed<CCgPointDBFDlg>::Timed;
  BOOL OnInitDialog() override {
    const BOOL r = Timed<CCgPointDBFDlg>::OnInitDialog();
    CGridCtrl& grid = Grid();
    const int last = grid.GetRowCount() - 1;
    if (last >= 1) {
      grid.SetSelectedRange(std::max(1, last - 3), 0, last - 2, grid.GetColumnCount() - 1);
      grid.EnsureVisible(last, 0);
    }
    return r;
  }
  void OnCancel() override { EndDialog(IDCANCEL); }
};

const char* const kCodes[] = {"TREE", "EP", "FENCE", "KERB", "CL", "MH", "SPOT", "BLD"};
const char* const kDescs[] = {"oak 0.4m", "edge of path", "post and wire", "", "road centre", "", "", "house corner"};

// A points table of n points: names 1..n, coordinates over a 2 km square, codes, roles.
void WriteTable(const std::string& path, long n) {
  Code4 code;
  Data4 data;
  if (data.create(code, path.c_str(), CCgPointDB::CreateFields(), CCgPointDB::CreateTags()) != 0) std::abort();
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> place(0, 2000);
  Field4 name(data, "NAME"), north(data, "NORTH"), east(data, "EAST"), elev(data, "ELEVATION"), code4(data, "CODE"),
      desc(data, "DESC"), stamp(data, "TIMESTAMP"), role(data, "ROLE"), geo(data, "PNTGEO");
  for (long i = 1; i <= n; ++i) {
    data.appendStart();
    data.blank();
    const std::string s = std::to_string(i);
    name.assign((std::string(32 - s.size(), ' ') + s).c_str());
    north.assignDouble(5000000.0 + place(rng));
    east.assignDouble(400000.0 + place(rng));
    elev.assignDouble(100.0 + (i % 97) * 0.25);
    code4.assign(kCodes[i % 8]);
    desc.assign(kDescs[i % 8]);
    stamp.assign("2024-05-01T10:11:12");
    role.assignLong(i % 50 == 0 ? 7 : (i % 7 == 0 ? 4 : 1));
    geo.assignLong(1);
    if (data.append() != 0) std::abort();
  }
  if (data.flush() != 0 || data.close() != 0) std::abort();
}
}  // namespace

int main(int argc, char** argv) {
  const std::string screen = argc > 1 ? argv[1] : "grid";
  if (screen == "table" && argc > 3) {
    WriteTable(argv[3], std::atol(argv[2]));
    return 0;
  }
  const long count = argc > 2 ? std::atol(argv[2]) : 100000;
  if (argc > 3) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[3]));
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-jobdata-demo";
  std::filesystem::create_directories(root / "Programs");
  std::filesystem::remove_all(root / "Job");
  std::filesystem::create_directories(root / "Job");
  tw::SetDeviceRoot(root.string());
  WriteTable((root / "Job" / "Job.dbf").string(), count);

  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  int w = 480, h = 640;
  if (const char* s = std::getenv("TW_SCREEN")) std::sscanf(s, "%dx%d", &w, &h);
  app->SetScreenSize(w, h);
  app->GetSurveyUtility().SetLengthUnit(1, 0);  // metres

  Code4 code;
  CSvPnts access;
  tw::jobdata::SetCurrentPointAccess(&access);
  auto* points = new CgPointsLQ(nullptr);
  points->setName(L"Job");
  tw::jobdata::SetTheJobPoints(points);
  access.SetPoints(points);
  points->Table().SetCodebase(&code);
  if (points->OpenDatabase(L"\\Job\\Job.dbf") != 1 || points->LoadPoints() != 1) return 1;

  if (screen == "grid") {
    GridScreen dlg;
    dlg.DoModal();
  } else if (screen == "select") {
    class Select : public Timed<CCgPointDBFDlg> {
     public:
      using Timed<CCgPointDBFDlg>::Timed;
      BOOL OnInitDialog() override {
        const BOOL r = Timed<CCgPointDBFDlg>::OnInitDialog();
        Grid().SetSelectedRange(3, 0, 3, Grid().GetColumnCount() - 1);
        return r;
      }
    } dlg;
    dlg.BrowseSelect(1);
  } else {
    const bool wide = w > h;
    Timed<CFindDlg> dlg(wide ? CFindDlg::kTemplateWide : CFindDlg::kTemplateTall);
    dlg.m_strNames = L"1, 5-9 100-200";
    dlg.m_strFirstMin = L"5000100";
    dlg.m_strFirstMax = L"5000900";
    dlg.m_strCode = L"tree";
    dlg.m_bMatchCase = 0;
    dlg.m_bWholeCode = 0;
    dlg.SelectMode(screen == "find-coordinates" ? 1 : screen == "find-code" ? 2 : 0);
    dlg.DoModal();
  }
  access.SetPoints(nullptr);
  code.closeAll();
  return 0;
}
