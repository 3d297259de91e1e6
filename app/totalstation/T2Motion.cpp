// Motor, angle and search commands, and the start-up of the instrument and its radio link. Each
// operation builds its command text at run time into the object's copy of the model row (the
// slots turnTo, setHz, searchBuffer, search, stopSearch) and sends it through the exchange.
//
// Run-time texts are formatted into the slots with bounded formatting: a non-finite value or a
// text that does not fit sends nothing and fails.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"

namespace {

// Turns the telescope, sets its horizontal angle, searches for a prism, drives the motors and
// brings the link up, with a branch for each model code. Most operations take a copy of the model
// row, build a T2Command from it and pass that to SendCommand or SendCommandWithProgress; turns,
// angle settings and searches also store the text in m_model under m_lock. Angles are degrees
// inside and become radians, gon or degree-minute-second digits only in the text. Relative turns
// and some searches call Measure first, since they need the present direction. OpenRemoteRadioLink
// and InitialiseInstrument rewrite slots of m_model, so they have to run before the operations
// that use them.
constexpr uint32_t kGeoComRobot = 0x10001, kGsiOnline = 0x10002, kRobotic = 0x20001, kNonRobotic = 0x20002,
                   k300R = 0x8000001, kMzq = 0x40001, kKzrAdvanced = 0x40002, kRts = 0x4000001, k5600Robot = 0x80001,
                   k5600 = 0x80002, kAutoTriggerV1 = 0x200001, kAutoTriggerV2 = 0x200002, kWithServo = 0x200008,
                   kNewSeries = 0x400001, kElta = 0x800001;
constexpr double kRad = 0.017453292519943295;
// Gon per degree: 90 degrees becomes 100 gon. The k5600Robot commands take their angles in this
// unit.
constexpr double kGon = 400.0 / 360.0;

// Degrees into 0..360 (any number of turns).
double Normalize360(double a) {
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  // A tiny negative angle plus 360 can round to exactly 360.0, which this line brings back to 0 so
  // that the upper end stays excluded.
  if (a >= 360.0) a -= 360.0;
  return a;
}

// Whole degrees, minutes and seconds of an angle normalised to 0..360.
struct Dms {
  // Whole numbers kept as doubles so that they can be printed with %.0f and %02.0f; 123 degrees 4
  // minutes 5 seconds prints as 123.0405.
  double d, m, s;
};
Dms SplitDms(double degrees) {
  // Rounding to whole seconds comes before the split, so that 60 seconds or 60 minutes can't
  // appear in a text. An angle of 359 degrees 59 minutes 59.6 seconds rounds to 1296000 seconds,
  // and the modulo below turns that into 0.
  long long total = std::llround(Normalize360(degrees) * 3600.0);
  total %= 360LL * 3600;
  Dms r;
  r.d = static_cast<double>(total / 3600);
  r.m = static_cast<double>((total % 3600) / 60);
  r.s = static_cast<double>(total % 60);
  return r;
}

// Formats into a command slot; false (slot emptied) when the text does not fit.
bool Build(T2Command& slot, const char* pattern, ...) __attribute__((format(printf, 2, 3)));
bool Build(T2Command& slot, const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const int n = std::vsnprintf(slot.text, sizeof slot.text, pattern, args);
  va_end(args);
  // vsnprintf returns the length without the closing zero, so a result equal to the slot size
  // already means a cut text. Half a command must not reach the instrument, hence the emptied
  // slot.
  if (n < 0 || n >= static_cast<int>(sizeof slot.text)) {
    slot.text[0] = 0;
    slot.length = 0;
    return false;
  }
  slot.length = n;
  return true;
}

// Callers check angles here before formatting, because printf would write "nan" or "inf" into the
// command without reporting an error.
bool Finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Appends the XOR checksum and ETX to a slot; false when it does not fit.
bool WithXor(T2Command& slot) {
  // The text is copied out first because Build writes into the same slot it would otherwise be
  // reading from.
  std::string s(slot.text, static_cast<size_t>(slot.length));
  t2fields::AppendXorChecksum(s);
  return Build(slot, "%s", s.c_str());
}

std::wstring TextOr(T2Host* host, int id, const wchar_t* fallback) {
  std::wstring t = host->Text(id);
  return t.empty() ? std::wstring(fallback) : t;
}

}  // namespace

// --- turning ----------------------------------------------------------------------------------

int T2::SendBuiltTurn(const T2Command& slot, int titled, int window) {
  // The status is set to OK before sending, so a turn fails when the exchange does not return 1 or
  // when something changes the status meanwhile. The text comes from the caller's slot, not from
  // m_model.
  SetReplyStatus(kT2StatusOk);
  const T2Model m = ModelCopy();
  Progress p;
  p.window = window;
  if (titled) p.title = TextOr(m_host, 35514, L"Turning");
  const int r = SendCommandWithProgress(slot.text, slot.length, m.separator, m.turnToWait, p);
  return r == 1 && Reply().status == kT2StatusOk ? 1 : 0;
}

