#pragma once
// Steps of the flows with a total station: a GeoCOM instrument simulated on the program's COM9,
// its profile in the settings, the connect, the survey screen, measuring and storing a shot, and
// the reduction a test checks the stored points against.

#include <string>
#include <vector>

#include "testing/instruments/PortTestClock.h"
#include "testing/acceptance/Flows.h"

#include "testing/acceptance/Driver.h"
#include "testing/instruments/GeoComSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace tw::acceptance {

// A GeoCOM total station on the program's COM9; made in the session's process
// (SessionOptions::prepare), so the flow can aim it.
struct Instrument {
  tw::testing::PortTestClock clock;  // the link's pauses pass at once
  tw::testing::PseudoTerminal pty;
  tw::testing::GeoComSimulator sim{pty};
  Instrument() { pty.MapTo(L"COM9:"); }
};

// The program's settings with a GeoCOM total station profile ("Simulator") on COM9.
void WriteTotalStationProfile(const DeviceFolder& device);
// The profile's make and model changed to another instrument's (the profile's own is 65552).
void SetInstrumentModel(const DeviceFolder& device, int model);

// A session with the GeoCOM instrument made in its process: `prepare` (if any) sets the
// simulator up before the program starts; `flow` gets the driver and the instrument; the
// session as the options give it (their own prepare is replaced by the instrument's).
SessionResult RunWithInstrument(const DeviceFolder& device, const std::function<void(Driver&, Instrument&)>& flow,
                                const std::function<void(Instrument&)>& prepare = {}, SessionOptions options = {});

// The instrument bar's keys.
constexpr int kMeasureKey = 2587, kModeKey = 1609;
// The station setup dialog's fields.
constexpr int kOccupied = 2863, kBacksightKind = 2855, kAzimuthKind = 2862, kBacksight = 772, kAzimuth = 746,
              kInstrumentHeight = 2657, kTargetHeight = 1235;
// The drawing tool's close key (the survey opens the tool on the job's points).
constexpr int kDrawToolClose = 2691;

// A shot as the simulator gives it: circle reading, zenith angle (degrees), slope distance.
struct Shot {
  double hz, zenith, sd;
};

// Reduces a shot from the station with the instrument and target heights.
void Reduce(const Shot& s, double n0, double e0, double z0, double hi, double ht, double& n, double& e, double& z);
// The table's point named so, as the shot reduces from the flows' station (1000, 1000, 100;
// instrument 1.6 m, target 1.5 m), to the table's six decimals.
void ExpectReducedPoint(const TablePoint& p, const Shot& s, const std::string& name);
// The number with the decimals, as the raw file writes it.
std::string Fixed(double v, int decimals);

// From the main menu: Instrument, Connect, the level accepted; ends on the job's main menu.
void ConnectInstrument(Driver& d, const std::wstring& job);
// From the main menu: Survey, the drawing tool closed; ends on the survey screen.
void OpenSurveyScreen(Driver& d, const std::wstring& job);
// Aims the instrument at the shot, measures with the bar's measure key and stores the point
// with the code from the store point dialog; ends on the survey screen.
void MeasureAndStore(Driver& d, Instrument& instrument, const Shot& shot, const std::wstring& code);

// The stake bar as the surveyor reads it: live or not, the position it navigates from and its
// distance to the target (the bar draws them; the flow reads them from the bar itself), and its
// three rows of deltas ("caption=value;").
struct StakeBarReading {
  bool found = false, live = false, positioned = false;
  double north = 0, east = 0, distance = 0;
  std::wstring rows;
};
StakeBarReading ReadStakeBar(Driver& d);

// The shot that reaches a point from the station, the circle oriented to north.
Shot ShotTo(double n0, double e0, double z0, double hi, double ht, double n, double e, double z);

// The station and its backsight keyed in from the main menu: point 1 (1000, 1000, 100) and
// point 2 due north of it (1100, 1000, 100), with any more points after them; ends on the main
// menu.
void KeyInStationPoints(Driver& d, const std::wstring& job, const std::vector<KeyedPoint>& more = {});
// From the start: a new metric job, the instrument connected, the station points (and any
// more) keyed in and the survey screen open.
void StartSurvey(Driver& d, const std::wstring& job, const std::vector<KeyedPoint>& more = {});
// From the survey screen: the staking menu's Points, the point staked and the instrument turned
// to it; ends with the stake bar navigating.
void StakePointFromMenu(Driver& d, const std::wstring& point);
// Aims at the shot, measures with the bar's measure key and waits until the stake bar navigates
// from the new position; the bar as it then reads.
StakeBarReading MeasureOnStakeBar(Driver& d, Instrument& instrument, const Shot& shot);
// The resection bar's point field, its instrument height field and its accept key.
constexpr int kResectionPoint = 2654, kResectionHeight = 2657, kResectionAccept = 2837;
// A point of known coordinates a resection observes.
struct KnownPoint {
  const wchar_t* name;
  double n, e, z;
};
// On the survey screen, the instrument where the flows' station is (1000, 1000, 100; instrument
// 1.6 m, target 1.5 m): the mode key's Resection, the instrument height, then each known point
// named and measured, the instrument aimed at it; ends on the resection bar, its shots taken.
void ObserveResection(Driver& d, Instrument& instrument, const std::vector<KnownPoint>& known);
// On the survey screen: the mode key's measure modes, then Station setup; ends on its dialog.
void OpenStationSetup(Driver& d);
// From the survey screen: Station setup with the occupied point, a backsight point and the
// instrument height, and OK; ends on the survey screen, the backsight shot still to measure.
void KeyInStationSetup(Driver& d, const std::wstring& job, const std::wstring& occupied, const std::wstring& backsight,
                       const std::wstring& instrumentHeight);
// From the survey screen: the station set up on a point with a backsight point (the simulated
// instrument, of any make, aimed at the backsight, 100 m due north on circle 0) and accepted;
// ends on the survey screen.
template <typename Sim>
void SetUpOnBacksightWith(Driver& d, Sim& sim, const std::wstring& job, const std::wstring& occupied,
                          const std::wstring& backsight, const std::wstring& instrumentHeight) {
  KeyInStationSetup(d, job, occupied, backsight, instrumentHeight);
  sim.Aim(0, 90, 100);
  d.TapId(kMeasureKey);
  d.WaitScreen(L"Backsight result");
  d.Tap(L"Accept");
  d.WaitScreen(L"Varnel Layout - " + job);
}
// The same with the GeoCOM instrument.
inline void SetUpOnBacksight(Driver& d, Instrument& instrument, const std::wstring& job, const std::wstring& occupied,
                             const std::wstring& backsight, const std::wstring& instrumentHeight) {
  SetUpOnBacksightWith(d, instrument.sim, job, occupied, backsight, instrumentHeight);
}

}  // namespace tw::acceptance
