#pragma once
// What stake-out asks of the landed parts of the program around it: the application's sounds,
// texts, messages and settings dialog, the main frame's stake-out mode, the store point dialog
// and the raw observation file (the map, its sketch and picks, and the job's points, stake list
// and surface stake-out calls directly: MapCalls.h, JobCalls.h). The program installs
// StakeProgramHost (StakeProgram.h); tests install a recording double. The default does nothing
// and answers "none". User-interface thread only.

#include <string>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class CSurveyUtility;
class CWnd;

class StakeHost {
 public:
  virtual ~StakeHost() = default;

  // --- the application ---
  virtual CSurveyUtility* Unit() { return nullptr; }
  // The window the stake bar and the stake screens belong to (the main frame), or none.
  virtual CWnd* MainWindow() { return nullptr; }
  // 1 when the screen is wider than high (the screens take their landscape layout).
  virtual int IsLandscape() { return 0; }
  virtual int InstrumentType() { return 0; }
  virtual CString Text(int id);
  virtual void PlaySound(int kind) { (void)kind; }
  // The text viewer: keys 0 only the right key, 1 the report's keys (left 24717, right, and
  // the middle key 2624); answers the command that ended it (1, 2 or 2624).
  virtual int ShowText(const CString& title, const CString& text, int keys) {
    return (void)title, (void)text, (void)keys, 2;
  }
  virtual int AskYesNo(const CString& title, const CString& text) { return (void)title, (void)text, 2; }
  virtual void ShowMessage(const CString& title, const CString& text) { (void)title, (void)text; }
  // The program settings dialog on the stake-out group (its close comes back through the
  // stake-out services' OnSettingsChanged).
  virtual void ShowSettings(int group) { (void)group; }
  virtual void SaveSettings() {}
  // The main frame's stake-out mode (UI mode 7) on or off, showing or hiding the bar.
  virtual void SetStakeMode(int on) { (void)on; }
  virtual void ReturnToMenu() {}
  // The measure bar's current code.
  virtual CString CurrentCode() { return CString(); }
  virtual void SetWaitCursor(int on) { (void)on; }

  // The store point dialog: 1 stored (the record then holds the stored point), else 2.
  virtual int StorePointDialog(PNT* record, unsigned flags, TSObservation* obs) {
    return (void)record, (void)flags, (void)obs, 2;
  }

  // --- the raw observation file ---
  virtual TSC_STAT* State() { return nullptr; }
  virtual int WriteOffsetDetails(int kind) { return (void)kind, 0; }
  virtual int WriteStake(const PNT* occupied, const PNT* staked, const TSObservation& obs) {
    return (void)occupied, (void)staked, (void)obs, 0;
  }
  // The cut sheet of the raw file's stake records of the kind (1: staked points) into the
  // report file; 0 when nothing was written (no raw file, not writable, no records).
  virtual int MakeCutSheet(const CString& report, int kind) { return (void)report, (void)kind, 0; }
  // --- files ---
  virtual CString JobFolder() { return CString(); }
  // The file browser in the folder with its mode flags (0x02 an existing file, 0x04 a name may be
  // typed, 0x10 an existing file is replaced only after a question); 1 and the path when confirmed.
  virtual int BrowseFile(const CString& title, const CString& folder, int mode, CString* path) {
    return (void)title, (void)folder, (void)mode, (void)path, 0;
  }
  // The report viewer on a comma-separated file (one header row, cells as stored), modally.
  virtual void ShowReport(const CString& path) { (void)path; }
  virtual int WriteOccupyBacksight(const PNT& occupied, const PNT* backsight, double azimuth,
                                   const TSObservation& obs) {
    return (void)occupied, (void)backsight, (void)azimuth, (void)obs, 0;
  }
};
