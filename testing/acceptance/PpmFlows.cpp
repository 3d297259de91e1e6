// Flows of the raw file's note of the instrument's atmospheric correction (the job's PPM) and
// prism constant as the surveyor changes the PPM between two station set-ups.

#include <gtest/gtest.h>

#include <string>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

// The job information page's PPM field.
constexpr int kJobPpm = 2632;

// Occurrences of the text in the bytes.
size_t Count(const std::string& bytes, const std::string& text) {
  size_t n = 0;
  for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

// From the survey screen: the main menu's job settings, the job information page with the PPM
// text, and OK (or Cancel); ends back on the survey screen.
void SetJobPpm(Driver& d, const std::wstring& job, const std::wstring& ppm, bool confirm = true) {
  d.Tap(L"Menu");
  d.WaitText(L"Measure modes");
  d.Tap(L"Job");
  d.WaitText(L"Open or new job");
  d.Tap(L"Settings");
  d.WaitText(L"Job information");
  d.Tap(L"Job information");
  d.WaitScreen(L"Job information");
  d.Fill(kJobPpm, ppm);
  d.Tap(confirm ? L"OK" : L"Cancel");
  BackToMainMenu(d, job);
  OpenSurveyScreen(d, job);
}

}  // namespace

// A new PPM on the job information page reaches the raw file as a second note before the next
// set-up's shots; shots measured while nothing changed (nor after a PPM given up with Cancel)
// add none.
TEST(PpmNote, ANewJobPpmIsNotedBeforeTheNextSetUpsShots) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Ppm2");
    SetUpOnBacksight(d, instrument, L"Ppm2", L"1", L"2", L"1.6");
    MeasureAndStore(d, instrument, {30, 90, 50}, L"EP");
    SetJobPpm(d, L"Ppm2", L"20", false);
    MeasureAndStore(d, instrument, {60, 90, 40}, L"EP");
    SetJobPpm(d, L"Ppm2", L"12.5");
    SetUpOnBacksight(d, instrument, L"Ppm2", L"1", L"2", L"1.6");
    MeasureAndStore(d, instrument, {120, 91, 35.5}, L"EP");
    MeasureAndStore(d, instrument, {200, 89, 20}, L"EP");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string raw = device.Read(device.Projects() / "Ppm2" / "Ppm2.raw");
  ASSERT_EQ(Count(raw, "\n--PPM="), 2u) << raw;
  const size_t first = raw.find("\n--PPM=0.0,PrismConst=");
  const size_t second = raw.find("\n--PPM=12.5,PrismConst=");
  ASSERT_NE(first, std::string::npos) << raw;
  ASSERT_NE(second, std::string::npos) << raw;
  const size_t firstShot = raw.find("\nSS,");
  ASSERT_NE(firstShot, std::string::npos) << raw;
  EXPECT_LT(first, firstShot) << raw;
  // The second note comes after the first set-up's shots and before the second set-up's.
  const size_t secondShot = raw.find("\nSS,OP1,FP5,");
  ASSERT_NE(secondShot, std::string::npos) << raw;
  EXPECT_LT(firstShot, second) << raw;
  EXPECT_LT(second, secondShot) << raw;
  const size_t secondSetUp = raw.rfind("\nBK,", secondShot);
  ASSERT_NE(secondSetUp, std::string::npos) << raw;
  EXPECT_LT(firstShot, secondSetUp) << raw;
}