int T2::TurnTo(double hz, double v, int precise) {
  if (!Finite({hz, v})) return 0;
  hz = Normalize360(hz);
  v = Normalize360(v);
  const T2Model m = ModelCopy();
  T2Command c{};
  int titled = 0;
  const Dms h = SplitDms(hz), z = SplitDms(v);
  // In the branches that release the prism lock, the text is built first, so one that does not fit
  // leaves the lock as it was.
  switch (m.code) {
    case kGeoComRobot:
      // Radians to 1e-10 (0.00002"): six decimals would turn the telescope up to 0.1" short, and
      // the instrument then reads (and the raw file keeps) that instead of the angle asked for.
      if (!Build(c, "%%R1Q,9027,9027:%.10f,%.10f,%d,0,0\r\n", hz * kRad, v * kRad, precise ? 1 : 0)) return 0;
      titled = 1;
      SetLock(0);
      break;
    case kGsiOnline:
      if (!Build(c, "QUINDARO\r\nGSI/EXTEND\r\nSET/40/2\r\nPOSIT/A/%.0f.%02.0f%02.0f/%.0f.%02.0f%02.0f\r\n", h.d, h.m,
                 h.s, z.d, z.m, z.s))
        return 0;
      SetLock(0);
      break;
    // RoboticTurn stores and sends its own text, so this branch skips the common ending below.
    case kRobotic: return RoboticTurn(hz, v);
    case kMzq:
      // The last two parts put back the state held in m_atrOn and m_trackingOn, since the same
      // command text begins by changing both settings.
      if (!Build(c, "*ST0\r\n*/PA 0,0,1.3000,1.3000\r\n*DHA%03.0f%02.0f%02.0fVA%03.0f%02.0f%02.0f\r\n%s%s", h.d, h.m,
                 h.s, z.d, z.m, z.s, m_atrOn ? "*/PA 1,0,1.3000,1.3000\r\n" : "",
                 m_trackingOn ? "*ST3\r\n" : "*ST1\r\n"))
        return 0;
      titled = 1;
      SetLock(0);
      break;
    case k5600Robot:
      // The number after each # is 5 for a precise turn and 60 otherwise; the angles are in gon.
      if (!Build(c, precise ? "PV,7=%f:5#%f:5\x04" : "PV,7=%f:60#%f:60\x04", hz * kGon, v * kGon)) return 0;
      SetLock(0);
      break;
    case k5600:
    case kWithServo:
      if (!Build(c, "WG,27=%.0f.%02.0f%02.0f\r\nWG,26=%.0f.%02.0f%02.0f\r\n%s", h.d, h.m, h.s, z.d, z.m, z.s,
                 m.code == k5600 ? "WS=PH5V5\r\n" : "WS=PH50V50\r\n"))
        return 0;
      break;
    default: return 0;
  }
  {
    // Only the assignment is done under m_lock; the turn that follows can take long and would
    // block the other users of the model.
    std::lock_guard<std::mutex> guard(m_lock);
    m_model.turnTo = c;
  }
  return SendBuiltTurn(c, titled, 1);
}

// The Robotic is told how far to turn, not where: "T10" with the vertical, then the horizontal
// difference (the instrument counts the vertical the other way).
int T2::RoboticTurn(double hz, double v) {
  // The command needs differences, so the present direction is measured first, and without a
  // measurement there is no turn.
  TSObservation now{};
  if (Measure(now, 2) != 1) return 0;
  // Takes the short way round: from 350 to 10 degrees the raw difference is -340, which becomes
  // +20.
  auto into180 = [](double d) {
    d = std::fmod(d, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
  };
  const double dH = into180(hz - now.HorizAngle), dV = into180(v - now.Zenith);
  if (!Finite({dH, dV})) return 0;
  // The sign characters carry the direction, as SplitDms gets absolute values. From 350/90 to
  // 10/85 the differences are +20 and -5, and the text begins "T10+0050000+0200000d", vertical
  // first with its sign reversed.
  const char hs = dH < 0 ? '-' : '+', vs = dV < 0 ? '+' : '-';
  const Dms h = SplitDms(std::fabs(dH)), z = SplitDms(std::fabs(dV));
  T2Command turn{};
  if (!Build(turn, "T10%c%03.0f%02.0f%02.0f%c%03.0f%02.0f%02.0fd", vs, z.d, z.m, z.s, hs, h.d, h.m, h.s) ||
      !WithXor(turn))
    return 0;
  const T2Model m = ModelCopy();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_model.turnTo = turn;
  }
  // With this connection N078 goes out first and its result is ignored; the reply to the turn
  // itself decides success.
  if (m_profile.radioConnection == 3) {
    Progress none;
    SendCommandWithProgress("N078\x03", 5, m.separator, m.turnToWait, none);
    return SendBuiltTurn(turn, 0, 0);
  }
  SetLock(0);
  Progress none;
  // The result of the turn command is not used here. The C50070 command sent next carries the
  // progress title, and its reply gives the result.
  SendCommandWithProgress(turn.text, turn.length, m.separator, m.replyWait, none);
  T2Command status{};
  Build(status, "C50070\x03");
  return SendBuiltTurn(status, 1, 1);
}

