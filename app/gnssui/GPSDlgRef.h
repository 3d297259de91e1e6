#pragma once
// Setting up a reference (base) receiver's position, two modeless dialogs made once and kept:
// - CGPSDlgRefKnown: the base stands on a known point, typed as latitude, longitude and height or
//   as grid values (the other form computed by the converter), or picked on the map;
// - CGPSDlgRefAuto: the mean of the receiver's own autonomous fixes; variant 1 also ties the
//   mean to a named job point as a control pair of the local transformation.
// Both end alike: the position goes into the current profile, the settings are saved, the GNSS
// base records go to the raw file, the driver learns that its base position is set and the
// correction link page opens.
//
// User-interface thread only. Epochs arrive as "G2_Message" while the reference forwarding is
// on; the job, the raw file and the local transformation are reached through
// MeasureNeighbours, the receiver through GnssSeam.

#include "app/gnss/G2Data.h"
#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSDlgMeas.h"
#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"

class CGPSPosition;

namespace gnssui {

// Brings a longitude difference into (-180, 180].
double NormalizeLongitude(double degrees);

// What both set-up dialogs share: their questions, how they close (hidden when shown modeless),
// the GNSS base records and the end of a set-up.
class CGPSRefDialog : public CXGDialog {
 public:
  CGPSRefDialog(UINT templateId, CGPSConfig* config, CWnd* parent) : CXGDialog(templateId, parent), m_config(config) {}

 protected:
  virtual int AskYesNo(const CString& text);
  virtual void ShowNotice(const CString& text);
  // OK or Cancel: hidden when shown modeless, ended when run modally.
  void Leave(int result);
  // The GNSS base records of a position (degrees, metres) with the stored point, or none.
  void WriteBase(const PNT* stored, double latitude, double longitude, double height);
  // The base position is set: the driver learns it, the correction link page opens, the dialog
  // closes as OK.
  void Complete();

  CGPSConfig* m_config;
};

class CGPSDlgRefAuto : public CGPSRefDialog {
 public:
  static constexpr int kLatitude = 1275, kLongitude = 1277, kHeight = 772, kPointName = 746, kNorthing = 1235,
                       kEasting = 745, kElevation = 2744, kStatus = 1270, kAntenna = 1152;

  CGPSDlgRefAuto(CGPSConfig* config, CGPSPosition* converter, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Called after the dialog is shown: 0 the mean only, 1 the mean tied to a job point.
  void Start(int variant);
  void OnG2Message();
  void RestartAveraging();
  void OnPointNameChanged();
  void OnAntenna();

  int Count() const { return m_count; }
  double Mean(int axis) const { return m_mean[axis]; }
  const CString& Status() const { return m_status; }
  double ElapsedMinutes() const { return m_minutes; }
  const PNT& JobPoint() const { return m_jobPoint; }
  int Variant() const { return m_variant; }

 private:
  void UpdateDisplay(int keep);
  void ReadFields();
  void WriteFields();
  // Steps 1 and 2 of OK: the profile and the grid record of the mean; 0 when the mean does not
  // convert.
  int TakeMean(PNT& record);
  void Finish();

  CGPSPosition* m_converter;
  int m_variant = 0;
  int m_count = 0;
  double m_first[3] = {0, 0, 0};
  double m_sum[3] = {0, 0, 0};
  double m_mean[3] = {0, 0, 0};
  uint32_t m_startTick = 0;
  double m_minutes = 0.0;
  PNT m_jobPoint{};
  CString m_status;
  CString m_fields[8];  // latitude, longitude, height, point name, northing, easting, elevation, status
};

class CGPSDlgRefKnown : public CGPSRefDialog {
 public:
  static constexpr int kLatitude = 1275, kLongitude = 1277, kHeight = 772, kNorthing = 1885, kEasting = 766,
                       kElevation = 746, kGeodeticEntry = 1197, kGridEntry = 1511, kPick = 1151, kAntenna = 1152;
  // The farthest a known position may lie from the receiver's own (m).
  static constexpr double kMaxDistance = 900.0;

  CGPSDlgRefKnown(CGPSConfig* config, CGPSPosition* converter, CWnd* parent = nullptr);
  ~CGPSDlgRefKnown() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void Start();
  // Entry mode 0 geodetic, 1 grid.
  void SetEntryMode(int mode);
  // A typed value (degrees or job units) for one of the six fields.
  void EnterValue(int field, const CString& text);
  void OnPickPoint();
  void OnPointPicked(const MeasureNeighbours::PickedPoint* picked);
  void OnAntenna();

  int EntryMode() const { return m_mode; }
  int ConversionFailed() const { return m_failed; }
  double Value(int index) const { return m_values[index]; }  // lat, lon, h, N, E, Z (metres)
  int HasPickedPoint() const { return m_picked ? 1 : 0; }
  const CString& FieldText(int index) const { return m_fields[index]; }

  // The one instance, for the select-point tool's callback.
  static CGPSDlgRefKnown* Instance() { return s_instance; }

 private:
  void UpdateDisplay();
  CGPSPosition* m_converter;
  int m_mode = 0;
  int m_failed = 0;
  double m_values[6] = {0, 0, 0, 0, 0, 0};
  int m_picked = 0;
  PNT m_pickedPoint{};
  CString m_fields[6];
  static CGPSDlgRefKnown* s_instance;
};

}  // namespace gnssui
