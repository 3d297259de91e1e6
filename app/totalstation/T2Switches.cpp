// Instrument switches and small commands: ATR, lock, tracking, guide light, laser pointer, fine
// aim, distance preparation, level modes, instrument information, the radio registers and
// modem of the 5600 Robot and the FOIF settings. Each looks its command up in the model copy and
// does nothing when the model lacks it.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"

namespace {
// Model codes compared with the current model to pick the steps that only one instrument takes.
constexpr uint32_t kMzq = 0x40001;
constexpr uint32_t kRobotic = 0x20001;
constexpr uint32_t k5600Robot = 0x80001;
constexpr uint32_t kRts = 0x4000001;
constexpr uint32_t kGeoComRobot = 0x10001;
}  // namespace

int T2::SendSlot(const T2Command& c, int waitCount) {
  // A missing command counts as done and returns 1, so callers need no test of their own. The test
  // also covers the length -1 that some slots use as a marker.
  if (c.length < 1) return 1;
  const T2Model m = ModelCopy();
  return SendCommand(c.text, c.length, m.separator, waitCount, 1);
}

// Like SendSlot, but hands on a callback for the state change. With no command to send the
// callback does not run and the state stays as it was.
int T2::SendSwitch(const T2Command& c, int waitCount, const std::function<void()>& changed) {
  if (c.length < 1) return 1;
  const T2Model m = ModelCopy();
  return SendToPort(0, c.text, c.length, m.separator, waitCount, 1, nullptr, &changed);
}

int T2::SetAtr(int on) {
  if (on) {
    // ATR and lock exclude each other, so each turns the other off first. This cannot loop,
    // because the off branch of either one does not call the other.
    SetLock(0);
    m_atrOn = 1;
    return SendSlot(ModelCopy().atrOn, 0);
  }
  m_atrOn = 0;
  return SendSlot(ModelCopy().atrOff, 0);
}

// The lock state is the instrument's, as the status thread polls it; a switch the instrument
// acknowledged sets it at once, so that what follows the switch (a search that is skipped while
// the prism is locked, the lock icon) does not act on the state before it.
int T2::SetLock(int on) {
  // The request is kept apart from m_prismLocked, which holds what the instrument really does.
  m_lockRequested = on ? 1 : 0;
  if (on) {
    SetAtr(0);
    const T2Model m = ModelCopy();
    // The GeoCOM lock-on ends with its lock-in, and the MZQ answers its lock-on only once it
    // tracks the prism ("E575" when it finds none): acknowledged, the prism is locked. The other
    // instruments report the lock once they have it.
    const bool locksIn = m.code == kGeoComRobot || m.code == kMzq;
    return SendSwitch(m.lockOn, m.lockOnWait, [this, locksIn] {
      if (locksIn) m_prismLocked = 1;
    });
  }
  return SendSwitch(ModelCopy().lockOff, 0, [this] { m_prismLocked = 0; });
}

int T2::SetTracking(int on, int forced) {
  const T2Model m = ModelCopy();
  // Reports success without sending; this model switches tracking only when the caller forces it.
  if (m.code == k5600Robot && forced != 1) return 1;
  // Set before the command goes out, because the reply parser reads the flag to decide whether an
  // incoming record feeds the stream.
  m_trackingOn = on ? 1 : 0;
  int result;
  if (on) {
    result = SendSlot(m.trackingOn, 0);
  } else {
    result = SendSlot(m.trackingOff, 0);
    if (m.trackingOff.length >= 1) m_host->PostClearNavigation();
  }
  // Several MZQ commands carry the tracking state as a *ST1 or *ST3 part. They are rewritten in
  // the live model under the lock, so commands sent later agree with the new state. The copy m
  // still holds the old texts.
  if (m.code == kMzq) {
    std::lock_guard<std::mutex> guard(m_lock);
    T2Command* slots[] = {
        &m_model.levelOff,   &m_model.guideLightOff, &m_model.guideLight3,         &m_model.identify,  &m_model.lockOn,
        &m_model.lockOff,    &m_model.prismConstant, &m_model.afterMeasure,        &m_model.atrOn,     &m_model.atrOff,
        &m_model.stopSearch, &m_model.targetPrism,   &m_model.targetReflectorless, &m_model.readAngles};
    for (T2Command* c : slots) {
      std::string text(c->text);
      t2fields::ReplaceCommandPart(text, on ? "*ST1" : "*ST3", on ? "*ST3" : "*ST1");
      // Both parts are four characters long, so the text keeps its size, fits its buffer and needs
      // no new length. The extra byte copies the terminating zero.
      std::memcpy(c->text, text.c_str(), text.size() + 1);
    }
  }
  return result;
}

