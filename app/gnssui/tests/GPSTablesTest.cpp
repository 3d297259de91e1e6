// The receiver and antenna tables: their telling rows, the antenna records against RTKLIB's
// NGS calibration file, the antenna heights and what the model list offers per mode.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "app/gnssui/GPSConfig.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/Controls.h"
#include "platform/system/TextCodec.h"

using namespace gnssui;

namespace {

TEST(GPSTablesTest, TellingRows) {
  ASSERT_EQ(GetReceiverCount(), 36);
  ASSERT_EQ(GetAntennaCount(), 73);
  const G2ReceiverModel* aps = FindReceiverRow(0x10001);
  ASSERT_TRUE(aps);
  EXPECT_STREQ(aps->Name, L"APS-3");
  EXPECT_STREQ(aps->PortLabel[2], L"Internal Device");
  EXPECT_STREQ(aps->BatteryLabel[1], L"Battery B (Left)");
  EXPECT_STREQ(aps->SpecialLabel[0], L"PPP Fixed");
  EXPECT_EQ(aps->SpecialCode[0], 4u);
  EXPECT_EQ(aps->RadioModels, 0x80Au);
  EXPECT_EQ(aps->MobileModes, 0xCu);
  const G2ReceiverModel* sf = FindReceiverRow(0x20000001);
  ASSERT_TRUE(sf);
  EXPECT_EQ(sf->PreferredBaud(), 115200u);
  EXPECT_STREQ(sf->OptionLabel[9], L"Network RTK");
  EXPECT_EQ(sf->SolutionTypes, 0xDB68u);
  // The receiver interface's names for three columns.
  const G2ReceiverModel* sr520 = FindReceiverRow(0x100010);
  EXPECT_EQ(sr520->TerminalCapability(), 1u);
  EXPECT_EQ(sr520->RawLoggingCapability(), 1u);
  EXPECT_EQ(FindReceiverRow(0x800008)->TerminalCapability(), 0u);
  EXPECT_EQ(FindReceiverRow(0x12345), nullptr);

  EXPECT_STREQ(GetAntenna(0)->Name, L"User Defined");
  EXPECT_EQ(GetAntenna(0)->UserDefined, 1u);
  EXPECT_EQ(GetAntenna(-1), nullptr);
  EXPECT_EQ(GetAntenna(73), nullptr);
  EXPECT_STREQ(GetAntenna(72)->Name, L"SF-3040");
  const G2Antenna* hook = GetAntenna(30);
  EXPECT_STREQ(hook->Name, L"AT504 Tripod");
  EXPECT_EQ(hook->L1Offset, 119.0);
  EXPECT_EQ(hook->VerticalOffset, 360.0);
  EXPECT_STREQ(hook->MeasuringPoint, L"Height hook");
  EXPECT_EQ(std::wstring(hook->NgsRecord).substr(0, 20), L"LEIAT504            ");

  EXPECT_EQ(IsCharSet("0101", 1), 1);
  EXPECT_EQ(IsCharSet("0101", 2), 0);
  EXPECT_EQ(IsCharSet("01", 5), 0);
  EXPECT_EQ(IsCharSet(nullptr, 0), 0);
  EXPECT_EQ(SolutionBitOfIndex(0), 2);
  EXPECT_EQ(SolutionBitOfIndex(9), 1024);
  EXPECT_EQ(SolutionBitOfIndex(10), 1);
}

// Every antenna code the calibration file knows carries that file's header line.
TEST(GPSTablesTest, AntennaRecordsMatchTheCalibrationFile) {
  std::ifstream pcv(TW_RTKLIB_PCV);
  ASSERT_TRUE(pcv.good()) << "rtklib's ngs_abs.pcv is missing";
  std::map<std::wstring, std::wstring> headers;
  std::string line;
  while (std::getline(pcv, line)) {
    if (line.size() < 60 || line.find("NGS (") == std::string::npos || line.rfind("ANTENNA ID", 0) == 0) continue;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    std::wstring wide = tw::AnsiToWide(line);
    headers.emplace(wide.substr(0, 20), wide);
  }
  ASSERT_GT(headers.size(), 100u);
  int matched = 0;
  for (int i = 0; i < GetAntennaCount(); ++i) {
    const G2Antenna* a = GetAntenna(i);
    std::wstring record = a->NgsRecord;
    if (record.empty()) continue;
    EXPECT_EQ(record.size(), 80u) << i;
    auto it = headers.find(record.substr(0, 20));
    if (it == headers.end()) continue;
    ++matched;
    std::wstring trimmed = record;
    while (!trimmed.empty() && trimmed.back() == L' ') trimmed.pop_back();
    EXPECT_EQ(trimmed, it->second) << i;
  }
  EXPECT_GE(matched, 40);
}

class AntennaHeightTest : public ShellTest {};

TEST_F(AntennaHeightTest, HeightsOfTheCurrentProfile) {
  CGPSConfig cfg;
  const G2Antenna* aps2 = GetAntenna(2);
  ASSERT_STREQ(aps2->Name, L"Altus APS-3 (2)");
  cfg.ChooseAntenna(*aps2);
  cfg.Edit([](structProfileG2& p) { p.AntennaHeight = 1.8; });
  EXPECT_STREQ(cfg.Current().AntennaDesc, L"Bottom of grey cap");
  EXPECT_EQ(cfg.FindAntenna(), aps2);
  EXPECT_NEAR(cfg.GetAntennaHeight(0), 1.8, 1e-12);
  EXPECT_NEAR(cfg.GetAntennaHeight(1), 1.850698, 5e-7);
  EXPECT_NEAR(cfg.GetAntennaHeight(2), 1.737198, 5e-7);
  EXPECT_EQ(cfg.GetAntennaHeight(3), 0.0);
  // A slant height shorter than the radius has no vertical part.
  cfg.Edit([](structProfileG2& p) { p.AntennaHeight = 0.05; });
  EXPECT_EQ(cfg.GetAntennaHeight(1), 0.0);
  EXPECT_EQ(cfg.GetAntennaHeight(2), 0.0);
  // Without a radius, kind 2 is the height plus the vertical offset.
  cfg.ChooseAntenna(*GetAntenna(30));
  cfg.Edit([](structProfileG2& p) { p.AntennaHeight = 1.5; });
  EXPECT_NEAR(cfg.GetAntennaHeight(2), 1.86, 1e-12);
  // The user-defined row keeps the typed offsets; an unknown name finds no row.
  cfg.ChooseAntenna(*GetAntenna(0));
  EXPECT_EQ(cfg.Current().AntennaARPVert, 360.0);
  cfg.Edit([](structProfileG2& p) { SetText(p.AntennaModel, L"Old antenna"); });
  EXPECT_EQ(cfg.FindAntenna(), nullptr);
  EXPECT_NEAR(cfg.GetAntennaHeight(2), 1.86, 1e-12);
}

TEST_F(AntennaHeightTest, ModelListsFollowTheMode) {
  CGPSConfig cfg;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, L"TwComboHost", L"host", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &parent, 1));
  cfg.FillModelCombo(&combo, kModeRover, 0x100000);
  EXPECT_EQ(combo.GetCount(), 6);  // every Leica row
  cfg.FillModelCombo(&combo, kModeReference, 0x100000);
  EXPECT_EQ(combo.GetCount(), 3);  // SmartRover, 1200, SR530
  EXPECT_EQ(cfg.IsMakeAvailable(kModeDemo, 0x100000), 0);
  EXPECT_EQ(cfg.IsMakeAvailable(kModeReference, 0x400000), 0);

  // In debug view, loading the NMEA row offers NMEA receivers for references from then on; the
  // table itself is not written.
  TestApp().Settings().viewDebug = 1;
  cfg.LoadReceiverModelRow(0x400001);
  TestApp().Settings().viewDebug = 0;
  EXPECT_EQ(cfg.Model().ModeMask, 20u);
  EXPECT_EQ(cfg.IsMakeAvailable(kModeReference, 0x400000), 1);
  EXPECT_EQ(FindReceiverRow(0x400001)->ModeMask, 4u);
  CGPSConfig fresh;
  EXPECT_EQ(fresh.IsMakeAvailable(kModeReference, 0x400000), 0);
}

}  // namespace
