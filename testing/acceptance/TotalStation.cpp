/*
 * Drives the program's screens through the total station steps that the flows share, and holds the
 * arithmetic they check against. A step begins on the screen where the one before it ended and
 * waits for its own last screen, so the steps chain only in that order. ReadStakeBar looks into
 * the live windows, and both staking steps poll it to learn when the bar has caught up. ShotTo
 * turns coordinates into an aim for the simulator, and Reduce turns a shot back into coordinates.
 */
#include "testing/acceptance/TotalStation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/stakeout/StakeBar.h"
#include "platform/framework/Afx.h"
#include "testing/acceptance/Flows.h"
#include "tools/calc/Crds.h"

namespace tw::acceptance {

// SetInstrumentModel searches for the Make&Model entry by its exact text, so the two have to
// change together.
void WriteTotalStationProfile(const DeviceFolder& device) {
  device.Write(device.Programs() / "Tarnwell.ini",
               "[INSTRUMENT]\nType=2\nTotalStationProfile=1\n[TOTALSTATION01]\nProfile=Simulator\n"
               "Make&Model=65552\nPort=9\nBaud=115200\nParity=0\nDataBits=8\nStopBits=1\nTargetHeightIR=1.5\n"
               "EDMDistMin=0\nEDMDistMax=10000\nEDMDistStdDev=0.01\nPrismOffsetFS=0\nPrismOffsetBS=0\n"
               "PrismOffsetRL=0\nTargetHeightRL=0\nTargetHeightTemp=0\nToleranceHorzAngle=10\n"
               "ToleranceVertAngle=10\nToleranceDistance=0.05\n");
}

// Needs the settings as WriteTotalStationProfile leaves them: if the entry is not there, find
// gives npos and replace throws std::out_of_range. A second change of model in the same folder
// therefore needs the profile written again first.
void SetInstrumentModel(const DeviceFolder& device, int model) {
  const std::filesystem::path ini = device.Programs() / "Tarnwell.ini";
  std::string settings = device.Read(ini);
  const std::string own = "Make&Model=65552";
  settings.replace(settings.find(own), own.size(), "Make&Model=" + std::to_string(model));
  device.Write(ini, settings);
}

SessionResult RunWithInstrument(const DeviceFolder& device, const std::function<void(Driver&, Instrument&)>& flow,
                                const std::function<void(Instrument&)>& prepare, SessionOptions options) {
  std::unique_ptr<Instrument> instrument;
  // The pointer stays empty until this runs, and the flow dereferences it unchecked, so prepare
  // must come first and in the same process as the flow.
  options.prepare = [&] {
    instrument = std::make_unique<Instrument>();
    if (prepare) prepare(*instrument);
  };
  return RunSession(
      device, [&](Driver& d) { flow(d, *instrument); }, options);
}

// The zenith angle counts from straight up, so its sine gives the horizontal distance and its
// cosine the rise. Shot {120, 91, 35.5} from (1000, 1000, 100) with heights 1.6 and 1.5 has a
// horizontal distance of 35.4946 and reduces to about (982.2527, 1030.7392, 99.4804).
void Reduce(const Shot& s, double n0, double e0, double z0, double hi, double ht, double& n, double& e, double& z) {
  const double rad = 3.14159265358979323846 / 180.0;
  const double hd = s.sd * std::sin(s.zenith * rad);
  n = n0 + hd * std::cos(s.hz * rad);
  e = e0 + hd * std::sin(s.hz * rad);
  z = z0 + hi + s.sd * std::cos(s.zenith * rad) - ht;
}

void ExpectReducedPoint(const TablePoint& p, const Shot& s, const std::string& name) {
  double n, e, z;
  Reduce(s, 1000, 1000, 100, 1.6, 1.5, n, e, z);
  EXPECT_EQ(p.name, name);
  EXPECT_NEAR(p.north, n, 1e-6) << name;
  EXPECT_NEAR(p.east, e, 1e-6) << name;
  EXPECT_NEAR(p.elevation, z, 1e-6) << name;
}

// Keeps trailing zeros, so 35.5 with 4 decimals gives "35.5000"; text beyond 63 characters is cut
// off.
std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

void ConnectInstrument(Driver& d, const std::wstring& job) {
  StartConnect(d);
  d.WaitScreen(L"Electronic level");
  d.Tap(L"OK");
  d.WaitScreen(job);
}

void OpenSurveyScreen(Driver& d, const std::wstring& job) {
  d.Tap(L"Survey");
  d.WaitScreen(L"Varnel Layout - " + job);
  d.TapId(kDrawToolClose);
}

void MeasureAndStore(Driver& d, Instrument& instrument, const Shot& shot, const std::wstring& code) {
  // The aim is set before the key is tapped, so that the measurement finds this shot and not the
  // previous one.
  instrument.sim.Aim(shot.hz, shot.zenith, shot.sd);
  d.TapId(kMeasureKey);
  d.WaitScreen(L"Store point");
  d.Fill(kPointCode, code);
  d.Tap(L"Store");
  d.WaitScreen(L"Varnel Layout - ");
}

// Searches each visible top-level window depth first and stops at the first stake bar that is both
// active and visible. With none, the reading keeps its defaults, so a caller polling for live
// simply sees false.
StakeBarReading ReadStakeBar(Driver& d) {
  StakeBarReading r;
  d.OnUi([&] {
    for (HWND h = GetTopWindow(nullptr); h && !r.found; h = GetWindow(h, GW_HWNDNEXT)) {
      CWnd* top = CWnd::FromHandle(h);
      if (!top || !top->IsWindowVisible()) continue;
      std::vector<CWnd*> stack{top};
      while (!stack.empty() && !r.found) {
        CWnd* w = stack.back();
        stack.pop_back();
        if (auto* bar = dynamic_cast<CStakeBar*>(w); bar && bar->IsActive() && bar->IsWindowVisible()) {
          r.found = true;
          StakeNavState& nav = bar->Nav();
          r.live = nav.live == 1;
          r.positioned = crds_xyDefined(&nav.position) != 0;
          r.north = nav.position.N, r.east = nav.position.E, r.distance = nav.distance;
          const StakeRows rows = bar->ComputeDeltas();
          for (int i = 0; i < 3; ++i)
            r.rows += std::wstring(rows.caption[i].GetString()) + L"=" + rows.value[i].GetString() + L";";
        }
        for (CWnd* c = w->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) stack.push_back(c);
      }
    }
  });
  return r;
}

// The inverse of Reduce. From (1000, 1000, 100) with heights 1.6 and 1.5 to (1098, 1101, 101), the
// differences are 98, 101 and 0.9, which give a circle of about 45.864, a zenith of 89.634 and a
// slope distance of 140.733.
Shot ShotTo(double n0, double e0, double z0, double hi, double ht, double n, double e, double z) {
  const double deg = 180.0 / 3.14159265358979323846;
  const double dn = n - n0, de = e - e0, dz = z - (z0 + hi - ht);
  const double hd = std::hypot(dn, de);
  double hz = std::atan2(de, dn) * deg;
  // atan2 is negative for points to the west: due west comes out as -90 and becomes 270.
  if (hz < 0) hz += 360.0;
  return {hz, std::atan2(hd, dz) * deg, std::hypot(hd, dz)};
}

void KeyInStationPoints(Driver& d, const std::wstring& job, const std::vector<KeyedPoint>& more) {
  std::vector<KeyedPoint> points{{L"1", L"", L"1000", L"1000", L"100"}, {L"2", L"", L"1100", L"1000", L"100"}};
  points.insert(points.end(), more.begin(), more.end());
  KeyInPoints(d, job, points);
}

void StartSurvey(Driver& d, const std::wstring& job, const std::vector<KeyedPoint>& more) {
  NewMetricJob(d, job);
  ConnectInstrument(d, job);
  KeyInStationPoints(d, job, more);
  OpenSurveyScreen(d, job);
}

void StakePointFromMenu(Driver& d, const std::wstring& point) {
  d.Tap(L"Stake");
  d.WaitScreen(L"Stake out");
  d.Tap(L"Points");
  d.WaitScreen(L"Stake points");
  d.Fill(2813, point);
  d.Tap(L"Stake");
  d.WaitScreen(L"Stake: " + point);
  d.Tap(L"Turn");
  d.WaitGone(L"Stake: " + point);
  // The dialog being gone does not show that the bar is navigating yet, so the bar itself is
  // polled.
  d.WaitFor([&] { return ReadStakeBar(d).live; }, "the stake bar to navigate");
}

StakeBarReading MeasureOnStakeBar(Driver& d, Instrument& instrument, const Shot& shot) {
  instrument.sim.Aim(shot.hz, shot.zenith, shot.sd);
  // Read before the key is tapped, as the wait below recognises the new shot by its difference
  // from this position.
  const StakeBarReading before = ReadStakeBar(d);
  d.TapId(kMeasureKey);
  d.WaitFor(
      [&] {
        // Only north and east are compared, so a shot must move the position by more than 1e-6 in
        // one of them; one that changes just the elevation would never end the wait.
        const StakeBarReading b = ReadStakeBar(d);
        return b.positioned && (!before.positioned || std::fabs(b.north - before.north) > 1e-6 ||
                                std::fabs(b.east - before.east) > 1e-6);
      },
      "the stake bar's position from the shot");
  return ReadStakeBar(d);
}

void ObserveResection(Driver& d, Instrument& instrument, const std::vector<KnownPoint>& known) {
  d.TapId(kModeKey);
  d.WaitScreen(L"Measure modes");
  d.Tap(L"Resection");
  d.WaitFor([&] { return Shows(d, kResectionPoint); }, "the resection bar");
  d.Fill(kResectionHeight, L"1.6");
  for (const KnownPoint& k : known) {
    d.Fill(kResectionPoint, k.name);
    // The 1.6 here has to match the instrument height filled in above, or the shots would not fit
    // the station.
    const Shot shot = ShotTo(1000, 1000, 100, 1.6, 1.5, k.n, k.e, k.z);
    instrument.sim.Aim(shot.hz, shot.zenith, shot.sd);
    d.TapId(kMeasureKey);
    // The emptied point field is the sign that the shot was taken, which also leaves it ready for
    // the next name.
    d.WaitFor([&] { return d.TextOf(kResectionPoint).empty(); }, "the resection shot");
  }
}

void OpenStationSetup(Driver& d) {
  d.TapId(kModeKey);
  d.WaitScreen(L"Measure modes");
  d.Tap(L"Station setup");
  d.WaitScreen(L"Station setup");
}

void KeyInStationSetup(Driver& d, const std::wstring& job, const std::wstring& occupied, const std::wstring& backsight,
                       const std::wstring& instrumentHeight) {
  OpenStationSetup(d);
  d.Fill(kOccupied, occupied);
  // The backsight is switched to a point before its name is filled in.
  d.TapId(kBacksightKind);
  d.Fill(kBacksight, backsight);
  d.Fill(kInstrumentHeight, instrumentHeight);
  d.Tap(L"OK");
  d.WaitScreen(L"Varnel Layout - " + job);
}

}  // namespace tw::acceptance
