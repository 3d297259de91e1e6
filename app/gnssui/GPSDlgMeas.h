#pragma once
// Measuring one GNSS point: fixes are averaged until the active tolerance mode of the profile is
// met, then the point is stored (a normal point, a staked point or a check shot) with an
// optional offset, or continuous auto-recording starts instead.
//
// The receiver is reached through GnssSeam; storing, stake-out, check shots, the local
// transformation and the raw file through MeasureNeighbours, whose defaults store nothing.
// Every handler runs on the user-interface thread; fixes arrive as "G2_Message".

#include <functional>

#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSPosition.h"
#include "app/shell/StaticEx.h"
#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"

namespace gnssui {

// What a measured point needs of the modules around it. The defaults answer "none".
class MeasureNeighbours {
 public:
  virtual ~MeasureNeighbours() = default;
  // The store/edit point dialog; flags as the job's point dialog takes them. 1 stored.
  virtual int StorePointDialog(PNT& point, int flags) { return (void)point, (void)flags, 0; }
  // Asks name and code before measuring (the same dialog without storing); 1 accepted.
  virtual int AskNameAndCode(PNT& point) { return (void)point, 0; }
  // Direct storing: the measure bar's code and the next point name; 0 when there is none.
  virtual int NextPointName(CString& name, CString& code) { return (void)name, (void)code, 0; }
  // The numeric name range; 0 when names are alphanumeric (no range).
  virtual int PointNameRange(double& minimum, double& maximum) { return (void)minimum, (void)maximum, 0; }
  // Stores through the job's point access with the line work in force; 1 stored. After it the
  // point joins the current figure and the next point name moves on.
  virtual int StorePointDirect(PNT& point) { return (void)point, 0; }
  virtual void SetGeodetic(const PNT& point, const GnssPositionRecord& mean) { (void)point, (void)mean; }
  // Stake-out: the report answers 0 store with the edit dialog, 1 record, 2 stay, other close.
  virtual int ShowStakeReport(const PNT& point) { return (void)point, 3; }
  virtual void MakeStakedPointName(PNT& point) { (void)point; }
  virtual void RecordStakeDetails(const PNT& point) { (void)point; }
  virtual void NextTarget() {}
  // Check shot: 1 when the point is to be stored; the mode ends in every case.
  virtual int CheckShot(const PNT& point) { return (void)point, 0; }
  virtual void EndCheckShotMode() {}
  // The local transformation.
  virtual int LocalTransformActive() { return 0; }
  virtual void Transform(double& easting, double& northing, double& elevation) {
    (void)easting, (void)northing, (void)elevation;
  }
  virtual void StartPair(double easting, double northing, double elevation) {
    (void)easting, (void)northing, (void)elevation;
  }
  // Metres to the job's length unit and back (the application's units).
  virtual double MetresToJob(double metres);
  virtual double JobToMetres(double jobValue);
  // The raw file: a note, and the GNSS rover records (1 written).
  virtual int WriteNote(const CString& text) { return (void)text, 0; }
  struct RoverRecords {
    PNT point{};
    GnssPositionRecord mean;
    int stake = 0;
    int timeHhmmss = 0;
    // The offset as an observation (degrees, job units); no offset when slope is 0.
    double azimuth = 0.0, zenith = 90.0, slope = 0.0;
  };
  virtual int WriteGnssRover(const RoverRecords& records) { return (void)records, 0; }

