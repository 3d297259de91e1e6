// The receiver interface's copy of the current profile and model row.
#include <gtest/gtest.h>

#include "app/gnss/GnssProfile.h"
#include "app/gnssui/GPSConfigBridge.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

class GPSConfigBridgeTest : public ShellTest {};

// Texts in Windows-1252, the solution names where the receiver interface reads them.
TEST_F(GPSConfigBridgeTest, ReceiverCopyOfTheProfile) {
  gnssui::CGPSConfig cfg;
  cfg.Edit([](gnssui::structProfileG2& p) {
    p.GNSSModel = 0x20000001;
    gnssui::SetText(p.NTRIPCasterMountpoint, "M\xe9TRO");
    p.StopBits = 2;
    p.Tol[2].Solution = 2048;
  });
  cfg.LoadReceiverModel();
  ::CGPSConfig receiver;
  gnssui::CopyToReceiverConfig(cfg.Current(), cfg.Model(), receiver);
  EXPECT_EQ(receiver.Profile().NTRIPCasterMountpoint, CString(L"M\u00e9TRO"));
  EXPECT_EQ(receiver.Profile().StopBits, 2);
  EXPECT_EQ(receiver.Profile().ToleranceSolution[2], 2048);
  EXPECT_EQ(receiver.Model().PreferredBaud, 115200);
  EXPECT_EQ(receiver.Model().ServiceName[0], CString(L"StarFire Degrade"));  // 256
  EXPECT_EQ(receiver.Model().ServiceName[3], CString(L"StarFire Dual"));     // 4096
  EXPECT_EQ(receiver.Model().ServiceName[5], CString(L"RTK-X"));             // 0x4000
}

}  // namespace
