#pragma once
// The raw observation file: every observation, setup, stored point and note of a job, one
// comma-separated record per line, appended as the surveyor works. From it a job's setup,
// traverse, transformation and points can be rebuilt (ProcessFile).
//
// Writing. Each writer formats one record group (a side shot with its heights and time stamp,
// a whole GNSS point ...) and appends it with one write to the file opened in commit mode,
// flushed before the writer returns: the group reaches the file whole or the writer answers
// 0 and traces why. Nothing here ever truncates or rewrites the file. A point name holding a
// comma or a control character is refused (nothing of its group is written); other texts are
// made safe (RawRecord.h). A value that is not finite is written as an empty field.
//
// Threads. WriteGnssRover runs on the GNSS manager's worker thread, every other member on the
// user-interface thread. m_lock guards the writer state (last heights, setup points, PPM,
// antenna and tolerance notes) and the append of one group, so the groups of the two threads
// never interleave. m_pathLock guards the path alone, so the host may ask for it while a
// writer holds m_lock; the host's members must not call the writers.

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/rawdata/RawHost.h"
#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

// One stored GNSS point with everything its records carry. Lengths are in the job unit;
// latitude and longitude in degrees (north and east positive), height above the ellipsoid.
struct GnssRoverRaw {
  PNT pnt{};
  double antennaL1Height = 0.0;  // vertical height to the L1 phase centre
  double measuredHeight = 0.0;
  int measureMethod = 0;  // how the height was measured (the profile's method)
  CString antennaCode;    // first 20 characters of the antenna's NGS record; may be empty
  CString antennaModel;
  int timeHhmmss = 0;  // local time of day
  double latitude = 0.0, longitude = 0.0, height = 0.0;
  double baselineX = 0.0, baselineY = 0.0, baselineZ = 0.0;
  double covXX = 0.0, covXY = 0.0, covXZ = 0.0, covYY = 0.0, covYZ = 0.0, covZZ = 0.0;
  double sigmaN = 0.0, sigmaE = 0.0, sigmaH = 0.0;
  int satellites = 0;
  double hdop = 0.0, vdop = 0.0;
  int solutionCode = 0;  // the receiver's raw-record solution code
  int epochs = 1;
  TSObservation obs{0.0, 90.0, 0.0, 0.0};  // offset to the point; none when its slope distance is 0
  int stake = 0;                           // 1: a staked point (GK), else a stored one (GS)
  CString baseName;                        // the base's point name for BL; may be empty
  CString toleranceNote;                   // the tolerance note, written when it changed
  CString statusText;                      // receiver status for the closing note
};

class CTDSRaw {
 public:
  // Modes of ProcessFile.
  enum Mode {
    kReplay = 1,     // rebuild the setup, traverse and transformation state
    kReplay2 = 2,    // as 1
    kRecompute = 3,  // as 1, and recompute and re-store the job's points
    kDrawMap = 4,    // sight lines into the map layer "Raw File"
    kViewer = 5,     // one line per row for the viewer (ViewerLines)
    kCutSheet = 6,   // the cut sheet report
    kReplay7 = 7,    // as 1
  };

  explicit CTDSRaw(tw::rawdata::RawHost* host = nullptr);
  CTDSRaw(const CTDSRaw&) = delete;
  CTDSRaw& operator=(const CTDSRaw&) = delete;
  ~CTDSRaw();

  void SetHost(tw::rawdata::RawHost* host);
  tw::rawdata::RawHost& Host() { return *m_host; }

  // --- file ----------------------------------------------------------------------------------
  // Takes the path as the raw file (created when missing), forgets the writer state of the
  // last job and processes the file once in the mode given; 0 when it cannot be opened.
  int OpenAndProcess(const CString& path, int mode);
  CString GetFilePath() const;
  void SetFilePath(const CString& path);