int T2::SetGuideLight(int on) {
  const T2Model m = ModelCopy();
  // A model without an off command is taken to have no guide light, and the call counts as done.
  if (m.guideLightOff.length == 0) return 1;
  if (!on) {
    m_guideLightOn = 0;
    return SendSlot(m.guideLightOff, 0);
  }
  const int level = m_profile.eglLevel;
  // A level outside 1 to 3 sends nothing and leaves m_guideLightOn unchanged.
  if (level < 1 || level > 3) return 1;
  m_guideLightOn = 1;
  return SendSlot(level == 1 ? m.guideLight1 : level == 2 ? m.guideLight2 : m.guideLight3, 0);
}

int T2::SetGuideLightLevel(int level) {
  const T2Model m = ModelCopy();
  const T2Command* slot = level == 1   ? &m.guideLight1
                          : level == 2 ? &m.guideLight2
                          : level == 3 ? &m.guideLight3
                                       : nullptr;
  // Here a level the model lacks returns 0, whereas SetGuideLight returns 1 when there is nothing
  // to send.
  if (!slot || slot->length == 0) return 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_profile.eglLevel = level;
  }
  // The level is stored in any case and sent at once only if the light is on and connected.
  // Otherwise the next SetGuideLight(1) picks it up.
  if (m_guideLightOn && m_connected) SendSlot(*slot, 0);
  return 1;
}

int T2::SetLaserPointer(int on) {
  const T2Model m = ModelCopy();
  // Both commands must exist, so the pointer is not switched on without a way to switch it off.
  // For the Robotic, ParseRoboticReply fills the two slots once ZH0 is acknowledged.
  if (m.laserOn.length == 0 || m.laserOff.length == 0) return 1;
  m_laserOn = on ? 1 : 0;
  return SendSlot(on ? m.laserOn : m.laserOff, 0);
}

int T2::FineAim() {
  T2Model m = ModelCopy();
  if (m.fineAdjust.length < 1) return 1;
  if (m.code != kRobotic) return SendSlot(m.fineAdjust, 5);
  m_fineAimTick = CPortClock::Current().TickMs();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // On the Robotic the search slot becomes the status query, six characters and an ETX. Step 5
    // of ParseRoboticReply reads its answer.
    std::snprintf(m_model.search.text, sizeof m_model.search.text, "C50070\x03");
    m_model.search.length = 7;
    m_model.searchResend = 1;
    // The copy is renewed inside the lock, so the query sent below is the one just written.
    m = m_model;
  }
  SendSlot(m.fineAdjust, 5);
  const int r = SendCommand(m.search.text, m.search.length, m.separator, 40, 1);
  // An answered query is not yet a success: the parser also returns 1 for a prism not found, so
  // the status has to be OK as well.
  return r == 1 && Reply().status == kT2StatusOk ? 1 : 0;
}

// The prism constant and EDM mode go out before the measurement start, so that the measurement
// uses them. The raw note is written only when the mode name differs from the last one noted.
void T2::PrepareDistance() {
  SendPrismConstant(0);
  SendEdmModeCommand();
  const T2Model m = ModelCopy();
  const std::wstring name = t2models::EdmModeName(m, m_profile.edmMode);
  if (name != m_lastEdmModeName) {
    m_lastEdmModeName = name;
    m_host->WriteRawNote(L"EDM Mode: " + name);
  }
  if (m.measureStart.length != 0) SendSlot(m.measureStart, 0);
}

int T2::SendAfterMeasure() {
  const T2Model m = ModelCopy();
  // Returns 0 when the model has no such command, where SendSlot alone would return 1.
  if (m.afterMeasure.length == 0) return 0;
  return SendSlot(m.afterMeasure, 0);
}

int T2::SendEdmModeCommand() {
  const T2Model m = ModelCopy();
  const int n = m_profile.edmMode;
  // Keeps the index within the ten modes; a mode outside them is treated as nothing to do.
  if (n < 0 || n >= 10) return 1;
  return SendSlot(m.edmModes[n].command, 0);
}

int T2::SendPrismConstant(int forced) {
  const T2Model m = ModelCopy();
  if (m.prismConstant.length < 1 || m_profile.prismOffsetApply != 1) return 1;
  // Models marked as forced-only skip the command unless forced is 1, so the call from
  // PrepareDistance, which passes 0, sends nothing for them.
  if (!(forced == 1 || m.prismConstantForcedOnly == 0)) return 1;
  const int r = SendSlot(m.prismConstant, 0);
  // The model gives the pause in seconds: 2 waits 2000 ms. It is kept whether or not the command
  // was answered.
  if (m.prismConstantPause > 0) Pause(static_cast<DWORD>(m.prismConstantPause * 1000));
  return r;
}

