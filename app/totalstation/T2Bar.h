#pragma once
// The working part of the instrument tool bar: its measure modes (codes, captions, one-shot or
// persistent), measuring by mode with the hand-off of the observation, the failure prompt by the
// last error, the distance-offset and manual-distance reductions, the layout of the total-station
// buttons and the lock icon. The window (CT2DialogBar) draws the buttons and calls these; the
// survey workflows and the measurement dialogs are reached through T2BarHost, whose defaults
// answer "none" (no station, nothing stored, every dialog cancelled).
//
// User-interface thread only. T2::Measure pumps messages while it waits: the busy flag drops a
// second press, a measure key or a posted measure command while one measurement runs.

#include <string>
#include <vector>

#include "tools/calc/SurveyState.h"

class T2;

// What the bar needs of the survey, its dialogs and the map.
class T2BarHost {
 public:
  virtual ~T2BarHost() = default;
  // Survey workflows (their own dialogs, reductions and raw records).
  virtual bool StoreSideShot(const TSObservation&) { return false; }
  virtual bool StoreObservation(const TSObservation&, int /*storeKind*/) { return false; }
  // Any other hand-off of a mode (multi-set, resection, offsets, backsight ...), by mode code.
  virtual void HandOff(int /*mode*/, const TSObservation&) {}
  // Starts the workflow of a mode (multi-set, offsets, station setup ...): false when it did not
  // start. Modes that need no workflow are not asked.
  virtual bool StartWorkflow(int /*mode*/) { return false; }
  // The resection (mode 4) has a known point named to measure next: the measure key is enabled
  // only then.
  virtual bool HasResectionTarget() { return false; }
  // Mode 10 after an angles-only measurement: the line of sight carried onto the survey's plane
  // (slope distance written, target height 0); false leaves the observation as it was.
  virtual bool ProjectToPlane(TSObservation& /*obs*/) { return false; }
  virtual int DefaultMeasureMode() { return 2; }
  // Dialogs: the distance offsets (horizontal distance, left/right, elevation); the manual
  // distance (its type 0 horizontal, 1 slope); the manual observation seeded with the last one.
  virtual bool DistanceOffsets(double* /*dHD*/, double* /*dLR*/, double* /*dV*/) { return false; }
  // Mode 7 after the measurement: the offsets asked for and the observation reduced in place;
  // false stores nothing. By default the offsets above and the bar's own reduction.
  virtual bool DistanceOffsetShot(TSObservation& obs);
  virtual bool ManualDistance(double* /*distance*/, int* /*type*/) { return false; }
  virtual bool ManualObservation(TSObservation& /*seedAndResult*/) { return false; }
  // The failure prompt (title and text ids), the level dialog, the map's navigation arrow.
  virtual void Prompt(int /*titleId*/, int /*textId*/) {}
  // The same with the reason in words (title id, text).
  virtual void PromptText(int /*titleId*/, const std::wstring& /*text*/) {}
  virtual void ShowLevelDialog() {}
  virtual void ClearNavigation() {}
  // Re-publishing the last observation: the observation bar always; the stake-out bar and the
  // live position only for a complete observation from a ready station.
  virtual void ShowObservation(const TSObservation&) {}
  virtual void StakeObservation(const TSObservation&) {}
  virtual void LivePosition(double /*north*/, double /*east*/, double /*elevation*/) {}
  virtual void PlaySound(int /*kind*/) {}
  // The target-height dialog (it sets the heights and the kind in use); true on OK.
  virtual bool TargetHeightDialog() { return false; }
  // A choice of the current mode's options menu that the survey carries out (ending the
  // resection tool, the next multi-set round, the workflow asked again ...), by its text id.
  virtual void ModeOption(int /*mode*/, int /*textId*/) {}
  // A prompt another thread asked for (title, text), and the coordinate-system choice after it.
  virtual void MessagePrompt(const std::wstring& /*title*/, const std::wstring& /*text*/) {}
  virtual void ChooseCoordinateSystem() {}
};