  // --- The reference set-up ---
  // The job's local horizontal transformation is in use (its origin easting is set).
  virtual int LocalHorizontalInUse() { return 0; }
  // A job point by name (grid in job units); 0 when there is none.
  virtual int LookupPoint(const CString& name, PNT& point) { return (void)name, (void)point, 0; }
  // The GNSS base records: the point (none when hasPoint is 0), the antenna heights to the L1
  // phase centre and as measured and the height, in job units, the position in degrees.
  struct BaseRecords {
    PNT point{};
    int hasPoint = 0;
    double l1Height = 0.0, measuredHeight = 0.0;
    double latitude = 0.0, longitude = 0.0, height = 0.0;
  };
  virtual int WriteGnssBase(const BaseRecords& records) { return (void)records, 0; }
  // A control pair of the local transformation: a job point and its measured grid position.
  struct ControlPair {
    PNT jobPoint{};
    PNT measured{};
    int dimension = 4;
    double residualH = 0.0, residualV = 0.0;
  };
  virtual int WriteTransformPair(const ControlPair& pair) { return (void)pair, 0; }
  virtual int WriteTransformRefPoint(const ControlPair& pair) { return (void)pair, 0; }
  // Replays the raw file, recomputes the local transformation, sets its combined scale factor at
  // the position (degrees, metres) and writes the note and the transformation records; 1 done.
  virtual int RecomputeLocalTransform(double latitude, double longitude, double height) {
    return (void)latitude, (void)longitude, (void)height, 0;
  }
  // A job point picked on the map (the dialog is hidden meanwhile); done gets it, or null.
  struct PickedPoint {
    PNT point{};
    int hasGeodetic = 0;
    double latitude = 0.0, longitude = 0.0, height = 0.0;
  };
  virtual void PickPoint(const CString& prompt, std::function<void(const PickedPoint*)> done) {
    (void)prompt;
    done(nullptr);
  }
  // Gives a job point a geodetic position (degrees, metres; standard deviations 0).
  virtual void SetPointGeodetic(const CString& name, double latitude, double longitude, double height) {
    (void)name, (void)latitude, (void)longitude, (void)height;
  }
};

MeasureNeighbours& TheMeasureNeighbours();
void SetMeasureNeighbours(MeasureNeighbours* neighbours);
// The program-wide flag: 0 while a GNSS measurement dialog is open, 1 once it closed.
int IsGnssMeasurementClosed();
// A fix time (seconds since 1970) as the local time of day hhmmss of the raw records.
int GnssTimeOfDay(int64_t seconds);

class CGPSDlgMeas : public CXGDialog {
 public:
  static constexpr int kStatus = 1368, kHorizontal = 1369, kVertical = 1370, kAzimuth = 2588, kHorizDist = 2589,
                       kVertDist = 772, kAutoRecord = 1373, kPair = 1378;
  static constexpr int kStakeOut = 17, kCheckShot = 23;

  explicit CGPSDlgMeas(CGPSConfig* config, CGPSPosition* converter, CWnd* parent = nullptr);
  virtual INT_PTR Run(int mode);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // One new fix ("G2_Message").
  void OnG2Message();
  // The auto-record box changed.
  void OnAutoRecord(int ticked);

  // The offset (degrees, job units) and the pair box.
  void SetOffset(double azimuth, double horizontal, double vertical);
  void SetPair(int ticked) { m_pair = ticked; }
  // The offset as an observation: slope distance and zenith angle (90 without a vertical part).
  static void OffsetObservation(double horizontal, double vertical, double* slope, double* zenith);

  int IsDone() const { return m_done; }
  const GnssPositionRecord& Mean() const { return m_mean; }
  const PNT& Point() const { return m_point; }
  const CString& StatusText() const { return m_status; }
  int Mode() const { return m_mode; }
  COLORREF StatusColour() const { return m_statusLabel.GetTextColor(); }

 protected:
  virtual int AskYesNo(const CString& text, const CString& caption);
  virtual void ShowNotice(const CString& text, const CString& caption);

 private:
  int StoreThroughDialogs();
  int StoreDirect();
  void WriteRecords();
  void ShowTexts();
  void Leave(int result);
  const GnssToleranceBlock& Tolerance() const;

  CGPSConfig* m_config;
  CGPSPosition* m_converter;
  CStaticEx m_statusLabel;
  int m_mode = 0;
  CString m_status, m_horizontal, m_vertical;
  int m_autoRecord = 0, m_pair = 0;
  double m_azimuth = 0.0, m_horizDist = 0.0, m_vertDist = 0.0;
  G2Data m_fix;
  GnssPositionRecord m_mean;
  PNT m_point{};
  int m_done = 0, m_preNamed = 0;
  int64_t m_start = 0, m_end = 0;
};

}  // namespace gnssui
