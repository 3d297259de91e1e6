#pragma once
// What the shell asks of stake-out: the stake-out settings of the program settings file (the
// stake-out manager owns them; the settings loader fills them and the writer writes them), the
// staking menu's point and height entries, the stake bar's answer when the settings dialog it
// opened closes, and the end of the program. The program installs one object
// (CLindquayApp::SetStakeoutServices) that forwards to its stake-out manager; without it the
// default keeps the settings itself and stake-out is not available.

#include "platform/framework/values/CString.h"

class CWnd;
class Object;
struct PNT;
struct figure_rec;

// The stake-out settings (tolerance in metres; slope ratios run per unit of rise, 0 vertical),
// with the values they have before the settings file is read.
struct StakeoutSettings {
  double stationInterval = 10.0;  // SETTINGS "StationInterval"
  double offsetInterval = 1.0;    // SETTINGS "OffsetInterval"
  int refMode = 1;
  CString addToId;
  double tolerance = 0.03;
  double cutSlope = 0.0;
  double fillSlope = 0.0;
  CString refPnt, refLine1, refLine2;
  int turn3D = 0;
  int roboticMode = 1;
  int lineMode = 0;
};

class CStakeoutServices {
 public:
  virtual ~CStakeoutServices() = default;
  virtual StakeoutSettings& Settings() { return m_values; }
  // Point stake-out on a target (null keeps the last one) and the stake height screen. -1
  // when stake-out is not available; otherwise the entry's result.
  virtual int StakePoint(const PNT* target) { return (void)target, -1; }
  virtual int StakeHeight() { return -1; }
  // Line stake-out on a figure (null: the job's current figure); mode 1 asks for a line when
  // there is none.
  virtual int StakeLine(figure_rec* line, int mode) { return (void)line, (void)mode, -1; }
  // The alignment list of road stake-out (the staking menu's lines entry); -1 when not available.
  virtual int StakeAlignmentList() { return -1; }
  // The road settings on an alignment of the job model (one tapped on the map), on the job's
  // LandXML file; -1 when not available, 0 when the object is no alignment.
  virtual int AlignmentSettings(Object* alignment) { return (void)alignment, -1; }
  // The stake list screen for a caller (shown again when the list closes; null: none) and the
  // cut sheet report; -1 when not available.
  virtual int ShowStakeList(CWnd* caller) { return (void)caller, -1; }
  virtual int CutSheetReport() { return -1; }
  // The settings dialog opened on the stake-out group closed: 1 after OK, 0 after cancel.
  virtual void OnSettingsChanged(int ok) { (void)ok; }
  // The program ends: the stake-out dialogs go.
  virtual void Shutdown() {}

 private:
  StakeoutSettings m_values;
};
