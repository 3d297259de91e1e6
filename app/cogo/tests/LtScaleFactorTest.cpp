// The parameters' scale from the combined scale factor: a receiver's position on the NMEA
// simulator through the program's coordinate converter (UTM 33N, grid factor from PROJ,
// elevation factor from the ellipsoid), and the text naming both factors.

#include <cmath>
#include <filesystem>

#include "app/cogo/LTParamDlg.h"
#include "app/cogo/tests/SimulatedReceiver.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/base/LoadStr.h"

namespace {
using LtScaleFactor = ShellTest;
}  // namespace

TEST_F(LtScaleFactor, ScaleIsGridTimesElevationFactorAtTheReceiversPosition) {
  const std::string mapping = Host("Programs/mapping");
  std::filesystem::create_directories(mapping);
  CGPSPosition& conv = TheConverter();
  ASSERT_EQ(conv.SetMappingDirectory(L"GNSS"), 1);
  ASSERT_EQ(conv.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
  cogo_test::SimulatedReceiver receiver;
  ASSERT_TRUE(receiver.ok());
  ASSERT_TRUE(receiver.Connect(tw::testing::Gga(45.2, 15.5, 1000.0, 4)));
  const G2Data fix = receiver.Latest();
  ASSERT_NEAR(fix.Position.Latitude, 45.2, 1e-9);
  ASSERT_NEAR(fix.Position.Longitude, 15.5, 1e-9);
  const double height = fix.Position.Height;
  CLTParamDlg dlg(nullptr);
  dlg.ResetParameters();
  dlg.ShowModeless(1);
  dlg.OnScaleFactor();
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(conv.LlhToXyz(45.2, 15.5, 0, &x, &y, &z), 1);
  const double r = std::sqrt(x * x + y * y + z * z);
  const double g = 1.0 / 0.99961896, h = (r + height) / r;  // the grid factor as proj -V gives it
  EXPECT_NEAR(dlg.Record()->Scale, g * h, 1e-8);
  EXPECT_NEAR(dlg.InForce().p.Scale, g * h, 1e-8);
  EXPECT_EQ(dlg.m_bChanged, 1);
  CString note;
  note.Format(CLoadStr(23035).GetString(), conv.GetHeightScaleFactor(45.2, 15.5, height),
              conv.GetGridScaleFactor(45.2, 15.5));
  EXPECT_EQ(dlg.m_strScaleNote, note);
  dlg.DestroyWindow();
}

// Without a solution (the receiver reports no fix): the message, the scale kept.
TEST_F(LtScaleFactor, WithoutASolutionTheScaleIsKept) {
  cogo_test::SimulatedReceiver receiver;
  ASSERT_TRUE(receiver.ok());
  ASSERT_TRUE(receiver.Connect(tw::testing::Gga(45.2, 15.5, 1000.0, 0), false));
  CLTParamDlg dlg(nullptr);
  dlg.ResetParameters();
  dlg.ShowModeless(1);
  dlg.Record()->Scale = 1.0;
  ShellMessages().clear();
  dlg.OnScaleFactor();
  EXPECT_EQ(dlg.Record()->Scale, 1.0);
  ASSERT_FALSE(ShellMessages().empty());
  EXPECT_EQ(ShellMessages().back(), CLoadStr(23032));
  dlg.DestroyWindow();
}
