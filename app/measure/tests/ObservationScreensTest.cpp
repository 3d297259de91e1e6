// The live read-out's pages, screens and stake switches, the coalescing of posts from feeder
// threads, and the fix time in UTC.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/measure/ObservationScreens.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/tests/ShellTestSupport.h"

using namespace mt;

namespace {

// Stands in for the grid conversion with plain scaling, so latitude 51.5 gives northing 51500. A
// nonzero fail returns error 4 and leaves the outputs untouched.
struct Gnss : GnssSeam {
  int fail = 0;
  int LlhToGrid(double lat, double lon, double, double& n, double& e, double& z) override {
    if (fail) return 4;
    n = lat * 1000, e = lon * 1000, z = 7;
    return 0;
  }
};

// The tests feed observations, fixes or stake values into ObservationScreens and read the result
// back through TakeForDisplay, as the display would. The fixture fixes the units and coordinate
// order that the expected texts depend on, and counts the posts made.
class ObservationScreensTest : public MeasureTest {
 protected:
  void SetUp() override {
    MeasureTest::SetUp();
    // The job's units: metres to three places, easting first.
    CSurveyUtility& u = TestApp().GetSurveyUtility();
    // The utility belongs to the shared test application, so its settings are saved here and put
    // back in TearDown.
    lengthUnit = u.m_nLengthUnit, lengthPrecision = u.m_nLengthPrecision, order = u.m_nCoordinateOrder;
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
    TestApp().GetSurveyUtility().SetLengthPrecision(3, 0);
    TestApp().GetSurveyUtility().m_nCoordinateOrder = 2;
    SetGnssSeam(&gnss);
    screens.SetPoster([this] { ++posts; });
  }
  void TearDown() override {
    // The seam points at a member of this fixture and must be cleared before the fixture is
    // destroyed.
    SetGnssSeam(nullptr);
    CSurveyUtility& u = TestApp().GetSurveyUtility();
    u.SetLengthUnit(lengthUnit, 0);
    u.SetLengthPrecision(lengthPrecision, 0);
    u.m_nCoordinateOrder = order;
    MeasureTest::TearDown();
  }
  // Steps through the current page until the wanted screen is up. An index the page does not have
  // would loop forever, so callers must know which page is showing.
  std::vector<CString> Values(int screen) {
    while (screens.TakeForDisplay().index != screen) screens.NextScreen();
    // One snapshot supplies all three texts, so they belong to the same update.
    const auto s = screens.TakeForDisplay().screen;
    return {s.value[0], s.value[1], s.value[2]};
  }
  Gnss gnss;
  int lengthUnit = 0, lengthPrecision = 0, order = 0;
  ObservationScreens screens;
  std::atomic<int> posts{0};
};

TEST_F(ObservationScreensTest, TotalStationPageFaceTwoDistancesAndCoordinatesOnlyWithAStation) {
  const TSObservation live{10.0, 270.0, kNull, kNull};
  // Face 2 at zenith 300: HD = |20 sin 300| = 17.320508, VD = 20 cos 300 = 10.
  const TSObservation b{10.0, 300.0, 20.0, 0.0};
  screens.ShowObservation(live, TSObservation{10.0, 90.0, kNull, kNull}, nullptr, 0.0);
  EXPECT_EQ(screens.Page(), 1);
  EXPECT_EQ(screens.TakeForDisplay().count, 3);
  EXPECT_TRUE(Values(0)[2].IsEmpty()) << "no distance yet";
  screens.ShowObservation(live, b, nullptr, 0.0);
  const auto hd = Values(1);
  EXPECT_NEAR(std::wcstod(hd[1].GetString(), nullptr), 17.3205, 1e-3);
  EXPECT_NEAR(std::wcstod(hd[2].GetString(), nullptr), 10.0, 1e-3);
  EXPECT_TRUE(Values(2)[0].IsEmpty()) << "station not set up";
  StationCopy st;
  crds_initPnt(&st.occupied);
  st.occupied.N = 100, st.occupied.E = 200, st.occupied.Z = 10;
  st.backsightAzimuth = 0, st.backsightHz = 0, st.instrumentHeight = 1.5;
  // Reading 90 with backsight azimuth and reading both 0 gives azimuth 90, so the 20 m go wholly
  // into easting: 200 + 20 = 220, northing stays 100. Height is 10 + 1.5 for the instrument - 1.5
  // from the last argument = 10.
  screens.ShowObservation(live, TSObservation{90.0, 90.0, 20.0, 0.0}, &st, 1.5);
  const auto xyz = Values(2);
  EXPECT_NEAR(std::wcstod(xyz[0].GetString(), nullptr), 220.0, 1e-3);  // easting first
  EXPECT_NEAR(std::wcstod(xyz[1].GetString(), nullptr), 100.0, 1e-3);
  EXPECT_NEAR(std::wcstod(xyz[2].GetString(), nullptr), 10.0, 1e-3);
}

TEST_F(ObservationScreensTest, GnssPageNoPositionAndGridFailure) {
  GnssFix f;
  // Solution 2 counts as no position, and all four screens then show the same two texts and an
  // empty third. 0x8000 below is accepted as a position.
  f.solution = 2;
  screens.ShowGnssPosition(f);
  EXPECT_EQ(screens.Page(), 3);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Values(s), (std::vector<CString>{T(24202), T(24203), L""})) << s;
  f.solution = 0x8000, f.latitude = 51.5, f.longitude = -0.1, f.height = 45, f.pdop = 1.234;
  f.time = 1700000000;  // 2023-11-14 22:13:20 UTC
  // A failed grid conversion affects screen 1 alone here; latitude, PDOP and time are still shown.
  gnss.fail = 1;
  screens.ShowGnssPosition(f);
  EXPECT_EQ(Values(1), (std::vector<CString>{T(24202), T(24205), T(24206)}));
  EXPECT_EQ(Values(0)[0], L"51.50000");
  EXPECT_EQ(Values(2)[2], L"1.23");
  // 1700000000 seconds leave 80000 after whole days: 79200 for 22 hours, 780 for 13 minutes and 20
  // seconds.
  EXPECT_EQ(Values(3)[2], L"UTC: 22:13:20\n");
  gnss.fail = 0;
  screens.ShowGnssPosition(f);
  // Northing is the second value because the fixture sets easting first.
  EXPECT_NEAR(std::wcstod(Values(1)[1].GetString(), nullptr), 51500.0, 1e-3);
}

