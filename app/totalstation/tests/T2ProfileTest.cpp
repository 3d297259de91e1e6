/*
 * Checks the instrument profiles of T2 and the calculations that rest on them. Profiles are read
 * from and written to an INI file in a temporary device folder, then selected, copied, edited and
 * deleted as a list. The current profile is a working copy: edits reach the list only when they
 * are stored, and several tests depend on that difference. A fake host supplies the instrument
 * type, the answer to questions and the station, and records what T2 sends back. The later tests
 * take prism constants and tolerances from the current profile and reduce observations to
 * coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/totalstation/T2.h"
#include "testing/TempDeviceRoot.h"
#include "tools/base/IniSettings.h"

namespace {

using tw::testing::TempDeviceRoot;

class FakeHost : public T2Host {
 public:
  int InstrumentType() override { return type; }
  void SetInstrumentType(int t) override { type = t; }
  int AskYesNo(const std::wstring&, const std::wstring& text) override {
    asked = text;
    return answer;
  }
  // Without a station it returns false and leaves the output untouched, which is how the reduction
  // tests get a survey without a setup.
  bool CurrentStation(T2Station& out) override {
    if (!hasStation) return false;
    out = station;
    return true;
  }
  void PostLastObservation(const TSObservation& o) override { lastObs = o; }
  int type = 2;
  // Stands for No until a test sets it to 1, so a tolerance question is refused by default.
  int answer = 0;
  std::wstring asked;
  bool hasStation = false;
  T2Station station;
  TSObservation lastObs{kT2Unset, kT2Unset, kT2Unset, kT2Unset};
};

class Profiles : public TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    t2_.SetHost(&host_);
  }
  std::wstring Ini() const { return L"\\Tarnwell.ini"; }
  // Saves the profiles alone the way the program settings save does: put, then write.
  void Save() {
    // The settings groups are shared by the whole process, so leftovers are dropped first.
    // SaveProfiles only puts the values into memory; the file appears with the open and write
    // calls after it.
    config_freeAll();
    config_setIniFileName(Ini().c_str());
    t2_.SaveProfiles();
    ASSERT_EQ(config_openIniFileForWrite(), 1);
    config_wrtAllGroupsToIniFile();
    ASSERT_EQ(config_freeAll(), 1);
  }
  // Declared before t2_ and therefore destroyed after it, so the host outlives the T2 that was
  // given its address.
  FakeHost host_;
  T2 t2_;
};

TEST_F(Profiles, LoadReadsGroupsUntilTheFirstGapAndSelectsTheStoredIndex) {
  Write("Tarnwell.ini",
        "[INSTRUMENT]\nType=3\nTotalStationProfile=2\n"
        "[TOTALSTATION01]\nProfile=First\nMake&Model=65552\nPort1Port=4\nPort1Baud=19200\n"
        "[TOTALSTATION02]\nProfile=Second\nMake&Model=0\nPort1Port=5\nPrismOffsetFS=-0.0344\n"
        "[TOTALSTATION04]\nProfile=Beyond the gap\n");
  t2_.LoadProfiles(Ini());
  ASSERT_EQ(t2_.ProfileCount(), 2);
  EXPECT_EQ(host_.type, 3);
  // The stored number counts from 1, so TotalStationProfile=2 selects index 1. Group 04 is not
  // read because 03 is missing.
  EXPECT_EQ(t2_.CurrentProfileIndex(), 1);
  EXPECT_EQ(t2_.GetProfileName(), L"Second");
  EXPECT_EQ(t2_.CurrentProfile().ports[0].port, 5);
  EXPECT_DOUBLE_EQ(t2_.GetPrismOffset(1), -0.0344);
  // Make&Model 0 keeps the model that the first profile selected.
  t2_.SelectProfile(0);
  // 65552 in the file is 0x10010.
  EXPECT_EQ(t2_.ModelCode(), 0x10010u);
  t2_.SelectProfile(1);
  EXPECT_EQ(t2_.ModelCode(), 0x10010u);
  // Missing keys take the settings API's defaults.
  EXPECT_EQ(t2_.CurrentProfile().edmDistMax, kT2Unset);
}

TEST_F(Profiles, MissingOrZeroIndexSelectsNothingAndAMissingFileChangesNothing) {
  t2_.LoadProfiles(Ini());
  EXPECT_EQ(t2_.ProfileCount(), 0);
  EXPECT_DOUBLE_EQ(t2_.GetTolerance(2), 10000);  // defaults
  // There is no [INSTRUMENT] group and so no stored index; the profile read last simply stays
  // current.
  Write("Tarnwell.ini", "[TOTALSTATION01]\nProfile=A\n[TOTALSTATION02]\nProfile=B\n");
  t2_.LoadProfiles(Ini());
  EXPECT_EQ(t2_.ProfileCount(), 2);
  EXPECT_EQ(t2_.GetProfileName(), L"B");  // the last one read
}

TEST_F(Profiles, AnOldFileKeepsItsSingleInstrumentInInstrument) {
  // No numbered group exists here, so the keys without a port number fill the first port of a
  // single profile.
  Write("Tarnwell.ini", "[INSTRUMENT]\nType=2\nMake&Model=65537\nPort=3\nBaud=4800\nParity=2\n");
  t2_.LoadProfiles(Ini());
  ASSERT_EQ(t2_.ProfileCount(), 1);
  EXPECT_EQ(t2_.CurrentProfile().ports[0].port, 3);
  EXPECT_EQ(t2_.CurrentProfile().ports[0].baud, 4800);
  EXPECT_EQ(t2_.CurrentProfile().ports[0].parity, 2);
}

TEST_F(Profiles, SaveWritesEveryKeyInOrderKeepsNoPinAndRoundTrips) {
  // An empty list is saved as one "Sample".
  Save();
  std::string text = Read("Tarnwell.ini");
  EXPECT_NE(text.find("[TOTALSTATION01]"), std::string::npos);
  EXPECT_NE(text.find("Profile=Sample"), std::string::npos);
  EXPECT_EQ(text.find("[TOTALSTATION02]"), std::string::npos);

  // An older file's PIN is used (kept in memory) but never written back.
  Write("Tarnwell.ini",
        "[INSTRUMENT]\nTotalStationProfile=1\n[TOTALSTATION01]\nProfile=BT\nPort1Port=-1\n"
        "Port1BluetoothAddress=0x00112233AABB\nPort1BluetoothPIN=4711\n");
  T2 loaded;
  loaded.SetHost(&host_);
  loaded.LoadProfiles(Ini());
  EXPECT_EQ(loaded.CurrentProfile().ports[0].btPin, L"4711");
  // The edit works on a copy, and takes effect when the whole profile is set again.
  structProfileT2 p = loaded.CurrentProfile();
  p.toleranceDistance = 0.02;
  p.search.autoSearch = 1;
  loaded.SetCurrentProfile(p);
  // The new profile takes over the edited current values and becomes the current one. That is why
  // the file names profile 2 and the reloaded "Two" has the tolerance 0.02.
  loaded.AddProfile(L"Two");
  config_freeAll();
  config_setIniFileName(Ini().c_str());
  loaded.SaveProfiles();
  ASSERT_EQ(config_openIniFileForWrite(), 1);
  config_wrtAllGroupsToIniFile();
  ASSERT_EQ(config_freeAll(), 1);
  text = Read("Tarnwell.ini");
  EXPECT_EQ(text.find("4711"), std::string::npos);
  EXPECT_NE(text.find("Port1BluetoothPIN="), std::string::npos);  // the key stays
  EXPECT_NE(text.find("TotalStationProfile=2"), std::string::npos);
  const char* order[] = {"Profile=",
                         "Make&Model=",
                         "Port1Port=",
                         "Port1BluetoothParameter=",
                         "Port2Port=",
                         "PrismOffsetFS=",
                         "PrismOffsetApply=",
                         "EDMMode=",
                         "EDMTimeOut=",
                         "EGLLevel=",
                         "EDMDistMin=",
                         "ToleranceDistance=",
                         "SearchMode=",
                         "SearchAuto=",
                         "SearchCenterVert=",
                         "RadioConnection=",
                         "RadioAddressRemote=",
                         "TargetHeightIR=",
                         "UserAtInstrument="};
  // The search starts in the second group and each key is looked for from the place of the one
  // before, so a key that is missing or out of order there fails.
  const size_t group2 = text.find("[TOTALSTATION02]");
  size_t at = group2;
  for (const char* key : order) {
    SCOPED_TRACE(key);
    const size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos);
    at = next;
  }

  T2 again;
  again.LoadProfiles(Ini());
  ASSERT_EQ(again.ProfileCount(), 2);
  EXPECT_EQ(again.GetProfileName(), L"Two");
  EXPECT_DOUBLE_EQ(again.GetTolerance(6), 0.02);
  EXPECT_EQ(again.CurrentProfile().search.autoSearch, 1);
  EXPECT_EQ(again.CurrentProfile().ports[0].btAddress, L"0x00112233AABB");
  EXPECT_EQ(again.CurrentProfile().ports[0].btPin, L"");
}

TEST_F(Profiles, ListOperations) {
  t2_.AddProfile(L"A");
  t2_.SetTolerance(-20, 5);
  EXPECT_DOUBLE_EQ(t2_.GetTolerance(5), 20);  // stored as its absolute value
  // B starts from the current values, including the 20. The edit to 5 reaches the list only
  // through StoreCurrentProfile; A never had its 20 stored and still reads 30.
  t2_.AddProfile(L"B");
  t2_.SetTolerance(5, 5);
  t2_.StoreCurrentProfile();
  t2_.SelectProfile(0);
  EXPECT_DOUBLE_EQ(t2_.GetTolerance(5), 30);  // A was added before the edit
  t2_.SelectProfile(7);                       // outside: nothing changes
  EXPECT_EQ(t2_.CurrentProfileIndex(), 0);
  t2_.SelectProfile(1);
  t2_.DeleteProfile(1);  // the current one: the first is selected
  EXPECT_EQ(t2_.ProfileCount(), 1);
  EXPECT_EQ(t2_.GetProfileName(), L"A");
  // An index outside the list deletes nothing.
  t2_.DeleteProfile(3);
  EXPECT_EQ(t2_.ProfileCount(), 1);
}

TEST_F(Profiles, PrismConstantOfTheMeasurement) {
  ASSERT_EQ(t2_.SelectModel(0x10010), 1);
  t2_.SetPrismOffset(0.01, 1);
  t2_.SetPrismOffset(0.02, 2);
  t2_.SetPrismOffset(0.03, 3);
  t2_.SetTargetKind(1);
  // Kinds 1 to 3 name one stored constant each, while 4 asks for the one that applies to the next
  // measurement, here chosen by the target kind.
  EXPECT_DOUBLE_EQ(t2_.GetPrismOffset(4), 0.01);
  t2_.SetTargetKind(2);
  EXPECT_DOUBLE_EQ(t2_.GetPrismOffset(4), 0.02);
  // A reflectorless EDM mode takes the reflectorless constant whatever the target kind.
  int rl = -1;
  // Looks for the first reflectorless mode among the first ten instead of fixing its number; the
  // assertion after the loop keeps -1 from being stored as a mode.
  const T2Model m = t2_.ModelCopy();
  for (int i = 0; i < 10 && rl < 0; ++i)
    if (t2models::IsReflectorlessMode(m, i)) rl = i;
  ASSERT_GE(rl, 0);
  structProfileT2 p = t2_.CurrentProfile();
  p.edmMode = rl;
  t2_.SetCurrentProfile(p);
  t2_.SetTargetKind(1);
  EXPECT_DOUBLE_EQ(t2_.GetPrismOffset(4), 0.03);
  host_.type = 3;  // manual entry
  EXPECT_DOUBLE_EQ(t2_.GetPrismOffset(4), 0.0);
}

TEST_F(Profiles, ToleranceCheckListsOnlyWhatIsOutsideAndAsks) {
  // The limits are 30, 30 and 0.01. Signs do not count and a value equal to its limit passes, so
  // no question is asked.
  EXPECT_EQ(t2_.CheckTolerances(L"Check", 30, -30, 0.01), 1);  // equal passes
  EXPECT_TRUE(host_.asked.empty());
  host_.answer = 0;
  EXPECT_EQ(t2_.CheckTolerances(L"Check", 30.5, 0, 0.02), 0);
  EXPECT_NE(host_.asked.find(L"Horizontal"), std::wstring::npos);
  EXPECT_NE(host_.asked.find(L"Distance"), std::wstring::npos);
  EXPECT_EQ(host_.asked.find(L"Vertical"), std::wstring::npos);
  host_.answer = 1;
  // 31 exceeds the vertical limit, but the answer Yes accepts it.
  EXPECT_EQ(t2_.CheckTolerances(L"Check", 0, 31, 0), 1);
}

// Point reduction from a known station: (E, N, Z) = (1000, 2000, 100), backsight due north.
class Reduction : public Profiles {
 protected:
  T2Station Station() const {
    T2Station s;
    s.occupied.E = 1000;
    s.occupied.N = 2000;
    s.occupied.Z = 100;
    s.backsightAzimuth = 0;
    // The direction is the circle reading minus 30 plus the backsight azimuth, so a reading of 120
    // points to 90, due east.
    s.backsightHz = 30;  // the circle read 30 on north
    s.instrumentHeight = 1.5;
    s.occupiedSet = s.heightSet = s.backsightObserved = true;
    return s;
  }
};

TEST_F(Reduction, CasesFromAKnownStation) {
  struct Case {
    const char* what;
    double hz, zenith, sd, th;
    int curvature;
    double e, n, z;
  };
  const double r = 6370000.0;
  // At 45 degrees a slope distance of 14.142 gives 10 across and 10 up, so Z is 100 + 1.5 + 10 =
  // 111.5 with the target at 0. Curvature and refraction over 1000 m add 0.86 * 1000² / (2 *
  // 6370000), about 0.0675 m. A missing target height leaves only Z unset.
  const Case cases[] = {
      {"level shot on the backsight", 30, 90, 100, 1.5, 0, 1000, 2100, 100},
      {"east, 45 degrees up", 120, 45, std::sqrt(2.0) * 10, 0, 0, 1010, 2000, 111.5},
      {"level with curvature", 30, 90, 1000, 1.5, 1, 1000, 3000, 100 + 0.86 * 1000 * 1000 / (2 * r)},
      {"no target height", 30, 90, 100, kT2Unset, 0, 1000, 2100, kT2Unset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t2_.SetCurvatureRefraction(c.curvature);
    const T2Station s = Station();
    PNT p{};
    ASSERT_EQ(t2_.CalcPointFromObservation({c.hz, c.zenith, c.sd, c.th}, &p, 0, &s), 1);
    EXPECT_NEAR(p.E, c.e, 1e-6);
    EXPECT_NEAR(p.N, c.n, 1e-6);
    EXPECT_NEAR(p.Z, c.z, 1e-9);
  }
}

TEST_F(Reduction, NullHeightsKeepTheElevationNullAndAnUnreadyStationRefuses) {
  T2Station s = Station();
  s.occupied.Z = kT2Unset;
  PNT p{};
  ASSERT_EQ(t2_.CalcPointFromObservation({30, 80, 50, 1.5}, &p, 1, &s), 1);
  EXPECT_EQ(p.Z, kT2Unset);
  EXPECT_EQ(t2_.GetLastPoint(nullptr), 0);  // no elevation: no last point
  // The observation reaches the host even though its point has no elevation.
  EXPECT_DOUBLE_EQ(host_.lastObs.SlopeDist, 50);
  s = Station();
  s.instrumentHeight = kT2Unset;
  ASSERT_EQ(t2_.CalcPointFromObservation({30, 80, 50, 1.5}, &p, 0, &s), 1);
  EXPECT_EQ(p.Z, kT2Unset);

  s = Station();
  s.backsightObserved = false;
  // A marker value: the refused call must leave the output as it was.
  p.E = 7;
  EXPECT_EQ(t2_.CalcPointFromObservation({30, 90, 50, 0}, &p, 0, &s), 0);
  EXPECT_EQ(p.E, 7);
  EXPECT_EQ(t2_.CalcPointFromObservation({30, 90, 50, 0}, nullptr, 0, &s), 0);
  // Without a setup of the survey manager there is no station.
  EXPECT_EQ(t2_.CalcPointFromObservation({30, 90, 50, 0}, &p, 0, nullptr), 0);

  // The current setup: the azimuth comes from the two points, the height from the object.
  host_.hasStation = true;
  host_.station = Station();
  host_.station.backsight.E = 1000;
  host_.station.backsight.N = 2500;
  host_.station.backsightHz = 0;
  // This height replaces the station's 1.5: Z is 100 + 2.0 - 0 = 102. The backsight lies due north
  // and was read as 0, so a reading of 90 over 10 m leads to E 1010.
  t2_.SetTargetHeight(2.0, 4);
  ASSERT_EQ(t2_.CalcPointFromObservation({90, 90, 10, 0}, &p, 0, nullptr), 1);
  EXPECT_NEAR(p.E, 1010, 1e-9);
  EXPECT_NEAR(p.Z, 102, 1e-9);
  PNT last{};
  EXPECT_EQ(t2_.GetLastPoint(&last), 1);
  EXPECT_NEAR(last.N, 2000, 1e-9);
}

}  // namespace
