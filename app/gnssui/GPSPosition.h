#pragma once
// The coordinate converter: WGS 84 positions from GNSS receivers to the job's grid coordinates
// and back, WGS 84 geodetic and geocentric coordinates, and the coordinate-system catalogue
// that the coordinate-system choice lists. The work is done by the coordinate-system library
// (platform/geodesy); this class decides which system and geoid are in force, and how failures
// and the two threads that convert are handled.
//
// Results of the conversions: 1 done; 2 done, but the point lies outside the useful range of
// the job system (outputs set); 4 failed or the converter was busy (no output set).
//
// Locks, and what each guards:
//  - the named mutex "ConvertMutex" (m_hConvertMutex) guards the library objects: the job
//    system's transform and the geoid model, and the swap of key, geoid name, transform and
//    model in SetJobSystem. Conversions wait for it at most 200 ms and then give 4 without
//    touching the last error text. The scale factors (user-interface thread) wait as long as
//    it takes. No library object is ever used by two threads at once. A run of points
//    (LlhToGridMany, GridToLlhMany) holds it for a stretch of points at a time and, between
//    stretches, lets whoever waits for it (m_waiting counts them) have it first.
//  - m_textLock guards the texts that other threads read: the last error text, the key and the
//    geoid name. It is held only while a text is copied, never while the library works.
//  - the catalogue operations read an immutable snapshot of the catalogue and need neither.
//
// Tolerances, averaging and auto-record:
//  - the averaging (BeginAveraging, AddEpoch, AddToAverage and the window of epochs) belongs to
//    the user-interface thread alone and is not locked;
//  - the auto-record rule and its state (last position, last tick) are written under
//    m_autoLock: CheckAutoRecord runs on the GNSS manager's thread, SetAutoRecordRule on the
//    user-interface thread. A test reads rule and state together without the lock (a sequence
//    count tells it that it read them whole) and takes the lock only to note a record; when
//    either changed meanwhile it decides again on what holds then. The two tolerances are kept apart, so a BeginAveraging never changes a running
//    auto-record test.
//
// No library type appears here.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/gnss/G2Data.h"
#include "platform/framework/Afx.h"

class CComboEx;

namespace tw::geo {
class SystemTransform;
class GeoidModel;
struct UsefulArea;
}  // namespace tw::geo

// One epoch kept for the averaging: WGS 84 position and the fix's standard deviations (m).
struct structObservation {
  double Latitude = 0.0, Longitude = 0.0, Height = 0.0;
  double SigmaNorth = 0.0, SigmaEast = 0.0, SigmaUp = 0.0;
};

// An averaged GNSS position. Copying copies every field, texts included.
struct GnssPositionRecord {
  int Epochs = 0;  // epochs accepted
  double Latitude = 0.0, Longitude = 0.0, Height = 0.0;
  double SigmaNorth = 99.0, SigmaEast = 99.0, SigmaUp = 99.0;  // of the mean, metres
  double Northing = 0.0, Easting = 0.0, Elevation = 0.0;       // mean grid position, metres
  // In job units after the local transformation and the offset (the measurement dialog).
  double JobNorthing = 0.0, JobEasting = 0.0, JobElevation = 0.0;
  double AntennaHeight = 0.0;
  int AntennaApplied = 0;
  double WorstHdop = 99.0, WorstVdop = 99.0;
  int FewestSatellites = 0;
  int LowestSolution = 2;
  G2DataCorrection Correction;
  int64_t StartTime = 0, EndTime = 0;  // seconds since 1970
  CString Text[3];                     // Text[1]: the status message of the last test
};

// The tolerance a fix is tested against.
struct GnssTolerance {
  int Solution = 8;
  int Satellites = 0;
  double Pdop = 99.0;
  int ReferenceId = -1;  // -1 any
  double MaxHorizontal = 1000.0, MaxVertical = 1000.0;
  int Time = 0;  // seconds
  int Epochs = 1;
};

class CGPSPosition : public CObject {
 public:
  CGPSPosition();
  // Only when no other thread converts any more.
  ~CGPSPosition() override;
  CGPSPosition(const CGPSPosition&) = delete;
  CGPSPosition& operator=(const CGPSPosition&) = delete;

  // --- Conversions (any thread). A height or elevation that is undefined (the null value)
  // converts to an undefined one: the horizontal position alone is converted.
  int LlhToGrid(double latitude, double longitude, double height, double* northing, double* easting, double* elevation);
  int GridToLlh(double northing, double easting, double elevation, double* latitude, double* longitude, double* height);
  // Many points in one call: point i gets the outputs and the result (results[i] when given)
  // that LlhToGrid or GridToLlh would give it, bit for bit. The lock is taken once for each
  // stretch of some thousands of points (a few milliseconds), not for each point, so other
  // conversions still get it within their wait. The outputs of a point that fails are left as
  // they were, and the last error text is that of the last point that failed. When the lock is
  // not obtained the remaining results are 4. A null height or elevation array counts as
  // zeros; null outputs are not written. Answers how many points were converted (1 or 2).
  std::size_t LlhToGridMany(std::size_t count, const double* latitude, const double* longitude, const double* height,
                            double* northing, double* easting, double* elevation, int* results);
  std::size_t GridToLlhMany(std::size_t count, const double* northing, const double* easting, const double* elevation,
                            double* latitude, double* longitude, double* height, int* results);
  int XyzToLlh(double x, double y, double z, double* latitude, double* longitude, double* height);
  int LlhToXyz(double latitude, double longitude, double height, double* x, double* y, double* z);

