// Measuring: Measure with its manual, stream and command paths, ReadAngles, MeasureDistance,
// SetEdmMode; the tracking and live-update steps of the status thread and the publishing of
// observations.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/totalstation/T2.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"
#include "tools/calc/DCalc.h"

namespace {
constexpr uint32_t kGeoComRobot = 0x10001;
// The marker is stored unchanged and compared exactly. A value that has been through arithmetic no
// longer matches it, so the test has to come before a prism offset is added or a unit converted.
bool Unset(double v) { return v == kT2Unset; }
}  // namespace

// Returns 1 without touching obs when the model has no angle command; Measure then finds the
// angles still unset and fails an angles-only request. Otherwise both angles must arrive, or obs
// stays as it was and the result is 0.
int T2::ReadAngles(TSObservation& obs) {
  GeoComUnlockBeforeAngles();
  const T2Model m = ModelCopy();
  if (m.readAngles.length == 0) return 1;
  const int writeFlag = m.readAngles.length == -1 ? 0 : 1;
  const int length = m.readAngles.length == -1 ? static_cast<int>(std::strlen(m.readAngles.text)) : m.readAngles.length;
  // Set before the command goes out: if no reply changes it, the status test below still sees the
  // pending state and the read fails.
  SetReplyStatus(kT2StatusAnglesPending);
  if (SendCommand(m.readAngles.text, length, m.separator, m.readAnglesWait, writeFlag) != 1) {
    SetReplyStatus(NoAnswerStatus());
    return 0;
  }
  const T2ReplyData r = Reply();
  if (r.status != kT2StatusOk || Unset(r.hz) || Unset(r.zenith)) return 0;
  obs.HorizAngle = r.hz;
  obs.Zenith = r.zenith;
  return 1;
}

int T2::MeasureDistance(TSObservation& obs) {
  // Runs before the model is copied, so a change it makes to the slots is in the text sent below.
  PrepareDistance();
  T2Model m = ModelCopy();
  const int wait = m_profile.edmTimeOut >= 1 ? m_profile.edmTimeOut : t2models::DefaultEdmTimeout(m);
  m_host->WritePpmNoteIfChanged();
  const int writeFlag = m.measureDistance.length == -1 ? 0 : 1;
  const int length =
      m.measureDistance.length == -1 ? static_cast<int>(std::strlen(m.measureDistance.text)) : m.measureDistance.length;
  SetReplyStatus(kT2StatusNoDistance);
  if (m.measureDistancePreDelay > 0 && !Pause(static_cast<DWORD>(m.measureDistancePreDelay * 1000))) {
    SetReplyStatus(NoAnswerStatus());
    return 0;
  }
  int r;
  // With resend set, the command is already written again after each unanswered second, so
  // attempts are cut to one for this send and put back afterwards; three attempts over a 10-second
  // wait could otherwise take 30 seconds. The lock covers the two field writes, not the long send.
  if (m.retries > 1 && m.measureDistanceResend == 1) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_model.retries = 1;
    }
    r = SendCommand(m.measureDistance.text, length, m.separator, wait, writeFlag);
    std::lock_guard<std::mutex> guard(m_lock);
    m_model.retries = m.retries;
  } else {
    r = SendCommand(m.measureDistance.text, length, m.separator, wait, writeFlag);
  }
  // Runs after a failed send too. The no-answer status is set after it, so this step cannot
  // replace that status.
  SendAfterMeasure();
  if (r != 1) SetReplyStatus(NoAnswerStatus());
  const T2ReplyData reply = Reply();
  if (r != 1 || reply.status != kT2StatusOk || Unset(reply.slopeDistance)) return 0;
  obs.SlopeDist = reply.slopeDistance;
  return 1;
}

// Returns 0 and leaves the mode alone for an index outside 0 to 9 or an entry of length 0. The
// mode's own command is not sent here.
int T2::SetEdmMode(int n) {
  const T2Model m = ModelCopy();
  if (n < 0 || n >= 10 || m.edmModes[n].command.length == 0) return 0;
  const bool newRl = m.edmModes[n].reflectorless == 1;
  const bool curRl = t2models::IsReflectorlessMode(m, m_profile.edmMode);
  // Kind 3 is a one-time target height; it survives a mode change so that the next Measure can use
  // it.
  if (m_targetKind != 3) m_targetKind = newRl ? 2 : 1;
  // Needed when the old or the new mode is reflectorless; a change between two prism modes skips
  // it. The old mode is read from the profile, so this must come before the new one is stored.
  if ((curRl || newRl) && m_connected) {
    if (m.trackingOn.length != 0 || m.trackingOff.length != 0) {
      SetLock(0);
      SetTracking(0, 0);
      SetAtr(0);
    }
    const T2Command& target = newRl ? m.targetReflectorless : m.targetPrism;
    if (target.length > 0) SendSlot(target, 0);
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_profile.edmMode = n;
  }
  if (m.edmModes[n].command.length == -1 && m_connected && m_host->IsStationReady()) SetTracking(1, 1);
  return 1;
}

