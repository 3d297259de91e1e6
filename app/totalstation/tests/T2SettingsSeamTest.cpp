#include <gtest/gtest.h>

#include <string>

#include "app/shell/ProgramSettings.h"
#include "app/totalstation/T2.h"
#include "testing/TempDeviceRoot.h"

namespace {

// The program settings save writes the profiles from the object, not from the copies it kept:
// a deleted profile disappears, other kept groups stay.
class ProgramSettingsProfiles : public tw::testing::TempDeviceRoot {};

TEST_F(ProgramSettingsProfiles, ADeletedProfileDisappearsAndOtherGroupsStay) {
  Write("Tarnwell.ini",
        "[SETTINGS]\nLanguage=English\n[INSTRUMENT]\nType=2\nTotalStationProfile=2\n"
        "[TOTALSTATION01]\nProfile=Keep\nMake&Model=65552\n[TOTALSTATION02]\nProfile=Drop\n"
        "[GPSPROFILE01]\nName=Rover\n");
  ProgramSettings s;
  ASSERT_EQ(settings_load(L"\\Tarnwell.ini", s), 1);
  T2 t2;
  t2.LoadProfiles(L"\\Tarnwell.ini");
  ASSERT_EQ(t2.ProfileCount(), 2);
  t2.DeleteProfile(1);
  ASSERT_EQ(settings_save(L"\\Tarnwell.ini", s, [&] { t2.SaveProfiles(); }), 1);
  const std::string text = Read("Tarnwell.ini");
  EXPECT_NE(text.find("Profile=Keep"), std::string::npos);
  EXPECT_EQ(text.find("Profile=Drop"), std::string::npos);
  EXPECT_EQ(text.find("[TOTALSTATION02]"), std::string::npos);
  EXPECT_NE(text.find("TotalStationProfile=1"), std::string::npos);
  EXPECT_NE(text.find("Name=Rover"), std::string::npos);
  // Each group once.
  EXPECT_EQ(text.find("[INSTRUMENT]"), text.rfind("[INSTRUMENT]"));

  // Without the object the groups are kept as found.
  ProgramSettings again;
  ASSERT_EQ(settings_load(L"\\Tarnwell.ini", again), 1);
  ASSERT_EQ(settings_save(L"\\Tarnwell.ini", again), 1);
  EXPECT_NE(Read("Tarnwell.ini").find("Profile=Keep"), std::string::npos);
}

}  // namespace
