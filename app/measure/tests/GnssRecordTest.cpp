// GNSS points in the program: a receiver on the NMEA simulator streams moving fixes through the
// real GNSS manager into the program's services, which name each recorded point with the
// survey's next point ID, store it in the open job and write its rover records to the job's raw
// file, on the user-interface thread; and the measurement dialog's direct store on the same route.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/gnss/G2.h"
#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/measure/GnssProgram.h"
#include "app/measure/MeasureProgram.h"
#include "app/measure/SurveyManager.h"
#include "app/rawdata/FigureProgram.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/RawProgram.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/tests/DemoJobApp.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/UiThread.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

namespace {

constexpr double kLonMinutes = 11.12;  // 123° 11.12' W

std::string Gga(int second, double latMinutes) {
  char body[160];
  std::snprintf(body, sizeof body, "GPGGA,1200%02d,49%08.5f,N,123%08.5f,W,4,08,0.9,545.4,M,46.9,M,1.0,0012",
                second % 60, latMinutes, kLonMinutes);
  return tw::testing::Nmea(body, true);
}

bool PumpUntil(const std::function<bool()>& cond, int ms) {
  auto* f = const_cast<std::function<bool()>*>(&cond);
  return tw::PumpUntil([](void* p) { return (*static_cast<std::function<bool()>*>(p))(); }, f, static_cast<DWORD>(ms));
}

// The program's survey side, installed once for the test program.
CMeasureProgram& Measuring() {
  static CMeasureProgram* measuring = new CMeasureProgram;
  return *measuring;
}

class GnssRecordTest : public DemoJobTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CLindquayApp& app = SetUpDemoJobApp();
    std::filesystem::create_directories(Host("Programs/mapping"));
    app.SetJobServices(std::make_unique<CFigureJobServices>());
    app.SetRawFileServices(std::make_unique<CRawFileProgramServices>());
    if (!app.GetDocument()) app.OnFileNew();
    ASSERT_NE(app.GetDocument(), nullptr);
    ASSERT_TRUE(app.GetDocument()->CreateJob(L"\\Projects\\Gnss"));
    static bool installed = [&] {
      Measuring().Install(app);
      return true;
    }();
    (void)installed;
    app.OnJobOpened();
    app.SetLineworkMode(0);
    survey_ = SurveyManager::Instance();
    ASSERT_NE(survey_, nullptr);
    survey_->ResetNextPointId();
    points_ = dynamic_cast<CSvPnts*>(app.GetPointsBase());
    ASSERT_NE(points_, nullptr);