// Three sources feed one ending: values typed in, the tracked stream, or commands to the
// instrument. Each sets result, and reduce when the distance still has to pass the limits; the
// ending then sets the target height, live update and final status. There is no early return,
// because the state parked at the top is restored at the bottom.
int T2::Measure(TSObservation& obs, int kind) {
  const int savedLive = m_liveUpdate.exchange(0);
  obs.HorizAngle = obs.Zenith = obs.SlopeDist = kT2Unset;
  if (kind == 0) kind = m_defaultMeasureKind;
  if (kind != 1) kind = 2;
  const T2Model m = ModelCopy();
  const bool manual = m_host->InstrumentType() == 3;
  int result = 0;
  bool reduce = false;  // go on with the prism constant and limits
  bool cancelled = false;
  // The surveyor's measurement on the owner's thread: its long waits can be cancelled.
  const bool cancellable = !m_measuring && GetCurrentThreadId() == m_connectThread;
  // A nested call or one from another thread leaves a pending cancel for the measurement that owns
  // it.
  if (cancellable) {
    ClearCancel();
    m_measuring = true;
  }

  if (manual) {
    TSObservation entered = obs;
    result = m_host->ManualObservation(kind, entered) == 1 ? 1 : 0;
    if (result) {
      obs.HorizAngle = entered.HorizAngle;
      obs.Zenith = entered.Zenith;
      obs.SlopeDist = entered.SlopeDist;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        SetStream(obs.HorizAngle, obs.Zenith, obs.SlopeDist, false);
      }
      if (kind == 1 && obs.SlopeDist == 0) result = 0;
    }
    reduce = result == 1 && kind == 1;
  } else if (kind == 1 && m_profile.edmMode >= 0 && m_profile.edmMode < 10 &&
             m.edmModes[m_profile.edmMode].command.length == -1) {
    bool read = true;
    if (m_trackingOn && !m_prismLocked) {
      result = SearchPrism(0, nullptr);
      read = result == 1;
      // The reading tracked before the search is of where the telescope pointed then: a model
      // that is asked for its reading gives it anew, and without an answer there is none.
      if (read && m.trackRead.length >= 1) {
        {
          std::lock_guard<std::mutex> guard(m_lock);
          SetStream(kT2Unset, kT2Unset, kT2Unset, false);
        }
        SendSlot(m.trackRead, 0);
      }
    } else if (!m_trackingOn) {
      if (m_prismLocked) {
        std::wstring title = m_host->Text(35509), text = m_host->Text(35510);
        if (m_host->AskYesNo(title.empty() ? L"Tracking" : title, text.empty() ? L"Switch tracking on?" : text) == 1)
          SetTracking(1, 1);
      }
      SetReplyStatus(kT2StatusError);
      result = 0;
      read = false;
    }
    if (read) {
      result = 0;
      // The mutex keeps the three values from one reading. If it is not free within 500 ms, obs
      // stays unset and the result 0.
      if (m_trackMutex && WaitForSingleObject(m_trackMutex, 500) == WAIT_OBJECT_0) {
        obs.HorizAngle = m_reply.streamHz;
        obs.Zenith = m_reply.streamZenith;
        obs.SlopeDist = m_reply.streamDistance;
        ReleaseMutex(m_trackMutex);
        const bool complete = !Unset(obs.HorizAngle) && !Unset(obs.Zenith) && !Unset(obs.SlopeDist);
        SetReplyStatus(complete ? kT2StatusOk : kT2StatusError);
        result = complete ? 1 : 0;
      }
    }
    reduce = result == 1;
  } else {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_reply.status = kT2StatusOk;
      m_reply.hz = m_reply.zenith = m_reply.slopeDistance = kT2Unset;
    }
    const bool rl = t2models::IsReflectorlessMode(m, m_profile.edmMode);
    result = 1;
    if (m_profile.search.autoSearch == 1 && !m_prismLocked && !m_atrOn && !rl && kind == 1 && m.search.length != 0)
      result = SearchPrism(0, nullptr);
    const bool hadTracking = m_trackingOn == 1;
    if (hadTracking) SetTracking(0, 1);
    if (m_atrOn) result = FineAim();
    // False when kind 1 has no separate distance command, since measureAll brings the angles with
    // the distance. When needed, they are read before the distance with ATR off and after it with
    // ATR on.
    const bool anglesNeeded = !(kind == 1 && m.measureDistance.length == 0);
    if (result == 1) {
      if (!m_atrOn && anglesNeeded && !ReadAngles(obs)) {
        m_lastMeasureError = Reply().status;
        result = 0;
      }
      if (result == 1 && kind == 1 && m.measureDistance.length != 0 && !MeasureDistance(obs)) {
        m_lastMeasureError = Reply().status;
        result = 0;
      }
      if (result == 1 && kind == 1 && m.measureAll.length != 0) {
        const int wait = m_profile.edmTimeOut > 0 ? m_profile.edmTimeOut : m.measureAllWait;
        m_host->WritePpmNoteIfChanged();
        PrepareDistance();
        SetReplyStatus(kT2StatusError);
        const T2Model now = ModelCopy();
        const int sent = SendCommand(now.measureAll.text, now.measureAll.length, now.separator, wait, 1);
        SendAfterMeasure();
        const T2ReplyData r = Reply();
        if (sent == 1 && r.status == kT2StatusOk) {
          obs.HorizAngle = r.hz;
          obs.Zenith = r.zenith;
          obs.SlopeDist = r.slopeDistance;
          if (Unset(r.slopeDistance)) {
            m_lastMeasureError = kT2StatusNoDistance;
            result = 0;
          }
        } else {
          m_lastMeasureError = sent == 1 ? r.status : NoAnswerStatus();
          result = 0;
        }
      }
      if (result == 1 && m_atrOn && anglesNeeded && !ReadAngles(obs)) {
        m_lastMeasureError = Reply().status;
        result = 0;
      }
    }
    // The cancel was this measurement's: the commands that follow are sent again.
    if (cancellable && WaitsCancelled()) {
      cancelled = true;
      result = 0;
      ClearCancel();
    }
    if (hadTracking) SetTracking(1, 1);
    CheckZenithRepeat(obs.Zenith);
    // Angles the instrument did not deliver make no observation (the laser meters answer
    // angles only with a distance).
    if (result == 1 && kind == 2 && (Unset(obs.HorizAngle) || Unset(obs.Zenith))) {
      m_lastMeasureError = kT2StatusAnglesPending;
      result = 0;
    }
    reduce = result == 1 && kind == 1;
  }

  if (reduce) {
    // The offset is added to the measured value before the conversion to job units. Typed values
    // get neither step, so they count as job units; both sorts are held against the converted
    // limits, ends included.
    obs.SlopeDist += manual ? 0 : GetPrismOffset(4);
    if (!manual) obs.SlopeDist = m_host->MetresToJob(obs.SlopeDist);
    if (obs.SlopeDist < m_host->MetresToJob(m_profile.edmDistMin) ||
        obs.SlopeDist > m_host->MetresToJob(m_profile.edmDistMax)) {
      SetReplyStatus(128);
      m_lastMeasureError = 128;
      result = 0;
    }
  }
  const bool rl = t2models::IsReflectorlessMode(m, m_profile.edmMode);
  double th;
  // Kind 3 serves one measurement, then the kind follows the EDM mode again.
  if (m_targetKind == 3) {
    th = m_profile.targetHeightTemp;
    m_targetKind = rl ? 2 : 1;
  } else {
    m_targetKind = rl ? 2 : 1;
    th = rl ? m_profile.targetHeightRL : m_profile.targetHeightIR;
  }
  obs.TargetHeight = m_host->MetresToJob(th);
  m_liveUpdate = savedLive;
  if (cancellable) m_measuring = false;
  // Comes last, so that a status left by restarting tracking does not hide the cancel.
  if (cancelled) {
    m_lastMeasureError = kT2StatusCancelled;
    SetReplyStatus(kT2StatusCancelled);
  }
  return result;
}

