#pragma once
// The working parts of the instrument dialogs that do not draw: the scan's grid (point count,
// serpentine order, remaining time) and its run over the total-station object, the electronic
// level's bubble offsets and shown values, and the FOIF settings' unit conversions.
//
// The scan runs on the user-interface thread; the rest is stateless or owned by one dialog.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/calc/SurveyState.h"

class T2;
struct T2Model;

namespace t2tools {

// --- point scanning --------------------------------------------------------------------------

struct ScanWindow {
  double hzStart = 0, hzEnd = 30, zenithStart = 60, zenithEnd = 120, step = 1;  // degrees
};

// (dV / step + 1) * (dH / step + 1) truncated, with dH brought into 0..360; computed in 64 bits.
// -1 for a step not above 0, a value that is no number or a count beyond a 32-bit int (refused
// like a zero step).
int64_t ScanPointCount(const ScanWindow& w);

// The directions in scan order: columns by horizontal angle (an end below the start goes on past
// 360), each column's zenith angles upwards in odd columns and downwards in even ones.
// The callback answers false to stop.
void ForEachScanDirection(const ScanWindow& w, const std::function<bool(double hz, double zenith)>& visit);

// The remaining time of a scan after n of count points in elapsedMs: whole hours, minutes and
// seconds (seconds per point are whole seconds of elapsed time / n). False before the sixth point.
bool ScanRemaining(uint32_t elapsedMs, int64_t n, int64_t count, int64_t* hours, int* minutes, int* seconds);

// What the scan asks of its dialog and the survey.
class ScanHost {
 public:
  virtual ~ScanHost() = default;
  // Stores an observation as a side shot; false when it could not be stored.
  virtual bool StoreSideShot(const TSObservation&) { return false; }
  // Progress: percent and text; answers true when the user asked to stop and confirmed it.
  virtual bool Progress(int /*percent*/, const std::wstring& /*text*/) { return false; }
  // The progress text: before the sixth point without the time left (known 0).
  virtual std::wstring ProgressText(int known, int64_t hours, int minutes, int seconds);
  // After a failed point: true when the user wants no more such questions.
  virtual bool StopAsking() { return false; }
};

struct ScanResult {
  int64_t tried = 0, failed = 0;
  bool cancelled = false;
};

// Turns to every direction (positioning flag 0), measures angles and distance and stores each
// point; a failed turn, measurement or store counts the point as failed and the scan goes on.
// The object's own progress windows stay off meanwhile (the host shows the scan's).
ScanResult RunScan(T2& t2, const ScanWindow& w, ScanHost& host, uint32_t (*clockMs)() = nullptr);

// --- electronic level -------------------------------------------------------------------------

struct BubbleOffsets {
  int circleDx = 0, circleDy = 0, horizontalDx = 0, verticalDy = 0;  // pixels, at most 46
};
// Tilt angles in degrees as the instrument reports them.
BubbleOffsets LevelBubbles(double tiltX, double tiltY);

// The two values the level dialog shows: the first reading after opening is skipped (both texts
// empty), an invalid one shows the invalid text. Take answers true when a text changed, so that
// the dialog repaints only then.
class LevelReadings {
 public:
  bool Take(int failed, double tiltX, double tiltY, const std::function<std::wstring(double)>& formatAngle,
            const std::wstring& invalidText);
  const std::wstring& TextX() const { return m_x; }
  const std::wstring& TextY() const { return m_y; }
  bool Valid() const { return m_valid; }
  double TiltX() const { return m_tiltX; }
  double TiltY() const { return m_tiltY; }

 private:
  bool m_seen = false, m_valid = false;
  double m_tiltX = 0, m_tiltY = 0;
  std::wstring m_x, m_y;
};

// --- FOIF settings units ------------------------------------------------------------------------

// Temperature unit 0 Celsius, 1 Fahrenheit; pressure unit 0 hPa, 1 mmHg, 2 inHg.
double TemperatureToUnit(double celsius, int unit);
double TemperatureFromUnit(double value, int unit);
double PressureToUnit(double hPa, int unit);
double PressureFromUnit(double value, int unit);

// --- instrument settings menu and pages ---------------------------------------------------------

// One entry of the instrument settings menu: its text, the value the menu answers, its icon.
struct SettingsMenuItem {
  int textId, value, icon;
};
// The switch states the menu shows the opposite of.
struct SettingsState {
  int guideLightOn = 0, laserOn = 0, atrOn = 0, followOn = 0;
};
// The items the connected model offers, in menu order; on/off items name what they would do.
std::vector<SettingsMenuItem> SettingsMenuItems(const T2Model& m, const SettingsState& s);

// The instrument's information texts lined up at their first ':' and joined by CR LF; empty
// texts are left out.
std::wstring AlignedInfoText(const std::vector<std::wstring>& texts);

// A number typed into a field (blanks around it allowed); false for anything else, so that a
// typo never becomes 0.
bool ReadPlainNumber(const std::wstring& text, double* value);
// The number at the start of a field's text ("12 C" is 12); false when it starts with none.
bool ReadLeadingNumber(const std::wstring& text, double* value);

// The search window from two pointings at its corners (degrees): the horizontal range from A
// round to B, the centre between them (0..360), the zenith range and centre.
struct SearchWindowValues {
  double rangeHorz, rangeVert, centerHorz, centerVert;
};
SearchWindowValues SearchWindowFromCorners(double aHz, double aZenith, double bHz, double bZenith);

// The port number on which a controller offers its built-in radio: 2 on model 5, 3 on models 6
// and 7, 2 on model 8 with its radio switch program; 0 where there is none.
int ControllerRadioPort(int controllerModel, bool hasRadioSwitch);

// The order of the makes on the make page.
constexpr uint32_t kMakeOrder[] = {0x200000,  0x1000000, 0x10000, 0x400000, 0x100000,  0x40000,
                                   0x2000000, 0x20000,   0x80000, 0x800000, 0x4000000, 0x8000000};

}  // namespace t2tools