    // The job's system as the converter reads it from the job.
    savedValues_ = CGPSPosition::SetJobValuesSource([](CString& key, CString& geoid) {
      key = L"EPSG:32610";
      geoid = Text(27030);
    });
    config_.SetSaver([] {});
    ASSERT_TRUE(sim_.ok());
    sim_.MapTo(L"COM45:");
    g2_.SetServices(&services_);
    g2_.Config().Profile().Port = 45;
    g2_.Config().Profile().Baud = 9600;
    g2_.Config().Profile().GNSSModel = 0x400001;
  }
  void TearDown() override {
    g2_.DisconnectReceiver(0);
    g2_.SetServices(nullptr);
    tw::PumpMessages();  // the manager's last posts run while it and the job still stand
    CGPSPosition::SetJobValuesSource(std::move(savedValues_));
    ShellTest::TearDown();
  }
  CGPSPosition::JobValuesSource savedValues_;
  // The point's grid position in the job's unit from latitude minutes north of 49°.
  void Grid(double latMinutes, double& n, double& e) {
    double z = 0;
    ASSERT_NE(TheConverter().LlhToGrid(49.0 + latMinutes / 60.0, -(123.0 + kLonMinutes / 60.0), 0.0, &n, &e, &z), 4);
    const CSurveyUtility& units = TestApp().GetSurveyUtility();
    n = units.ConvertLength(n, 1, 0), e = units.ConvertLength(e, 1, 0);
  }
  std::vector<std::string> RawLines(const char* prefix) {
    std::vector<std::string> out;
    std::istringstream in(Read("Projects/Gnss/Gnss.raw"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  tw::testing::FakeG2Host host_;
  tw::testing::NmeaSimulator sim_{9600};
  gnssui::CGPSConfig config_;
  GnssProgramServices services_{[this]() -> gnssui::CGPSConfig& { return config_; }, TheConverter};
  G2 g2_;
  SurveyManager* survey_ = nullptr;
  CSvPnts* points_ = nullptr;
};

// Six fixes 18.5 m apart with a 5 m rule: each one the manager sees becomes a point under the
// next point ID (1, 2, 3 ...), stored in the job at the fix's grid position and followed by its
// GNSS rover record in the raw file, in the same order.
TEST_F(GnssRecordTest, AutoRecordStoresEachFixUnderTheNextPointIdWithItsRoverRecord) {
  const std::thread::id ui = std::this_thread::get_id();
  std::vector<std::string> script;
  constexpr int kFixes = 6;
  for (int i = 0; i < kFixes; ++i) script.push_back(Gga(i, 16.45 + 0.01 * i));
  TheConverter().SetAutoRecordRule(8, 4, 1000.0, -1, 1, 5.0);
  g2_.SetAutoRecord(1);
  sim_.SetScriptOnce(script, 250);
  ASSERT_EQ(g2_.ConnectReceiver(), 1);
  ASSERT_EQ(std::this_thread::get_id(), ui);
  PumpUntil([&] { return points_->NameExists(L"6") || sim_.Sent() >= kFixes && points_->NameExists(L"4"); }, 20000);
  PumpUntil([] { return false; }, 400);  // the last record's job
  g2_.SetAutoRecord(0);
  // Each stored point's rover record follows it in the raw file.
  PumpUntil(
      [&] {
        std::size_t stored = 0;
        for (int id = 1; id <= kFixes; ++id) stored += points_->NameExists(std::to_wstring(id).c_str()) ? 1 : 0;
        return RawLines("GS,").size() >= stored;
      },
      20000);

  std::vector<CString> names;
  for (int id = 1; id <= kFixes; ++id) {
    CString name;
    name.Format(L"%d", id);
    if (CgPointLQ* p = points_->NameLookup(name.GetString())) {
      PNT pnt;
      p->getPnt(&pnt);
      // Each stored point is one of the fixes, in order (a fix the manager passed over is skipped).
      bool matched = false;
      for (int i = 0; i < kFixes && !matched; ++i) {
        double n = 0, e = 0;
        Grid(16.45 + 0.01 * i, n, e);
        matched = std::fabs(pnt.N - n) < 1e-3 && std::fabs(pnt.E - e) < 1e-3;
      }
      EXPECT_TRUE(matched) << pnt.N << " " << pnt.E;
      names.push_back(name);
    }
  }
  ASSERT_GE(names.size(), 4u) << "fixes sent: " << sim_.Sent();
  for (std::size_t i = 0; i < names.size(); ++i) {
    CString want;
    want.Format(L"%d", static_cast<int>(i) + 1);
    EXPECT_EQ(names[i], want) << "point IDs increase without gaps";
  }
  CString next;
  next.Format(L"%d", static_cast<int>(names.size()) + 1);
  EXPECT_EQ(survey_->GetNextPointIdStr(), next);

  const std::vector<std::string> rover = RawLines("GS,");
  ASSERT_EQ(rover.size(), names.size());
  for (std::size_t i = 0; i < rover.size(); ++i)
    EXPECT_EQ(rover[i].rfind("GS,PN" + std::to_string(i + 1) + ",", 0), 0u) << rover[i];
}

// The direct store of the measurement dialog: the next point name and the bar's code, the point
// stored, a figure started in linework mode 2334 (which then returns to 2332), the next name
// moved on; a name outside the numeric range is left to the dialog.
TEST_F(GnssRecordTest, DirectStoreTakesTheNextNameJoinsTheFigureAndMovesTheNameOn) {
  CLindquayApp& app = TestApp();
  CString name, code;
  ASSERT_EQ(GnssPointStore::NextPointName(name, code), 1);
  EXPECT_EQ(name, L"1");
  PNT p;
  crds_initPnt(&p);
  std::wcsncpy(p.name, name.GetString(), 32);
  p.N = 5000.0, p.E = 3000.0, p.Z = 12.0;
  app.SetLineworkMode(2334);
  ASSERT_EQ(GnssPointStore::StoreDirect(p), 1);
  CgPointLQ* stored = points_->NameLookup(L"1");
  ASSERT_NE(stored, nullptr);
  EXPECT_DOUBLE_EQ(stored->getNorthing(), 5000.0);
  EXPECT_EQ(app.GetLineworkMode(), 2332);
  ASSERT_NE(app.GetFigures(), nullptr);
  EXPECT_NE(app.GetFigures()->GetCurrentFigureNumber(), 0);
  EXPECT_EQ(survey_->GetNextPointIdStr(), L"2");

  double minimum = 0, maximum = 0;
  app.Settings().pointIdRangeMin = 10, app.Settings().pointIdRangeMax = 20;
  ASSERT_EQ(GnssPointStore::PointNameRange(minimum, maximum), 1);
  EXPECT_EQ(minimum, 10.0);
  EXPECT_EQ(maximum, 20.0);
  app.Settings().alphaNumericIds = 1;
  EXPECT_EQ(GnssPointStore::PointNameRange(minimum, maximum), 0);
  app.SetLineworkMode(0);
}

}  // namespace