  // 1 / the projection's point scale factor; 1 when no job system is in force or the factor
  // cannot be computed at that position.
  double GetGridScaleFactor(double latitude, double longitude);
  // (R + height) / R with R the geocentric radius of the ellipsoid point; 1 when the geocentric
  // conversion fails or there is no height.
  double GetHeightScaleFactor(double latitude, double longitude, double height);

  // --- The job system (user-interface thread)
  // The program folder + "\mapping\" becomes the library's first search folder. 0 with a
  // message (caption, text 27065) when the folder is missing or the library's database fails.
  int SetMappingDirectory(const CString& caption);
  // Prepares the system and geoid completely, then puts key, geoid name and model in force
  // together. 0 on any failure, with nothing changed and the reason as the last error text.
  int SetJobSystem(const char* key, const char* geoidName);
  // The job's key and geoid name through SetJobSystem. With ask 1 a failure opens the
  // coordinate-system choice; the answer is then whether the converter holds the job's system.
  int LoadJobSystem(int ask);
  CString GetLastError();

  // 1 when the job system is a south-oriented transverse Mercator; refreshed by every
  // geodetic-to-grid conversion. The map view reads it.
  int IsSouthOriented() const { return m_bSouthOriented.load(); }
  std::string GetJobKey();
  std::string GetGeoidName();

  // --- Tolerances and averaging (user-interface thread)
  // Starts a new averaging against the given tolerance (a least time of 1 s counts as none).
  void BeginAveraging(int solution, int satellites, double pdop, int referenceId, double maxHorizontal,
                      double maxVertical, int leastTime, int leastEpochs);
  // The L-band stations the next fixes must track (the profile's first six; 0 = none) and
  // whether the receiver's correction modes ask for the test. The receiver is asked for the
  // stations it tracks by the first fix that needs them, and the fixes wait for its report for
  // up to kLBandReportWaitMs; a receiver that cannot be asked, or does not report them in that
  // time, is not held to them, and the status says that they were not checked.
  void SetLBandStations(const int ids[6], bool check);
  static constexpr uint32_t kLBandReportWaitMs = 5000;
  // 1 the averaging is complete, 4 go on (record.Text[1] says why); record := the running mean.
  int AddEpoch(const G2Data& fix, GnssPositionRecord* record);
  // 1 the epoch is in the mean, 0 refused (the mean is unchanged).
  int AddToAverage(const structObservation& epoch);
  // The epochs in the window (oldest first).
  int GetEpochCount() const { return static_cast<int>(m_epochs.size()); }
  const structObservation& GetEpoch(int index) const { return m_epochs[m_order[static_cast<size_t>(index)]].obs; }
  const GnssPositionRecord& GetAverage() const { return m_record; }
  const GnssTolerance& GetAveragingTolerance() const { return m_tolerance; }

  // --- Auto-record (rule: user-interface thread; test: GNSS manager's thread)
  // mode 1 by distance (threshold metres), 0 by time (threshold seconds).
  void SetAutoRecordRule(int solution, int satellites, double pdop, int referenceId, int mode, double threshold);
  // 1 record this fix now, 4 not. The grid position goes to the outputs when it was converted.
  int CheckAutoRecord(const G2Data& fix, double* northing, double* easting, double* elevation,
                      CString* message = nullptr);

  // The controller's millisecond tick and the clock (seconds since 1970); tests replace them.
  using TickSource = std::function<uint32_t()>;
  using ClockSource = std::function<int64_t()>;
  static void SetTickSource(TickSource source);
  // The tick count (ms) of the source in force: the system's, or a test's.
  static uint32_t TickCount();
  static void SetClockSource(ClockSource source);

  // --- The catalogue (user-interface thread)
  void FillGroupCombo(CComboEx* combo, const wchar_t* selectDescription, int leaveOutLL);
  void FillSystemCombo(CComboEx* combo, int groupIndex, const char* selectKey);
  int GetGroupDescription(int groupIndex, CString& description);
  int GetSystemGroup(const char* key, CString* out, int nameFlag);
  void GetSystemKey(int groupIndex, int entryIndex, CString& key, int* southOriented);
  CString GetSystemDescription(const char* key);
  void FillGeoidCombo(CComboEx* combo, const CString& geoidName);

  // The job's coordinate-system key and geoid name as the application keeps them, and the
  // coordinate-system choice that LoadJobSystem opens. The application sets both; each setter
  // gives back the one it replaces.
  using JobValuesSource = std::function<void(CString& key, CString& geoidName)>;
  using SystemChoice = std::function<void()>;
  static JobValuesSource SetJobValuesSource(JobValuesSource source);
  static SystemChoice SetSystemChoice(SystemChoice choice);

