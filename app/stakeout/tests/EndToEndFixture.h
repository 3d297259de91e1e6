#pragma once
// The end-to-end stake-out fixture shared by the instrument scenarios: a device folder of its
// own, stake records written by the raw file's writers and read back by its reader, and the
// program's route of a live position — the instrument's thread hands it to the map view, the
// user-interface thread runs what the view posted, the map passes it to the stake-out manager,
// and the bar steps on it from its mailbox.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/mapview/NDCView.h"
#include "app/mapview/ProgramMap.h"
#include "app/rawdata/RawReader.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "app/stakeout/tests/StakeTestSupport.h"
#include "platform/graphics/QtRenderer.h"
#include "platform/system/DevicePath.h"
#include "testing/TempDeviceRoot.h"

namespace stakeout_test {

class EndToEndStake : public StakeTest {
 protected:
  void SetUp() override {
    StakeTest::SetUp();
    root_ = tw::testing::MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_);
    // The map as the program has it: its view takes live positions from any thread, the map
    // hands them to stake-out on the user-interface thread.
    gk::qt::Install();
    map_ = std::make_unique<tw::mapview::ProgramMap>();
    map_->SetNavigation([this](double n, double e, double z) { mgr->UpdateNavigation(n, e, z); });
    tw::mapview::SetMapNeighbours(map_.get());
    view_ = std::make_unique<NDCView>(map_->Model(), "?stakeout", "msw", nullptr, nullptr);
    view_->Init();
  }
  void TearDown() override {
    tw::mapview::SetMapNeighbours(nullptr);
    view_.reset();
    map_.reset();
    StakeTest::TearDown();
    tw::SetDeviceRoot("");
    std::filesystem::remove_all(root_);
  }

  // A position from an instrument's thread, as the program's instrument services hand it on.
  void LivePosition(double n, double e, double z, double speed, double course) {
    view_->UpdateLivePosition(n, e, z, speed, course);
  }
  // The user-interface thread's turn: what the map view posted, then the bar's mailbox.
  void RunUserInterface() {
    view_->RunPosted();
    Bar().DeliverMail();
  }

  // The application's raw file at that path, written by the raw file's own writers; the host's
  // instrument and units (metres to the millimetre).
  void UseRawFile(const wchar_t* file, int instType) {
    raw_.SetFilePath(file);
    TestApp().SetRawFileServices(std::make_unique<AppRawFile::Services>(raw_));
    TestApp().SetInstType(instType);
    TestApp().GetSurveyUtility().m_nLengthUnit = 1;
    TestApp().GetSurveyUtility().m_nLengthPrecision = 3;
  }
  // The records of a code in a raw file, as its reader gives them.
  static std::vector<tw::rawdata::RawRecord> Records(const wchar_t* file, const wchar_t* code) {
    std::vector<tw::rawdata::RawLine> lines;
    CTDSRaw::ProcessReport report;
    EXPECT_TRUE(tw::rawdata::raw_readFile(file, lines, report));
    EXPECT_EQ(report.skipped, 0);
    std::vector<tw::rawdata::RawRecord> out;
    for (const auto& l : lines)
      if (l.kind == tw::rawdata::RawLineKind::kRecord && l.record.code == code) out.push_back(l.record);
    return out;
  }

  std::string root_;
  tw::rawdata::testing::FakeRawHost rawHost_;
  CTDSRaw raw_{&rawHost_};
  std::unique_ptr<tw::mapview::ProgramMap> map_;
  std::unique_ptr<NDCView> view_;
};

}  // namespace stakeout_test
