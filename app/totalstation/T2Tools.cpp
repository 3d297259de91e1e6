/*
 * Does the arithmetic and text work behind the instrument's dialogs and drives the point scan.
 * RunScan sizes the grid with ScanPointCount, then ForEachScanDirection calls back into it for
 * each direction, where it turns, measures, stores and reports progress with the time from
 * ScanRemaining. LevelReadings keeps the last shown reading between calls; the other functions
 * work from their arguments alone, apart from the clock and the instrument that RunScan uses.
 */
#include "app/totalstation/T2Tools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "app/totalstation/T2.h"
#include "platform/system/SystemTime.h"

namespace t2tools {

namespace {
// fmod keeps the sign of its first argument, so -10 stays -10 and needs the added turn to become
// 350.
double Into360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}
// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }
uint32_t SystemMs() { return CPortClock::Current().TickMs(); }
}  // namespace

int64_t ScanPointCount(const ScanWindow& w) {
  if (!std::isfinite(w.step) || !(w.step > 0) || !std::isfinite(w.hzStart) || !std::isfinite(w.hzEnd) ||
      !std::isfinite(w.zenithStart) || !std::isfinite(w.zenithEnd))
    return -1;
  // A window from 350 to 10 spans 20 degrees here, not -340. The default window gives 61 rows by
  // 31 columns, 1891 points.
  const double dH = Into360(w.hzEnd - w.hzStart);
  const double dV = w.zenithEnd - w.zenithStart;
  const double rows = dV / w.step + 1, columns = dH / w.step + 1;
  const double count = rows * columns;
  // The range is tested while the count is still a double, because casting one that does not fit
  // the integer is undefined.
  if (!std::isfinite(count) || count > static_cast<double>(INT_MAX) || count < static_cast<double>(INT_MIN)) return -1;
  return static_cast<int64_t>(count);
}

void ForEachScanDirection(const ScanWindow& w, const std::function<bool(double, double)>& visit) {
  if (ScanPointCount(w) < 0) return;
  double end = w.hzEnd;
  // For 350 to 10 the loop runs on to 370; Into360 brings each angle back only when it is handed
  // to visit.
  if (end < w.hzStart) end += 360;
  int64_t column = 0;
  // Counting steps (not adding them up) keeps the last row and column exact.
  for (int64_t i = 0;; ++i) {
    const double h = w.hzStart + static_cast<double>(i) * w.step;
    // The small tolerance keeps the last column when rounding overshoots: 3 * 0.1 comes out
    // slightly above 0.3.
    if (h > end + 1e-9) break;
    ++column;
    if (w.zenithStart > w.zenithEnd) continue;
    for (int64_t j = 0;; ++j) {
      const double v = w.zenithStart + static_cast<double>(j) * w.step;
      if (v > w.zenithEnd + 1e-9) break;
      // Even columns are mirrored within the window: with 60 to 120, v = 60 gives 120 and v = 61
      // gives 119, so the instrument need not swing back between columns.
      const double direction = column % 2 == 1 ? v : w.zenithEnd - (v - w.zenithStart);
      if (!visit(Into360(h), direction)) return;
    }
  }
}

bool ScanRemaining(uint32_t elapsedMs, int64_t n, int64_t count, int64_t* hours, int* minutes, int* seconds) {
  if (n < 6) return false;
  // Both divisions drop fractions: 65 s over 10 points counts as 6 s a point, so with 100 points
  // the 90 left give 540 s, shown as 0:09:00.
  const int64_t perPoint = static_cast<int64_t>(elapsedMs / 1000) / n;
  const int64_t remaining = perPoint * std::max<int64_t>(0, count - n);
  *hours = remaining / 3600;
  *minutes = static_cast<int>((remaining / 60) % 60);
  *seconds = static_cast<int>(remaining % 60);
  return true;
}

std::wstring ScanHost::ProgressText(int known, int64_t hours, int minutes, int seconds) {
  if (!known) return L"Scanning";
  wchar_t buffer[96];
  std::swprintf(buffer, 96, L"Remaining %lld:%02d:%02d", static_cast<long long>(hours), minutes, seconds);
  return buffer;
}

