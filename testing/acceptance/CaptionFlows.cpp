// Pictures of the screens whose texts were cut, portrait and landscape, into TW_SHOT_DIR (not a
// check: run by hand with --gtest_also_run_disabled_tests; the captions are measured by the
// shell's caption check).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

namespace {

using namespace tw::acceptance;

TEST(CaptionFlows, DISABLED_Pictures) {
  const char* dir = std::getenv("TW_SHOT_DIR");
  ASSERT_TRUE(dir);
  for (const std::string screen : {"480x640", "640x480"}) {
    DeviceFolder device;
    SessionOptions options;
    options.screen = screen;
    const auto shot = [&](Driver& d, const std::string& name) { SavePicture(d, name + "-" + screen); };
    const SessionResult r = RunSession(
        device,
        [&](Driver& d) {
          NewMetricJob(d, L"Cap1");
          OpenSurveyWithoutFirstPoint(d);
          shot(d, "survey-keys");
          d.Terminate();
        },
        options);
    EXPECT_TRUE(r.flowPassed);
  }
}

}  // namespace
