#pragma once
// What station setup and measuring need of the subsystems around them, one small interface
// per neighbour: the GNSS receiver, the raw observation file, the figures, stake-out and the COGO
// tools (the main frame's bars, the total station and its instrument bar, the job's points and
// the map are called directly: MainFrameCalls.h, InstrumentCalls.h, JobPointsCalls.h, MapCalls.h). The program's main file installs the real ones (MeasureProgram.h);
// until a neighbour is there its default answers "none": not connected, no job point, nothing
// drawn or written. Tests install small doubles that record the calls.
//
// Lengths are in the job's unit unless a name says metres; angles in decimal degrees.
// User-interface thread only.

#include <functional>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class CComboBox;
class CWnd;
class CgPoint;
class Object;
struct FEATURE_CONTROL;
struct segment_pnt;
struct TSC_STAT;

namespace tw::measure {

constexpr double kNull = -99999999.0;

// A copy of a station setup for reducing observations.
struct StationCopy {
  PNT occupied{};
  double backsightAzimuth = kNull;  // grid azimuth
  double backsightHz = kNull;       // circle reading of the backsight
  double instrumentHeight = kNull;
};

// The GNSS receiver and its profiles.
class GnssSeam {
 public:
  virtual ~GnssSeam() = default;
  virtual int IsConnected() { return 0; }
  virtual int Connect() { return 0; }
  virtual void Disconnect() {}
  virtual CString ProfileName() { return CString(); }
  virtual CString ModelName() { return CString(); }
  // The instrument selection's profile operations on the GNSS profiles. FillProfileCombo lists
  // the profiles of one mode (4 rover, 16 reference, 32 demonstration; item data = the
  // profile's index) and makes the mode's current one the current profile.
  virtual void FillProfileCombo(CComboBox* combo, int mode);
  virtual void SelectProfile(int index) { (void)index; }
  // A copy of the current profile under a new name, in the mode.
  virtual void AddProfile(const CString& name, int mode) { (void)name, (void)mode; }
  virtual void DeleteProfile(int index) { (void)index; }
  virtual void ShowConfigurationMenu() {}
  // WGS84 latitude, longitude and height to grid northing, easting, elevation in metres; 4 when
  // the conversion failed or was busy. Any thread.
  virtual int LlhToGrid(double lat, double lon, double h, double& n, double& e, double& z) {
    (void)lat, (void)lon, (void)h, (void)n, (void)e, (void)z;
    return 4;
  }
};

// The raw observation file.
class RawFileSeam {
 public:
  virtual ~RawFileSeam() = default;
  virtual void WriteNote(const CString& text) { (void)text; }
  // A forced line of sight, then the occupy, backsight and backsight reading records.
  virtual void WriteStationSetup(double hi, const PNT& occupied, const PNT* backsight, double backsightAzimuth,
                                 const TSObservation& backsightObs) {
    (void)hi, (void)occupied, (void)backsight, (void)backsightAzimuth, (void)backsightObs;
  }
  virtual void WriteSideShot(const PNT& occupied, const PNT& pnt, const TSObservation& obs) {
    (void)occupied, (void)pnt, (void)obs;
  }
  virtual void WriteTraverse(const PNT& occupied, const PNT& foresight, const TSObservation& obs) {
    (void)occupied, (void)foresight, (void)obs;
  }
  virtual void WriteOffsetDetails(const TSC_STAT* state, int kind) { (void)state, (void)kind; }
  // A stored-point record (SP) of a point as it is.
  virtual void WriteStorePoint(const PNT& pnt) { (void)pnt; }
  // The instrument and target heights (LS), written only when one of them changed.
  virtual void WriteLineOfSight(double hi, double hr) { (void)hi, (void)hr; }
  // An angle in the raw file's own notation.
  virtual CString FormatAngle(double degrees) {
    CString t;
    t.Format(L"%.4f", degrees);
    return t;
  }
  // A resection observation (RS) to the named point.
  virtual void WriteResection(const CString& name, const TSObservation& obs) { (void)name, (void)obs; }
  // The heights (LS) written whether they changed or not.
  virtual void WriteLineOfSightForced(double hi, double hr) { (void)hi, (void)hr; }
  // The occupy and backsight records (flag 1: the backsight record alone).
  virtual void WriteOccupyBacksight(const PNT& occupied, const PNT* backsight, double backsightAzimuth,
                                    const TSObservation& backsightObs, int flag) {
    (void)occupied, (void)backsight, (void)backsightAzimuth, (void)backsightObs, (void)flag;
  }
  // A traverse record without its heights record.
  virtual void WriteTraverseOnly(const PNT& occupied, const PNT& foresight, const TSObservation& obs) {
    (void)occupied, (void)foresight, (void)obs;
  }
  // The remote-elevation record (RE) of a benchmark shot from the occupied point.
  virtual void WriteRemoteElevation(const PNT& occupied, const TSObservation& obs, double elevation) {
    (void)occupied, (void)obs, (void)elevation;
  }
  virtual void WriteAdjustedPoint(const PNT& pnt) { (void)pnt; }
  // Round readings (RB, RF) as read.
  virtual void WriteRoundBacksight(const PNT& occupied, const PNT* backsight, const TSObservation& obs) {
    (void)occupied, (void)backsight, (void)obs;
  }
  virtual void WriteRoundForesight(const PNT& occupied, const PNT& foresight, const TSObservation& obs) {
    (void)occupied, (void)foresight, (void)obs;
  }
  // Re-reads the whole file: 1 replay (setups and traverse), 3 also recompute the points; 0
  // when the file cannot be read.
  virtual int ProcessFile(int mode) { return (void)mode, 0; }
};

// The job's figures (line work).
class FiguresSeam {
 public:
  virtual ~FiguresSeam() = default;
  // The current figure's number, 0 for none.
  virtual int CurrentFigure() { return 0; }
  // Adds the point to the figure (or a new one); the figure's number, 0 for none.
  virtual int AddPoint(PNT* pnt, int lineCommand, FEATURE_CONTROL* feature, int figure) {
    (void)pnt, (void)lineCommand, (void)feature, (void)figure;
    return 0;
  }
  virtual void SetCurrentFigure(int number) { (void)number; }
  virtual CString FigureLabel(int number) { return (void)number, CString(); }
  // The figure list; the chosen figure's number, 0 when none was chosen.
  virtual int PickFigure() { return 0; }
  // The code of a figure's feature.
  virtual CString FigureCode(int number) { return (void)number, CString(); }
  // A figure's last node, null for none.
  virtual segment_pnt* LastNode(int number) { return (void)number, nullptr; }
  // Draws the active-figure highlight from a figure's node; null takes it away.
  virtual void HighlightFigure(segment_pnt* node) { (void)node; }
};

// Stake-out: the instrument's measurements and live positions for the stake bar.
class StakeOutSeam {
 public:
  virtual ~StakeOutSeam() = default;
  // A complete observation from a ready station and the point it gives, for the stake bar.
  virtual void StakeObservation(const TSObservation& obs) { (void)obs; }
  virtual void LivePosition(double northing, double easting, double elevation) {
    (void)northing, (void)easting, (void)elevation;
  }
  // The stake bar's navigation ended (the instrument bar left the stake-out mode).
  virtual void EndNavigation() {}
};

// The COGO tools: the job's local transformation.
class CogoSeam {
 public:
  virtual ~CogoSeam() = default;
  // Applies the local transformation in place; false when none is set up.
  virtual bool Transform(double& northing, double& easting, double& elevation) {
    (void)northing, (void)easting, (void)elevation;
    return false;
  }
};

struct Seams {
  GnssSeam* gnss;
  RawFileSeam* raw;
  FiguresSeam* figures;
  StakeOutSeam* stake;
  CogoSeam* cogo;
};

// The installed seams; null puts a default back. The installer keeps the objects alive.
Seams& GetSeams();
void SetGnssSeam(GnssSeam* s);
void SetRawFileSeam(RawFileSeam* s);
void SetFiguresSeam(FiguresSeam* s);
void SetStakeOutSeam(StakeOutSeam* s);
void SetCogoSeam(CogoSeam* s);

// The value of an edit field's text: the previous value when the text is empty (an undefined
// value is shown empty), does not parse, or is the previous value's own text.
double ReadField(const CString& text, double previous, bool angle);

}  // namespace tw::measure