int T2::StopSearch() {
  const T2Model m = ModelCopy();
  // The second port is stopped first if it is open. The return value reflects the first port
  // alone, and is 0 when that has no stop command.
  if (m.stopSearchPort2.length >= 1 && m_ports[1].IsOpen())
    SendCommandPort2(m.stopSearchPort2.text, m.stopSearchPort2.length, m.separator, 0);
  if (m.stopSearch.length == 0) return 0;
  return SendSlot(m.stopSearch, 0);
}

void T2::QueryLockStatus() {
  const T2Model m = ModelCopy();
  if (m.lockStatus.length == 0) return;
  // A length of -1 means there is nothing to ask, so the refresh is posted straight away.
  // Otherwise it waits for an answered query and a connection that still stands.
  if (m.lockStatus.length == -1 || (SendSlot(m.lockStatus, 0) == 1 && m_connected)) m_host->PostToolbarRefresh();
}

void T2::ReadTilt() {
  const T2Model m = ModelCopy();
  if (m.readTilt.length == 0) return;
  if (m.readTilt.length == -1 || SendSlot(m.readTilt, 0) == 1) m_host->PostLevelUpdate();
}

int T2::SetLevelMode(int kind) {
  const T2Model m = ModelCopy();
  if (kind == 1) {
    // Levelling needs a way to read the tilt, so a model without one is refused.
    if (m.readTilt.length == 0) return 0;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Old tilts are cleared before the mode starts, so readers do not take them for new ones.
      // The lock is released before sending, as the receive thread needs it to handle the reply.
      m_reply.tiltX = m_reply.tiltY = 0;
    }
    SendSlot(m.levelOn, 0);
    m_levelMode = 1;
    return 1;
  }
  if (kind == 2) {
    m_levelMode = 0;
    SendSlot(m.levelOff, 0);
    return 1;
  }
  if (kind == 3) {
    m_levelMode = 0;
    // An empty slot goes straight to the m_levelAck test. With a command, both an answer and the
    // acknowledgement flag are needed for a 1.
    if (m.levelMode.length != 0 && SendSlot(m.levelMode, m.levelModeWait) != 1) return 0;
    return m_levelAck == 1 ? 1 : 0;
  }
  return 0;
}

void T2::ReadInstrumentInfo(std::wstring* model, std::wstring* serial, std::wstring* version, std::wstring* version2,
                            std::wstring* battery) {
  const T2Model m = ModelCopy();
  // Without an identify command the caller's strings are left untouched; a failed query, by
  // contrast, empties them.
  if (m.identify.length < 1) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Fields are cleared first, so one the instrument does not answer comes back empty and not
    // with an earlier value. Null pointers are skipped below.
    m_reply.infoModel.clear(), m_reply.infoSerial.clear(), m_reply.infoVersion.clear();
    m_reply.infoVersion2.clear(), m_reply.infoBattery.clear();
  }
  const bool ok = SendSlot(m.identify, m.identifyWait) == 1;
  const T2ReplyData r = Reply();
  if (model) *model = ok ? r.infoModel : L"";
  if (serial) *serial = ok ? r.infoSerial : L"";
  if (version) *version = ok ? r.infoVersion : L"";
  if (version2) *version2 = ok ? r.infoVersion2 : L"";
  if (battery) *battery = ok ? r.infoBattery : L"";
}

void T2::ConnectPort2() {
  const T2Model m = ModelCopy();
  if (m.connectPort2.length >= 1 && m_ports[1].IsOpen())
    SendCommandPort2(m.connectPort2.text, m.connectPort2.length, m.separator, 0);
}

void T2::SendDisconnectCommands() {
  const T2Model m = ModelCopy();
  // Each command needs its port still open, so this has to run before the ports are closed.
  if (m.disconnect.length >= 1 && m_ports[0].IsOpen()) SendSlot(m.disconnect, 0);
  if (m.disconnectPort2.length >= 1 && m_ports[1].IsOpen())
    SendCommandPort2(m.disconnectPort2.text, m.disconnectPort2.length, m.separator, 0);
}

// Formats at most one integer into the pattern; patterns without a conversion pass 0, which is
// ignored.
int T2::SendFormatted(const char* pattern, int value, char separator, int waitCount) {
  char text[152];
  const int n = std::snprintf(text, sizeof text, pattern, value);
  // Text that does not fit is dropped with a 0, so a truncated command is not sent.
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return 0;
  return SendCommand(text, n, separator, waitCount, 1);
}

int T2::SetRadioRegisters() {
  if (ModelCode() != k5600Robot || m_profile.radioConnection != 1) return 1;
  const char eot = 0x04;
  // The three register writes stand between PV,16=1 and PV,16=0, and these two wait for an answer
  // where the writes do not. Keep that order when adding a register.
  SendFormatted("PV,16=1\x04", 0, eot, 3);
  SendFormatted("WX,67=%d\x04", m_profile.radioChannel, eot, 0);
  SendFormatted("WX,51=%d\x04", m_profile.radioAddressRemote, eot, 0);
  SendFormatted("WX,52=%d\x04", m_profile.radioAddressStation, eot, 0);
  SendFormatted("PV,16=0\x04", 0, eot, 3);
  return 1;
}