int T2::TurnBy(double hz, double v, int precise) {
  if (!Finite({hz, v})) return 0;
  TSObservation now{};
  if (Measure(now, 2) != 1) return 0;
  // The sums may lie outside 0..360 and a measured value may be non-finite; TurnTo normalises the
  // first and refuses the second. On the Robotic, TurnTo measures again and works out the
  // difference afresh.
  return TurnTo(now.HorizAngle + hz, now.Zenith + v, precise);
}

// Both angles change under one lock, so PendingTurnStep can't combine a new horizontal step with
// an old vertical one.
void T2::SetPendingTurn(double hz, double v) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pendingTurnHz = hz;
  m_pendingTurnV = v;
}

// Makes one relative turn by the stored step and leaves the step in place, so repeated calls keep
// turning until StopMotion or a zero step from DriveMotors clears it. The values are copied out
// because TurnTo takes m_lock itself.
int T2::PendingTurnStep() {
  double h, v;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    h = m_pendingTurnHz;
    v = m_pendingTurnV;
  }
  if (h == 0 && v == 0) return 0;
  return TurnBy(h, v, 0);
}

int T2::SetHorizontalAngle(double angle) {
  if (!Finite({angle})) return 0;
  angle = Normalize360(angle);
  const T2Model m = ModelCopy();
  const Dms a = SplitDms(angle);
  T2Command c{};
  bool ok = true;
  switch (m.code) {
    case kGeoComRobot:
    case 0x10010:
      // This text is sent as it stands, so it has a single percent sign, where texts that pass
      // through Build need two.
      SendCommand("%R1Q,2008,2008:3\r\n", 0, m.separator, 0, 1);
      ok = Build(c, "%%R1Q,2113,2113:%.10f\r\n", angle * kRad);  // as the turn: no 0.1" off
      break;
    // Degrees times 100000, padded to eight digits: 90 degrees gives 09000000.
    case kGsiOnline: ok = Build(c, "PUT/21...3+%08.0f \r\n", angle * 100000.0); break;
    case kRobotic: {
      T2Command z{};
      // The checksum is added to the inner command before the N078 and F123118 wrapping, so it
      // covers the angle text alone.
      ok = Build(z, "ZB1+%03.0f%02.0f%02.0fd", a.d, a.m, a.s) && WithXor(z);
      if (ok) ok = m_profile.radioConnection == 3 ? Build(c, "N078\x03%sF123118\x03", z.text) : Build(c, "%s", z.text);
      break;
    }
    case kNonRobotic:
    case k300R: {
      T2Command j{};
      ok = Build(j, "J+%03.0f%02.0f%02.0fd", a.d, a.m, a.s) && WithXor(j) && Build(c, "J074\x03%s", j.text);
      if (m.code == k300R) Pause(1000);
      break;
    }
    case kMzq:
      ok = Build(c, "*ST0\r\n/Dc %.0f.%02.0f%02.0f\r\n%s", a.d, a.m, a.s, m_trackingOn ? "*ST3\r\n" : "*ST1\r\n");
      break;
    case kKzrAdvanced:
    case kRts: ok = Build(c, "/Dc %.0f.%02.0f%02.0f\r\n", a.d, a.m, a.s); break;
    case k5600Robot: {
      TSObservation now{};
      if (Measure(now, 2) != 1) return 0;
      // This model takes a register offset instead of the angle. Measure runs before the register
      // is read, because Reply() must hold the register's value when it is used below.
      if (SendCommand("RG,102\x04", 0, m.separator, 0, 1) != 1) return 0;
      // Shifts the register by the difference between wanted and present angle. With a register of
      // 10, a present angle of 50 and a wanted 80 degrees the sum is 40 degrees, or 44.444 gon.
      double reg = (Reply().hz + angle - now.HorizAngle) * kGon;
      if (!Finite({reg})) return 0;
      reg = std::fmod(reg, 400.0);
      if (reg < 0) reg += 400.0;
      ok = Build(c, "WG,102=%f\x04", reg);
      break;
    }
    case k5600:
    case kAutoTriggerV1:
    case kAutoTriggerV2:
    case kWithServo: ok = Build(c, "WG,21=%.0f.%02.0f%02.0f\r\n", a.d, a.m, a.s); break;
    case kNewSeries: {
      char inner[32];
      std::snprintf(inner, sizeof inner, "!HAN%03.0f%02.0f%02.0f", a.d, a.m, a.s);
      ok = Build(c, "%s", SeriesFramedCommand(inner).c_str());
      break;
    }
    case kElta: ok = Build(c, "!KHz   |%11.0f.%02.0f%02.0f DMS \r\n", a.d, a.m, a.s); break;
    default: return 0;
  }
  if (!ok) return 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_model.setHz = c;
  }
  return SendCommand(c.text, c.length, m.separator, 0, 1);
}

// --- searching --------------------------------------------------------------------------------

