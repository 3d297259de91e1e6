/*
 * Gives the GNSS driver's data record its empty state and the few operations that keep its parts
 * consistent. G2Data::Reset passes down to the parts, each of which sets its own defaults, not all
 * of them zero. The satellite and file lists are plain vectors, while the sourcetable holds its
 * entries through a shared pointer and clones them before a write. Nothing here takes a lock, so a
 * record used by several threads needs the caller's, as the driver's published record has
 * m_dataMutex.
 */
#include "app/gnss/G2Data.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/gnss/GnssTime.h"

void G2DataPosition::Reset() {
  Time = gnss::kGpsEpoch;
  Latitude = Longitude = Height = AntennaHeight = 0.0;
  // An empty record counts as already reduced; the driver's TakeGgaHeight sets the same flag once
  // it has taken the antenna height off.
  AntennaApplied = 1;
  SigmaNorth = SigmaEast = SigmaHeight = 99.0;
  Speed = Course = -99.0;
  SolutionType = gnss::kSolNone;
  BaselineX = BaselineY = BaselineZ = 0.0;
  std::fill(std::begin(Covariance), std::end(Covariance), 0.0);
}

void G2DataCorrection::Reset() {
  StationId.Empty();
  RefLatitude = RefLongitude = RefHeight = 0.0;
  Format.Empty();
  // Starts high, not at 0, so that missing corrections don't look fresh: with a limit of 10,
  // CheckCorrectionAge finds 99 > 10 and treats them as too old.
  Age = 99.0;
  MessageCount = 0;
  LinkQuality = 0;
}

void G2DataHardware::Reset() {
  HardwareFlags = 0;
  for (auto& t : PowerText) t.Empty();
  for (auto& t : InfoText) t.Empty();
  for (auto& t : OptionText) t.Empty();
}

void G2DataSatellite::Reset() {
  Prn = Azimuth = Elevation = 0;
  std::fill(std::begin(Signal), std::end(Signal), 0.0);
  Used = 0;
  System = 0;
}

void G2DataSatelliteList::Reset() {
  PDOP = HDOP = VDOP = 0.0;
  SatellitesUsed = 0;
  FigureOfMerit = 0;
  SignalMask = 1;
  m_list.clear();
}

// With listOnly 1 the DOP values, the used count and the signal mask of this list stay; any other
// value copies the whole object.
void G2DataSatelliteList::CopyFrom(const G2DataSatelliteList& other, int listOnly) {
  if (listOnly == 1) {
    m_list = other.m_list;
    return;
  }
  *this = other;
}

void G2DataSatelliteList::ClearUsedFlags() {
  for (auto& s : m_list) s.Used = 0;
}

// Matches on Prn alone and touches no other entry, so marks from an earlier solution stay until
// ClearUsedFlags removes them.
void G2DataSatelliteList::SetUsed(int prn, int value) {
  for (auto& s : m_list)
    if (s.Prn == prn) s.Used = value;
}

// The stable sort keeps entries with equal Prn in their previous order. Pointers taken from GetAt
// before the call may point to a different satellite afterwards.
int G2DataSatelliteList::SortByPrn() {
  std::stable_sort(m_list.begin(), m_list.end(),
                   [](const G2DataSatellite& a, const G2DataSatellite& b) { return a.Prn < b.Prn; });
  return GetCount();
}

G2DataSatellite* G2DataSatelliteList::GetAt(int index) {
  return index >= 0 && index < GetCount() ? &m_list[static_cast<size_t>(index)] : nullptr;
}

const G2DataSatellite* G2DataSatelliteList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? &m_list[static_cast<size_t>(index)] : nullptr;
}

void G2DataNTRIPMountpoint::Reset() {
  Mountpoint.Empty();
  Identifier.Empty();
  Format.Empty();
  FormatDetails.Empty();
  FormatCode = 0;
  Carrier = 0;
  NavSystem.Empty();
  Network.Empty();
  Country.Empty();
  Latitude = Longitude = 0.0;
  Nmea = 0;
  Solution = 0;
}

// The tests run in rising priority, as a later match overwrites an earlier one: a text with both
// "CMR" and "RTCM 3" gives 4 first and ends as 2. No match gives 0.
int G2DataNTRIPMountpoint::DeriveFormatCode(const CString& format) {
  int code = 0;
  if (format.Find(L"CMR") >= 0) code = 4;
  if (format.Find(L"RTCM 2") >= 0 || format.Find(L"RTCM2") >= 0) code = 1;
  if (format.Find(L"RTCM 3") >= 0 || format.Find(L"RTCM3") >= 0) code = 2;
  return code;
}

void G2DataNTRIPSourcetable::Reset() {
  // Drops only this table's hold on the list; another table sharing it keeps its entries.
  m_list.reset();
  CasterText.Empty();
}

// Every change to the entries goes through here. A missing list is created, and one that another
// table also holds is cloned first, so the change stays invisible to that other table.
std::vector<G2DataNTRIPMountpoint>& G2DataNTRIPSourcetable::Own() {
  if (!m_list) m_list = std::make_shared<std::vector<G2DataNTRIPMountpoint>>();
  else if (m_list.use_count() > 1) m_list = std::make_shared<std::vector<G2DataNTRIPMountpoint>>(*m_list);
  return *m_list;
}

void G2DataNTRIPSourcetable::Add(const G2DataNTRIPMountpoint& entry) {
  auto& list = Own();
  list.push_back(entry);
  list.back().FormatCode = G2DataNTRIPMountpoint::DeriveFormatCode(entry.Format);
}