// The threshold counts 3600ths of the angle's unit: with 36, a change of up to 0.01 warns, so
// 90.005 after 90.000 does. Exactly -1 switches the check off; other negative values act by size.
// An unset zenith is stored too, so the reading after one without angles is not compared.
void T2::CheckZenithRepeat(double zenith) {
  if (m_zenithThreshold == -1.0) return;
  if (!Unset(m_previousZenith) && !Unset(zenith) &&
      std::fabs(m_previousZenith - zenith) <= std::fabs(m_zenithThreshold) / 3600.0) {
    const std::wstring delta = m_host->FormatAngle(std::fabs(m_previousZenith - zenith));
    wchar_t text[512];
    std::swprintf(text, 512,
                  L"Warning!!\n\nThe current observed vertical angle is similar to the previous observed vertical "
                  L"angle (Delta = %ls). Please use the appropriate action.",
                  delta.c_str());
    m_host->Message(L"Test", text);
    wchar_t note[256];
    std::swprintf(note, 256, L"Warning: Current %ls Previous %ls (testing only)", m_host->FormatAngle(zenith).c_str(),
                  m_host->FormatAngle(m_previousZenith).c_str());
    m_host->WriteRawNote(note);
  }
  m_previousZenith = zenith;
}

// --- status thread steps, publishing ---------------------------------------------------------------