int T2::SearchPrism(int lock, int* cancel) {
  if (cancel) *cancel = 0;
  if (m_searchBusy.exchange(true)) return 0;  // a second press while a search runs
  // Read before tracking is switched off, so that the state to restore is the one from before the
  // search.
  const int tracking = m_trackingOn;
  if (tracking) SetTracking(0, 0);
  const int result = SearchPrismSteps(lock, cancel);
  m_pollingPaused = 0;
  if (tracking) SetTracking(1, 1);
  // Released last, so that another search can't start while tracking is being restored.
  m_searchBusy = false;
  return result;
}

int T2::SearchPrismSteps(int lock, int* cancel) {
  const T2Model m = ModelCopy();
  const int wasLocked = m_prismLocked == 1;
  // Tries first to lock without a search. The Robotic is asked up to three times, one second
  // apart, and the loop ends early once the lock is reported.
  if (lock == 1 && !wasLocked) {
    if ((m.code == kGeoComRobot || m.code == kGsiOnline || m.code == k5600Robot) && m.lockOn.length != 0) {
      SetLock(1);
      Pause(1000);
      QueryLockStatus();
    } else if (m.code == kRobotic) {
      SendCommand("T34083\x03", 7, m.separator, 0, 1);
      for (int i = 0; i < 3 && m_prismLocked != 1; ++i) {
        Pause(1000);
        QueryLockStatus();
      }
    }
  }
  const T2SearchRecord sr = m_profile.search;
  if (wasLocked) {
    // A prism already held is enough, except in modes 0x40 and 0x80, which go on to search
    // although one is locked. A lock gained just above ends the call in every mode.
    if (sr.mode != 0x40 && sr.mode != 0x80) return 1;
  } else if (m_prismLocked == 1) {
    return 1;
  }

  T2Command buffer{}, search{}, stop = m.stopSearch;
  int resend = m.searchResend;
  bool built = true, badMode = false;
  // The lock request has to belong to the same command family as the row's lock-off text, so that
  // text selects between 9020 and 18007.
  const std::string lockPrefix =
      std::strcmp(m.lockOff.text, "%R1Q,9020,9020:0\r\n") == 0 ? "%R1Q,9020,9020:1\r\n" : "%R1Q,18007,18007:1\r\n";
  switch (m.code) {
    case kGeoComRobot: {
      // The distance limits from the profile are held to at least 0 and at most 400; a range of -5
      // to 1000 is sent as 0,400.
      const double dMin = m_profile.edmDistMin < 0 ? 0 : m_profile.edmDistMin;
      const double dMax = m_profile.edmDistMax > 400 ? 400 : m_profile.edmDistMax;
      char window[96];
      std::snprintf(window, sizeof window, "%%R1Q,9047,9047:%.0f,%.0f\r\n%%R1Q,9048,9048:1\r\n", dMin, dMax);
      if (sr.mode == 0x20) {
        built = Build(buffer, "%s", lockPrefix.c_str()) &&
                Build(search, "%%R1Q,9029,9029:%f,%f,0\r\n", sr.rangeHorz * kRad, sr.rangeVert * kRad);
      } else if (sr.mode == 0x40 || sr.mode == 0x80) {
        // Modes 0x40 and 0x80 differ only in the direction argument, 1 or -1.
        built = Build(buffer, "%s%s", lockPrefix.c_str(), window) &&
                Build(search, "%%R1Q,9051,9051:%d,1\r\n", sr.mode == 0x40 ? 1 : -1);
      } else if (sr.mode == 0x100) {
        built = Build(buffer, "%s%s%%R1Q,9043,9043:%f,%f,%f,%f,1\r\n", lockPrefix.c_str(), window, sr.centerHorz * kRad,
                      sr.centerVert * kRad, sr.rangeHorz * kRad, sr.rangeVert * kRad) &&
                Build(search, "%%R1Q,9052,9052:\r\n");
      } else {
        // A bad mode leads to the question at the end of the method, whereas a text that could not
        // be built just fails.
        badMode = true;
      }
      break;
    }
    case kGsiOnline:
      if (sr.mode == 0x20)
        built = Build(buffer, "SET/158/1\r\nQUINDARO\r\nGSI/EXTEND\r\nSET/40/2\r\n") &&
                Build(search, "POSIT/S/%f/%f\r\n", sr.rangeHorz, sr.rangeVert);
      else badMode = true;
      break;
    case kRobotic:
      if (sr.mode == 0x20) {
        T2Command zc{};
        // The command takes half ranges, vertical first: 20 degrees vertical and 30 horizontal
        // give "ZC400100015d0" before the checksum.
        built = Build(zc, "ZC4%04.0f%04.0fd%d", sr.rangeVert / 2, sr.rangeHorz / 2, 0) && WithXor(zc) &&
                Build(buffer, "%sT34083\x03", zc.text) && Build(search, "C50070\x03") &&
                Build(stop, "T1C+000+000038\x03");
        resend = 1;
        NoteSearchStart(true);
      } else if (sr.mode == 0x400 || sr.mode == 0x1000) {
        built = RoboticRadioSearch(sr.mode, buffer, search, stop, resend);
        if (!built) {
          std::lock_guard<std::mutex> guard(m_lock);
          // Stores the search text as the failed set-up left it, so the text of an earlier search
          // does not stay in the model.
          m_model.search = search;
        }
      } else {
        badMode = true;
      }
      m_host->ProgressCancelText(0, TextOr(m_host, 34914, L"Stop"));
      break;
    case kMzq:
      if (sr.mode == 0x20) {
        const Dms h = SplitDms(sr.rangeHorz), v = SplitDms(sr.rangeVert);
        built =
            Build(buffer, "*ST0\r\n*/PA 1,1,%.0f.%02.0f%02.0f,%.0f.%02.0f%02.0f\r\n", h.d, h.m, h.s, v.d, v.m, v.s) &&
            Build(search, "*SJ000000\r\n");
        m_pollingPaused = 1;
      } else if (sr.mode == 0x800) {
        built = Build(buffer, "*ST0\r\n*/PA 2,1,6.0000,6.0000\r\n") && Build(search, "*SJ101000\r\n");
        m_pollingPaused = 1;
      } else {
        // If no earlier search left a text, the length is 0, nothing is sent below and the search
        // fails without the question about the mode.
        buffer = m.searchBuffer;  // the previous search's texts stay
        search = m.search;
      }
      break;
    case k5600Robot: {
      double ch = sr.centerHorz, cv = sr.centerVert;
      if (sr.mode == 0x20) {
        TSObservation now{};
        if (Measure(now, 2) != 1) {
          built = false;
          break;
        }
        // Mode 0x20 centres the window on the present direction, while mode 0x10 uses the centre
        // from the profile.
        ch = now.HorizAngle;
        cv = now.Zenith;
      } else if (sr.mode != 0x10) {
        badMode = true;
        break;
      }
      built = Finite({ch, cv, sr.rangeHorz, sr.rangeVert}) &&
              Build(buffer, "PV,4=2\x04PV,15=L%fR%fT%fB%f\x04", (ch - sr.rangeHorz / 2) * kGon,
                    (ch + sr.rangeHorz / 2) * kGon, (cv + sr.rangeVert / 2) * kGon, (cv - sr.rangeVert / 2) * kGon) &&
              Build(search, "PV,13\x04");
      break;
    }
    default: badMode = true; break;
  }

  int result = 0;
  if (built && !badMode && search.length != 0) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Stored together and before anything is sent, so that code reading the model during the
      // search finds the stop text that belongs to it.
      m_model.searchBuffer = buffer;
      m_model.search = search;
      m_model.stopSearch = stop;
      m_model.searchResend = resend;
    }
    if (m.code != kMzq) SetAtr(0);
    m_searching = true;
    if (buffer.length > 0) {
      Progress none;
      SendCommandWithProgress(buffer.text, buffer.length, m.separator, 0, none);
    }
    const int retries = m.retries;
    if (retries > 1 && resend == 1) {
      std::lock_guard<std::mutex> guard(m_lock);
      // With resend at 1 the retry count is cut to one for this search; the block after the
      // exchange puts the old count back whether or not the search succeeded.
      m_model.retries = 1;
    }
    // Clears the status that the set-up commands left, so the result below rests on the search
    // command alone.
    SetReplyStatus(0);
    Progress p;
    p.window = stop.length != 0 ? 0 : 1;
    p.cancel = cancel;
    p.title = TextOr(m_host, 34910, L"Searching");
    const int r = SendCommandWithProgress(search.text, search.length, m.separator, m.searchWait, p);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_model.retries = retries;
      m_awaitingSearchResult = false;
    }
    m_searching = false;
    result = r == 1 && Reply().status == kT2StatusOk ? 1 : 0;
  }
  if (result == 1) {
    m_pollingPaused = 0;
    if (m.code == kGsiOnline) SetAtr(1);
    else SetLock(1);
    // The Robotic's window search carries its lock request: the prism it reports found is the
    // one it holds, before the status thread's next poll says so.
    if (m.code == kRobotic && sr.mode == 0x20) m_prismLocked = 1;
    return 1;
  }
  // A failed search is stopped here even if no search command went out. When the stop fails,
  // m_response is signalled to release whatever waits on it, and the stop is tried once more.
  if (StopSearch() != 1) {
    if (m_response) SetEvent(m_response);
    StopSearch();
  }
  m_pollingPaused = 0;
  if (badMode) {
    const std::wstring title = TextOr(m_host, 35512, L"Search");
    const std::wstring text = TextOr(m_host, 35513, L"The search mode does not suit the instrument. Change it?");
    // Settings are saved only after a yes and a confirmed page. The search is not repeated; the
    // caller still gets 0 and has to start it again.
    if (m_host->AskYesNo(title, text) == 1 && m_host->ShowSearchPage() == 1) m_host->SaveSettings();
  }
  return 0;
}

