// The parameters' scale from the combined scale factor: a fake receiver's position through the
// real coordinate converter (UTM 33N, grid factor from PROJ, elevation factor from the
// ellipsoid), and the text naming both factors.

#include <cmath>
#include <filesystem>

#include "app/cogo/LTParamDlg.h"
#include "app/cogo/LtServices.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/base/LoadStr.h"

namespace {
// A receiver with a fixed solution at one position, and the real converter's factors.
class ReceiverAndConverter : public CLtServices {
 public:
  explicit ReceiverAndConverter(CGPSPosition& conv) : conv_(conv) {}
  int fix = 1;
  int IsReceiverConnected() override { return 1; }
  int LatestPosition(double& lat, double& lon, double& h) override {
    lat = 45.2, lon = 15.5, h = 1000;
    return fix;
  }
  int ScaleFactors(double lat, double lon, double h, double& grid, double& elevation) override {
    grid = conv_.GetGridScaleFactor(lat, lon);
    elevation = conv_.GetHeightScaleFactor(lat, lon, h);
    return 1;
  }

 private:
  CGPSPosition& conv_;
};
using LtScaleFactor = ShellTest;
}  // namespace

TEST_F(LtScaleFactor, ScaleIsGridTimesElevationFactorAtTheReceiversPosition) {
  const std::string mapping = Host("Programs/mapping");
  std::filesystem::create_directories(mapping);
  CGPSPosition conv;
  ASSERT_EQ(conv.SetMappingDirectory(L"GNSS"), 1);
  ASSERT_EQ(conv.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
  ReceiverAndConverter services(conv);
  SetLtServices(&services);
  CLTParamDlg dlg(nullptr);
  dlg.ResetParameters();
  dlg.ShowModeless(1);
  dlg.OnScaleFactor();
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(conv.LlhToXyz(45.2, 15.5, 0, &x, &y, &z), 1);
  const double r = std::sqrt(x * x + y * y + z * z);
  const double g = 1.0 / 0.99961896, h = (r + 1000) / r;  // the grid factor as proj -V gives it
  EXPECT_NEAR(dlg.Record()->Scale, g * h, 1e-8);
  EXPECT_NEAR(dlg.InForce().p.Scale, g * h, 1e-8);
  EXPECT_EQ(dlg.m_bChanged, 1);
  CString note;
  note.Format(CLoadStr(23035).GetString(), conv.GetHeightScaleFactor(45.2, 15.5, 1000),
              conv.GetGridScaleFactor(45.2, 15.5));
  EXPECT_EQ(dlg.m_strScaleNote, note);
  // Without a solution: the message, the scale kept.
  services.fix = 0;
  dlg.Record()->Scale = 1.0;
  dlg.OnScaleFactor();
  EXPECT_EQ(dlg.Record()->Scale, 1.0);
  EXPECT_EQ(ShellMessages().back(), CLoadStr(23032));
  dlg.DestroyWindow();
  SetLtServices(nullptr);
}
