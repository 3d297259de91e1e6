// The sky plot: its geometry against the closed form, the list against the SKY report of a real
// u-blox log (gpsd's decode), the signal columns, GLONASS switching and closing.
#include <gtest/gtest.h>

#include "app/gnssui/GPSDlgSkyPlot.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/gnssui/tests/GpsdCheckFile.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

// Answers each call from a public field and counts or records the requests, so a test can change
// the receiver's state even while the dialog is open. Overrides that return 1 do their work first
// through the comma operator.
class FakeReceiver : public GnssSeam {
 public:
  G2Data data;
  int glonass = 1, supports = 1, mask = 10, requests = 0, outputStarts = 0, opened = 0;
  std::vector<int> glonassCalls;
  int GetLatestData(G2Data& out) override { return out = data, 1; }
  int RequestSatelliteInfo() override { return ++requests, 1; }
  int SupportsGlonass() override { return supports; }
  // The new state is kept as well as logged, so the next GlonassOn reports it; without that a
  // second press could not be seen to switch back.
  int SetGlonass(int on) override { return glonassCalls.push_back(on), glonass = on, 1; }
  int GlonassOn() override { return glonass; }
  int ElevationMask() override { return mask; }
  int StartOutput() override { return ++outputStarts, 1; }
  void OnSkyPlotOpened() override { ++opened; }
};

using Sky = Scripted<CGPSDlgSkyPlot>;

class SkyPlotTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetGnssSeam(&rx);
  }
  // The seam was given the address of a fixture member, so it is cleared before that member is
  // destroyed.
  void TearDown() override {
    SetGnssSeam(nullptr);
    ShellTest::TearDown();
  }
  // Runs the steps inside the modal loop. A fatal assertion in them returns only from their own
  // lambda, so OnCancel is still reached and DoModal can end.
  void Open(std::function<void(Sky&)> steps) {
    Sky d;
    d.script = [&](Sky& self) {
      steps(self);
      self.OnCancel();
    };
    d.DoModal();
  }
  FakeReceiver rx;
};

TEST(SkyPlotGeometry, ClosedForm) {
  using G = CGPSDlgSkyPlot;
  // A tall narrow window takes the radius from its width, a wide one from its height.
  const G::Geometry tall = G::PlotGeometry(CRect(0, 20, 200, 420));
  // The centre is the middle of the rectangle, offset included: (20 + 420) / 2 = 220, where half
  // the height alone would give 200.
  EXPECT_EQ(tall.cx, 100);
  EXPECT_EQ(tall.cy, 220);
  EXPECT_EQ(tall.r, 80);
  const G::Geometry wide = G::PlotGeometry(CRect(10, 0, 410, 201));
  EXPECT_EQ(wide.r, 80);
  EXPECT_EQ(wide.cx, 210);
  struct Case {
    int az, el, x, y;
  } cases[] = {
      {0, 90, 100, 220},   // the zenith at the centre
      {0, 0, 100, 140},    // north on the horizon: up
      {90, 0, 180, 220},   // east: right
      {180, 0, 100, 300},  // south: down
      {270, 45, 60, 220},  // west, half way
      {90, 30, 153, 220},  // (90-30)*80/90 = 53.3 -> 53
  };
  for (const Case& c : cases) {
    // The distance from the centre is (90 - el) * r / 90, turned clockwise from north, with y
    // growing downwards. For azimuth 270 and elevation 45 it is 45 * 80 / 90 = 40, so x = 100 - 40
    // = 60 and y stays 220.
    const CPoint p = G::SatellitePoint(tall, c.az, c.el);
    EXPECT_EQ(p.x, c.x) << c.az << " " << c.el;
    EXPECT_EQ(p.y, c.y) << c.az << " " << c.el;
  }
  EXPECT_EQ(G::MaskRadius(tall, 0), tall.r) << "a mask of 0 on the horizon";
  // (90 - 15) * 80 / 90 = 66.7 comes out as 66: the mask radius is cut, not rounded.
  EXPECT_EQ(G::MaskRadius(tall, 15), 66);
}