// The Robotic's search through the remote radio (search modes 0x400 and 0x1000).
bool T2::RoboticRadioSearch(int mode, T2Command& buffer, T2Command& search, T2Command& stop, int& resend) {
  // Fills the texts for the caller to send and, except with connection 3, first sends commands of
  // its own to prepare the radio. False means the texts may be incomplete and must not be used.
  const T2Model m = ModelCopy();
  buffer = T2Command{};
  if (m_profile.radioConnection == 3) {
    resend = 1;
    return Build(buffer, "\x02Kt93\x03") && Build(search, "\x02O81\x03") && Build(stop, "\x03");
  }
  if (m_profile.radioConnection == 7) {
    SendCommand(m.searchPort2.text, m.searchPort2.length, '\x03', 0, 1);
    Pause(1000);
    SendCommand("\x02I1072\x03", 7, m.separator, 0, 1);
    resend = 1;
    return Build(search, "C56064\x03") && Build(stop, "T30087\x03");
  }
  const T2PortBlock p1 = m_profile.ports[0], p2 = m_profile.ports[1];
  // The remaining connections need a second port and the send mutex, which is waited for up to
  // four seconds. Between taking it and ReleaseMutex there is no return, and later changes must
  // keep it so.
  if (p2.port == 0 || !m_sendMutex) return false;
  if (WaitForSingleObject(m_sendMutex, 4000) != WAIT_OBJECT_0) return false;
  CGPSSerial& port = m_ports[0];
  port.SetInactivityReport(0, m.replyWait + 2);
  if (p1.port == p2.port && p1.port != -1) {
    // One physical port serves both roles, so it is switched to 4800 baud for the single radio
    // command and then back to the profile's speed; without that the next instrument command would
    // go out at the wrong rate.
    port.SetPortSettings(4800, p1.dataBits, p1.stopBits, p1.parity);
    SendCommand(m.searchPort2.text, m.searchPort2.length, '\x03', 0, 1);
    port.SetPortSettings(p1.baud, p1.dataBits, p1.stopBits, p1.parity);
  } else {
    SendCommandPort2(m.searchPort2.text, m.searchPort2.length, '\x03', 0, 1);
  }
  Pause(1000);
  port.SetInactivityReport(1, m.replyWait + 2);
  bool ok;
  if (mode == 0x400) {
    resend = 0;
    ok = Build(search, "ZRC000000075\x03") && Build(stop, "T30087\x03");
  } else {
    SendCommandPort2("\x02I1072\x03", 7, m.separator, 0, 1);
    resend = 1;
    ok = Build(search, "C56064\x03") && Build(stop, "T30087\x03");
  }
  ReleaseMutex(m_sendMutex);
  return ok;
}