ScanResult RunScan(T2& t2, const ScanWindow& w, ScanHost& host, uint32_t (*clockMs)()) {
  ScanResult r;
  const int64_t count = ScanPointCount(w);
  // Returns before the instrument is touched, with all results at zero.
  if (count <= 0) return r;
  if (!clockMs) clockMs = &SystemMs;
  const uint32_t start = clockMs();
  bool asking = true;
  // Remembered so that it can be put back after the loop; a cancelled scan gets there too, since
  // the callback only ends the iteration.
  const int display = t2.ProgressDisplay();
  t2.SetProgressDisplay(0);
  ForEachScanDirection(w, [&](double hz, double zenith) {
    t2.SetTargetKind(1);
    TSObservation obs{};
    // The order matters: a failed turn skips the measurement, and only a successful measurement is
    // stored.
    const bool ok = t2.TurnTo(hz, zenith, 0) == 1 && t2.Measure(obs, 1) == 1 && host.StoreSideShot(obs);
    ++r.tried;
    const int percent = static_cast<int>(std::min<int64_t>(100, r.tried * 100 / count));
    int64_t h = 0;
    int m = 0, s = 0;
    // The unsigned subtraction still gives the right elapsed time when the millisecond counter
    // wraps past zero once during the scan.
    const bool known = ScanRemaining(clockMs() - start, r.tried, count, &h, &m, &s);
    if (host.Progress(percent, host.ProgressText(known ? 1 : 0, h, m, s))) r.cancelled = true;
    if (!ok) {
      ++r.failed;
      // Asked after Progress so that a user who has just cancelled gets no further question. Once
      // StopAsking answers true, later failures are only counted.
      if (asking && !r.cancelled && host.StopAsking()) asking = false;
    }
    return !r.cancelled;
  });
  t2.SetProgressDisplay(display);
  return r;
}

BubbleOffsets LevelBubbles(double x, double y) {
  BubbleOffsets b;
  if (!std::isfinite(x) || !std::isfinite(y)) return b;
  double r = std::sqrt(y * y + x * x);
  const double theta = std::atan2(x, -y);
  // Capping the radius shortens the offset but keeps its direction; 0.1333 * 345 is the 46 pixel
  // limit. The straight bubbles reach the same 46 at 0.0267 * 1725, so they are five times as
  // sensitive: a tilt x of 0.04 moves the circular one 14 pixels and the vertical one the full 46.
  r = std::min(r, 0.13333333333333333);
  const double limit = 0.02666666666666667;
  const double ny = std::clamp(-y, -limit, limit), nx = std::clamp(x, -limit, limit);
  b.circleDx = RoundHalfUp(r * 345 * std::cos(theta));
  b.circleDy = RoundHalfUp(r * 345 * std::sin(theta));
  b.horizontalDx = RoundHalfUp(ny * 1725);
  b.verticalDy = RoundHalfUp(nx * 1725);
  return b;
}

bool LevelReadings::Take(int failed, double tiltX, double tiltY, const std::function<std::wstring(double)>& formatAngle,
                         const std::wstring& invalidText) {
  std::wstring x, y;
  bool valid = false;
  if (!m_seen) {
    m_seen = true;  // the first reading after opening may be stale
  } else if (failed || !std::isfinite(tiltX) || !std::isfinite(tiltY)) {
    x = y = invalidText;
  } else {
    valid = true;
    x = formatAngle(tiltX);
    y = formatAngle(tiltY);
  }
  // Compared before the members are overwritten. Only the texts count: a tilt change too small to
  // alter them updates the stored values but answers false.
  const bool changed = x != m_x || y != m_y;
  m_x = x;
  m_y = y;
  m_valid = valid;
  m_tiltX = valid ? tiltX : 0;
  m_tiltY = valid ? tiltY : 0;
  return changed;
}

double TemperatureToUnit(double c, int unit) { return unit == 1 ? c * 1.8 + 32 : c; }
double TemperatureFromUnit(double v, int unit) { return unit == 1 ? (v - 32) * 0.5555555555555556 : v; }
// The factors are rounded, so a round trip is not exact: 1000 hPa becomes 750, which converts back
// to 999.75.
double PressureToUnit(double hPa, int unit) { return unit == 1 ? hPa * 0.75 : unit == 2 ? hPa * 0.0296 : hPa; }
double PressureFromUnit(double v, int unit) { return unit == 1 ? v * 1.333 : unit == 2 ? v * 33.77 : v; }

}  // namespace t2tools