namespace t2bar {

// The mode of a bar without a station set up: the measure key only says where to set one up.
constexpr int kNoStationMode = 31;

// Distance settings: 16 angles only, 20 angles and distance.
struct DistanceSettings {
  int resection = 20, multiSet = 20, backsight = 16, lineAngleOffset = 20, angleOffset = 20;
};

bool IsOneShotMode(int mode);
// Modes that also become the return mode.
bool IsPersistentMode(int mode);
// The caption's text id and the id of its distance suffix (0 none).
int ModeCaptionId(int mode);
int ModeSuffixId(int mode, const DistanceSettings& s);
// The failure prompt's text by the last measurement error.
int FailureTextId(int lastError);

// The options menu of the current mode: its title (0: the mode has none, the measure-modes menu
// opens instead), its help page and items. An item shows a state, sets a distance setting, hands
// the choice to the survey (ModeOption), and may return to the return mode before or after.
struct ModeOptionItem {
  enum Action { kShow, kSetting, kSurvey, kSurveyThenReturn, kReturnThenSurvey };
  int textId;
  Action action;
  int* setting;  // kSetting: the distance setting ...
  int value;     // ... and its new value
};
struct ModeOptionsMenu {
  int titleId = 0;
  const wchar_t* helpPage = L"";
  std::vector<ModeOptionItem> items;
};
ModeOptionsMenu ModeOptions(int mode, DistanceSettings& s);

// Moves a measured observation by the distance offsets; false (observation unchanged) when the
// result has no horizontal or slope distance or is no number.
bool ApplyDistanceOffset(TSObservation& obs, double dHD, double dLR, double dV);
// The slope distance of a typed distance (type 0 horizontal); false at a zenith of 0 or 180 for
// a horizontal distance, or for a value that is no number.
bool ManualSlopeDistance(double distance, int type, double zenithDeg, double* slope);

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct Layout {
  Rect search, tracking, settings, mode, height, edm, measure;
};
// The total-station column of width W and height H.
Layout TotalStationLayout(int W, int H, bool hasSearch, bool hasEdm, bool landscape);
// The total-station rows of a bar docked along the screen's bottom edge (width W): the mode,
// target height and EDM buttons above; search, tracking, settings and the wide measure button
// below. The bar is kRowsHeight high.
constexpr int kRowsHeight = 67;
Layout TotalStationRowsLayout(int W, bool hasSearch, bool hasEdm);
struct GnssLayout {
  Rect follow, tasks, dop, satellites, measure;
};
// The GNSS column: follow and tasks side by side, DOP and satellites below, the measure button
// down to the bottom.
GnssLayout GnssButtonsLayout(int W, int H);
// The GNSS rows of a bar along the bottom edge: follow, tasks, DOP and satellites above, the
// measure button below.
GnssLayout GnssRowsLayout(int W);

// The lock icon (2970 unlocked, 2971 locked, 2972 searching) and its sound (3, 1, 5); false for
// another lock state (the icon stays).
bool LockIcon(int searching, int lockState, int* icon, int* sound);

// The bar's measuring state and its measure button.
class Core {
 public:
  Core(T2& t2, T2BarHost& host) : m_t2(t2), m_host(host) {}

  int MeasureMode() const { return m_mode; }
  int ReturnMode() const { return m_returnMode; }
  void SetMeasureMode(int mode);
  void RestoreMeasureMode() { m_mode = m_returnMode; }
  // The mode after a rebuild: the survey's default with a ready station, else 31.
  void ChooseModeForRebuild();
  // Starts a mode from the menus and keys (workflows through the host).
  void RunMeasureMode(int mode);
  // The measure button: 1 measured and handed on; 0 failed (prompted) or dropped while busy.
  int OnMeasure();
  // Shows the last observation again; 1 when it also reached the map and the stake-out bar.
  int UpdateObservation();

  DistanceSettings& Settings() { return m_settings; }
  const TSObservation& LastObservation() const { return m_last; }
  void SetLastTargetHeight(double h) { m_last.TargetHeight = h; }
  // Carries out an item of the current mode's options menu.
  void RunModeOption(const ModeOptionItem& item);
  bool Busy() const { return m_busy; }

 private:
  int MeasureByMode(int mode);
  void HandOff(int mode);

  T2& m_t2;
  T2BarHost& m_host;
  int m_mode = 2, m_returnMode = 2;
  DistanceSettings m_settings;
  TSObservation m_last{-99999999.0, -99999999.0, -99999999.0, 0};
  bool m_busy = false;
};

}  // namespace t2bar