// --- driving the motors -----------------------------------------------------------------------

int T2::DriveMotors(int key, int step) {
  // The clamp also protects the table lookup below, as each speed table has four entries. Step 0
  // selects speed 0 and so means stop for whichever key is given.
  step = step < 0 ? 0 : step > 3 ? 3 : step;
  const T2Model m = ModelCopy();
  static const double kGeoCom[4] = {0, 0.06, 0.13, 0.26}, kRoboticSpeeds[4] = {0, 20, 85, 105},
                      kMzqSpeeds[4] = {0, 11, 13, 16}, kOther[4] = {0, 10, 20, 40};
  const double* speeds = m.code == kGeoComRobot ? kGeoCom
                         : m.code == kRobotic   ? kRoboticSpeeds
                         : m.code == kMzq       ? kMzqSpeeds
                                                : kOther;
  const double s = speeds[step];
  double h = 0, v = 0;
  const bool roboticUp = m.code == kRobotic;  // the Robotic counts the vertical the other way
  // The Windows codes of the left, up, right and down arrows. Another key leaves both speeds at 0,
  // which the branches below treat as a stop.
  switch (key) {
    case 0x25: h = s; break;
    case 0x26: v = roboticUp ? s : -s; break;
    case 0x27: h = -s; break;
    case 0x28: v = roboticUp ? -s : s; break;
    default: break;
  }
  h += 0.0;  // no negative zero: a stop prints "+00"
  v += 0.0;
  T2Command c{};
  switch (m.code) {
    case kGeoComRobot:
      if (h == 0 && v == 0) {
        Build(c, "%%R1Q,6002,6002:0\r\n%%R1Q,6001,6001:2\r\n");
      } else {
        SetLock(0);
        Build(c, "%%R1Q,6001,6001:1\r\n%%R1Q,6004,6004:%f,%f\r\n", h, v);
      }
      return SendCommand(c.text, c.length, m.separator, 0, 1);
    case kRobotic:
      SetLock(0);
      // Sign and three digits each, vertical first: the right arrow at step 2 gives "T1C+000-085".
      if (!Build(c, "T1C%+04.0f%+04.0f", v, h) || !WithXor(c)) return 0;
      // The finished text is copied into a string first, because c is both the source and the
      // target of this Build.
      if (h == 0 && v == 0 && !Build(c, "%sZB52031\x03", std::string(c.text).c_str())) return 0;
      return SendCommand(c.text, c.length, m.separator, 0, 1);
    case kMzq: {
      if (m_prismLocked) {
        SetLock(0);
        m_prismLocked = 0;
      }
      // Polling and the inactivity report stay off while the motors run. Here only a call with
      // step 0 turns both on again, so each movement has to end with one.
      if (step > 0) {
        m_pollingPaused = 1;
        m_ports[0].SetInactivityReport(0, m.replyWait + 2);
      }
      Build(c, "*ST0\r\n*JH%+03.0fV%+03.0f\r\n%s", h, v, step == 0 ? (m_trackingOn ? "*ST3\r\n" : "*ST1\r\n") : "");
      const int r = SendCommand(c.text, c.length, m.separator, step > 0 ? m.replyWait + 1 : 0, 1);
      if (step == 0) {
        m_pollingPaused = 0;
        m_ports[0].SetInactivityReport(1, m.replyWait + 2);
      }
      return r;
    }
    // Other models get no command here: the speeds become a step in degrees that PendingTurnStep
    // turns by on each call.
    default: SetPendingTurn(h, v); return 1;
  }
}