void G2DataNTRIPSourcetable::Add(G2DataNTRIPMountpoint&& entry) {
  auto& list = Own();
  list.push_back(std::move(entry));
  // Reads the format from the stored element, because entry has been moved from by now.
  list.back().FormatCode = G2DataNTRIPMountpoint::DeriveFormatCode(list.back().Format);
}

void G2DataNTRIPSourcetable::UpdateMountpoint(const G2DataNTRIPMountpoint& entry) {
  if (!m_list) return;
  bool any = false;
  // Searches without Own(), so a name that isn't in the table costs no clone of a shared list.
  // Such an entry is not added.
  for (const auto& e : *m_list) any = any || e.Mountpoint == entry.Mountpoint;
  if (!any) return;
  const int code = G2DataNTRIPMountpoint::DeriveFormatCode(entry.Format);
  // Every entry with the name is replaced, duplicates included.
  for (auto& e : Own()) {
    if (e.Mountpoint != entry.Mountpoint) continue;
    e = entry;
    e.FormatCode = code;
  }
}

const G2DataNTRIPMountpoint* G2DataNTRIPSourcetable::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? &(*m_list)[static_cast<size_t>(index)] : nullptr;
}

void G2DataFile::Reset() {
  Name.Empty();
  Time = gnss::kFileTimeDefault;
  SizeKB = 0;
  Current = 0;
}

void G2DataFileList::Reset() {
  MemoryTotal = MemoryFree = -1;
  CurrentFile.Empty();
  m_list.clear();
}

G2DataFile* G2DataFileList::GetAt(int index) {
  return index >= 0 && index < GetCount() ? &m_list[static_cast<size_t>(index)] : nullptr;
}

const G2DataFile* G2DataFileList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? &m_list[static_cast<size_t>(index)] : nullptr;
}

// Keeps the current file in one place: as a mark on its list entry, or in CurrentFile when the
// list lacks it. With files A and B, the name B marks B and empties CurrentFile; the name C clears
// both marks and is stored as text.
void G2DataFileList::SetCurrentFile(const CString& name) {
  bool matched = false;
  for (auto& f : m_list) {
    f.Current = f.Name == name ? 1 : 0;
    matched = matched || f.Current == 1;
  }
  if (matched && !name.IsEmpty()) CurrentFile.Empty();
  else CurrentFile = name;
}

// A marked entry goes before CurrentFile, and the last one wins if several are marked. The text is
// cut to size - 1 characters, so "LOG12" in a buffer of 4 gives "LOG", and it is zero-terminated.
void G2DataFileList::GetCurrentFileText(char* buffer, int size) const {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  const CString* chosen = &CurrentFile;
  bool marked = false;
  for (const auto& f : m_list) {
    if (f.Current == 1) {
      chosen = &f.Name;
      marked = true;
    }
  }
  if (!marked) chosen = &CurrentFile;
  int i = 0;
  for (; i < chosen->GetLength() && i < size - 1; ++i) buffer[i] = static_cast<char>((*chosen)[i] & 0xFF);
  buffer[i] = 0;
}

void G2DataLBand::Reset() {
  Frequency = StatusFrequency = 0.0;
  BaudRate = 0;
  SignalToNoise = LockTime = 0.0;
  TrackingStatus.Empty();
  ServiceName.Empty();
  ServiceId.Empty();
  SerialNumber.Empty();
  SubscriptionText.Empty();
  VbsExpiry = gnss::kGpsEpoch;
  HpSubscription.Empty();
  HpExpiry = gnss::kGpsEpoch;
  HpStatus.Empty();
  HpConvergence.Empty();
  StatusCode = 0;
  std::fill(std::begin(HpDebugValues), std::end(HpDebugValues), 0);
  std::fill(std::begin(TrackedStations), std::end(TrackedStations), 0);
  TrackedStationCount = -1;
  ServiceStatus.Empty();
  std::fill(std::begin(StatusValue), std::end(StatusValue), 0);
  ServiceText1.Empty();
  ServiceText2.Empty();
  ServiceValue = 0;
  LicenceText.Empty();
  LicenceStart = LicenceEnd = gnss::kLicenceTimeDefault;
  ServiceText3.Empty();
  ServiceText4.Empty();
  std::fill(std::begin(ServiceDouble), std::end(ServiceDouble), 0.0);
  QuickStartState.Empty();
  std::fill(std::begin(ServiceInt), std::end(ServiceInt), 0u);
}

void G2Data::Reset() {
  Kind = 1;
  ReceiverStatus.Empty();
  Position.Reset();
  Correction.Reset();
  Hardware.Reset();
  Satellites.Reset();
  Sourcetable.Reset();
  Files.Reset();
  LBand.Reset();
}

// Withdraws the solution but leaves the coordinates, the satellite list and its used marks as they
// were.
void G2Data::ClearSolution() {
  Position.SolutionType = gnss::kSolNone;
  Satellites.PDOP = Satellites.HDOP = Satellites.VDOP = 0.0;
  Satellites.SatellitesUsed = 0;
  Satellites.FigureOfMerit = 0;
}

// Only downgrades: an age equal to maxAge still passes, and nothing here restores the type once
// corrections are fresh again. The choice depends on the type the caller requires, not on the one
// reached, so with a required fixed solution, age 12 and limit 10, even an autonomous position is
// marked as having old corrections.
void G2Data::CheckCorrectionAge(int requiredType, double maxAge) {
  if (Correction.Age > maxAge && Position.SolutionType != gnss::kSolNone &&
      (requiredType == gnss::kSolDgps || requiredType == gnss::kSolRtkFloat || requiredType == gnss::kSolRtkFixed))
    Position.SolutionType = gnss::kSolOldCorrections;
}
