// Profiles, measurement settings and the reduction of an observation to a point.
#include <cmath>
#include <cstdio>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Texts.h"
#include "tools/base/IniSettings.h"
#include "tools/calc/DCalc.h"

namespace {
constexpr wchar_t kInstrument[] = L"INSTRUMENT";

// False for the unset marker and for values of 99999999 or more. NaN also fails, as both
// comparisons are then false.
bool Defined(double v) { return v > kT2Unset + 0.1 && v < 99999999.0; }

}  // namespace

// Resets the working profile only; the stored list stays as it is. As the index returns to 0, a
// later StoreCurrentProfile writes to the first entry.
void T2::SetProfileDefaults() {
  std::lock_guard<std::mutex> guard(m_lock);
  t2profile::SetDefaults(m_profile);
  m_profileIndex = 0;
}

void T2::SetCurrentProfile(const structProfileT2& profile) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_profile = profile;
}

const structProfileT2* T2::ProfileAt(int index) const {
  // The pointer leads into the list, so adding, deleting or freeing profiles can invalidate it. An
  // index out of range gives null.
  return index >= 0 && index < ProfileCount() ? &m_profiles[static_cast<size_t>(index)] : nullptr;
}

void T2::AddProfile(const std::wstring& name) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The name is limited to 149 characters. The new entry is a copy of the working profile, so
    // its settings must be in place before this call.
    m_profile.name = name.substr(0, 149);
  }
  m_profiles.push_back(m_profile);
  m_profileIndex = ProfileCount() - 1;
}

// An index out of range changes nothing. Edits to the working profile are not written back first,
// so call StoreCurrentProfile before switching if they should be kept. The model is changed only
// when the profile names one that differs from the current model.
void T2::SelectProfile(int index) {
  const structProfileT2* p = ProfileAt(index);
  if (!p) return;
  SetCurrentProfile(*p);
  m_profileIndex = index;
  if (p->modelCode != 0 && p->modelCode != ModelCode()) SelectModel(p->modelCode);
}

void T2::StoreCurrentProfile() {
  if (ProfileAt(m_profileIndex)) m_profiles[static_cast<size_t>(m_profileIndex)] = m_profile;
}

void T2::DeleteProfile(int index) {
  if (!ProfileAt(index)) return;
  m_profiles.erase(m_profiles.begin() + index);
  // If the list is now empty, SelectProfile(0) returns early and the working profile and index
  // keep their values.
  SelectProfile(0);
}

void T2::FreeProfiles() { m_profiles.clear(); }

// Appends to the list without emptying it; FreeProfiles does that. When the settings cannot be
// opened, the profiles already held remain.
void T2::LoadProfiles(const std::wstring& settingsPath) {
  config_freeAll();
  config_setIniFileName(settingsPath.c_str());
  if (!config_openIniFile()) {
    config_freeAll();
    return;
  }
  config_loadAllGroups();
  const int type = config_getItemIntValue(kInstrument, L"Type");
  if (type != 0) m_host->SetInstrumentType(type);
  structProfileT2 p = m_profile;
  int n = 1;
  // Groups are numbered from 1 and the first missing number ends the list. SetCurrentProfile has
  // to come before AddProfile, which stores the working profile and not p.
  for (; config_loadGroupTest(t2profile::GroupName(n).c_str()); ++n) {
    t2profile::Read(p, t2profile::GroupName(n).c_str());
    SetCurrentProfile(p);
    AddProfile(p.name);
  }
  // The oldest layout: one instrument's keys in INSTRUMENT itself.
  if (n == 1 && config_ItemValid(kInstrument, L"Make&Model")) {
    t2profile::Read(p, kInstrument);
    SetCurrentProfile(p);
    AddProfile(p.name);
  }
  // The saved number starts at 1. A stored 0 becomes -1, which SelectProfile ignores, so the
  // profile loaded last stays current.
  SelectProfile(config_getItemIntValue(kInstrument, L"TotalStationProfile") - 1);
  config_freeAll();
}

void T2::SaveProfiles() {
  // Working changes go back to the list first, or the loop below would write the old values. An
  // empty list gets one entry made from the working profile.
  StoreCurrentProfile();
  if (m_profiles.empty()) AddProfile(L"Sample");
  config_setItemIntValue(kInstrument, L"Type", m_host->InstrumentType());
  config_setItemIntValue(kInstrument, L"TotalStationProfile", m_profileIndex + 1);
  // Numbering runs from 1 without gaps, because LoadProfiles stops at the first missing group.
  for (int i = 0; i < ProfileCount(); ++i)
    t2profile::Write(m_profiles[static_cast<size_t>(i)], t2profile::GroupName(i + 1).c_str());
}

