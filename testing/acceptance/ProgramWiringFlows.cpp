// Flows of what the program's parts ask of each other as the surveyor meets it: the raw file's
// note of the instrument's atmospheric and prism corrections before the shots they apply to,
// the wait cursor while the stake point dialog steps through the job, and the receiver's
// position arrow on the map of a south-oriented system.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QObject>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

// Occurrences of the text in the bytes.
size_t Count(const std::string& bytes, const std::string& text) {
  size_t n = 0;
  for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

// Watches every event the program's windows get and remembers whether one came while the wait
// cursor was up (a step that computes on the user-interface thread still sends its windows
// their state changes).
class WaitCursorWatch : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QCursor* c = QGuiApplication::overrideCursor();
    if (c && c->shape() == Qt::WaitCursor) seen = true;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// The raw file notes the instrument's corrections once, before the first distance they apply
// to; shots measured with the same corrections add no second note.
TEST(InstrumentCorrections, TheRawFileNotesThemOnceBeforeTheShots) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Ppm1");
    SetUpOnBacksight(d, instrument, L"Ppm1", L"1", L"2", L"1.6");
    MeasureAndStore(d, instrument, {30, 90, 50}, L"EP");
    MeasureAndStore(d, instrument, {120, 91, 35.5}, L"EP");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string raw = device.Read(device.Projects() / "Ppm1" / "Ppm1.raw");
  const size_t note = raw.find("\n--PPM=");
  ASSERT_NE(note, std::string::npos) << raw;
  EXPECT_NE(raw.find(",PrismConst=", note), std::string::npos) << raw;
  EXPECT_EQ(Count(raw, "\n--PPM="), 1u) << raw;
  const size_t firstShot = raw.find("\nSS,");
  ASSERT_NE(firstShot, std::string::npos) << raw;
  EXPECT_LT(note, firstShot) << raw;
}

// Stepping to the next job point in the stake point dialog shows the wait cursor while it looks
// the point up, and takes it away afterwards.
TEST(StakePointDialog, StepsUnderTheWaitCursor) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    StartSurvey(d, L"Wait1");
    SetUpOnBacksight(d, instrument, L"Wait1", L"1", L"2", L"1.6");
    d.Tap(L"Stake");
    d.WaitScreen(L"Stake out");
    d.Tap(L"Points");
    d.WaitScreen(L"Stake points");
    d.Fill(2813, L"");
    // Made on the user-interface thread, whose events it watches.
    std::unique_ptr<WaitCursorWatch> watch;
    d.OnUi([&] {
      watch = std::make_unique<WaitCursorWatch>();
      qApp->installEventFilter(watch.get());
    });
    d.Tap(L"Next");
    d.WaitFor([&] { return d.TextOf(2813) == L"1"; }, "the first job point in the dialog");
    bool restored = false;
    d.OnUi([&] {
      qApp->removeEventFilter(watch.get());
      restored = QGuiApplication::overrideCursor() == nullptr;
    });
    const bool seen = watch->seen;
    d.OnUi([&] { watch.reset(); });
    EXPECT_TRUE(seen) << d.Describe();
    EXPECT_TRUE(restored);
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}