namespace t2tools {

std::vector<SettingsMenuItem> SettingsMenuItems(const T2Model& m, const SettingsState& s) {
  std::vector<SettingsMenuItem> items;
  // A command of length zero marks a function the model does not offer.
  auto has = [](const T2Command& c) { return c.length != 0; };
  auto toggle = [&](bool offered, int on, SettingsMenuItem whenOn, SettingsMenuItem whenOff) {
    if (offered) items.push_back(on ? whenOn : whenOff);
  };
  toggle(t2models::HasGuideLight(m), s.guideLightOn, {25678, 8, 445}, {25679, 9, 445});
  toggle(has(m.laserOn) || has(m.laserOff), s.laserOn, {25680, 6, 453}, {25682, 7, 453});
  toggle(t2models::HasAtr(m), s.atrOn, {25684, 1, 447}, {25685, 2, 447});
  toggle(has(m.trackingOn) || has(m.trackingOff), s.followOn, {25686, 11, 402}, {25688, 12, 402});
  if (has(m.readTilt)) items.push_back({25689, 14, 2858});
  if (has(m.turnTo)) items.push_back({25687, 0, 2996});
  if (m.joystick == 1) items.push_back({25690, 10, 446});
  if (has(m.identify)) items.push_back({25691, 13, 2741});
  items.push_back({35004, 15, 2999});
  items.push_back({35005, 16, 3000});
  if (has(m.search)) items.push_back({35006, 5, 2995});
  if (m.code == 0x4000001) items.push_back({25683, 17, 2994});
  items.push_back({25694, 3, 2997});
  return items;
}

std::wstring AlignedInfoText(const std::vector<std::wstring>& texts) {
  size_t column = 0;
  for (const std::wstring& t : texts) {
    const size_t colon = t.find(L':');
    if (!t.empty() && colon != std::wstring::npos) column = std::max(column, colon);
  }
  std::wstring out;
  for (std::wstring t : texts) {
    if (t.empty()) continue;
    const size_t colon = t.find(L':');
    // The padding goes after the colon so that the values line up, not the colons: beside
    // "Name:2", "A:1" gets three spaces and both values start at index 5.
    if (column > 0 && colon != std::wstring::npos && colon < column) t.insert(colon + 1, column - colon, L' ');
    if (!out.empty()) out += L"\r\n";
    out += t;
  }
  return out;
}

bool ReadPlainNumber(const std::wstring& text, double* value) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return false;
  const size_t last = text.find_last_not_of(L" \t");
  const std::wstring t = text.substr(first, last - first + 1);
  wchar_t* end = nullptr;
  const double v = std::wcstod(t.c_str(), &end);
  // The whole trimmed text must be consumed, so "12 C" fails, and "inf" is refused although wcstod
  // parses it. On failure *value is left untouched.
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ReadLeadingNumber(const std::wstring& text, double* value) {
  size_t end = 0;
  while (end < text.size() && text[end] != L'\0' && std::wcschr(L"0123456789.-", text[end])) ++end;
  // The run of number characters must itself be a number: "12-5" is refused as a whole, not read
  // as 12. A leading blank makes the run empty and fails.
  return end > 0 && ReadPlainNumber(text.substr(0, end), value);
}

SearchWindowValues SearchWindowFromCorners(double aHz, double aZenith, double bHz, double bZenith) {
  // Lifts A past B across north: A = 10 and B = 350 give 370 - 350 = 20, and the centre 360
  // becomes 0.
  if (aHz < bHz) aHz += 360.0;
  SearchWindowValues w{};
  w.rangeHorz = aHz - bHz;
  w.centerHorz = Into360((aHz + bHz) / 2.0);
  w.rangeVert = std::fabs(bZenith - aZenith);
  w.centerVert = (aZenith + bZenith) / 2.0;
  return w;
}

int ControllerRadioPort(int controllerModel, bool hasRadioSwitch) {
  switch (controllerModel) {
    case 5: return 2;
    case 6:
    case 7: return 3;
    case 8: return hasRadioSwitch ? 2 : 0;
    default: return 0;
  }
}

}  // namespace t2tools