  // --- writers (1 when the group was written) ---------------------------------------------------
  int WriteNote(CString text);
  int WriteJobHeader(int withProgramNote);
  int WriteMode(int dirFmt, int lenUnit, int angUnit, double scale, int curvature);
  int WriteCoordSystem(const CString& group, const CString& key);
  int WriteVertTransform(const TSC_STAT* state, const CString& geoidName);
  int WriteHorizTransform(const TSC_STAT* state);
  int WriteTransformPair(const CString& name, int use, double residualH, double residualV);
  int WriteTransformRefPoint(const CString& name, double n, double e, double el);
  int WriteStorePoint(const PNT* pnt);
  int WriteAdjustedPoint(const PNT* pnt);
  int WriteDeletePoint(const CString& name);
  int WriteLineOfSight(double hi, double hr, int force);
  int WriteOccupyBacksight(const PNT& occ, const PNT* bs, double bsAzimuth, const TSObservation& bsObs, int flag);
  int WriteStationSetup();
  int WriteSideShot(const PNT& occ, const PNT& pnt, const TSObservation& obs);
  int WriteTraverse(const PNT& occ, const PNT& fs, const TSObservation& obs, int withHeights);
  int WriteOffsetDetails(const TSC_STAT* state, int kind);
  int WriteRemoteElevation(const PNT& occ, const TSObservation& obs, double elev);
  int WriteResection(const CString& name, const TSObservation& obs);
  int WriteRoundBacksight(const PNT& occ, const PNT* bs, const TSObservation& obs);
  int WriteRoundForesight(const PNT& occ, const PNT& fs, const TSObservation& obs);
  int WriteBearingObservation(const PNT* occ, const PNT* fs, const TSObservation& obs);
  int WriteStake(const PNT* occ, const PNT* staked, const TSObservation& obs);
  int WritePpmNoteIfChanged();
  int WriteGnssBase(const PNT* pnt, double trueVertHt, double measuredHt, int measureMethod, const CString& antennaCode,
                    const CString& antennaModel, double lat, double lon, double h);
  int WriteGnssRover(const GnssRoverRaw& rover);

  // The angle text of raw records in the job's angle unit: radians "%.6f", gons "%.5f", the
  // degree family a packed D.MMSSs number with five decimals. Empty for a value not finite.
  CString FormatAngle(double degrees);

  // The last written heights are forgotten (a job opened), so the next shot writes its LS.
  void ForgetHeights();

  // --- reading -------------------------------------------------------------------------------
  // Re-reads the whole raw file (file empty: the job's) in the mode; in mode 6 file is the
  // report to write and flag its kind (1 staked points). 0 when the raw file cannot be opened,
  // in mode 6 also when the report cannot be written or has no rows.
  int ProcessFile(int mode, const CString& file, int flag);
  // The last point name the processing met, handed to the survey manager as the next name.
  void RestoreNextPointId();
  // The setup in force at the end of the last replay (modes 1, 2, 3, 7), handed to the survey
  // as its current setup; false when the file ends without an oriented setup or the survey
  // cannot take it.
  bool RestoreSetup();

  // What the last processing met: records replayed, lines skipped (with the first reasons).
  struct ProcessReport {
    int lines = 0;
    int records = 0;
    int notes = 0;
    int enciphered = 0;
    int skipped = 0;
    int unoriented = 0;               // setups whose backsight has neither an azimuth nor a known point
    std::vector<CString> reasons;     // the first few skipped lines' reasons
    std::map<CString, int> replayed;  // records taken, by record code
    // Well-formed records of other programs that carry nothing this program reads (the angle
    // sets' direct and reverse readings), by record code; RecordMeaning names them.
    std::map<CString, int> notRead;
  };
  const ProcessReport& LastReport() const { return m_report; }
  // What a record code of another program stands for ("backsight, face 2 of an angle set"), for
  // the report of records not read; empty for a code without a known meaning.
  static CString RecordMeaning(const CString& code);
  // Mode 5's rows: each line of the file as read (enciphered lines deciphered).
  const std::vector<CString>& ViewerLines() const { return m_viewerLines; }
  CString LastPointName() const { return m_lastPointName; }

 private:
  using Lines = std::vector<CString>;

  bool CheckName(const CString& name, const wchar_t* what);
  CString Num(const wchar_t* fmt, double v);
  CString Ang(double degrees);
  CString Code(const PNT& p);
  void AddTimeStamp(Lines& g);
  void AddLineOfSight(Lines& g, double hi, double hr, bool force);
  void AddOccupyBacksight(Lines& g, const PNT& occ, const PNT* bs, double bsAzimuth, const TSObservation& bsObs,
                          int flag);
  void AddPointRecord(Lines& g, const wchar_t* code, const PNT& p, const wchar_t* nameField = L"PN");
  void AddAntenna(Lines& g, int dc, double trueVertHt, double measuredHt, int method, const CString& code,
                  const CString& model);
  int Append(const Lines& group);

  tw::rawdata::RawHost m_defaultHost;
  tw::rawdata::RawHost* m_host;
  mutable std::mutex m_lock;
  mutable std::mutex m_pathLock;
  CString m_path;
  double m_lastHi = std::numeric_limits<double>::quiet_NaN();
  double m_lastHr = std::numeric_limits<double>::quiet_NaN();
  CString m_lastOccupied, m_lastBacksight;
  double m_lastPpm = std::numeric_limits<double>::quiet_NaN();
  double m_lastPrismConst = std::numeric_limits<double>::quiet_NaN();
  CString m_lastAntennaNote;
  CString m_lastToleranceNote;

  ProcessReport m_report;
  std::vector<CString> m_viewerLines;
  CString m_lastPointName;
  bool m_hasLastSetup = false;
  tw::rawdata::RawSetup m_lastSetup;
  friend class CRawReplay;
};