// Sends nothing to the instrument; it clears the pending step and lets polling resume. Motors
// started by a direct command are stopped by DriveMotors with step 0.
void T2::StopMotion() {
  SetPendingTurn(0, 0);
  m_pollingPaused = 0;
}

// --- start-up and radio link ------------------------------------------------------------------

int T2::SetUpRadioLink() {
  const T2Model m = ModelCopy();
  const structProfileT2 profile = ProfileCopy();
  if (m.code == k5600Robot) {
    if (profile.radioConnection == 2) {
      // By the Hayes convention +++ counts as an escape only with silence before and after it,
      // which the two pauses provide.
      if (!Pause(500)) return 0;
      SendCommand("+++", 3, 0, 0, 1);
      if (!Pause(500)) return 0;
    } else {
      SendCommand("PV,17=2\x04PV,17=2\x04", 0, '\x04', 0, 1);
    }
    m_ports[0].SetTerminator("\r");
    return 1;
  }
  if (m.code != kRobotic) return 1;
  switch (profile.radioConnection) {
    case 3: return OpenRemoteRadioLink();
    case 6: {
      if (m_host->PowerControllerRadio(m_host->ControllerModel(), profile.ports[0].port) != 1) return 0;
      char saved[8];
      // The terminator is changed only for the radio's register commands and restored after the
      // loop on success and failure alike.
      m_ports[0].GetTerminator(saved);
      m_ports[0].SetTerminator("\r");
      const int channel = profile.radioChannel;
      char reg02[32], reg06[32];
      std::snprintf(reg02, sizeof reg02, "@REG02:%02XH\r\n", static_cast<unsigned>(channel) & 0xFF);
      // Channel 12 gives REG02 0C and REG06 02; up to channel 10, REG06 is 00.
      std::snprintf(reg06, sizeof reg06, "@REG06:%02XH\r\n",
                    static_cast<unsigned>(channel >= 11 ? channel - 10 : 0) & 0xFF);
      const char* const steps[] = {"@REG11:00H\r\n", "@REG18:C2H\r\n", reg02, reg06, "@RST\r\n"};
      int result = 1;
      for (const char* c : steps) {
        // The first refused step ends the sequence, so the closing @RST goes out only after all
        // registers were accepted.
        if (SendCommand(c, 0, '\n', 20, 1) != 1) {
          result = 0;
          break;
        }
      }
      if (result == 1 && !Pause(3000)) result = 0;
      m_ports[0].SetTerminator(saved);
      return result;
    }
    case 7: {
      std::string v4 = "\x02V4";
      t2fields::AppendSumChecksum(v4);
      SendCommand(v4.c_str(), static_cast<int>(v4.size()), '\x03', 0, 1);
      // The V3 text has room for two digits, so a channel outside 0..99 is refused before the text
      // is built.
      if (profile.radioChannel < 0 || profile.radioChannel > 99) return 0;
      char v3[16];
      std::snprintf(v3, sizeof v3, "\x02V3%02d", profile.radioChannel);
      std::string cmd = v3;
      t2fields::AppendSumChecksum(cmd);
      const int r = SendCommand(cmd.c_str(), static_cast<int>(cmd.size()), '\x03', 0, 1);
      if (r != 1) return r;
      return Pause(3000) ? 1 : 0;
    }
    default: return 1;
  }
}