void T2::PublishObservation(const TSObservation& current, int keep) {
  TSObservation lastKept;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_hasKept || keep == 1) {
      m_lastKept = current;
      m_hasKept = true;
    }
    lastKept = m_lastKept;
  }
  // The copy is changed, not the member, so publishing the same kept reading again does not add
  // the offset twice.
  if (!Unset(lastKept.SlopeDist))
    lastKept.SlopeDist = m_host->MetresToJob(ProfileCopy().prismOffsetFS + lastKept.SlopeDist);
  m_host->PostObservation(current, lastKept);
}

TSObservation T2::LastKeptObservation() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_hasKept ? m_lastKept : TSObservation{kT2Unset, kT2Unset, kT2Unset, kT2Unset};
}

structProfileT2 T2::ProfileCopy() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_profile;
}

int T2::ProcessTrackedReading() {
  if (!m_host->IsStationReady()) return 0;
  double hz, zenith, sd;
  const bool manual = m_host->InstrumentType() == 3;
  if (!manual && !(m_trackMutex && WaitForSingleObject(m_trackMutex, 500) == WAIT_OBJECT_0)) return 1;
  hz = m_reply.streamHz;
  zenith = m_reply.streamZenith;
  sd = m_reply.streamDistance;
  if (!manual) ReleaseMutex(m_trackMutex);
  int computed = 0;
  PNT point{};
  double speed = 0, course = 0;
  if (!Unset(hz) && !Unset(zenith) && !Unset(sd)) {
    const structProfileT2 p = ProfileCopy();
    if (m_trackingOn) m_targetKind = 1;
    const double th = m_targetKind == 2 ? p.targetHeightRL : m_targetKind == 3 ? p.targetHeightTemp : p.targetHeightIR;
    TSObservation obs{hz, zenith, m_host->MetresToJob(sd + p.prismOffsetFS), m_host->MetresToJob(th)};
    if (CalcPointFromObservation(obs, &point, 0, nullptr) == 1) {
      computed = 1;
      m_host->PostLastObservation(obs);
      const DWORD now = CPortClock::Current().TickMs();
      if (m_previousTrackTick != 0) {
        course = azm(&m_previousTracked, &point);
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x100 is 512 ms, or 0.512 s. Two readings in the same millisecond give speed 0 instead
        // of a division by zero.
        const double seconds = (now - m_previousTrackTick) / 1000.0;
        speed = seconds > 0 ? m_host->JobToMetres(dist(&m_previousTracked, &point)) / seconds : 0;
      }
      m_previousTracked = point;
      // 0 means no earlier point, so a tick of 0 is stored as 1.
      m_previousTrackTick = now == 0 ? 1 : now;
    }
  }
  if (m_liveUpdate) PublishObservation(TSObservation{hz, zenith, sd, kT2Unset}, 1);
  if (computed) m_host->PostLivePosition(point.N, point.E, point.Z, speed, course, m_follow == 1);
  return computed;
}

int T2::TrackingStep() {
  const T2Model m = ModelCopy();
  if (m.trackRead.length == 0 || !m_trackingOn) return 0;
  if (m_prismLocked) {
    if (SendSlot(m.trackRead, 0) == 1) return ProcessTrackedReading() == 1 ? 1 : 0;
    return 0;
  }
  // Tracking runs but the prism is not locked: the stream is cleared so that Measure cannot take a
  // reading from before the loss.
  m_host->PostClearNavigation();
  std::lock_guard<std::mutex> guard(m_lock);
  SetStream(kT2Unset, kT2Unset, kT2Unset, false);
  return 0;
}

void T2::LiveUpdateStep() {
  if (!m_liveUpdate) return;
  const T2Model m = ModelCopy();
  if (m.liveRead.length == 0) return;
  if (m.liveRead.length >= 1 && SendSlot(m.liveRead, 0) != 1) return;
  std::unique_lock<std::mutex> guard(m_lock);  // writers of the streamed triple hold both locks
  if (!m_trackMutex || WaitForSingleObject(m_trackMutex, 500) != WAIT_OBJECT_0) return;
  const TSObservation obs{m_reply.streamHz, m_reply.streamZenith, m_reply.streamDistance, kT2Unset};
  const int keep = m_reply.streamNew;
  // Taken and cleared under one hold of the mutex, so a new reading is marked for keeping once.
  m_reply.streamNew = 0;
  ReleaseMutex(m_trackMutex);
  // PublishObservation takes m_lock itself, and a std::mutex cannot be locked twice by one thread,
  // so it must be free here.
  guard.unlock();
  PublishObservation(obs, keep);
}