 private:
  void SetLastErrorText(const CString& text);
  // Between two stretches of a run: waits (briefly) while single conversions wait for the lock.
  void GiveWay();
  // Runs `convert(first, end)` on each stretch of [0, count) under one hold of the convert mutex
  // (results 4 from where the mutex or the system is missing); the sum of what it converted.
  template <class Stretch>
  std::size_t InLockedStretches(std::size_t count, int* results, Stretch convert);
  CString MappingFolder() const;

  // The convert mutex held for one scope, when the wait for it succeeds within the
  // conversions' limit.
  class ConversionHold {
   public:
    explicit ConversionHold(const CGPSPosition& owner);
    ~ConversionHold();
    ConversionHold(const ConversionHold&) = delete;
    ConversionHold& operator=(const ConversionHold&) = delete;
    explicit operator bool() const { return m_owned; }

   private:
    HANDLE m_h;
    bool m_owned = false;
  };
  // LlhToGrid and GridToLlh for a caller that holds the convert mutex. A caller that asks only
  // whether the point was converted leaves the useful range untested (1 for both 1 and 2).
  int ToGridHeld(double latitude, double longitude, double height, double* northing, double* easting, double* elevation,
                 bool usefulRange = true);
  int ToLlhHeld(double northing, double easting, double elevation, double* latitude, double* longitude, double* height,
                bool usefulRange = true);
  // No system in force: that as the last error text; 4.
  int NoSystem();
  // The geoid's separation at the point, or false with failText as the last error text.
  bool Separation(double latitude, double longitude, double& n, UINT failText);
  // A point the transform refused: its reason as the last error text; 4.
  int ToGridFailed(double longitude, double latitude, double height);
  int ToLlhFailed(double easting, double northing, double elevation);

  HANDLE m_hConvertMutex = nullptr;
  // The single conversions waiting for the convert mutex (a run gives way to them).
  mutable std::atomic<int> m_waiting{0};
  // Under the convert mutex:
  std::unique_ptr<tw::geo::SystemTransform> m_transform;
  std::unique_ptr<tw::geo::GeoidModel> m_geoid;
  bool m_bNoGeoid = false;  // the geoid name is the no-geoid entry
  // What the transform in force answers the same for every point, taken when it is put in
  // force: its useful range (inside the transform) and whether it is south-oriented.
  const tw::geo::UsefulArea* m_area = nullptr;
  bool m_bSouth = false;
  // Under m_textLock:
  std::mutex m_textLock;
  std::string m_strKey;        // the job system's key, as given
  std::string m_strGeoidName;  // a file name in the mapping folder, or the no-geoid text
  CString m_strLastError;

  std::atomic<int> m_bSouthOriented{0};
  // Raised by every SetJobSystem that put a system in force.
  std::atomic<uint32_t> m_generation{0};

  // The averaging (user-interface thread). Each epoch keeps its grid position and the system
  // generation it was converted with, and is converted again only when the system changed.
  // Its variances (σ², north, east, up) and weights (1 / σ²) are worked out once, when it
  // joins the window.
  struct Epoch {
    structObservation obs;
    double grid[3] = {0.0, 0.0, 0.0};
    double variance[3] = {0.0, 0.0, 0.0};
    double weight[3] = {0.0, 0.0, 0.0};
    uint32_t generation = 0;
  };
  // Both with the convert mutex held. The epoch's weights are worked out in place.
  int AddConverted(Epoch& epoch);
  bool SolveWindow(Epoch& newest, size_t skip, double mean[3], double sigma[3]);
  GnssTolerance m_tolerance;
  int m_lband[6] = {};
  bool m_lbandCheck = false;
  // The receiver reports its tracked L-band stations when asked: whether this averaging asked,
  // when, whether the receiver took the question, and whether the test was left out since no
  // report came.
  bool m_lbandAsked = false, m_lbandAskTaken = false, m_lbandUnchecked = false;
  uint32_t m_lbandAskTick = 0;
  uint32_t m_startTick = 0;  // 0 not started
  // The window's epochs where they are kept, and their places in the window's order (oldest
  // first): an epoch that leaves makes room without the others being moved.
  std::vector<Epoch> m_epochs;
  uint8_t m_order[16] = {};
  int m_windowIndex = 1;
  GnssPositionRecord m_record;

  // Auto-record: the rule and the last record, written under m_autoLock and read by the test
  // without it. m_autoSequence is odd while a write is under way and raised by every write (a
  // new rule, a record noted), so a reader that finds it even and unchanged around its reads
  // has read one state whole.
  std::mutex m_autoLock;
  std::atomic<uint64_t> m_autoSequence{0};
  std::atomic<int> m_autoSolution{8}, m_autoSatellites{0}, m_autoReferenceId{-1}, m_autoMode{1};
  std::atomic<double> m_autoPdop{99.0}, m_autoThreshold{5.0};
  std::atomic<double> m_lastNorthing{0.0}, m_lastEasting{0.0};
  std::atomic<uint32_t> m_lastTick{0};
  std::atomic<bool> m_lastTickSet{false};
};

// The program's one converter. The application holds it until the GNSS manager owns it.
CGPSPosition& TheConverter();