// RadioConnection 3: most commands go between "N078" and "F123118"; the angles are waited for.
int T2::OpenRemoteRadioLink() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    T2Model& m = m_model;
    const std::string connect = std::string(m.connect.text) + "ZB21027\x03";
    Build(m.connect, "%s", connect.c_str());
    // The literals are split because a hex escape in C++ takes in all hex digits that follow: in
    // one piece, the F after \x03 would become part of the number.
    Build(m.levelOn,
          "N078\x03"
          "F323116\x03");
    Build(m.levelOff,
          "N078\x03"
          "F123118\x03");
    m.readTilt.length = -1;
    Build(m.readAngles, "Angle\x03");
    // Set after Build, which would otherwise overwrite the -1 with the text's real length.
    m.readAngles.length = -1;
    m.measureStart.length = 0;
    Build(m.measureDistance, "F103116\x03");
    m.measureDistanceResend = 0;
    Build(m.afterMeasure,
          "N078\x03ZB21027\x03"
          "F123118\x03");
    Build(m.guideLightOff,
          "N078\x03ZD50027\x03"
          "F123118\x03");
    Build(m.guideLight3,
          "N078\x03ZD51026\x03"
          "F123118\x03");
    Build(m.identify,
          "N078\x03"
          "C51071\x03\x02Y91\x03\x02T86\x03"
          "F123118\x03");
    static const char* const kEdm[4] = {"N078\x03ZB23025\x03", "N078\x03ZB24030\x03", "N078\x03ZB21027\x03",
                                        "N078\x03ZB22024\x03"};
    for (int i = 0; i < 4; ++i) Build(m.edmModes[i].command, "%s", kEdm[i]);
    m.edmModes[5].command.length = 0;
    m.edmModes[6].command.length = 0;
    Build(m.lockOff, "N078\x03T30087\x03");
    Build(m.lockOn, "F123118\x03");
    m.lockStatus.length = -1;
    m.stopSearch.length = 0;
    m.joystick = 0;
    // Has to be set before the SearchPrism call below, which takes its mode from the profile and
    // reaches RoboticRadioSearch through it.
    m_profile.search.mode = 0x400;
  }
  const T2Model m = ModelCopy();
  // If the instrument answers this request with an OK status, no search is needed. Otherwise Y91
  // is sent and a full search must succeed before the link counts as open.
  int r = SendCommand("N078\x03\x02O81\x03", 0, '\x03', m.replyWait, 1);
  if (r != 1 || Reply().status != kT2StatusOk) {
    r = SendCommand("\x02Y91\x03", 0, '\x03', m.replyWait, 1);
    if (r != 1) return r;
    r = SearchPrism(0, nullptr);
    if (r != 1) return r;
  }
  SendCommand("N078\x03", 0, '\x03', m.replyWait, 1);
  return Pause(1000) ? 1 : 0;
}

// Has to be called before InitialiseInstrument, which without a formula keeps the k5600Robot on
// the table's commands.
void T2::SetHandshakeFormula(std::function<bool(double, unsigned*)> formula) { m_handshake = std::move(formula); }

// Connects first, then brings tracking, distance mode, prism constant, ATR, laser pointer and
// guide light to a known state. Apart from the k5600Robot handshake, the results are not checked,
// so a refused step does not stop the later ones.
void T2::InitialiseInstrument() {
  const T2Model m = ModelCopy();
  if (m.connect.length != 0) SendCommand(m.connect.text, m.connect.length, m.separator, 0, 1);
  const int edm = m_profile.edmMode;
  // The range test comes first because edm indexes the array. A length of -1 marks a mode that is
  // run as tracking, which is switched on only when the station is ready.
  const bool trackingMode = edm >= 0 && edm < 10 && m.edmModes[edm].command.length == -1;
  SetTracking(trackingMode && m_host->IsStationReady() ? 1 : 0, 1);
  SetEdmMode(edm);
  SendPrismConstant(1);
  SetAtr(0);
  SetLaserPointer(0);
  SetGuideLight(0);
  if (m.code == k5600Robot) {
    bool done = false;
    if (SendCommand("RG,127\x04", 0, '\x04', 4, 1) == 1) {
      unsigned answer = 0;
      // The number returned for RG,127 is read from the reply's slopeDistance field.
      const double value = Reply().slopeDistance;
      if (m_handshake && std::isfinite(value) && m_handshake(value, &answer)) {
        char text[32];
        // Only the low 16 bits are sent: an answer of 70000 goes out as 4464.
        std::snprintf(text, sizeof text, "WG,127=%u\x04", answer & 0xFFFFu);
        // The instrument streams its records only after taking both writes: one it refuses
        // leaves it answering the table's requests, so the table's commands stay.
        if (SendCommand(text, 0, '\x04', 0, 1) == 1 && SendCommand("WA,157=1\x04", 0, '\x04', 0, 1) == 1) {
          std::lock_guard<std::mutex> guard(m_lock);
          T2Model& r = m_model;
          Build(r.readAngles, "Angle\x04");
          r.readAngles.length = -1;
          Build(r.measureDistance, "Distance\x04");
          r.measureDistance.length = -1;
          Build(r.trackingOff, "PV,3=0\x04RD,8\x04");
          Build(r.trackingOn, "PV,3=1\x04RD,8\x04");
          r.trackRead.length = -1;
          Build(r.lockOff, "PV,15=0\x04RD,8\x04");
          Build(r.lockOn, "PV,15=1\x04PV,15=5\x04RD,8\x04");
          r.lockStatus.length = -1;
          done = true;
        }
      }
    }
    if (!done) {
      // Without the handshake the table's commands stay and the level is not offered.
      std::lock_guard<std::mutex> guard(m_lock);
      m_model.readTilt.length = 0;
    }
  }
  SetRadioRegisters();
}