TEST_F(ObservationScreensTest, StakeModeSwitchesPagesAndTakesValuesOnlyOnStakePages) {
  const CString c[3] = {L"Cut", L"Right", L"Ahead"}, v[3] = {L"0.1", L"0.2", L"0.3"};
  const std::uint32_t col[3] = {255, 0x8000, 255};
  screens.SetPage(1);
  screens.ShowStakeValues(0, c, v, col, 1);  // page 1: ignored
  EXPECT_EQ(posts, 0);
  // Stake mode moves page 1 to page 2, and further down page 3 to page 4; switching it off returns
  // to page 1 at screen 0.
  screens.SetStakeMode(1, 0);
  auto shown = screens.TakeForDisplay();
  EXPECT_EQ(shown.page, 2);
  EXPECT_EQ(shown.index, 3) << "the stake screen at once";
  screens.ShowStakeValues(0, c, v, col, 1);
  shown = screens.TakeForDisplay();
  EXPECT_EQ(shown.screen.caption[0], L"Cut");
  EXPECT_EQ(shown.screen.colour[1], 0x8000u);
  screens.SetStakeMode(0, 0);
  shown = screens.TakeForDisplay();
  EXPECT_EQ(shown.page, 1);
  EXPECT_EQ(shown.index, 0);
  screens.SetPage(3);
  screens.SetStakeMode(1, 1);
  EXPECT_EQ(screens.TakeForDisplay().page, 4);
  EXPECT_EQ(screens.TakeForDisplay().index, 4);
  // The second argument of SetStakeMode is what SavedShowFlag gives back.
  EXPECT_EQ(screens.SavedShowFlag(), 1);
}

// Two feeders at full speed: posts coalesce (one pending at a time) and every snapshot the
// handler takes is one screen whole. Run under ThreadSanitizer this is the race check.
TEST_F(ObservationScreensTest, FeedersCoalescePostsAndNeverWait) {
  std::atomic<bool> stop{false};
  std::atomic<int> pendingHigh{0};
  // Replaces the counting poster before the feeders start. It may run on either feeder thread, so
  // it touches nothing but an atomic.
  screens.SetPoster([&] { pendingHigh.store(std::max(pendingHigh.load(), 1)); });
  std::thread ts([&] {
    for (int i = 0; !stop; ++i)
      screens.ShowObservation(TSObservation{double(i % 360), 90, kNull, kNull}, TSObservation{0, 90, 10.0 + i % 7, 0},
                              nullptr, 0);
  });
  std::thread gnssFeed([&] {
    GnssFix f;
    f.solution = 0x8000;
    for (int i = 0; !stop; ++i) f.latitude = i % 90, screens.ShowGnssPosition(f);
  });
  long handled = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    if (screens.PostPending()) {
      const auto s = screens.TakeForDisplay();
      // Either feeder may have set the page last. The check is not a fatal one, since returning
      // here would destroy threads that are still joinable.
      EXPECT_TRUE(s.page == 1 || s.page == 3);
      ++handled;
    }
    // The pause lets the feeders update many times between two takes, which gives the posts
    // something to coalesce.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Both threads use locals of this test by reference, so they are stopped and joined before the
  // results are judged.
  stop = true;
  ts.join();
  gnssFeed.join();
  EXPECT_GT(handled, 0);
  // A new post needs the previous one to be taken first, so 200 takes allow at most 201 posts, the
  // last perhaps still pending.
  EXPECT_LE(screens.PostsMade(), handled + 1) << "at most one post pending at any time";
}

}  // namespace
