#pragma once
// The receiver's state as one record: position and solution, correction link, identity,
// satellites, the caster's sourcetable, receiver files and the L-band service. A driver fills a
// working record on its monitor thread and publishes a copy; every reader works on a copy of
// its own. Copies are whole and independent; the sourcetable (which can hold thousands of
// entries) is shared between copies until one of them changes it, so publishing a record costs
// no allocation per caster entry.
//
// The classes do no locking: a record belongs to one thread, the published one is guarded by
// the driver's data lock.
//
// Times are gnss time values (GnssTime.h). Angles in degrees, lengths in metres, times in
// seconds. Values a receiver did not report keep their defaults: sigmas 99.0, correction age
// 99.0, speed and course -99.0, memory -1.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/framework/values/CString.h"

// Solution types: one value per fix; a tolerance combines several as a bit set. Above 7 the
// record holds a real position.
namespace gnss {
constexpr int kSolNoData = 1;
constexpr int kSolNone = 2;
constexpr int kSolManual = 4;
constexpr int kSolAutonomous = 8;
constexpr int kSolOldCorrections = 16;
constexpr int kSolDgps = 32;
constexpr int kSolSbas = 64;
constexpr int kSolDgps2 = 128;
constexpr int kSolRtkFloat = 2048;
constexpr int kSolRtkFixed = 0x8000;
}  // namespace gnss

class G2DataPosition {
 public:
  G2DataPosition() { Reset(); }
  virtual ~G2DataPosition() = default;
  void Reset();
  void CopyFrom(const G2DataPosition& other) { *this = other; }

  int64_t Time;
  double Latitude, Longitude, Height, AntennaHeight;
  int AntennaApplied;
  double SigmaNorth, SigmaEast, SigmaHeight;
  double Speed, Course;
  int SolutionType;
  double BaselineX, BaselineY, BaselineZ;
  double Covariance[9];
};

class G2DataCorrection {
 public:
  G2DataCorrection() { Reset(); }
  virtual ~G2DataCorrection() = default;
  // Leaves LinkStatus as it is: the link's state outlives the corrections.
  void Reset();
  void CopyFrom(const G2DataCorrection& other) { *this = other; }

  CString StationId;
  double RefLatitude, RefLongitude, RefHeight;
  CString Format;
  double Age;
  int MessageCount;
  int LinkQuality;
  CString LinkStatus;
};

class G2DataHardware {
 public:
  G2DataHardware() { Reset(); }
  virtual ~G2DataHardware() = default;
  void Reset();
  void CopyFrom(const G2DataHardware& other) { *this = other; }

  int HardwareFlags;
  CString PowerText[3];
  CString InfoText[10];
  CString OptionText[10];
};

class G2DataSatellite {
 public:
  G2DataSatellite() { Reset(); }
  virtual ~G2DataSatellite() = default;
  void Reset();
  void CopyFrom(const G2DataSatellite& other) { *this = other; }

  int Prn, Azimuth, Elevation;
  double Signal[6];
  int Used;
  int System;  // 1 GPS, 2 GLONASS, 4 SBAS, 0 not known
};

class G2DataSatelliteList {
 public:
  G2DataSatelliteList() { Reset(); }
  virtual ~G2DataSatelliteList() = default;
  void Reset();
  // listOnly 1: only the satellites are replaced, the header values stay.
  void CopyFrom(const G2DataSatelliteList& other, int listOnly = 0);

  void Clear() { m_list.clear(); }
  void ClearUsedFlags();
  void Add(const G2DataSatellite& satellite) { m_list.push_back(satellite); }
  void SetUsed(int prn, int value);
  // Ascending by number; equal numbers keep their order. Returns the count.
  int SortByPrn();
  int GetCount() const { return static_cast<int>(m_list.size()); }
  G2DataSatellite* GetAt(int index);
  const G2DataSatellite* GetAt(int index) const;

  double PDOP, HDOP, VDOP;
  int SatellitesUsed;
  int FigureOfMerit;
  int SignalMask;

 private:
  std::vector<G2DataSatellite> m_list;
};

// One "STR" line of a caster's sourcetable.
class G2DataNTRIPMountpoint {
 public:
  G2DataNTRIPMountpoint() { Reset(); }
  virtual ~G2DataNTRIPMountpoint() = default;
  // Moves as well as copies: a growing sourcetable moves its entries instead of copying each
  // text of each one.
  G2DataNTRIPMountpoint(const G2DataNTRIPMountpoint&) = default;
  G2DataNTRIPMountpoint(G2DataNTRIPMountpoint&&) noexcept = default;
  G2DataNTRIPMountpoint& operator=(const G2DataNTRIPMountpoint&) = default;
  G2DataNTRIPMountpoint& operator=(G2DataNTRIPMountpoint&&) noexcept = default;
  void Reset();
  void CopyFrom(const G2DataNTRIPMountpoint& other) { *this = other; }
  // 0 other, 1 RTCM 2, 2 RTCM 3, 4 CMR, from the format text; later tests win.
  static int DeriveFormatCode(const CString& format);