TEST_F(SkyPlotTest, ListFollowsTheSkyReport) {
  const auto skies =
      gpsdcheck::ReadSkies(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/gr8013-w.log.chk");
  ASSERT_FALSE(skies.empty());
  rx.data.Kind = 1;
  rx.data.Satellites = skies.front();
  // Refers to the report as read, not to the copy in rx.data, so changing the copy's signal mask
  // later leaves the expected values alone.
  const G2DataSatelliteList& sky = skies.front();
  Open([&](Sky& d) {
    EXPECT_EQ(rx.opened, 1);
    EXPECT_EQ(d.Page(), 0);
    // OK turns the page instead of closing the dialog: from 0 to 1 here, and back to 0 at the end
    // of the steps.
    d.OnOK();
    ASSERT_EQ(d.Page(), 1);
    EXPECT_EQ(d.GetTitle(), Text(28816));
    CGridCtrl& g = d.List();
    // Row 0 is the heading, hence one row more than satellites and a loop that starts at 1.
    ASSERT_EQ(g.GetRowCount(), sky.GetCount() + 1);
    EXPECT_EQ(g.GetColumnCount(), 4) << "one signal: number, azimuth, elevation, L1";
    // Rows ascending by number; the used flag shows as the image.
    int previous = -1, used = 0;
    for (int row = 1; row < g.GetRowCount(); ++row) {
      const int prn = std::wcstol(g.GetItemText(row, 0).GetString(), nullptr, 10);
      // Strictly greater, so a satellite listed twice fails here as well as one out of order.
      EXPECT_GT(prn, previous);
      previous = prn;
      const G2DataSatellite* s = nullptr;
      // Looked up by number, because a row's position says nothing about the satellite's place in
      // the report.
      for (int i = 0; i < sky.GetCount(); ++i)
        if (sky.GetAt(i)->Prn == prn) s = sky.GetAt(i);
      ASSERT_NE(s, nullptr);
      CString az, el, ss;
      az.Format(L"%d\u00b0", s->Azimuth);
      el.Format(L"%d\u00b0", s->Elevation);
      // A signal of exactly 0 leaves the cell empty; it is not written as 0.0.
      if (s->Signal[0] != 0.0) ss.Format(L"%.1f", s->Signal[0]);
      EXPECT_EQ(g.GetItemText(row, 1), az);
      EXPECT_EQ(g.GetItemText(row, 2), el);
      EXPECT_EQ(g.GetItemText(row, 3), ss);
      EXPECT_EQ(g.GetItemImage(row, 0), s->Used ? CGPSDlgSkyPlot::kImageUsed : CGPSDlgSkyPlot::kImageUnused);
      used += s->Used;
    }
    EXPECT_EQ(used, sky.SatellitesUsed) << "the report's uSat";
    // An unchanged list writes no cell.
    d.Refresh();
    EXPECT_EQ(d.LastWrites(), 0);
    // All six signals: nine columns.
    rx.data.Satellites.SignalMask = 63;
    d.Refresh();
    // Three fixed columns and one for each of the six bits set in 63 make nine, so index 8 below
    // is the last heading.
    EXPECT_EQ(g.GetColumnCount(), 9);
    EXPECT_EQ(g.GetItemText(0, 8), Text(27013));
    d.OnOK();
    EXPECT_EQ(d.Page(), 0);
  });
  EXPECT_EQ(rx.outputStarts, 1) << "closing restarts the position output";
}

TEST_F(SkyPlotTest, MiddleKeySwitchesGlonass) {
  Open([&](Sky& d) {
    EXPECT_EQ(d.GetKeyLayout(), 3);
    d.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0);
    d.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0);
  });
  // The fake starts with GLONASS on, so the first press asks for 0 and the second for 1. The final
  // state alone would look the same as no press at all.
  EXPECT_EQ(rx.glonassCalls, (std::vector<int>{0, 1}));
  rx.supports = 0;
  Open([&](Sky& d) { EXPECT_EQ(d.GetKeyLayout(), 1); });
}

}  // namespace