int T2::SetUpRadioModem() {
  const T2Model m = ModelCopy();
  if (m.code != k5600Robot) return 1;
  int result = 1;
  if (m_profile.radioConnection == 2) {
    const char cr = '\r';
    SendFormatted("ATK8\r", 0, cr, 0);
    // ATS51 and ATS52 take the station and remote addresses the opposite way round from WX,51 and
    // WX,52 in SetRadioRegisters, because this sets up the other end of the link.
    SendFormatted("ATS51=%d\r", m_profile.radioAddressStation, cr, 0);
    SendFormatted("ATS52=%d\r", m_profile.radioAddressRemote, cr, 0);
    SendFormatted("ATS185=4\r", 0, cr, 0);
    SendFormatted("ATS30=28\r", 0, cr, 0);
    SendFormatted("AT$$C%d\r", m_profile.radioChannel, cr, 3);
    SendFormatted("ATH0\r", 0, cr, 10);
    result = SendFormatted("AT$$RATK5\r", 0, cr, 10);
    // Dialling follows only when the command before it was answered, and its result then becomes
    // the return value.
    if (result == 1) {
      SendFormatted("AT$$RATS30=28\r", 0, cr, 5);
      result = SendFormatted("ATD%d\r", m_profile.radioAddressStation, cr, 5);
    }
  }
  // The first port goes back to the model's own terminators, also when no modem was set up.
  m_ports[0].SetTerminator(m.terminators);
  return result;
}

int T2::SetRtsSettings(const FoifSettings& s) {
  // The settings are kept before the model test, so GetRtsSettings returns them for other
  // instruments too.
  m_foif = s;
  if (ModelCode() != kRts) return 1;
  // The values come from a dialog: a value that cannot be written as a whole number of a few
  // digits sends nothing.
  if (!std::isfinite(s.temperature) || !std::isfinite(s.pressure) || std::fabs(s.temperature) > 1e6 ||
      std::fabs(s.pressure) > 1e6)
    return 0;
  const char sep = ModelCopy().separator;
  char text[152];
  // Temperature and pressure are sent rounded to whole numbers: 20.4 goes out as 20.
  const int n = std::snprintf(text, sizeof text, "/De 0.000,0.000,%.0f,%.0f\r\n", s.temperature, s.pressure);
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return 0;
  SendCommand(text, n, sep, 0, 1);
  SendFormatted("/Dn 0,%d\r\n", s.level1, sep, 0);
  Pause(500);
  SendFormatted("/Dn 1,%d\r\n", s.value3, sep, 0);
  SendFormatted("/Dn 3,%d\r\n", s.level2, sep, 0);
  SendFormatted("/Dn 4,%d\r\n", s.value4, sep, 0);
  SendFormatted("/Do 3,%d\r\n", s.setting, sep, 0);
  return 1;
}

FoifSettings T2::GetRtsSettings() {
  if (ModelCode() == kRts) {
    // A read that is not answered keeps what the object held before.
    const char sep = ModelCopy().separator;
    const char* reads[6] = {"De\r\n", "/Dm 0\r\n", "/Dm 1\r\n", "/Dm 3\r\n", "/Dm 4\r\n", "/Dp 3\r\n"};
    // Outcomes are collected first and copied afterwards under the lock. Holding m_lock while
    // sending would block DispatchReply, which takes it to handle the answers.
    int answered[6] = {};
    for (int i = 0; i < 6; ++i)
      answered[i] = SendCommand(reads[i], static_cast<int>(std::strlen(reads[i])), sep, 0, 1) == 1;
    std::lock_guard<std::mutex> guard(m_lock);
    if (answered[0]) {
      m_foif.temperature = m_rtsValues[0];
      m_foif.pressure = m_rtsValues[1];
      m_foif.correction = m_rtsValues[2];
    }
    if (answered[1]) m_foif.level1 = m_rtsLevels[0];
    if (answered[2]) m_foif.value3 = m_rtsLevels[1];
    if (answered[3]) m_foif.level2 = m_rtsLevels[2];
    if (answered[4]) m_foif.value4 = m_rtsLevels[3];
    if (answered[5]) m_foif.setting = m_rtsIntSetting;
  }
  return m_foif;
}

int T2::GeoComUnlockBeforeAngles() {
  // The unlock is sent only while no prism is locked, so reading angles does not drop a lock that
  // is being held.
  if (ModelCode() == kGeoComRobot && !m_prismLocked) return SetLock(0);
  return 1;
}