  CString Mountpoint, Identifier, Format, FormatDetails;
  int FormatCode;
  int Carrier;
  CString NavSystem, Network, Country;
  double Latitude, Longitude;
  int Nmea;
  int Solution;
};

class G2DataNTRIPSourcetable {
 public:
  G2DataNTRIPSourcetable() = default;
  virtual ~G2DataNTRIPSourcetable() = default;
  void Reset();
  void CopyFrom(const G2DataNTRIPSourcetable& other) { *this = other; }

  // Appends a copy; its format code is derived from its format text.
  void Add(const G2DataNTRIPMountpoint& entry);
  void Add(G2DataNTRIPMountpoint&& entry);
  // Every entry with the same mount point takes all members of the given entry; the format
  // code follows the new format text.
  void UpdateMountpoint(const G2DataNTRIPMountpoint& entry);
  int GetCount() const { return m_list ? static_cast<int>(m_list->size()) : 0; }
  const G2DataNTRIPMountpoint* GetAt(int index) const;
  // True when both records share one entry list (for tests of the copy cost).
  bool SharesEntriesWith(const G2DataNTRIPSourcetable& other) const { return m_list && m_list == other.m_list; }

  CString CasterText;

 private:
  // The list a change may edit: a private copy when another record still shares it.
  std::vector<G2DataNTRIPMountpoint>& Own();
  std::shared_ptr<std::vector<G2DataNTRIPMountpoint>> m_list;
};

class G2DataFile {
 public:
  G2DataFile() { Reset(); }
  virtual ~G2DataFile() = default;
  void Reset();
  void CopyFrom(const G2DataFile& other) { *this = other; }

  CString Name;
  int64_t Time;
  int SizeKB;
  int Current;
};

class G2DataFileList {
 public:
  G2DataFileList() { Reset(); }
  virtual ~G2DataFileList() = default;
  void Reset();
  void CopyFrom(const G2DataFileList& other) { *this = other; }

  void Add(const G2DataFile& file) { m_list.push_back(file); }
  int GetCount() const { return static_cast<int>(m_list.size()); }
  G2DataFile* GetAt(int index);
  const G2DataFile* GetAt(int index) const;
  // Marks the files of that name; a name not in the list (or empty) is kept in CurrentFile.
  void SetCurrentFile(const CString& name);
  // The logged file's name as 8-bit text into buffer (size bytes, zero-terminated, cut to fit);
  // the last marked file wins, CurrentFile when none is marked.
  void GetCurrentFileText(char* buffer, int size) const;

  int MemoryTotal, MemoryFree;
  CString CurrentFile;

 private:
  std::vector<G2DataFile> m_list;
};

class G2DataLBand {
 public:
  G2DataLBand() { Reset(); }
  virtual ~G2DataLBand() = default;
  void Reset();
  void CopyFrom(const G2DataLBand& other) { *this = other; }

  double Frequency, StatusFrequency;
  int BaudRate;
  double SignalToNoise, LockTime;
  CString TrackingStatus, ServiceName, ServiceId, SerialNumber, SubscriptionText;
  int64_t VbsExpiry;
  CString HpSubscription;
  int64_t HpExpiry;
  CString HpStatus, HpConvergence;
  int StatusCode;
  int HpDebugValues[6];
  // The L-band reference stations the receiver reports tracking for its solution (the HP debug
  // report's entries): TrackedStationCount of them, the rest 0; -1 until a report came.
  int TrackedStations[6];
  int TrackedStationCount;
  CString ServiceStatus;
  int StatusValue[4];
  CString ServiceText1, ServiceText2;
  int ServiceValue;
  CString LicenceText;
  int64_t LicenceStart, LicenceEnd;
  CString ServiceText3, ServiceText4;
  double ServiceDouble[2];
  CString QuickStartState;
  uint32_t ServiceInt[7];
};

class G2Data {
 public:
  G2Data() { Reset(); }
  virtual ~G2Data() = default;
  void Reset();
  void CopyFrom(const G2Data& other) { *this = other; }

  // No position: solution 2, dilutions and counts 0; everything else stays.
  void ClearSolution();
  // A differential or RTK fix whose corrections are older than maxAge becomes 16 when the
  // required solution asks for corrections (32, 2048 or 0x8000).
  void CheckCorrectionAge(int requiredType, double maxAge);

  int Kind;  // 1 = a data record
  // The driver's word on what the receiver sends when it gives no position or cannot be read
  // (a fix the driver refuses, records it does not read); empty while all is well. The status
  // screen shows it.
  CString ReceiverStatus;
  G2DataPosition Position;
  G2DataCorrection Correction;
  G2DataHardware Hardware;
  G2DataSatelliteList Satellites;
  G2DataNTRIPSourcetable Sourcetable;
  G2DataFileList Files;
  G2DataLBand LBand;
};