void T2::SetTolerance(double value, int kind) {
  std::lock_guard<std::mutex> guard(m_lock);
  switch (kind) {
    case 1: m_profile.edmDistMin = value; break;
    case 2: m_profile.edmDistMax = value; break;
    case 3: m_profile.edmDistStdDev = value; break;
    case 4: m_profile.toleranceHorzAngle = std::fabs(value); break;
    // CheckTolerances compares absolute differences, and a negative limit would make every
    // observation exceed it. Hence kinds 4 to 6 are stored without a sign.
    case 5: m_profile.toleranceVertAngle = std::fabs(value); break;
    case 6: m_profile.toleranceDistance = std::fabs(value); break;
    default: break;
  }
}

double T2::GetTolerance(int kind) const {
  switch (kind) {
    case 1: return m_profile.edmDistMin;
    case 2: return m_profile.edmDistMax;
    case 3: return m_profile.edmDistStdDev;
    case 4: return m_profile.toleranceHorzAngle;
    case 5: return m_profile.toleranceVertAngle;
    case 6: return m_profile.toleranceDistance;
    default: return 0;
  }
}

// Returns 1 to accept the observation and 0 to reject it. Every exceeded limit adds a line to one
// question, and the user's answer replaces the result. A difference equal to its limit passes.
int T2::CheckTolerances(const std::wstring& title, double dHz, double dV, double dDist) {
  std::wstring list;
  int result = 1;
  if (std::fabs(dHz) > m_profile.toleranceHorzAngle) {
    list += t2texts::WithDouble(m_host->Text(34907), L"Horizontal angle outside the tolerance (%g",
                                m_profile.toleranceHorzAngle) +
            L").\n";
    result = 0;
  }
  if (std::fabs(dV) > m_profile.toleranceVertAngle) {
    list += t2texts::WithDouble(m_host->Text(34908), L"Vertical angle outside the tolerance (%g",
                                m_profile.toleranceVertAngle) +
            L").\n";
    result = 0;
  }
  // The limit is stored in metres but dDist is compared in job units, so it is converted for both
  // the test and the message.
  const double distTol = m_host->MetresToJob(m_profile.toleranceDistance);
  if (std::fabs(dDist) > distTol) {
    list += t2texts::WithDouble(m_host->Text(34909), L"Distance outside the tolerance (%.3f", distTol) + L").\n";
    result = 0;
  }
  if (list.empty()) return result;
  std::wstring question = m_host->Text(35511);
  list += question.empty() ? L"Accept the observation?" : question;
  // Only an answer of 1 accepts.
  return m_host->AskYesNo(title, list) == 1 ? 1 : 0;
}

void T2::SetPrismOffset(double value, int kind) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (kind == 1) m_profile.prismOffsetFS = value;
  if (kind == 2) m_profile.prismOffsetBS = value;
  if (kind == 3) m_profile.prismOffsetRL = value;
}

double T2::GetPrismOffset(int kind) const {
  switch (kind) {
    case 1: return m_profile.prismOffsetFS;
    case 2: return m_profile.prismOffsetBS;
    case 3: return m_profile.prismOffsetRL;
    // Kind 4 works out the offset in force and cannot be set. Instrument type 3 has none, a
    // reflectorless EDM mode takes precedence over the target kind, and otherwise the target kind
    // chooses.
    case 4: {
      if (m_host->InstrumentType() == 3) return 0;
      if (t2models::IsReflectorlessMode(ModelCopy(), m_profile.edmMode)) return m_profile.prismOffsetRL;
      switch (m_targetKind) {
        case 1: return m_profile.prismOffsetFS;
        case 2: return m_profile.prismOffsetBS;
        case 3: return m_profile.prismOffsetRL;
        default: return 0;
      }
    }
    default: return 0;
  }
}

void T2::SetTargetHeight(double value, int kind) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (kind == 1) m_profile.targetHeightIR = value;
  if (kind == 2) m_profile.targetHeightRL = value;
  if (kind == 3) m_profile.targetHeightTemp = value;
  // Kind 4 is the instrument height, held in metres: CalcPointFromObservation converts it to job
  // units.
  if (kind == 4) m_instrumentHeight = value;
}

