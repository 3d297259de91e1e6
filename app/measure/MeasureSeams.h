#pragma once
// What station setup and measuring need of the subsystems around them, one small interface
// per neighbour: the total station, the GNSS receiver, the job's points and
// store dialog, the map, the raw observation file, the figures, stake-out and the COGO tools
// (the main frame's bars are called directly: MainFrameCalls.h). The program's main file installs the real ones (MeasureProgram.h);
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

// The total station (the instrument layer's object).
class InstrumentSeam {
 public:
  virtual ~InstrumentSeam() = default;
  virtual int IsConnected() { return 0; }
  virtual int Connect() { return 0; }
  virtual void Disconnect() {}
  // Reduces the observation from the station into out (easting, northing, elevation, with the
  // scale factor); 0 when it cannot.
  virtual int CalcPoint(const TSObservation& obs, const StationCopy& station, PNT* out) {
    (void)obs, (void)station, (void)out;
    return 0;
  }
  // Heights by kind: 1 prism, 2 reflectorless, 3 temporary, 4 instrument height; metres.
  virtual double GetTargetHeight(int kind) { return (void)kind, kNull; }
  virtual void SetTargetHeight(double metres, int kind) { (void)metres, (void)kind; }
  virtual int TargetKind() { return 1; }
  virtual void SetTargetKind(int kind) { (void)kind; }
  virtual int IsReflectorlessMode() { return 0; }
  // Setting the horizontal circle on a robotic instrument.
  virtual int CanSetHorizontalAngle() { return 0; }
  virtual int ReadAngles(TSObservation& obs) { return (void)obs, 0; }
  virtual int SetHorizontalAngle(double degrees) { return (void)degrees, 0; }
  virtual int PrismLocked() { return 0; }
  virtual void SetLock(int on) { (void)on; }
  virtual void SearchPrism() {}
  // The robotic model whose lock stays on for the backsight (model 0x20001, variant 3).
  virtual int KeepsLockOnBacksight() { return 0; }
  // Tolerances of the profile: 5 vertical angle (seconds), 6 distance (job unit).
  virtual double GetTolerance(int kind) { return (void)kind, 0.0; }
  virtual CString ProfileName() { return CString(); }
  virtual CString ModelName() { return CString(); }
  virtual void SelectDemoModel() {}
  // The laser distance meter: whether the model is one, the last reading (job unit) and its
  // device text, and the window that gets its readings as the posted "T2_Message" (null ends
  // the wait).
  virtual int IsLaserMeter() { return 0; }
  virtual double LaserDistance() { return kNull; }
  virtual CString LaserDevice() { return CString(); }
  virtual void SetLaserReceiver(CWnd* window) { (void)window; }
  // Profiles: names, the current one, and their management.
  virtual int ProfileCount() { return 0; }
  virtual CString ProfileAt(int index) { return (void)index, CString(); }
  virtual int CurrentProfile() { return -1; }
  virtual void SelectProfile(int index) { (void)index; }
  virtual void AddProfile(const CString& name) { (void)name; }
  virtual void DeleteProfile(int index) { (void)index; }
  virtual void ShowConfiguration() {}
  // Motorised instruments: turning to angles and searching the prism; the profile's
  // prism-search mode (one bit), set keeping the other search settings; the model's code.
  virtual int CanTurn() { return 0; }
  virtual int CanSearch() { return 0; }
  virtual int TurnTo(double hz, double zenith) { return (void)hz, (void)zenith, 0; }
  virtual int SearchMode() { return 0; }
  virtual void SetSearchMode(int mode) { (void)mode; }
  virtual unsigned ModelCode() { return 0; }
  // Which prism constant applies to the next reading: 1 foresight, 2 backsight.
  virtual void SetPrismTarget(int target) { (void)target; }
  // 1 when the spreads (seconds, seconds, job unit) are within the profile's tolerances or the
  // surveyor accepts them.
  virtual int CheckTolerances(const CString& title, double hzSeconds, double vSeconds, double distance) {
    (void)title, (void)hzSeconds, (void)vSeconds, (void)distance;
    return 1;
  }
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

// The job's points and the store/edit point dialog.
class JobPointsSeam {
 public:
  virtual ~JobPointsSeam() = default;
  // A job is open with its points attached.
  virtual int IsOpen() { return 0; }
  // How many points the job holds.
  virtual long PointCount() { return 0; }
  virtual CgPoint* Lookup(const CString& name) { return (void)name, nullptr; }
  virtual void GetPnt(CgPoint* point, PNT* out) { (void)point, (void)out; }
  virtual int NameExists(const CString& name) { return (void)name, 0; }
  virtual int AlphaNumericIds() { return 0; }
  virtual int PointIdRangeMin() { return 1; }
  virtual int PointIdRangeMax() { return 999999; }
  // Stores through the point access object (CSvPnts::StorePoint's arguments); 1 when stored.
  virtual int StorePoint(PNT* pnt, int overwrite, int updateSurface, int role, int dtmAttribute, int pntSurv, int zone,
                         int lineCommand, int addToUndo) {
    (void)pnt, (void)overwrite, (void)updateSurface, (void)role, (void)dtmAttribute, (void)pntSurv, (void)zone;
    (void)lineCommand, (void)addToUndo;
    return 0;
  }
  // The store dialog: 1 when stored (the record and observation then hold the dialog's values,
  // traverse is 1 when the surveyor stored a traverse shot), else 0.
  virtual int StoreWithDialog(PNT* pnt, unsigned flags, TSObservation* obs, const CString& prompt, int* traverse) {
    (void)pnt, (void)flags, (void)obs, (void)prompt, (void)traverse;
    return 0;
  }
  // The stored job point of that record, after a store.
  virtual CgPoint* StoredPoint(const PNT& pnt) { return Lookup(pnt.name); }
  // Every job point, in the order of the job's name-to-point map.
  virtual void ForEachPoint(const std::function<void(CgPoint*)>& visit) { (void)visit; }
};

// What the map shows of a station setup: the occupied point, the backsight point and the ray
// along the backsight azimuth (ends only when there is no backsight point).
struct SetupDrawing {
  bool hasOccupied = false, hasBacksight = false, hasRay = false;
  PNT occupied{}, backsight{};
  PNT rayEnd{};
};

// A named sketch over the map: point symbols, lines from point to point with their pattern
// ("----" solid, "- - " dashed) and an arrow, and markers with an optional contrast marker
// (contrastSize 0: none).
struct MapSketch {
  struct Symbol {
    PNT at;
    int symbol;
  };
  struct Line {
    PNT from, to;
    int colour;
    const char* pattern;
  };
  struct Marker {
    PNT at;
    int colour;
    double size;
    int contrastColour;
    double contrastSize;
  };
  std::vector<Symbol> symbols;
  std::vector<Line> lines;
  std::vector<Marker> markers;
};

// The limits of the map's drawing (the background manager's extent).
struct DrawingExtent {
  int valid = 0;
  double north = 0, south = 0, west = 0, east = 0;
};

class MapSeam {
 public:
  virtual ~MapSeam() = default;
  virtual int Exists() { return 0; }
  // Flushes the orientation segment and draws the setup into it.
  virtual void DrawSetup(const SetupDrawing& drawing) { (void)drawing; }
  virtual DrawingExtent Extent() { return DrawingExtent(); }
  virtual void SetMessage(const CString& text) { (void)text; }
  virtual void ClearNavigation() {}
  virtual void CenterOn(const PNT& pnt) { (void)pnt; }
  virtual void Update() {}
  // The same refresh on the next turn of the message loop (the caller does not wait for it).
  virtual void RequestUpdate() {}
  // The select-point tool: the prompt and the plain function it calls back with the pick code
  // (kPicked and the point, or any other code without one); switched off by EndPick.
  using PickCallback = void (*)(int code, CgPoint* point);
  static constexpr int kPicked = 2382;
  virtual void StartPick(const CString& prompt, PickCallback callback) { (void)prompt, (void)callback; }
  virtual void EndPick() {}
  virtual void ClearPickRequest() {}
  // A dashed construction line (colour index 5) between two points.
  virtual void DrawConstructionLine(const PNT& from, const PNT& to) { (void)from, (void)to; }
  // Sketches by name: emptied, or emptied and drawn again.
  virtual void ClearSketch(const char* name) { (void)name; }
  virtual void DrawSketch(const char* name, const MapSketch& sketch) { (void)name, (void)sketch; }
  // A map tool's own pick of points: the listener hears each pick through
  // Object::InputCallback (code kPicked); EndMapTool ends any pending pick.
  virtual void SetPickListener(Object* listener) { (void)listener; }
  virtual void EndMapTool() {}
  // The measured line points of the line modes: a work-area marker each, and clearing those
  // markers with the construction lines.
  virtual void DrawWorkareaPoint(const PNT& at) { (void)at; }
  virtual void ClearConstruction() {}
  // The work area by parts: construction-line groups, marker sets, a marker with its image in
  // a set, a dashed line or a dashed full circle in a colour and group, and the view fitted
  // to two corners.
  virtual void ClearConstructionLines(int group) { (void)group; }
  virtual void ClearWorkareaMarkers(int set) { (void)set; }
  virtual void DrawWorkareaMarker(const PNT& at, int image, int set) { (void)at, (void)image, (void)set; }
  virtual void DrawConstructionSegment(const PNT& from, const PNT& to, int colour, int group) {
    (void)from, (void)to, (void)colour, (void)group;
  }
  virtual void DrawConstructionCircle(const PNT& centre, double radius, int colour, int group) {
    (void)centre, (void)radius, (void)colour, (void)group;
  }
  virtual void ZoomToPoints(const PNT& a, const PNT& b) { (void)a, (void)b; }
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
  InstrumentSeam* instrument;
  GnssSeam* gnss;
  JobPointsSeam* points;
  MapSeam* map;
  RawFileSeam* raw;
  FiguresSeam* figures;
  StakeOutSeam* stake;
  CogoSeam* cogo;
};

// The installed seams; null puts a default back. The installer keeps the objects alive.
Seams& GetSeams();
void SetInstrumentSeam(InstrumentSeam* s);
void SetGnssSeam(GnssSeam* s);
void SetJobPointsSeam(JobPointsSeam* s);
void SetMapSeam(MapSeam* s);
void SetRawFileSeam(RawFileSeam* s);
void SetFiguresSeam(FiguresSeam* s);
void SetStakeOutSeam(StakeOutSeam* s);
void SetCogoSeam(CogoSeam* s);

// The program settings and units the manager reads, and its messages; the shell answers in the
// program, tests install their own.
class HostSeam {
 public:
  virtual ~HostSeam() = default;
  virtual int InstrumentType() { return 64; }
  virtual void SetInstrumentType(int type) { (void)type; }
  // Job length unit from and to metres.
  virtual double MetresToJob(double metres) { return metres; }
  virtual double JobToMetres(double value) { return value; }
  // South azimuth jobs show azimuth + 180.
  virtual int SouthAzimuth() { return 0; }
  virtual CString Text(int id);
  virtual void Message(const CString& title, const CString& text) { (void)title, (void)text; }
  virtual int AskYesNo(const CString& title, const CString& text) { return (void)title, (void)text, 0; }
  // The same question with its help page on the prompt's help key.
  virtual int AskYesNoHelp(const CString& title, const CString& text, const CString& helpPage) {
    return (void)helpPage, AskYesNo(title, text);
  }
  virtual int LineworkMode() { return 0; }
  virtual void SetLineworkMode(int command) { (void)command; }
  virtual int IsLandscape() { return 1; }
  virtual int IsAdminMode() { return 1; }
  virtual void SaveSettings() {}
  // The rounds' instructions shown when their list opens (the program setting).
  virtual int MultisetInstructions() { return 0; }
  virtual void SetMultisetInstructions(int on) { (void)on; }
  // A notice with an option the surveyor may tick (its label); 1 when it was ticked.
  virtual int NoticeWithOption(const CString& title, const CString& text, const CString& option,
                               const CString& helpPage) {
    (void)title, (void)text, (void)option, (void)helpPage;
    return 0;
  }
  // The automap list on the code: 1 when an entry was chosen (the code then holds it).
  virtual int SelectCode(CString& code) { return (void)code, 0; }
  virtual CString FormatAngle(double degrees);
  virtual CString FormatDistance(double value);
  // Coordinates in the job's order (axes 0, 1, 2) and their labels (style 2).
  virtual void FormatCoordinates(double n, double e, double z, CString out[3]);
  virtual CString CoordinateLabel(int axis);
  // The parsers answer kNull for text that does not parse.
  virtual double ParseAngle(const CString& text);
  virtual double ParseDistance(const CString& text);
};
HostSeam& GetHost();
void SetHostSeam(HostSeam* s);

// The value of an edit field's text: the previous value when the text is empty (an undefined
// value is shown empty), does not parse, or is the previous value's own text.
double ReadField(const CString& text, double previous, bool angle);

}  // namespace tw::measure