double T2::GetTargetHeight(int kind) const {
  switch (kind) {
    case 1: return m_profile.targetHeightIR;
    case 2: return m_profile.targetHeightRL;
    case 3: return m_profile.targetHeightTemp;
    case 4: return m_instrumentHeight;
    default: return 0;
  }
}

void T2::SetSearchParameters(const T2SearchRecord& search) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_profile.search = search;
}

T2::Tilt T2::GetTilt() const {
  const T2ReplyData r = Reply();
  // The first member is 1 when the last reply was not OK. The tilt values are filled in either
  // way, so test it before using them.
  return Tilt{r.status != kT2StatusOk ? 1 : 0, r.tiltX, r.tiltY};
}

int T2::IsStationReady() { return m_host->IsStationReady(); }

// Returns 0 and leaves out untouched when there is no point to fill, no station or no orientation.
// A station passed in is used as given, with its heights already in job units.
int T2::CalcPointFromObservation(const TSObservation& obs, PNT* out, int record, const T2Station* given) {
  if (!out) return 0;
  T2Station station;
  if (given) {
    station = *given;
  } else {
    if (!m_host->CurrentStation(station)) return 0;
    station.instrumentHeight = m_host->MetresToJob(m_instrumentHeight);
    station.heightSet = true;
    station.backsightObserved = true;
    station.occupiedSet = true;
    // The orientation is the set-up's own (a backsight point's direction, an azimuth typed in,
    // a resection's), as the survey reduces its shots with; the backsight point gives it only
    // when the set-up holds none. A set-up by azimuth has no backsight point.
    if (!Defined(station.backsightAzimuth) && Defined(station.backsight.N) && Defined(station.backsight.E))
      station.backsightAzimuth = azm(&station.occupied, &station.backsight);
  }
  if (!Defined(station.backsightAzimuth) || !Defined(station.backsightHz)) return 0;
  if (!station.Ready()) return 0;
  const double z = obs.Zenith * kCalcDegToRad;
  const double sd = obs.SlopeDist;
  // The zenith angle is measured from straight up: at 90 degrees the whole slope distance is
  // horizontal and the height difference is 0.
  double h = sd * std::sin(z);
  double v = sd * std::cos(z);
  if (m_curvatureRefraction == 1) {
    // The earth radius is converted to job units so that it matches sd. The factors fit a
    // refraction coefficient of 0.14 (1 - 0.14 and 2 - 0.14). A level sight of 1000 m raises v by
    // 0.86 * 1000000 / 12740000 = 0.0675 m.
    const double r = m_host->MetresToJob(6370000.0);
    h = h - 1.86 * sd * std::cos(z) * sd * std::sin(z) / (2 * r);
    v = v + 0.86 * sd * std::sin(z) * std::sin(z) * sd / (2 * r);
  }
  // Turns the circle reading into an azimuth: backsight azimuth 100, backsight reading 30 and
  // observed 50 give 120. The sum may leave 0 to 360, since sine and cosine repeat.
  const double a = ((station.backsightAzimuth - station.backsightHz) + obs.HorizAngle) * kCalcDegToRad;
  // The scale factor applies to the horizontal distance only; the elevation is not scaled.
  const double s = cogoCalc_getScaleFactor();
  out->E = station.occupied.E + s * std::sin(a) * h;
  out->N = station.occupied.N + s * std::cos(a) * h;
  // A station or height without a value leaves the point without an elevation.
  if (Defined(station.occupied.Z) && Defined(station.instrumentHeight) && Defined(obs.TargetHeight))
    out->Z = station.occupied.Z + station.instrumentHeight + v - obs.TargetHeight;
  else out->Z = kT2Unset;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastPoint.E = out->E;
    m_lastPoint.N = out->N;
    m_lastPoint.Z = out->Z;
  }
  if (record == 1) m_host->PostLastObservation(obs);
  return 1;
}

int T2::GetLastPoint(PNT* out) const {
  std::lock_guard<std::mutex> guard(m_lock);
  // All three coordinates must be set, so a point computed without an elevation counts as no last
  // point. A null out just asks whether there is one.
  if (m_lastPoint.E == kT2Unset || m_lastPoint.N == kT2Unset || m_lastPoint.Z == kT2Unset) return 0;
  if (out) *out = m_lastPoint;
  return 1;
}
